// links: zeditor Qt6::Test
// The choice dialog (@Select) and the save-control dialog (@SaveCtrl): parameter lines in →
// controls → parameter lines out, the enabled rules and the notebook pages under real clicks,
// the area picker and the keypad they hand their values to, and runs through the dispatcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Cmd_pal.h"
#include "editor/Cmd_save.h"
#include "editor/Cmd_sel.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Shared_forms.h"
#include "dialog_testing.h"
#include "editor_testing.h"
#include "platform/qtext.h"
#include "testutil.h"

using editor::TfrmCmdSaveCtrl;
using editor::TfrmCmdSelect;
using testutil::sj;

namespace {

using dlgtest::Command;
using dlgtest::Lines;
using dlgtest::LinesOf;
using dlgtest::Utf8;

// A check box or radio button reacts only on its mark and caption, which the middle of a wide
// one misses; the mark sits at its left end.
void Click(QAbstractButton* button) {
    // A 300-pixel-wide check box 20 pixels high is clicked at (8, 10), on its mark. Push and tool
    // buttons are not checkable, so they take the click at their centre.
    const QPoint at = button->isCheckable() ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Runs f on the modal window once the modal run has started; a window f left open (a failed
// check) is closed, so the run cannot wait for ever.
void WhenModal(std::function<void(QWidget*)> f) {
    // The zero-delay timer fires only once an event loop runs. Here that is the loop of the modal
    // call made right after WhenModal, so activeModalWidget is the window that call opened.
    // WhenModal must therefore be called before, not after, the call that goes modal.
    QTimer::singleShot(0, [f] {
        QWidget* modal = QApplication::activeModalWidget();
        f(modal);
        // The window is rejected only if it is a dialog that is still visible, so a dialog that f
        // already accepted or rejected is left as it is.
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) dialog->reject();
    });
}

// A document whose start book has the pages 右, 左 and 戻る besides its start page, another book
// with a page of its own, two declared numeric variables and a message layer.
class ChoiceDialogs : public ::testing::Test {
protected:
    // Each test starts from a new document. The pages are added to the start book, the variables
    // score (0) and hp (10) are declared, and the layer is inserted. The Select tests expect this
    // layer listed before 背景レイヤー. A failed ASSERT here makes gtest skip the test body.
    void SetUp() override {
        ctrl.New();
        const std::string book = sj("スタートブック");
        for (const char* page : {"右", "左", "戻る"}) ctrl.File->AddPage(book, sj(page));
        ctrl.File->AddBook(sj("別のブック"));
        ctrl.File->AddPage(sj("別のブック"), sj("よそ"));
        ctrl.Variables->DefineValueVar("score", 0);
        ctrl.Variables->DefineValueVar("hp", 10);
        core::TLayerInfo layer;
        layer.Name = sj("テキストレイヤー");
        ASSERT_TRUE(ctrl.Layers->InsertAfter(0, layer));
        // The Select dialog fills its page lists from the current book, which is why the page of
        // 別のブック never appears in them.
        ctrl.CurrentBook = book;
    }

    // Members are built in declaration order, so dir exists before ctrl takes its path. They are
    // destroyed in reverse order, so ctrl goes before its directory.
    edtest::Services services;
    testutil::TempDir dir;
    // The dialogs find their picker and keypad here; the tests reach them through forms.ScreenSet
    // and forms.ValueEdit.
    editor::TSharedForms forms;
    editor::TZorbelCtrl ctrl{dir.path()};
};

// What an untouched dialog writes after the choices: the area from the picker, the time-out.
const Lines kSelectTail = {"Select.Area.Import=0",  "Select.Area.Left=0", "Select.Area.Top=0",
                           "Select.Area.Width=0",   "Select.Area.Height=0", "Select.Timeout=0",
                           "Select.TimerGauge=1",   "Select.Time=0"};

// Takes a by value, appends b and returns the copy. Cat({"x"}, {"y"}) gives {"x", "y"}, the choice
// lines followed by the fixed tail.
Lines Cat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// ---------------------------------------------------------------- @Select

TEST_F(ChoiceDialogs, SelectRewritesOnlyTheUsedChoicesNumberedWithoutGaps) {
    // One round trip: the lines given, and the lines expected after loading them into a fresh
    // dialog and saving again without any input.
    struct Case {
        const char* what;
        Lines in;
        Lines out;
    };
    // Choices are renumbered from 1 in row order, so choice 3 alone becomes choice 1. A row is
    // kept only if its page is in the list; an empty text with a valid page still counts. In the
    // fifth case neither row survives: the first has no page, the second an empty one. Keys match
    // in any letter case, but every key is written back in its own casing.
    const std::vector<Case> cases = {
        {"no parameters", {}, kSelectTail},
        {"only choice 3", {"Select.Text3=三", "Select.Page3=戻る"}, Cat({"Select.Text1=三", "Select.Page1=戻る"}, kSelectTail)},
        {"a page the book no longer has is dropped",
         {"Select.Text1=a", "Select.Page1=消えた", "Select.Text2=b", "Select.Page2=右", "Select.Text4=", "Select.Page4=左"},
         Cat({"Select.Text1=b", "Select.Page1=右", "Select.Text2=", "Select.Page2=左"}, kSelectTail)},
        {"a page of another book is not in the list",
         {"Select.Text1=a", "Select.Page1=よそ"}, kSelectTail},
        {"a text without a page, and an empty page",
         {"Select.Text1=a", "Select.Text2=b", "Select.Page2="}, kSelectTail},
        {"lines the dialog does not write are gone",
         {"memo=by hand", "Select.Text1=a", "Select.Page1=右", "Select.Text21=x", "Select.Page21=右", "broken line"},
         Cat({"Select.Text1=a", "Select.Page1=右"}, kSelectTail)},
        {"the area from a layer writes no area",
         {"Select.Area.Import=1", "Select.Area.ImportLayer=テキストレイヤー", "Select.Area.Left=5", "Select.Area.Top=6",
          "Select.Area.Width=7", "Select.Area.Height=8"},
         {"Select.Area.Import=1", "Select.Area.ImportLayer=テキストレイヤー", "Select.Timeout=0", "Select.TimerGauge=1",
          "Select.Time=0"}},
        {"a layer name not in the list is kept as typed",
         {"Select.Area.Import=1", "Select.Area.ImportLayer=なし"},
         {"Select.Area.Import=1", "Select.Area.ImportLayer=なし", "Select.Timeout=0", "Select.TimerGauge=1",
          "Select.Time=0"}},
        {"the area of its own is kept",
         {"Select.Area.Left=10", "Select.Area.Top=20", "Select.Area.Width=300", "Select.Area.Height=-4",
          "Select.Area.ImportLayer=テキストレイヤー"},
         {"Select.Area.Import=0", "Select.Area.Left=10", "Select.Area.Top=20", "Select.Area.Width=300",
          "Select.Area.Height=-4", "Select.Timeout=0", "Select.TimerGauge=1", "Select.Time=0"}},
        {"time-out", {"Select.Timeout=1", "Select.TimerGauge=0", "Select.Time=2500"},
         {"Select.Area.Import=0", "Select.Area.Left=0", "Select.Area.Top=0", "Select.Area.Width=0",
          "Select.Area.Height=0", "Select.Timeout=1", "Select.TimerGauge=0", "Select.Time=2500"}},
        {"keys in another letter case", {"select.text1=a", "SELECT.PAGE1=右", "select.timeout=1"},
         {"Select.Text1=a", "Select.Page1=右", "Select.Area.Import=0", "Select.Area.Left=0", "Select.Area.Top=0",
          "Select.Area.Width=0", "Select.Area.Height=0", "Select.Timeout=1", "Select.TimerGauge=1", "Select.Time=0"}},
    };
    // A fresh dialog per case, so no control keeps a value from the case before. SCOPED_TRACE tags
    // each failure with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmCmdSelect dialog(nullptr);
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctSelect, c.in);
        dialog.LoadCommand(command);
        dialog.SaveCommand(command);
        // The check covers the whole list in order, so any line the dialog adds, drops or reorders
        // fails it.
        EXPECT_EQ(LinesOf(command), c.out);
        EXPECT_EQ(command.Type, core::ctSelect);
    }
}

