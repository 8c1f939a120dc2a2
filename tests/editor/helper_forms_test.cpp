// links: zeditor Qt6::Test
// The dialogs' helpers: the value keypad under a combo box, the track-bar pop-up of the text
// tags and the variable chooser, driven with real clicks and keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>

#include "core/var_ctrl.h"
#include "editor/Flag_sel.h"
#include "editor/Frmfont.h"
#include "editor/Frmvalue.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Shared_forms.h"
#include "editor_testing.h"
#include "platform/qtext.h"
#include "testutil.h"

using editor::TfrmFlagSelect;
using editor::TfrmFontSetting;
using editor::TfrmValueEdit;
using testutil::sj;

namespace {

// The test's steps run once the modal form is shown; a form they leave open is a failure, and
// is closed so the test ends.
void WhileShown(QDialog* form, std::function<void()> steps) {
    // A zero-delay timer fires only once the event loop runs, that is, after the modal form is
    // showing; with the form as its context, it is dropped if the form is destroyed first.
    QTimer::singleShot(0, form, [form, steps = std::move(steps)] {
        steps();
        // Steps that closed the form pass; otherwise reject ends the modal loop, so the test fails
        // instead of hanging.
        if (!form->isVisible()) return;
        ADD_FAILURE() << "the form is still open";
        form->reject();
    });
}

// A controller with three variables and an editable combo box in a window shown at a fixed place,
// so the keypad's position under the box can be checked.
class Keypad : public ::testing::Test {
protected:
    void SetUp() override {
        // New comes before the definitions so that they land in a freshly reset set of variables.
        ctrl.New();
        // sj turns the UTF-8 name into the form the controller stores, as Command does for
        // parameter lines.
        ctrl.Variables->DefineValueVar(sj("点数"), 0);
        // Listed later as "turn": the leading slash is not shown.
        ctrl.Variables->DefineValueVar("/turn", 0);
        ctrl.Variables->DefineValueVar("other/x", 0);  // a name of another scope is not offered
        auto* layout = new QVBoxLayout(&host);
        combo = new QComboBox(&host);
        combo->setEditable(true);
        layout->addWidget(combo);
        host.move(200, 150);
        host.show();
        // Lets the window be laid out and shown before any position or click depends on it.
        QCoreApplication::processEvents();
    }

    void Click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QStringList Names() const {
        QStringList names;
        for (int row = 0; row < keypad->lstVariable->count(); ++row) names << keypad->lstVariable->item(row)->text();
        return names;
    }

