// links: zeditor Qt6::Test
// An author's session from start to end with mouse and keys: a book and pages added and moved,
// commands typed in through the command box, copied and pasted between pages, one stored in the
// user palette, the document saved and reopened with the same tree, lists and palette.
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <string>
#include <vector>

#include "editor_testing.h"
#include "testutil.h"
#include "window_driver.h"

namespace fs = std::filesystem;
using editor::TfrmMain;
using testutil::sj;

namespace {

// Each page's one-line texts, walking the tree with clicks.
std::vector<std::string> PagesAndCommands(TfrmMain& form) {
    std::vector<std::string> out;
    QTreeWidgetItem* root = form.TreeView->topLevelItem(0);
    for (int b = 0; b < root->childCount(); ++b)
        for (int p = 0; p < root->child(b)->childCount(); ++p) {
            QTreeWidgetItem* page = root->child(b)->child(p);
            edtest::ClickNode(form, page);
            std::string line = page->text(0).toStdString() + ":";
            for (const std::string& text : edtest::ListTexts(form)) line += " " + text;
            out.push_back(line);
        }
    return out;
}

}  // namespace

TEST(Authoring, ABookPagesCommandsAndAPaletteEntrySurviveSaveAndReopen) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path path = dir / "作品/story.zf3";
    fs::create_directories(path.parent_path());
    const std::string tree = "第一部[最初のページ] スタートブック[スタートページ,場面二]";
    const std::vector<std::string> pages = {
        "最初のページ:",
        "スタートページ: ようこそ 音楽を止める サブルーチンから復帰する",
        "場面二: ようこそ 音楽を止める",
    };
    {
        TfrmMain form({}, dir / "program");
        edtest::Activate(form);
        // A book, then a page in it.
        services.dialogs.Queue(plat::mrOk, sj("第一部"));
        edtest::ClickTool(form, form.actAddBook);
        edtest::ClickNode(form, edtest::Node(form, "第一部"));
        services.dialogs.Queue(plat::mrOk, sj("場面二"));
        edtest::ClickTool(form, form.actAddPage);
        EXPECT_EQ(edtest::TreeText(form), "スタートブック[スタートページ] 第一部[最初のページ,場面二]");
        // The page moves into the start book, then the new book to the front.
        edtest::ClickPage(form, "第一部", "場面二");
        services.dialogs.Queue(plat::mrYes);
        edtest::DropOn(form, edtest::Node(form, "スタートブック", "スタートページ"));
        edtest::ClickNode(form, edtest::Node(form, "第一部"));
        edtest::DropOn(form, form.TreeView->topLevelItem(0));
        EXPECT_EQ(edtest::TreeText(form), tree);

        // Commands typed in through the command box.
        edtest::ClickPage(form, "スタートブック", "スタートページ");
        services.dialogs.Queue(plat::mrOk, sj("ようこそ"));
        edtest::ClickBox(form, core::ctRem);
        edtest::ClickBox(form, core::ctMusicStop);
        edtest::ClickBox(form, core::ctReturn);
        // The first two copied to the other page.
        edtest::ClickRow(form, 0);
        edtest::ClickRow(form, 1, Qt::ShiftModifier);
        QTest::keyClick(form.lstCmdList, Qt::Key_C, Qt::ControlModifier);
        edtest::ClickPage(form, "スタートブック", "場面二");
        QTest::keyClick(form.lstCmdList, Qt::Key_V, Qt::ControlModifier);
        // The greeting stored in the palette from the list's pop-up menu.
        edtest::ClickRow(form, 0);
        services.dialogs.Queue(plat::mrOk, sj("挨拶"));
        edtest::PopupCommand(form.lstCmdList->viewport(), form.PopupMenu, form.actAddPalette,
                             edtest::RowPoint(form.lstCmdList, 0));
        EXPECT_EQ(edtest::PaletteTitles(form), std::vector<std::string>{"挨拶"});
        EXPECT_EQ(PagesAndCommands(form), pages);

        // Saved with Ctrl+S: a new document asks where.
        services.dialogs.Queue(plat::mrOk, path.native());
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form.Modified);
        EXPECT_TRUE(fs::exists(path));
    }
    std::vector<std::string> messages;
    for (const auto& box : services.dialogs.boxes)
        if (box.what == "message") messages.push_back(box.shown.toStdString());
    EXPECT_EQ(messages.size(), 1u);  // the question before moving a page to another book

    TfrmMain reopened(path, dir / "program");
    edtest::Activate(reopened);
    EXPECT_EQ(edtest::TreeText(reopened), tree);
    EXPECT_EQ(PagesAndCommands(reopened), pages);
    EXPECT_EQ(edtest::PaletteTitles(reopened), std::vector<std::string>{"挨拶"});
    EXPECT_FALSE(reopened.Modified);
}