TEST_F(ChoiceDialogs, SelectFillsItsListsFromTheCurrentBookAndTheLayers) {
    TfrmCmdSelect dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctSelect, {"Select.Text2=b", "Select.Page2=左", "Select.Text3=c",
                                                "Select.Page3=消えた", "Select.Area.ImportLayer=テキストレイヤー"}));
    // The first item marks an unused row. The start page and the three added pages follow in the
    // order they were added.
    const std::vector<std::string> pages = {"－未使用－", "スタートページ", "右", "左", "戻る"};
    // Every row must have both controls, and the object names count from 1 while the array counts
    // from 0.
    for (int row = 0; row < editor::kSelectRows; ++row) {
        QComboBox* combo = dialog.cmbSelectPage[static_cast<size_t>(row)];
        ASSERT_EQ(Utf8(combo->objectName()), "cmbSelectPage" + std::to_string(row + 1));
        ASSERT_EQ(Utf8(dialog.edtSelectText[static_cast<size_t>(row)]->objectName()),
                  "edtSelectText" + std::to_string(row + 1));
        ASSERT_EQ(combo->count(), static_cast<int>(pages.size()));
        for (int i = 0; i < combo->count(); ++i) EXPECT_EQ(Utf8(combo->itemText(i)), pages[static_cast<size_t>(i)]);
        // Unused rows show "－未使用－"; a page that is gone shows nothing.
        const int expected = row == 1 ? 3 : row == 2 ? -1 : 0;
        EXPECT_EQ(combo->currentIndex(), expected) << row;
    }
    // The text of choice 3 is still shown although its page is gone; only saving drops that row.
    EXPECT_EQ(Utf8(dialog.edtSelectText[2]->text()), "c");
    ASSERT_EQ(dialog.cmbAreaFromLayer->count(), 2);
    EXPECT_EQ(Utf8(dialog.cmbAreaFromLayer->itemText(0)), "テキストレイヤー");
    EXPECT_EQ(Utf8(dialog.cmbAreaFromLayer->itemText(1)), "背景レイヤー");
    EXPECT_EQ(Utf8(dialog.cmbAreaFromLayer->currentText()), "テキストレイヤー");
    // ImportLayer without Import=1 still selects the layer in the list, but the area of its own
    // stays chosen.
    EXPECT_TRUE(dialog.rbAreaFromCustom->isChecked());
    EXPECT_FALSE(dialog.chkTimeout->isChecked());
    // With no TimerGauge line the gauge box starts checked, which matches the 1 in kSelectTail.
    EXPECT_TRUE(dialog.chkTimerGauge->isChecked());
    EXPECT_EQ(Utf8(dialog.windowTitle()), "選択肢の表示");
}