    // Declared first so the doubles exist before the controller and the forms are built and
    // outlive them when the fixture is torn down.
    edtest::Services services;
    testutil::TempDir dir;
    editor::TZorbelCtrl ctrl{dir.path()};
    editor::TSharedForms forms;
    // The keypad belongs to the shared forms; the first test checks that it is the same object as
    // the global frmValueEdit.
    TfrmValueEdit* keypad = forms.ValueEdit.get();
    QWidget host;
    QComboBox* combo = nullptr;
};

TEST_F(Keypad, StartsEmptyAndIsTheSharedOne) {
    EXPECT_EQ(editor::frmValueEdit, keypad);
    EXPECT_EQ(keypad->Target, nullptr);
    EXPECT_EQ(keypad->ZorbelCtrl, nullptr);
    EXPECT_EQ(keypad->Mode, 0);
    EXPECT_FALSE(keypad->isVisible());
}

// Popup places the keypad at the combo box's lower-left corner in screen coordinates and starts on
// the digit page; each digit is appended to the existing text, so "12" then 5 gives "125".
TEST_F(Keypad, DigitsAppendAndClearEmptiesUnderTheComboBox) {
    combo->setEditText(QStringLiteral("12"));
    keypad->Popup(combo);
    ASSERT_TRUE(keypad->isVisible());
    EXPECT_EQ(keypad->Target, combo);
    EXPECT_EQ(keypad->pos(), combo->mapToGlobal(QPoint(0, combo->height())));
    EXPECT_EQ(keypad->Notebook->currentWidget(), keypad->Calc);
    EXPECT_FALSE(keypad->spdbtnVariable->isEnabled());  // mode 0: digits only

    Click(keypad->spdbtnValue[5]);
    EXPECT_EQ(combo->currentText(), QStringLiteral("125"));
    Click(keypad->spdbtnValue[0]);
    Click(keypad->spdbtnValue[9]);
    EXPECT_EQ(combo->currentText(), QStringLiteral("12509"));
    // The key captions are full-width digits, and the key with tag n shows the nth of them.
    for (int tag = 0; tag < 10; ++tag) EXPECT_EQ(keypad->spdbtnValue[static_cast<size_t>(tag)]->text(),
                                                 QString::fromUtf8("０１２３４５６７８９").mid(tag, 1));
    Click(keypad->spdbtnClear);
    EXPECT_EQ(combo->currentText(), QString());
    Click(keypad->spdbtnValue[7]);
    EXPECT_EQ(combo->currentText(), QStringLiteral("7"));
}

// Mode 1 lists only the user's value names; mode 2 adds ten names starting with '@' after them; a
// clicked row replaces the whole text with the name between percent signs, so "12" becomes "%点数%".
TEST_F(Keypad, VariableListByModeAndAClickReplacesTheText) {
    struct Case {
        uint8_t mode;
        int systemNames;
    };
    for (const Case c : {Case{1, 0}, Case{2, 10}}) {
        SCOPED_TRACE(c.mode);
        combo->setEditText(QStringLiteral("12"));
        keypad->Mode = c.mode;
        keypad->ZorbelCtrl = &ctrl;
        keypad->Popup(combo);
        ASSERT_TRUE(keypad->spdbtnVariable->isEnabled());
        Click(keypad->spdbtnVariable);
        ASSERT_EQ(keypad->Notebook->currentWidget(), keypad->Variable);
        const QStringList names = Names();
        ASSERT_EQ(names.size(), 2 + c.systemNames);
        EXPECT_EQ(names.mid(0, 2), (QStringList{QString::fromUtf8("点数"), QStringLiteral("turn")}));
        for (const QString& name : names.mid(2)) EXPECT_TRUE(name.startsWith(QLatin1Char('@'))) << name.toStdString();

        const QListWidget* list = keypad->lstVariable;
        // A real click on the row's centre through the viewport, so the list's own click handling
        // runs.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_EQ(combo->currentText(), QString::fromUtf8("%点数%"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(combo->currentText(), QStringLiteral("%turn%"));
        // Hidden so the next mode starts from a closed keypad.
        keypad->hide();
    }
}

// Closing and losing focus must both clear Target and reset Mode to 0, so a later Popup without a
// mode offers digits only.
TEST_F(Keypad, ClosingForgetsTheTargetAndFallsBackToDigitsOnly) {
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate);
        keypad->Mode = 2;
        keypad->ZorbelCtrl = &ctrl;
        combo->setEditText(QStringLiteral("3"));
        keypad->Popup(combo);
        if (deactivate)
            keypad->FormDeactivate();
        else
            keypad->close();
        EXPECT_FALSE(keypad->isVisible());
        EXPECT_EQ(keypad->Target, nullptr);
        EXPECT_EQ(keypad->Mode, 0);
        // Without a target the keys change nothing.
        keypad->spdbtnValueClick(4);
        keypad->spdbtnClearClick();
        keypad->lstVariableClick(0);
        EXPECT_EQ(combo->currentText(), QStringLiteral("3"));
        // The next caller that sets no mode gets digits only.
        keypad->Popup(combo);
        EXPECT_FALSE(keypad->spdbtnVariable->isEnabled());
        keypad->hide();
    }
}

// Mode 1 without a controller: pressing the variable key leaves the digit page showing and fills
// no list.
TEST_F(Keypad, VariableButtonWithoutAControllerStaysOnTheDigits) {
    keypad->Mode = 1;
    keypad->ZorbelCtrl = nullptr;
    keypad->Popup(combo);
    Click(keypad->spdbtnVariable);
    EXPECT_EQ(keypad->Notebook->currentWidget(), keypad->Calc);
    EXPECT_EQ(keypad->lstVariable->count(), 0);
}

// ---------------------------------------------------------------- track bar

