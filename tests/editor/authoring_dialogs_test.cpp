// links: zeditor Qt6::Test
// An author's session through the command dialogs of the real main window, with mouse and keys:
// a message typed into its dialog, music picked with the file button, a choice between two
// pages, the message edited again from its row, a variable declared and the title changed from
// the options menu; the document saved and reopened with the same lines and rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/Cmd_mes.h"
#include "editor/Cmd_mus.h"
#include "editor/Cmd_sel.h"
#include "editor/Dlg_sys.h"
#include "editor/Dlg_var.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "testutil.h"
#include "window_driver.h"

namespace fs = std::filesystem;
using editor::TfrmMain;
using testutil::sj;

namespace {

// Runs steps on the dialog of type D once its modal loop shows it; a dialog the steps leave
// open is a failure and is closed, so a broken test cannot hang. The clicks that open a dialog
// pass through the event loop first, so the timer waits for the dialog a while.
template <class D>
void WhenShown(std::function<void(D&)> steps, int tries = 100) {
    QTimer::singleShot(tries == 100 ? 0 : 10, [steps, tries] {
        QWidget* shown = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<D*>(shown);
        if (shown == nullptr && tries > 0) {
            WhenShown<D>(steps, tries - 1);
            return;
        }
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog of the expected kind is shown: "
                          << (shown ? shown->objectName().toStdString() : std::string("none"));
            if (auto* other = qobject_cast<QDialog*>(shown)) other->reject();
            return;
        }
        steps(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the steps left the dialog open";
            dialog->reject();
        }
    });
}

void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Japanese text arrives as an input method's committed string, as it does from a real one;
// other characters as keys.
void TypeText(QWidget* edit, const QString& text) {
    QString run;
    const auto commit = [&] {
        if (run.isEmpty()) return;
        QInputMethodEvent event;
        event.setCommitString(run);
        QApplication::sendEvent(edit, &event);
        run.clear();
    };
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(edit, c.toLatin1());
        } else {
            run += c;
        }
    }
    commit();
}