// The time is stored in milliseconds. When it divides by 1000 it is shown in seconds: 3000 shows
// as 3 s, 2500 as 2500 ms. A missing or non-numeric time shows 0 s, and -2000 shows -2 s.
TEST_F(ChoiceDialogs, SelectShowsTheTimeInSecondsWhenWholeAndWritesMilliseconds) {
    struct Load {
        Lines in;
        const char* value;
        const char* unit;
    };
    for (const Load& c : std::vector<Load>{{{"Select.Time=2500"}, "2500", "ミリ秒"},
                                           {{"Select.Time=3000"}, "3", "秒"},
                                           {{"Select.Time=0"}, "0", "秒"},
                                           {{}, "0", "秒"},
                                           {{"Select.Time=-2000"}, "-2", "秒"},
                                           {{"Select.Time=soon"}, "0", "秒"}}) {
        SCOPED_TRACE(c.value);
        TfrmCmdSelect dialog(nullptr);
        dialog.ZorbelCtrl = &ctrl;
        dialog.LoadCommand(Command(core::ctSelect, c.in));
        EXPECT_EQ(Utf8(dialog.cmbTimeValue->currentText()), c.value);
        EXPECT_EQ(Utf8(dialog.cmbTimeUnit->currentText()), c.unit);
    }
    struct Save {
        const char* value;
        int unit;
        const char* written;
    };
    // Unit item 0 is seconds and item 1 milliseconds, so "3" with unit 0 writes 3000. Anything
    // that is not a whole number, such as "1.5", "" or "%score%", writes 0.
    for (const Save& c : std::vector<Save>{{"3", 0, "Select.Time=3000"},
                                           {"3", 1, "Select.Time=3"},
                                           {"2500", 1, "Select.Time=2500"},
                                           {"1.5", 0, "Select.Time=0"},
                                           {"", 0, "Select.Time=0"},
                                           {"%score%", 0, "Select.Time=0"},
                                           {"2147483", 0, "Select.Time=2147483000"},
                                           // Too many seconds for a count of milliseconds: no
                                           // wrapped-around time, none.
                                           {"2147484", 0, "Select.Time=0"},
                                           {"-2147484", 0, "Select.Time=0"}}) {
        SCOPED_TRACE(c.value);
        TfrmCmdSelect dialog(nullptr);
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctSelect, {});
        dialog.LoadCommand(command);
        dialog.cmbTimeValue->setEditText(QString::fromUtf8(c.value));
        dialog.cmbTimeUnit->setCurrentIndex(c.unit);
        dialog.SaveCommand(command);
        // Select.Time is the last line the dialog writes, so back() holds it.
        EXPECT_EQ(LinesOf(command).back(), c.written);
    }
}