struct TrackRun {
    // A value that neither pop-up's range can return.
    int result = -99;
    QString caption;
    // The first entry is the label before any key is pressed.
    QStringList labels;  // the label after each step
    QPoint pos;
    int minimum = 0, maximum = 0;
};

// Runs the pop-up in a mode; keys are pressed on the track bar one by one, then the closing
// step runs.
TrackRun RunTrackBar(int mode, const std::vector<int>& keys, const std::function<void(TfrmFontSetting&)>& close) {
    QWidget owner;
    TfrmFontSetting form(&owner);
    form.Mode = mode;
    TrackRun run;
    // The steps capture the form and the run by reference; both live until Execute returns.
    WhileShown(&form, [&] {
        run.caption = form.windowTitle();
        run.pos = form.pos();
        run.minimum = form.TrackBar->minimum();
        run.maximum = form.TrackBar->maximum();
        run.labels << form.lblValue->text();
        for (const int key : keys) {
            QTest::keyClick(form.TrackBar, static_cast<Qt::Key>(key));
            run.labels << form.lblValue->text();
        }
        close(form);
    });
    // Execute shows the pop-up at the given screen position and returns the track bar's value on
    // OK, which is why the shown position equals (120, 80).
    run.result = form.Execute(120, 80);
    return run;
}

// OK and Enter accept the value; Cancel and Escape refuse it.
const auto kClickOk = [](TfrmFontSetting& form) { QTest::mouseClick(form.btnOK, Qt::LeftButton); };
const auto kClickCancel = [](TfrmFontSetting& form) { QTest::mouseClick(form.btnCancel, Qt::LeftButton); };
const auto kEnter = [](TfrmFontSetting& form) { QTest::keyClick(&form, Qt::Key_Return); };
const auto kEscape = [](TfrmFontSetting& form) { QTest::keyClick(&form, Qt::Key_Escape); };

// In mode 1 the bar runs from -10 to 10, starts at 0 and signs every label, "+0" included; Home
// jumps to the minimum, -10.
TEST(TrackBarPopup, FontSizeStepShowsItsSign) {
    edtest::Services services;
    const TrackRun up = RunTrackBar(1, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, kClickOk);
    EXPECT_EQ(up.caption, QString::fromUtf8("フォントサイズ変更"));
    EXPECT_EQ(up.pos, QPoint(120, 80));
    EXPECT_EQ(up.minimum, -10);
    EXPECT_EQ(up.maximum, 10);
    EXPECT_EQ(up.labels, (QStringList{"+0", "+1", "+2", "+3"}));
    EXPECT_EQ(up.result, 3);

    const TrackRun down = RunTrackBar(1, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Home}, kEnter);
    EXPECT_EQ(down.labels, (QStringList{"+0", "-1", "-2", "-3", "-4", "-10"}));
    EXPECT_EQ(down.result, -10);
}

// In mode 2 the bar runs from 0 to 20 tenths of a second: End moves to 20, shown as "2.0s", and
// five steps left leave 15, shown as "1.5s" and returned as 15.
TEST(TrackBarPopup, WaitTimeShowsSeconds) {
    edtest::Services services;
    const TrackRun run = RunTrackBar(2, {Qt::Key_End, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
                                         Qt::Key_Left}, kClickOk);
    EXPECT_EQ(run.caption, QString::fromUtf8("ウェイトタイム設定"));
    EXPECT_EQ(run.minimum, 0);
    EXPECT_EQ(run.maximum, 20);
    EXPECT_EQ(run.labels, (QStringList{"0.0s", "2.0s", "1.9s", "1.8s", "1.7s", "1.6s", "1.5s"}));
    EXPECT_EQ(run.result, 15);
}

// A refused pop-up returns 0 whatever was moved, and accepting without moving returns 0 because
// the bar starts there.
TEST(TrackBarPopup, CancelGivesZero) {
    edtest::Services services;
    EXPECT_EQ(RunTrackBar(1, {Qt::Key_Right}, kClickCancel).result, 0);
    EXPECT_EQ(RunTrackBar(2, {Qt::Key_End}, kEscape).result, 0);
    EXPECT_EQ(RunTrackBar(1, {}, kClickOk).result, 0);
}

// ---------------------------------------------------------------- chooser

