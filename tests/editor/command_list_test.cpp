// links: zeditor Qt6::Test
// The command list, the command box and the clipboard: rows drawn with their indent, icon and
// one-line text, selection and the status bar, entering commands at their places, cut, copy and
// paste between pages, the page's limit of 500 commands, editing, and docking the command box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <string>
#include <vector>

#include "core/cmd_text.h"
#include "editor_testing.h"
#include "testutil.h"
#include "window_driver.h"

namespace fs = std::filesystem;
using editor::TfrmMain;
using testutil::sj;

namespace {

// A window on a document whose start page holds these lines, its page open.
struct Window {
    edtest::Services services;
    testutil::TempDir dir;
    std::unique_ptr<TfrmMain> form;

    explicit Window(const std::vector<std::string>& page, const std::vector<std::string>& otherPage = {}) {
        std::vector<std::string> lines = edtest::Document({"FileType=QY3"}, page);
        lines.pop_back();  // the start book's end
        lines.push_back("<Page=\"other\">");
        lines.insert(lines.end(), otherPage.begin(), otherPage.end());
        lines.insert(lines.end(), {"<Page End>", "<Book End>"});
        edtest::WriteDocument(dir / "doc.zf3", lines);
        form = std::make_unique<TfrmMain>(dir / "doc.zf3", dir / "program");
        form->resize(900, 700);
        form->show();
        // Shortcuts reach the active window only.
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        edtest::ClickPage(*form, "スタートブック", "スタートページ");
    }
    std::string Status() const { return form->StatusPanel2->text().toStdString(); }
};

std::vector<std::string> Comments(int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i) lines.insert(lines.end(), {"rem.Text=c" + std::to_string(i), "@rem"});
    return lines;
}

// Leftmost and rightmost columns in the row whose pixels differ from the row's right end.
std::pair<int, int> InkColumns(const QImage& image, const QRect& row) {
    const QRgb background = image.pixel(row.right() - 1, row.center().y());
    int left = -1, right = -1;
    for (int x = row.left(); x < row.right() - 1; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                if (left < 0) left = x;
                right = x;
            }
    return {left, right};
}

bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

}  // namespace

TEST(CommandList, RowsAreIndentedByDepthWithTheirIconAndOneLineText) {
    Window w({"rem.Text=note", "@rem", "if.Variable1=%a%", "if.Compare=Equal", "if.Variable2=1", "@if", "@if",
              "MessageDraw.Text=hi", "@MessageDraw", "@else", "Sound.FileName=s.wav", "@Sound", "@endif", "@endif",
              "@Wait", "@Unknown"});
    TfrmMain& form = *w.form;
    form.lstCmdList->clearSelection();
    form.lstCmdList->setCurrentIndex(QModelIndex());
    const QImage image = form.lstCmdList->viewport()->grab().toImage();
    const int depths[] = {0, 0, 1, 2, 1, 2, 1, 0, 0, 0};
    const int count = form.lstCmdList->model()->rowCount();
    ASSERT_EQ(count, 10);
    for (int row = 0; row < count; ++row) {
        SCOPED_TRACE(row);
        core::TZorbelCommand command;
        ASSERT_TRUE(form.CommandCtrl->GetCommand(row, command));
        EXPECT_EQ(command.Depth, depths[row]);
        const QRect rect = form.lstCmdList->visualRect(form.lstCmdList->model()->index(row, 0));
        EXPECT_GE(rect.height(), 16);
        const auto [left, right] = InkColumns(image, rect);
        const int indent = rect.left() + 16 * depths[row];
        // The icon (or, for a comment, its green text) starts at the indent.
        EXPECT_GE(left, indent);
        EXPECT_LE(left, indent + 4);
        // The text drawn is the command's one-line text: as wide as that text in the list's font.
        const QString text = plat::ToQ(core::CommandToText(command));
        const int textLeft = indent + (command.Type == core::ctRem ? 0 : 16);
        const int width = QFontMetrics(form.lstCmdList->font()).boundingRect(text).width();
        EXPECT_NEAR(right - textLeft, width, 3) << text.toStdString();
        const bool green = HasColour(image, rect, QColor(0, 128, 0));
        EXPECT_EQ(green, command.Type == core::ctRem);
    }
}