TEST_F(ChoiceDialogs, SelectEnablesTheAreaAndTimeControlsByTheClickedButtons) {
    TfrmCmdSelect dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    // Import=1 selects the layer radio button and Timeout=1 checks the time-out box, which gives
    // the first state below.
    dialog.LoadCommand(Command(core::ctSelect, {"Select.Area.Import=1", "Select.Timeout=1"}));
    // Real mouse clicks need a shown and exposed window.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto state = [&dialog] {
        return std::vector<bool>{dialog.cmbAreaFromLayer->isEnabled(), dialog.btnPosition->isEnabled(),
                                 dialog.cmbTimeValue->isEnabled(), dialog.cmbTimeUnit->isEnabled(),
                                 dialog.chkTimerGauge->isEnabled()};
    };
    // Order: layer list, area button, time value, time unit, timer gauge. The time controls are
    // enabled while the time-out box is unchecked and disabled while it is checked.
    EXPECT_EQ(state(), (std::vector<bool>{true, false, true, true, true}));
    Click(dialog.rbAreaFromCustom);
    EXPECT_EQ(state(), (std::vector<bool>{false, true, true, true, true}));
    Click(dialog.chkTimeout);
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, false, false}));
    Click(dialog.rbAreaFromLayer);
    EXPECT_EQ(state(), (std::vector<bool>{true, false, false, false, false}));
    Click(dialog.chkTimeout);
    EXPECT_EQ(state(), (std::vector<bool>{true, false, true, true, true}));
    // A fresh command: the area of its own, no time-out.
    dialog.LoadCommand(Command(core::ctSelect, {}));
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, false, false}));
    dialog.hide();
}