// Replaces what an edit holds with typed text.
void TypeInto(QWidget* edit, const QString& text) {
    Click(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// The options menu opened from the menu bar with the mouse, then a click on its item.
void ClickOptionsItem(TfrmMain& form, QAction* item) {
    QMenuBar* bar = form.menuBar();
    QMenu* options = form.findChild<QMenu*>(QStringLiteral("mnuOption"));
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(options->menuAction()).center());
    if (!options->isVisible()) options->popup(bar->mapToGlobal(bar->actionGeometry(options->menuAction()).bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    QTest::mouseClick(options, Qt::LeftButton, {}, options->actionGeometry(item).center());
}

// The document's lines between a page's start and end (UTF-8).
std::vector<std::string> PageLines(const fs::path& path, const std::string& page) {
    std::vector<std::string> lines;
    bool inside = false;
    std::string text = plat::ToUtf8(edtest::Read(path));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (line == "<Page=\"" + page + "\">") inside = true;
        else if (line == "<Page End>") inside = false;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> HeadLines(const fs::path& path, const std::string& head) {
    std::vector<std::string> lines;
    bool inside = false;
    const std::string text = plat::ToUtf8(edtest::Read(path));
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (line == "<Head=\"" + head + "\">") inside = true;
        else if (line == "<Head End>") inside = false;
        else if (inside) lines.push_back(line);
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(AuthoringDialogs, CommandsEnteredAndEditedInTheirDialogsSurviveSaveAndReopen) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path path = dir / "作品/story.zf3";
    fs::create_directories(path.parent_path());
    edtest::WriteDocument(path, {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3",
                                 "CommandVersion=19", "Title=古い題", "<Head End>", "<Book=\"スタートブック\">",
                                 "<Page=\"スタートページ\">", "<Page End>", "<Page=\"森の入口\">", "<Page End>",
                                 "<Page=\"湖畔\">", "<Page End>", "<Book End>"});
    // The music lies elsewhere; picking it copies it beside the document.
    const fs::path music = dir / "素材/bgm.mid";
    testutil::WriteFileBytes(music, "MThd-test");
    {
        TfrmMain form(path, dir / "program");
        edtest::Activate(form);
        edtest::ClickPage(form, "スタートブック", "スタートページ");

        // A message typed into its dialog.
        WhenShown<editor::TfrmCmdMessageDraw>([](editor::TfrmCmdMessageDraw& d) {
            Click(d.memMessage);
            TypeText(d.memMessage, QStringLiteral("ようこそ"));
            Click(d.btnOK);
        });
        edtest::ClickBox(form, core::ctMessageDraw);

        // Music picked with the file button; the loop count ticked and typed.
        services.dialogs.Queue(plat::mrOk, music.native());
        WhenShown<editor::TfrmCmdMusic>([](editor::TfrmCmdMusic& d) {
            Click(d.btnFileNameSet);
            EXPECT_EQ(d.edtFileName->text().toStdString(), "bgm.mid");
            Click(d.chkLoopCount);
            TypeInto(d.cmbLoopCount->lineEdit(), QStringLiteral("3"));
            Click(d.btnOK);
        });
        edtest::ClickBox(form, core::ctMusic);

        // Two choices, each to a page of the book picked with the arrow keys.
        WhenShown<editor::TfrmCmdSelect>([](editor::TfrmCmdSelect& d) {
            TypeInto(d.edtSelectText[0], QStringLiteral("森へ行く"));
            d.cmbSelectPage[0]->setFocus();
            QTest::keyClick(d.cmbSelectPage[0], Qt::Key_Down);  // スタートページ
            QTest::keyClick(d.cmbSelectPage[0], Qt::Key_Down);  // 森の入口
            TypeInto(d.edtSelectText[1], QStringLiteral("湖へ行く"));
            d.cmbSelectPage[1]->setFocus();
            for (int i = 0; i < 3; ++i) QTest::keyClick(d.cmbSelectPage[1], Qt::Key_Down);
            Click(d.btnOK);
        });
        edtest::ClickBox(form, core::ctSelect);
        ASSERT_EQ(edtest::ListTexts(form).size(), 3u);

        // The message edited again from its row.
        WhenShown<editor::TfrmCmdMessageDraw>([](editor::TfrmCmdMessageDraw& d) {
            EXPECT_EQ(d.memMessage->toPlainText().toStdString(), "ようこそ");
            Click(d.memMessage);
            QTest::keyClick(d.memMessage, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(d.memMessage, Qt::Key_Return);
            TypeText(d.memMessage, QStringLiteral("森の国へ"));
            Click(d.btnOK);
        });
        edtest::ClickRow(form, 0);
        QTest::mouseDClick(form.lstCmdList->viewport(), Qt::LeftButton, {}, edtest::RowPoint(form.lstCmdList, 0));

        // A variable declared from the options menu.
        services.dialogs.Queue(plat::mrOk, sj("好感度"));
        WhenShown<editor::TfrmVariableSet>([](editor::TfrmVariableSet& d) {
            Click(d.btnVariableAdd);
            ASSERT_EQ(d.lstVariableList->count(), 1);
            EXPECT_EQ(d.lstVariableList->item(0)->text().toStdString(), "好感度");
            Click(d.btnClose);
        });
        ClickOptionsItem(form, form.actVariableSet);

        // The title changed in the system dialog.
        WhenShown<editor::TfrmSystemSet>([](editor::TfrmSystemSet& d) {
            EXPECT_EQ(d.edtTitle->text().toStdString(), "古い題");
            TypeInto(d.edtTitle, QStringLiteral("星の物語"));
            Click(d.btnOK);
        });
        ClickOptionsItem(form, form.actSystemSet);
        EXPECT_TRUE(form.Modified);

        // Saved with Ctrl+S once the window is active again after the dialogs.
        edtest::Activate(form);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(form.Modified);
    }
    EXPECT_EQ(edtest::Read(path.parent_path() / "bgm.mid"), "MThd-test");
    const std::vector<std::string> page = PageLines(path, "スタートページ");
    const std::vector<std::string> expected = {
        "MessageDraw.Text=ようこそ#森の国へ", "@MessageDraw", "Music.FileName=bgm.mid", "Music.Loop=3", "@Music",
        "Select.Text1=森へ行く", "Select.Page1=森の入口", "Select.Text2=湖へ行く", "Select.Page2=湖畔", "@Select"};
    for (const std::string& line : expected) EXPECT_TRUE(Has(page, line)) << "missing " << line;
    // The commands in the order they were entered.
    const auto position = [&](const std::string& line) { return std::find(page.begin(), page.end(), line) - page.begin(); };
    EXPECT_LT(position("@MessageDraw"), position("@Music"));
    EXPECT_LT(position("@Music"), position("@Select"));
    EXPECT_TRUE(Has(HeadLines(path, "Zorbel"), "Title=星の物語"));
    EXPECT_TRUE(Has(HeadLines(path, "ValueFlag"), "好感度=0"));

    TfrmMain reopened(path, dir / "program");
    edtest::Activate(reopened);
    edtest::ClickPage(reopened, "スタートブック", "スタートページ");
    const std::vector<std::string> rows = edtest::ListTexts(reopened);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("ようこそ"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("bgm.mid"), std::string::npos) << rows[1];
    EXPECT_EQ(rows[2], "選択肢の表示：移動先は「森の入口」「湖畔」");
    EXPECT_EQ(reopened.ZorbelCtrl->File->ReadString("Zorbel", "Title", ""), sj("星の物語"));
    EXPECT_FALSE(reopened.Modified);
}