TEST(CommandList, SelectionAndTheStatusBarFollowClicksAndKeys) {
    Window w(Comments(0, 4));
    TfrmMain& form = *w.form;
    EXPECT_EQ(w.Status(), "1/4");
    EXPECT_TRUE(form.actCut->isEnabled());
    edtest::ClickRow(form, 2);
    EXPECT_EQ(w.Status(), "3/4");
    QTest::keyClick(form.lstCmdList, Qt::Key_Down);
    EXPECT_EQ(w.Status(), "4/4");
    edtest::ClickRow(form, 1, Qt::ShiftModifier);
    EXPECT_EQ(form.SelectedCommandRows(), (std::vector<int32_t>{1, 2, 3}));
    // The other page is empty: nothing to cut, copy or edit there, but paste is offered.
    edtest::ClickPage(form, "スタートブック", "other");
    EXPECT_EQ(w.Status(), "0/0");
    EXPECT_FALSE(form.actCut->isEnabled());
    EXPECT_FALSE(form.actEditCmd->isEnabled());
    EXPECT_TRUE(form.actPaste->isEnabled());
}

TEST(CommandList, CutCopyAndPasteWorkOnTheSelectedRowsAcrossPages) {
    Window w(Comments(0, 8));
    TfrmMain& form = *w.form;
    edtest::ClickRow(form, 2);
    edtest::ClickRow(form, 5, Qt::ControlModifier);
    QTest::keyClick(form.lstCmdList, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(form.CommandCtrl->GetClipboardCount(), 2);
    EXPECT_EQ(edtest::ListTexts(form), (std::vector<std::string>{"c0", "c1", "c3", "c4", "c6", "c7"}));
    EXPECT_TRUE(form.Modified);
    edtest::ClickRow(form, 0);
    QTest::keyClick(form.lstCmdList, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edtest::ListTexts(form), (std::vector<std::string>{"c2", "c5", "c0", "c1", "c3", "c4", "c6", "c7"}));
    EXPECT_EQ(w.Status(), "1/8");
    // Copy, then paste onto the empty page and ahead of its only command.
    edtest::ClickRow(form, 7);
    QTest::keyClick(form.lstCmdList, Qt::Key_C, Qt::ControlModifier);
    edtest::ClickPage(form, "スタートブック", "other");
    form.actPaste->trigger();
    form.actPaste->trigger();
    EXPECT_EQ(edtest::ListTexts(form), (std::vector<std::string>{"c7", "c7"}));
    // Delete takes the selected rows without a question.
    edtest::ClickRow(form, 0);
    w.services.dialogs.boxes.clear();
    form.actDelete->trigger();
    EXPECT_EQ(edtest::ListTexts(form), std::vector<std::string>{"c7"});
    EXPECT_TRUE(w.services.dialogs.boxes.empty());
}

TEST(CommandList, APageHoldsAtMost500Commands) {
    Window w(Comments(0, 499), Comments(0, 500));
    TfrmMain& form = *w.form;
    EXPECT_EQ(w.Status(), "1/499");
    // A paste that would make 500 does nothing.
    edtest::ClickRow(form, 0);
    form.actCopy->trigger();
    form.actPaste->trigger();
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 499);
    // Entering the 500th works; the 501st is refused with its message, yet marks the document.
    edtest::ClickBox(form, core::ctMusicStop);
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 500);
    edtest::ClickPage(form, "スタートブック", "other");
    EXPECT_EQ(w.Status(), "1/500");
    form.Modified = false;
    w.services.dialogs.boxes.clear();
    edtest::ClickBox(form, core::ctMusicStop);
    EXPECT_EQ(w.services.Texts(),
              std::vector<std::string>{"コマンドを追加できませんでした\nfailed by CommandCtrl.AddCommand() or InsertCommand()"});
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 500);
    EXPECT_TRUE(form.Modified);
    // The view keeps up: the last row can be reached and drawn.
    edtest::ClickRow(form, 499);
    EXPECT_EQ(w.Status(), "500/500");
}