TEST_F(ChoiceDialogs, SelectHandsThePickerTheUsedChoicesAndTakesItsAreaWhateverItReturns) {
    TfrmCmdSelect dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctSelect, {"Select.Text1=not used", "Select.Text2=はい", "Select.Page2=右", "Select.Text5=no",
                                 "Select.Page5=戻る", "Select.Area.Left=10", "Select.Area.Top=20",
                                 "Select.Area.Width=200", "Select.Area.Height=100"});
    dialog.LoadCommand(command);
    // Each used choice text gets the same prefix and a closing '#', in row order. Text1 has no
    // page, so it is left out.
    EXPECT_EQ(plat::ToUtf8(dialog.PickerLabel()), "<N><*16><clBlack>はい#<N><*16><clBlack>no#");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    editor::TfrmScreenSet& picker = *forms.ScreenSet;
    // The picker starts with non-default values so the checks below show the dialog sets every one
    // of them before opening it.
    picker.PictureMode = 1;
    picker.AutoSize = 1;
    picker.ViewDrag = 1;
    picker.WindowIndex = 3;
    picker.ViewLeft = picker.ViewTop = 9;
    struct Given {
        bool seen = false;
        editor::TZorbelCtrl* ctrl = nullptr;
        int mode = -1, autoSize = -1, window = -1, viewDrag = -1;
        std::string message;
        std::vector<int32_t> area;
    } given;
    // The author drags the area, then closes the picker with its close box (a rejection).
    WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal, &picker);
        // Records what the picker holds when it opens, then moves the area as an author's drag
        // would.
        given = {true,           picker.ZorbelCtrl, picker.PictureMode, picker.AutoSize, picker.WindowIndex,
                 picker.ViewDrag, plat::ToUtf8(picker.Message),
                 {picker.AreaLeft, picker.AreaTop, picker.AreaWidth, picker.AreaHeight, picker.ViewLeft,
                  picker.ViewTop}};
        picker.AreaLeft = 40;
        picker.AreaTop = 50;
        picker.AreaWidth = 320;
        picker.AreaHeight = 96;
        picker.reject();
    });
    // The click opens the picker modally and returns only after the lambda above has closed it.
    Click(dialog.btnPosition);
    ASSERT_TRUE(given.seen);
    EXPECT_EQ(given.ctrl, &ctrl);
    // The dialog always opens the picker in mode 2, without auto size or dragging, on window 0,
    // and moves the view back to 0, 0 from the preset 9, 9.
    EXPECT_EQ(given.mode, 2);
    EXPECT_EQ(given.autoSize, 0);
    EXPECT_EQ(given.window, 0);
    EXPECT_EQ(given.viewDrag, 0);
    EXPECT_EQ(given.message, "<N><*16><clBlack>はい#<N><*16><clBlack>no#");
    EXPECT_EQ(given.area, (std::vector<int32_t>{10, 20, 200, 100, 0, 0}));
    // The dragged area is taken although the picker was rejected.
    EXPECT_EQ((std::vector<int32_t>{dialog.AreaLeft, dialog.AreaTop, dialog.AreaWidth, dialog.AreaHeight}),
              (std::vector<int32_t>{40, 50, 320, 96}));

    // Closed with "設定終了" the same; the view offset comes back but is never stored.
    WhenModal([&](QWidget*) {
        picker.AreaLeft = 0;
        picker.ViewLeft = 15;
        picker.accept();
    });
    Click(dialog.btnPosition);
    // An area edge of 0 is taken too; the dialog does not keep its old value.
    EXPECT_EQ(dialog.AreaLeft, 0);
    EXPECT_EQ(dialog.ViewLeft, 15);
    dialog.hide();
    // Saving renumbers choices 2 and 5 to 1 and 2, drops Text1 (no page), and writes no view
    // offset.
    dialog.SaveCommand(command);
    EXPECT_EQ(LinesOf(command), Cat({"Select.Text1=はい", "Select.Page1=右", "Select.Text2=no", "Select.Page2=戻る",
                                     "Select.Area.Import=0", "Select.Area.Left=0", "Select.Area.Top=50",
                                     "Select.Area.Width=320", "Select.Area.Height=96"},
                                    {"Select.Timeout=0", "Select.TimerGauge=1", "Select.Time=0"}));
}

TEST_F(ChoiceDialogs, SelectTimeKeypadTypesDigitsOnly) {
    TfrmCmdSelect dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctSelect, {"Select.Timeout=1", "Select.Time=3000"}));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A keypad left in mode 2 by another dialog still opens here with digits only.
    forms.ValueEdit->Mode = 2;
    // Opening the combo's popup opens the shared keypad aimed at this combo.
    dialog.cmbTimeValue->showPopup();
    editor::TfrmValueEdit& keypad = *forms.ValueEdit;
    ASSERT_TRUE(keypad.isVisible());
    EXPECT_EQ(keypad.Target, dialog.cmbTimeValue);
    // The time keypad forces mode 0 and disables its variable button.
    EXPECT_EQ(keypad.Mode, 0);
    EXPECT_FALSE(keypad.spdbtnVariable->isEnabled());
    // The loaded 3000 ms shows as "3"; the keypad's 5 appends a digit, giving "35".
    Click(keypad.spdbtnValue[5]);
    EXPECT_EQ(Utf8(dialog.cmbTimeValue->currentText()), "35");
    keypad.hide();
    dialog.hide();
}