class Chooser : public ::testing::Test {
protected:
    // Two string variables and one value variable, so each kind of selection lists a different set
    // of names.
    void SetUp() override {
        ctrl.New();
        ctrl.Variables->DefineStringVar(sj("名前"), "");
        ctrl.Variables->DefineStringVar("/place", "");
        ctrl.Variables->DefineValueVar("score", 0);
    }

    // Runs a selection; the steps act on the shown chooser.
    std::string Run(bool strings, const std::function<void(TfrmFlagSelect&)>& steps) {
        TfrmFlagSelect form(&owner);
        // Read at each run, so a test can set variables to null first.
        form.VariableCtrl = variables;
        // The list, the state of OK and the caption are captured before the steps change anything.
        WhileShown(&form, [&] {
            shown.clear();
            for (int row = 0; row < form.lstVariableList->count(); ++row)
                shown << form.lstVariableList->item(row)->text();
            okAtStart = form.btnOK->isEnabled();
            caption = form.windowTitle();
            steps(form);
        });
        // Runs the chooser as a modal form and returns the chosen name, or an empty string when it
        // was not accepted.
        return strings ? form.SelectStringVariable() : form.SelectValueVariable();
    }

    static void ClickRow(TfrmFlagSelect& form, int row, bool twice = false) {
        QListWidget* list = form.lstVariableList;
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // A double click is a click followed by the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    edtest::Services services;
    testutil::TempDir dir;
    editor::TZorbelCtrl ctrl{dir.path()};
    core::TVariableCtrl* variables = ctrl.Variables.get();
    QWidget owner;
    QStringList shown;
    bool okAtStart = true;
    QString caption;
};

// String names come first, then one '@' name; the value list holds "score" plus ten '@' names, 11
// rows in all.
TEST_F(Chooser, ListsBareNamesWithTheSystemOnesLast) {
    Run(true, [](TfrmFlagSelect& form) { form.reject(); });
    EXPECT_EQ(caption, QString::fromUtf8("変数の選択"));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 2), (QStringList{QString::fromUtf8("名前"), QStringLiteral("place")}));
    EXPECT_TRUE(shown[2].startsWith(QLatin1Char('@')));

    Run(false, [](TfrmFlagSelect& form) { form.reject(); });
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown[0], QStringLiteral("score"));
}

// OK starts disabled in every case; a name comes back only through OK, a double click or Enter,
// and Cancel or Escape gives an empty result even after a row was selected.
TEST_F(Chooser, OkOnlyWithASelectionAndTheResultOnlyOnOk) {
    struct Case {
        const char* what;
        bool strings;
        std::function<void(TfrmFlagSelect&)> steps;
        std::string result;
    };
    const Case cases[] = {
        {"OK after a click", true,
         [](TfrmFlagSelect& form) {
             ClickRow(form, 0);
             EXPECT_TRUE(form.btnOK->isEnabled());
             QTest::mouseClick(form.btnOK, Qt::LeftButton);
         },
         sj("名前")},
        {"double click", true, [](TfrmFlagSelect& form) { ClickRow(form, 1, true); }, "place"},
        {"Enter", false,
         [](TfrmFlagSelect& form) {
             ClickRow(form, 0);
             QTest::keyClick(form.lstVariableList, Qt::Key_Return);
         },
         "score"},
        {"cancel after a click", true,
         [](TfrmFlagSelect& form) {
             ClickRow(form, 0);
             QTest::mouseClick(form.btnCancel, Qt::LeftButton);
         },
         ""},
        {"escape", false,
         [](TfrmFlagSelect& form) {
             ClickRow(form, 0);
             QTest::keyClick(&form, Qt::Key_Escape);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.strings, c.steps), c.result);
        EXPECT_FALSE(okAtStart);
    }
}

// With no variables the list stays empty, and neither OK nor Enter closes the chooser; only Cancel
// ends it, with an empty result.
TEST_F(Chooser, AnEmptyListKeepsOkDisabled) {
    variables = nullptr;
    const std::string result = Run(false, [](TfrmFlagSelect& form) {
        EXPECT_FALSE(form.btnOK->isEnabled());
        form.btnOKClick();  // refused without a selection: still open
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(form.lstVariableList, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(okAtStart);
    EXPECT_EQ(result, "");
}

}  // namespace