TEST(CommandList, TheCommandBoxEntersCommandsAfterTheSelectedRow) {
    Window w({});
    TfrmMain& form = *w.form;
    // On an empty page the command is appended; the comment asks for its text.
    w.services.dialogs.Queue(plat::mrOk, "first");
    edtest::ClickBox(form, core::ctRem);
    EXPECT_EQ(edtest::ListTexts(form), std::vector<std::string>{"first"});
    EXPECT_EQ(w.Status(), "1/1");
    // With the last row selected: appended; the right button enters as the left one does.
    edtest::ClickBox(form, core::ctReturn, Qt::RightButton);
    edtest::ClickBox(form, core::ctEndif);
    EXPECT_EQ(edtest::ListTexts(form), (std::vector<std::string>{"first", "サブルーチンから復帰する", "ここまで。"}));
    EXPECT_EQ(w.Status(), "3/3");
    // With an earlier row selected: inserted after it, and selected.
    edtest::ClickRow(form, 0);
    edtest::ClickBox(form, core::ctElse);
    EXPECT_EQ(edtest::ListTexts(form)[1], "そうでなければ、");
    EXPECT_EQ(w.Status(), "2/4");
    // Cancel in the comment's query enters nothing.
    w.services.dialogs.Queue(plat::mrCancel);
    edtest::ClickBox(form, core::ctRem);
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 4);
    // A command whose dialog is cancelled is not entered, and asks nothing more.
    w.services.dialogs.boxes.clear();
    bool opened = false;
    // Polled: the click's own event processing runs before the dialog opens.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->objectName() == QStringLiteral("frmCmdMessageDraw");
            poll.stop();
            dialog->reject();
        }
    });
    poll.start(0);
    edtest::ClickBox(form, core::ctMessageDraw);
    poll.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 4);
    EXPECT_TRUE(w.services.dialogs.boxes.empty());
    // With no page open: the information box, nothing entered.
    edtest::ClickNode(form, edtest::Node(form, "スタートブック"));
    edtest::ClickBox(form, core::ctReturn);
    EXPECT_EQ(w.services.Texts(), std::vector<std::string>{"ページを開いてから、入力するコマンドを選択してください。"});
    edtest::ClickPage(form, "スタートブック", "スタートページ");
    EXPECT_EQ(form.lstCmdList->model()->rowCount(), 4);
}

TEST(CommandList, EditingRunsTheCommandsDialogWhereThereIsOne) {
    Window w({"rem.Text=old", "@rem", "MessageDraw.Text=hi", "@MessageDraw"});
    TfrmMain& form = *w.form;
    EXPECT_TRUE(form.actEditCmd->isEnabled());
    w.services.dialogs.Queue(plat::mrOk, "new");
    const QPoint at = edtest::RowPoint(form.lstCmdList, 0);
    QTest::mouseClick(form.lstCmdList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(form.lstCmdList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w.services.dialogs.offered.back(), "old");
    EXPECT_EQ(edtest::ListTexts(form)[0], "new");
    EXPECT_TRUE(form.Modified);
    // The message dialog opens on the command; Cancel leaves it as it was.
    edtest::ClickRow(form, 1);
    EXPECT_TRUE(form.actEditCmd->isEnabled());
    w.services.dialogs.boxes.clear();
    const std::vector<std::string> before = edtest::ListTexts(form);
    std::string shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* editor = dialog->findChild<QPlainTextEdit*>(QStringLiteral("memMessage")))
                shown = editor->toPlainText().toStdString();
            dialog->reject();
        }
    });
    form.EditSelectedCommand();
    EXPECT_EQ(shown, "hi");
    EXPECT_EQ(edtest::ListTexts(form), before);
    EXPECT_TRUE(w.services.dialogs.boxes.empty());
}

TEST(CommandList, TheCommandBoxFloatsAndDocksAgainAtItsWidth) {
    Window w({});
    TfrmMain& form = *w.form;
    form.resizeDocks({form.dockpanel}, {230}, Qt::Horizontal);
    const int width = form.dockpanel->width();
    form.actDockCommandBox->trigger();
    EXPECT_TRUE(form.CommandBoxFloating);
    EXPECT_TRUE(form.dockpanel->isFloating());
    EXPECT_EQ(form.DockWidth, width);
    form.actDockCommandBox->trigger();
    EXPECT_FALSE(form.CommandBoxFloating);
    EXPECT_FALSE(form.dockpanel->isFloating());
    EXPECT_EQ(form.dockpanel->width(), width);
}