TEST_F(ChoiceDialogs, SelectOkRebuildsTheCommandAndCancelKeepsIt) {
    const Lines before = {"memo=by hand", "Select.Text3=c", "Select.Page3=左", "Select.Time=1500"};
    // Runs with Cancel first, then with OK, each on a fresh dialog and command.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TfrmCmdSelect dialog(nullptr);
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctSelect, before);
        WhenModal([&](QWidget* modal) {
            ASSERT_EQ(modal, &dialog);
            // Escape and Enter press no button here.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_Return);
            ASSERT_TRUE(dialog.isVisible());
            dialog.edtSelectText[2]->setFocus();
            // The edit shows "c" from choice 3, and typing appends "d", giving "cd".
            QTest::keyClicks(dialog.edtSelectText[2], "d");
            Click(ok ? dialog.btnOK : dialog.btnCancel);
        });
        // Execute returns true only for OK, and only then is the command rewritten.
        EXPECT_EQ(dialog.Execute(command), ok);
        // Choice 3 becomes choice 1, the memo line is dropped, and 1500 ms is written unchanged.
        const Lines written = {"Select.Text1=cd", "Select.Page1=左", "Select.Area.Import=0", "Select.Area.Left=0",
                               "Select.Area.Top=0", "Select.Area.Width=0", "Select.Area.Height=0", "Select.Timeout=0",
                               "Select.TimerGauge=1", "Select.Time=1500"};
        EXPECT_EQ(LinesOf(command), ok ? written : before);
    }
}

// ---------------------------------------------------------------- @SaveCtrl

TEST_F(ChoiceDialogs, SaveCtrlOpensThePageOfItsCommandAndWritesOnlyThatPagesKeys) {
    struct Case {
        Lines in;
        int page;
        int mode;  // cmbOpenMode's item
        Lines out;
    };
    // Every key any page could use, so each case shows which ones its page writes.
    const Lines all = {"SaveCtrl.FileName=s.svf", "SaveCtrl.Key=k1", "SaveCtrl.Value=%score%",
                       "SaveCtrl.Variable=%hp%", "memo=by hand"};
    // Page 0 is the default page: no radio button is checked and nothing is written. Command names
    // match only in their exact case, so "append" and the unknown "Delete" land there. Open,
    // Append and Create share page 5 and differ by the open-mode item. A file name is written as
    // given, and a missing one is written empty.
    const std::vector<Case> cases = {
        {{}, 0, 0, {}},
        {Cat({"SaveCtrl.Command=AutoSave"}, all), 1, 0, {"SaveCtrl.Command=AutoSave", "SaveCtrl.FileName=s.svf"}},
        {Cat({"SaveCtrl.Command=AutoLoad"}, all), 2, 0, {"SaveCtrl.Command=AutoLoad", "SaveCtrl.FileName=s.svf"}},
        {Cat(all, {"SaveCtrl.Command=SaveValue"}), 3, 0,
         {"SaveCtrl.Command=SaveValue", "SaveCtrl.Key=k1", "SaveCtrl.Value=%score%"}},
        {Cat({"SaveCtrl.Command=LoadValue"}, all), 4, 0,
         {"SaveCtrl.Command=LoadValue", "SaveCtrl.Key=k1", "SaveCtrl.Variable=%hp%"}},
        {Cat({"SaveCtrl.Command=Open"}, all), 5, 0, {"SaveCtrl.Command=Open", "SaveCtrl.FileName=s.svf"}},
        {Cat({"SaveCtrl.Command=Append"}, all), 5, 1, {"SaveCtrl.Command=Append", "SaveCtrl.FileName=s.svf"}},
        {Cat({"SaveCtrl.Command=Create"}, all), 5, 2, {"SaveCtrl.Command=Create", "SaveCtrl.FileName=s.svf"}},
        {Cat({"SaveCtrl.Command=Close"}, all), 6, 0, {"SaveCtrl.Command=Close"}},
        {Cat({"SaveCtrl.Command=append"}, all), 0, 0, {}},
        {Cat({"SaveCtrl.Command=Delete"}, all), 0, 0, {}},
        {{"SaveCtrl.Command=Open", "SaveCtrl.FileName=../outside.svf"}, 5, 0,
         {"SaveCtrl.Command=Open", "SaveCtrl.FileName=../outside.svf"}},
        {{"savectrl.command=AutoSave"}, 1, 0, {"SaveCtrl.Command=AutoSave", "SaveCtrl.FileName="}},
    };
    // Listed in page order, so button i belongs to page i + 1.
    const std::vector<std::string> names = {"rbAutoSave", "rbAutoLoad", "rbSaveValue", "rbLoadValue", "rbOpen", "rbClose"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.empty() ? std::string("none") : c.in[0]);
        TfrmCmdSaveCtrl dialog(nullptr);
        dialog.ZorbelCtrl = &ctrl;
        core::TZorbelCommand command = Command(core::ctSaveCtrl, c.in);
        dialog.LoadCommand(command);
        EXPECT_EQ(dialog.Notebook->currentIndex(), c.page);
        EXPECT_EQ(dialog.cmbOpenMode->currentIndex(), c.mode);
        for (size_t i = 0; i < names.size(); ++i) {
            auto* button = dialog.findChild<QRadioButton*>(QString::fromStdString(names[i]));
            ASSERT_NE(button, nullptr);
            // At most one button is checked, and none on page 0.
            EXPECT_EQ(button->isChecked(), static_cast<int>(i) + 1 == c.page) << names[i];
        }
        // Only the keys of the chosen page are written; the memo line and every other key are
        // dropped.
        dialog.SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
}

// The command is Close, yet every page's controls still take the values loaded.
TEST_F(ChoiceDialogs, SaveCtrlFillsEveryPageWhateverTheCommand) {
    TfrmCmdSaveCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctSaveCtrl, {"SaveCtrl.Command=Close", "SaveCtrl.FileName=ファイル.svf",
                                                  "SaveCtrl.Key=鍵", "SaveCtrl.Value=12", "SaveCtrl.Variable=%x%"}));
    // The one FileName fills all three file edits, and Key fills both key edits below.
    for (QLineEdit* edit : {dialog.edtAutoSaveFileName, dialog.edtAutoLoadFileName, dialog.edtOpenFileName})
        EXPECT_EQ(Utf8(edit->text()), "ファイル.svf");
    EXPECT_EQ(Utf8(dialog.edtSaveKey->text()), "鍵");
    EXPECT_EQ(Utf8(dialog.edtLoadKey->text()), "鍵");
    EXPECT_EQ(Utf8(dialog.cmbSaveValue->currentText()), "12");
    // A variable not in the list, such as %x%, is kept as the shown text.
    EXPECT_EQ(Utf8(dialog.cmbLoadVariable->currentText()), "%x%");
    // The declared numeric variables between percent signs, no system variables.
    std::vector<std::string> items;
    for (int i = 0; i < dialog.cmbLoadVariable->count(); ++i) items.push_back(Utf8(dialog.cmbLoadVariable->itemText(i)));
    // score and hp in the order they were declared.
    EXPECT_EQ(items, (std::vector<std::string>{"%score%", "%hp%"}));
    EXPECT_EQ(Utf8(dialog.windowTitle()), "セーブコントロール");
}

TEST_F(ChoiceDialogs, SaveCtrlRadioButtonsShowTheirPages) {
    TfrmCmdSaveCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctSaveCtrl, {}));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // With no command the page named Default is shown.
    EXPECT_EQ(Utf8(dialog.Notebook->currentWidget()->objectName()), "Default");
    const std::vector<std::pair<QRadioButton*, const char*>> pages = {
        {dialog.rbOpen, "Open"},          {dialog.rbAutoSave, "AutoSave"}, {dialog.rbClose, "Close"},
        {dialog.rbSaveValue, "SaveValue"}, {dialog.rbAutoLoad, "AutoLoad"}, {dialog.rbLoadValue, "LoadValue"}};
    // The buttons are clicked out of page order, so each page is reached from a different one.
    for (const auto& [button, page] : pages) {
        Click(button);
        EXPECT_TRUE(button->isChecked());
        EXPECT_EQ(Utf8(dialog.Notebook->currentWidget()->objectName()), page);
    }
    dialog.hide();
}

TEST_F(ChoiceDialogs, SaveCtrlSwitchedFromSaveValueToLoadValueWritesTheLoadKeysOnly) {
    TfrmCmdSaveCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command =
        Command(core::ctSaveCtrl, {"SaveCtrl.Command=SaveValue", "SaveCtrl.Key=k1", "SaveCtrl.Value=5"});
    // The load key already holds k1 from loading. End and "x" make it k1x, and item 1 of the
    // variable list is %hp%.
    WhenModal([&](QWidget*) {
        Click(dialog.rbLoadValue);
        dialog.edtLoadKey->setFocus();
        QTest::keyClick(dialog.edtLoadKey, Qt::Key_End);
        QTest::keyClicks(dialog.edtLoadKey, "x");
        dialog.cmbLoadVariable->setCurrentIndex(1);
        // Enter in an edit presses OK.
        QTest::keyClick(dialog.edtLoadKey, Qt::Key_Return);
    });
    ASSERT_TRUE(dialog.Execute(command));
    // Only the load page's keys are written, with nothing from the save page.
    EXPECT_EQ(LinesOf(command), (Lines{"SaveCtrl.Command=LoadValue", "SaveCtrl.Key=k1x", "SaveCtrl.Variable=%hp%"}));
}

TEST_F(ChoiceDialogs, SaveCtrlEscapeCancelsAndKeepsTheCommand) {
    TfrmCmdSaveCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    const Lines before = {"SaveCtrl.Command=Close", "memo=by hand"};
    core::TZorbelCommand command = Command(core::ctSaveCtrl, before);
    // Clicking AutoSave changes the page only; Escape then closes the dialog without writing.
    WhenModal([&](QWidget*) {
        Click(dialog.rbAutoSave);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute(command));
    // The command keeps its memo line, which any save would have dropped.
    EXPECT_EQ(LinesOf(command), before);
}

TEST_F(ChoiceDialogs, SaveCtrlValueKeypadOffersVariables) {
    TfrmCmdSaveCtrl dialog(nullptr);
    dialog.ZorbelCtrl = &ctrl;
    dialog.LoadCommand(Command(core::ctSaveCtrl, {"SaveCtrl.Command=SaveValue", "SaveCtrl.Value=1"}));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The value combo gets the keypad in mode 2, with the document's variables and the variable
    // button enabled.
    dialog.cmbSaveValue->showPopup();
    editor::TfrmValueEdit& keypad = *forms.ValueEdit;
    ASSERT_TRUE(keypad.isVisible());
    EXPECT_EQ(keypad.Target, dialog.cmbSaveValue);
    EXPECT_EQ(keypad.Mode, 2);
    EXPECT_EQ(keypad.ZorbelCtrl, &ctrl);
    EXPECT_TRUE(keypad.spdbtnVariable->isEnabled());
    // Digit 0 is appended to the loaded "1", giving "10".
    Click(keypad.spdbtnValue[0]);
    EXPECT_EQ(Utf8(dialog.cmbSaveValue->currentText()), "10");
    keypad.hide();
    dialog.hide();
}

// ---------------------------------------------------------------- the dispatcher

TEST_F(ChoiceDialogs, TheDispatcherRunsBothDialogs) {
    editor::TCommandPalette palette;
    palette.ZorbelCtrl = &ctrl;
    // CanEdit is static, so it is checked without the palette.
    EXPECT_TRUE(editor::TCommandPalette::CanEdit(core::ctSelect));
    EXPECT_TRUE(editor::TCommandPalette::CanEdit(core::ctSaveCtrl));

    core::TZorbelCommand select = Command(core::ctSelect, {"Select.Text2=b", "Select.Page2=右"});
    TfrmCmdSelect* shown = nullptr;
    WhenModal([&](QWidget* modal) {
        // dynamic_cast checks that the dispatcher opened the Select dialog and handed it the
        // palette's ctrl.
        shown = dynamic_cast<TfrmCmdSelect*>(modal);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->ZorbelCtrl, &ctrl);
        Click(shown->btnOK);
    });
    // EditCommand returns true on OK; choice 2 is renumbered to 1 and the tail is added.
    ASSERT_TRUE(palette.EditCommand(nullptr, select));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(LinesOf(select), Cat({"Select.Text1=b", "Select.Page1=右"}, kSelectTail));

    core::TZorbelCommand save = Command(core::ctSaveCtrl, {"SaveCtrl.Command=Append", "SaveCtrl.FileName=a.svf"});
    WhenModal([&](QWidget* modal) {
        auto* dialog = dynamic_cast<TfrmCmdSaveCtrl*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Append is loaded onto the open page as its second open-mode item.
        EXPECT_EQ(Utf8(dialog->cmbOpenMode->currentText()), "追記書き込み");
        // The keypad's Enter key accepts like Return.
        QTest::keyClick(dialog, Qt::Key_Enter);
    });
    ASSERT_TRUE(palette.EditCommand(nullptr, save));
    // The lines are already in the form the dialog writes, so OK leaves them as they were.
    EXPECT_EQ(LinesOf(save), (Lines{"SaveCtrl.Command=Append", "SaveCtrl.FileName=a.svf"}));
    // Neither run raised a message box in the test services.
    EXPECT_TRUE(services.dialogs.boxes.empty());
}
