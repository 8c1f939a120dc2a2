// links: zeditor Qt6::Test
// The simple command dialogs (@if, @ValueCtrl, @Music, @Sound, @Wait, @Move, @Call,
// @DynamicLayerClear, @StringInput): parameter lines in, controls, lines written on OK; the
// enabled rules after clicks; the keypad, file and help buttons; Enter, Escape and Cancel on a
// running dialog; and a run through the dispatcher.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/Cmd_call.h"
#include "editor/Cmd_dync.h"
#include "editor/Cmd_if.h"
#include "editor/Cmd_move.h"
#include "editor/Cmd_mus.h"
#include "editor/Cmd_pal.h"
#include "editor/Cmd_sou.h"
#include "editor/Cmd_stri.h"
#include "editor/Cmd_valc.h"
#include "editor/Cmd_wait.h"
#include "editor/Oqy_ctrl.h"
#include "editor/Shared_forms.h"
#include "dialog_testing.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "testutil.h"

namespace fs = std::filesystem;
using namespace editor;
using testutil::sj;
using Lines = std::vector<std::string>;

namespace {

const char kNeverSaved[] = "この機能を使うためには\nファイルを一度セーブする必要があります";

// The scripted dialogs, also keeping the filter each open dialog was given (UTF-8).
class FilterDialogs : public edtest::RecordingDialogs {
public:
    // Converts the filter to UTF-8 before storing it, so tests can compare it with plain literals,
    // then lets the base class answer from its queued replies. Every call is recorded, even one
    // that is then cancelled.
    fs::path OpenFileName(const std::string& caption, const fs::path& folder, const std::string& filter) override {
        filters.push_back(plat::ToUtf8(filter));
        return RecordingDialogs::OpenFileName(caption, folder, filter);
    }
    // One entry per file dialog opened, in call order. The fixture never clears it, so tests only
    // read back().
    std::vector<std::string> filters;
};

using dlgtest::Command;
using dlgtest::LinesOf;
using dlgtest::Utf8;
// Reads the selected text through the editor's own ComboGetText rather than currentText(). It is
// used for lists where the selection matters; editable boxes are read with currentText() instead.
std::string SelectedText(const QComboBox* combo) { return plat::ToUtf8(ComboGetText(combo)); }

// Lists every item in order as UTF-8, empty items included: the first item of the @ValueCtrl
// operator list is "". Text typed into an editable box is not an item and is not returned.
Lines Items(const QComboBox* combo) {
    Lines out;
    for (int i = 0; i < combo->count(); ++i) out.push_back(Utf8(combo->itemText(i)));
    return out;
}

// Every help page the nine dialogs show.
const char* const kHelpPages[] = {"help_cmdif.htm",   "help_cmdvaluectrl.htm",    "help_cmdmusic.htm",
                                  "help_cmdsound.htm", "help_cmdwait.htm",         "help_cmdmove.htm",
                                  "help_cmdcall.htm",  "help_cmddynalayclear.htm", "help_cmdstrinput.htm"};

// A document with declared variables (one of them scoped) and a second book of two pages; the
// services replaced; the shared keypad; help pages in the local help folder.
class SimpleDialogs : public ::testing::Test {
protected:
    // Each help page exists under dir/help before any dialog is built. ctrl.New() comes first so
    // the variables and the book land in a fresh document. The order of definitions is the listing
    // order the tests expect: %score% before %local%. The scoped "/local" is later shown as
    // %local%. The string variable "name" appears only in string lists.
    SimpleDialogs() {
        fs::create_directories(dir / "help");
        for (const char* page : kHelpPages) testutil::WriteFileBytes(dir / (std::string("help/") + page), "<html>");
        ctrl.New();
        ctrl.Variables->DefineValueVar("score", 0);
        ctrl.Variables->DefineValueVar("/local", 0);
        ctrl.Variables->DefineStringVar("name", "");
        ctrl.File->AddBook(sj("第二章"));
        ctrl.File->AddPage(sj("第二章"), "p1");
        ctrl.File->AddPage(sj("第二章"), "p2");
    }

    // The parent is nullptr so the test owns the dialog through the unique_ptr. ZorbelCtrl is set
    // before any LoadCommand, because the variable, book and page lists are filled from the
    // controller when a command loads.
    template <class T>
    std::unique_ptr<T> Make() {
        auto dialog = std::make_unique<T>(nullptr);
        dialog->ZorbelCtrl = &ctrl;
        return dialog;
    }

    // Loads the lines, then OK without a change: the lines written.
    template <class T>
    Lines RoundTrip(const Lines& in) {
        // The same command object is loaded and saved. Keys the dialog does not handle stay put,
        // handled keys keep their place, and missing ones are appended. For example, {Variable1,
        // Compare} comes back as {Variable1, Compare, VariableType, Variable2}.
        auto dialog = Make<T>();
        core::TZorbelCommand command = Command(in);
        dialog->LoadCommand(command);
        dialog->SaveCommand(command);
        return LinesOf(command);
    }

    // Gives the document a folder, dir/work. The file buttons then propose that folder and copy
    // the picked file into it, as the file-button test checks.
    void SaveDocument() {
        fs::create_directories(dir / "work");
        ctrl.Save(fs::path(dir / "work") / "a.zf3");
    }

    // Keeps only boxes recorded as "message", so other kinds of prompts do not disturb the
    // comparison with kNeverSaved.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& box : dialogs.boxes)
            if (box.what == "message") out.push_back(box.shown.toStdString());
        return out;
    }

    // Declared first, so it outlives every other member. It queues the answers for file dialogs
    // and records the message boxes shown.
    FilterDialogs dialogs;
    plat::MemorySettings settings;
    // Collects the URLs the help buttons launch. The help test reads and clears urls after each
    // dialog.
    plat::FakeProcessStarter processes;
    plat::FakePump pump;
    plat::FixedDateTime date{2024, 5, 6, 7, 8, 9};
    plat::SeededRandom random{11};
    testutil::TempDir dir;
    // Built from dir.path(), so it must stay declared after dir: members are initialised in
    // declaration order.
    TZorbelCtrl ctrl{fs::path(dir.path())};
    TSharedForms shared;
};

// ---------------------------------------------------------------- @if

TEST_F(SimpleDialogs, IfShowsTheStoredComparisonAndWritesItBack) {
    // An index of -1 means nothing is selected in that list. Only one of valueComp and stringComp
    // can select an item, the one on the page given by page.
    struct Case {
        const char* what;
        Lines in;
        int page;             // 0 Value, 1 String
        int valueComp;
        int stringComp;
        std::string var1;     // the selected first variable of the shown page
        std::string var2;
        Lines out;
    };
    // Two cases show the rules. The type word is compared case-sensitively, so "value" opens the
    // string page and is rewritten as "String". A Compare word unknown to the shown page selects
    // nothing yet survives saving: "in" on the value page, "Up" on the string page.
    const Case cases[] = {
        {"new: numeric, equal, empty", {}, 0, 0, -1, "", "",
         {"if.VariableType=Value", "if.Compare=Equal", "if.Variable1=", "if.Variable2="}},
        {"numeric with a system variable", {"if.VariableType=Value", "if.Compare=DownEqual", "if.Variable1=%@乱数%", "if.Variable2=%score%"},
         0, 5, -1, "%@乱数%", "%score%",
         {"if.VariableType=Value", "if.Compare=DownEqual", "if.Variable1=%@乱数%", "if.Variable2=%score%"}},
        {"a scoped variable is listed without its slash", {"if.Variable1=%local%", "if.Compare=Up"}, 0, 2, -1, "%local%", "",
         {"if.Variable1=%local%", "if.Compare=Up", "if.VariableType=Value", "if.Variable2="}},
        {"'in' is no numeric comparison: nothing selected, its line kept",
         {"if.VariableType=Value", "if.Compare=in", "if.Variable1=%score%", "if.Variable2=5"}, 0, -1, -1, "%score%", "5",
         {"if.VariableType=Value", "if.Compare=in", "if.Variable1=%score%", "if.Variable2=5"}},
        {"lower-case 'value' is the string page", {"other=1", "if.VariableType=value", "if.Variable2=abc"}, 1, -1, 0, "", "abc",
         {"other=1", "if.VariableType=String", "if.Variable2=abc", "if.Compare=Equal", "if.Variable1="}},
        {"string 'in' with the weekday", {"if.VariableType=String", "if.Compare=in", "if.Variable1=$@曜日$", "if.Variable2=月"},
         1, -1, 2, "$@曜日$", "月",
         {"if.VariableType=String", "if.Compare=in", "if.Variable1=$@曜日$", "if.Variable2=月"}},
        {"a variable no longer declared is written empty", {"if.VariableType=String", "if.Compare=Up", "if.Variable1=$gone$"},
         1, -1, -1, "", "", {"if.VariableType=String", "if.Compare=Up", "if.Variable1=", "if.Variable2="}},
    };
    // Each case gets a new dialog and command, so no state carries over between rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = Make<TfrmCmdIf>();
        core::TZorbelCommand command = Command(c.in);
        dialog->LoadCommand(command);
        EXPECT_EQ(dialog->cmbVariableType->currentIndex(), c.page);
        // The notebook page follows the type list, so the first variable and the comparison are
        // read from the page that is shown.
        EXPECT_EQ(dialog->Notebook->currentWidget(), c.page == 0 ? dialog->Value : dialog->String);
        EXPECT_EQ(dialog->cmbValueComp->currentIndex(), c.valueComp);
        EXPECT_EQ(dialog->cmbStringComp->currentIndex(), c.stringComp);
        if (c.page == 0) {
            EXPECT_EQ(SelectedText(dialog->cmbValue1), c.var1);
            // The second value is an editable box, so its typed text is read. On the string page
            // it is a line edit.
            EXPECT_EQ(Utf8(dialog->cmbValue2->currentText()), c.var2);
        } else {
            EXPECT_EQ(SelectedText(dialog->cmbString1), c.var1);
            EXPECT_EQ(Utf8(dialog->edtString2->text()), c.var2);
        }
        // Saving into the loaded command keeps a foreign key such as "other=1" at its place, ahead
        // of the appended if.* keys.
        dialog->SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
}

TEST_F(SimpleDialogs, IfListsAndItsTypeSwitch) {
    auto dialog = Make<TfrmCmdIf>();
    core::TZorbelCommand command = Command({"if.VariableType=Value", "if.Compare=Unequal", "if.Variable1=%score%",
                                            "if.Variable2=7"});
    dialog->LoadCommand(command);
    const Lines values = Items(dialog->cmbValue1);
    // 12 = the two declared numeric variables plus ten system ones. The string variable "name" is
    // not offered here.
    ASSERT_EQ(values.size(), 12u);  // two declared, then the ten system ones
    EXPECT_EQ(Lines(values.begin(), values.begin() + 3), (Lines{"%score%", "%local%", "%@乱数%"}));
    EXPECT_EQ(Items(dialog->cmbString1), (Lines{"$name$", "$@曜日$"}));
    // A stored word selects by position in this list: Compare=Unequal loads as index 1, as checked
    // further down.
    EXPECT_EQ(Items(dialog->cmbValueComp), (Lines{"＝", "≠", "＜", "＞", "≦", "≧"}));
    EXPECT_EQ(Items(dialog->cmbStringComp), (Lines{"＝", "≠", "⊆"}));

    // To the string page and back: each page keeps what it holds.
    dialog->show();
    dialog->cmbVariableType->setFocus();
    QTest::keyClick(dialog->cmbVariableType, Qt::Key_Down);
    EXPECT_EQ(dialog->Notebook->currentWidget(), dialog->String);
    QTest::keyClicks(dialog->edtString2, "xyz");
    dialog->cmbVariableType->setFocus();
    QTest::keyClick(dialog->cmbVariableType, Qt::Key_Up);
    EXPECT_EQ(dialog->Notebook->currentWidget(), dialog->Value);
    EXPECT_EQ(dialog->cmbValueComp->currentIndex(), 1);
    EXPECT_EQ(Utf8(dialog->cmbValue2->currentText()), "7");
    // Focus is still on the type list, so Down goes to the string page again, where the typed
    // "xyz" is still there.
    QTest::keyClick(dialog->cmbVariableType, Qt::Key_Down);
    EXPECT_EQ(Utf8(dialog->edtString2->text()), "xyz");
    // The string comparison was never chosen: the stored one stays.
    dialog->SaveCommand(command);
    // Variable1 is written from the string page, where %score% is not listed, so it is empty.
    // Compare stays Unequal because no string comparison was ever selected.
    EXPECT_EQ(LinesOf(command), (Lines{"if.VariableType=String", "if.Compare=Unequal", "if.Variable1=", "if.Variable2=xyz"}));
}

// ---------------------------------------------------------------- @ValueCtrl

TEST_F(SimpleDialogs, ValueCtrlOperatorsAndThePlainAssignment) {
    // calc is the operator's index in cmbCalc: "" is 0, Add is 1, Mod is 5. rightEnabled is
    // whether the right value can be edited after loading.
    struct Case {
        const char* what;
        Lines in;
        int calc;
        bool rightEnabled;
        Lines out;
    };
    // Operator words are case-sensitive: "add" is unknown, so it loads as the plain assignment,
    // and both Calc and RightValue are then written empty. The target list holds only declared
    // numeric variables, so a system variable as target is dropped. The left value is kept as
    // typed, even "1x".
    const Case cases[] = {
        {"new", {}, 0, false, {"ValueCtrl.ValueVar=", "ValueCtrl.LeftValue=", "ValueCtrl.RightValue=", "ValueCtrl.Calc="}},
        {"addition",
         {"ValueCtrl.ValueVar=%score%", "ValueCtrl.LeftValue=%score%", "ValueCtrl.RightValue=3", "ValueCtrl.Calc=Add"},
         1, true,
         {"ValueCtrl.ValueVar=%score%", "ValueCtrl.LeftValue=%score%", "ValueCtrl.RightValue=3", "ValueCtrl.Calc=Add"}},
        {"remainder with a system variable", {"ValueCtrl.Calc=Mod", "ValueCtrl.LeftValue=%@乱数%", "ValueCtrl.RightValue=6"},
         5, true,
         {"ValueCtrl.Calc=Mod", "ValueCtrl.LeftValue=%@乱数%", "ValueCtrl.RightValue=6", "ValueCtrl.ValueVar="}},
        {"an unknown word is the plain assignment and loses its right value",
         {"ValueCtrl.Calc=add", "ValueCtrl.RightValue=3", "ValueCtrl.LeftValue=1x"}, 0, false,
         {"ValueCtrl.Calc=", "ValueCtrl.RightValue=", "ValueCtrl.LeftValue=1x", "ValueCtrl.ValueVar="}},
        {"no system variable as target", {"ValueCtrl.ValueVar=%@乱数%"}, 0, false,
         {"ValueCtrl.ValueVar=", "ValueCtrl.LeftValue=", "ValueCtrl.RightValue=", "ValueCtrl.Calc="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = Make<TfrmCmdValueCtrl>();
        core::TZorbelCommand command = Command(c.in);
        dialog->LoadCommand(command);
        EXPECT_EQ(dialog->cmbCalc->currentIndex(), c.calc);
        EXPECT_EQ(dialog->cmbRightValue->isEnabled(), c.rightEnabled);
        dialog->SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
    auto dialog = Make<TfrmCmdValueCtrl>();
    dialog->LoadCommand(core::TZorbelCommand());
    // Only the two declared numeric variables are offered as target, none of the system ones.
    EXPECT_EQ(Items(dialog->cmbValueVar), (Lines{"%score%", "%local%"}));
    EXPECT_EQ(Items(dialog->cmbCalc), (Lines{"", "＋", "－", "×", "÷", "mod"}));
}

TEST_F(SimpleDialogs, ValueCtrlBackToThePlainAssignmentDropsTheRightValue) {
    auto dialog = Make<TfrmCmdValueCtrl>();
    core::TZorbelCommand command = Command({"ValueCtrl.ValueVar=%score%", "ValueCtrl.LeftValue=%score%",
                                            "ValueCtrl.RightValue=3", "ValueCtrl.Calc=Add"});
    // Loaded with Add (index 1). Up gives index 0 and disables the right value. End jumps to "mod"
    // (index 5) and enables it again. Home goes back to 0 before saving, so the stored 3 is
    // written empty.
    dialog->LoadCommand(command);
    dialog->show();
    dialog->cmbCalc->setFocus();
    QTest::keyClick(dialog->cmbCalc, Qt::Key_Up);
    EXPECT_EQ(dialog->cmbCalc->currentIndex(), 0);
    EXPECT_FALSE(dialog->cmbRightValue->isEnabled());
    QTest::keyClick(dialog->cmbCalc, Qt::Key_End);
    EXPECT_TRUE(dialog->cmbRightValue->isEnabled());
    QTest::keyClick(dialog->cmbCalc, Qt::Key_Home);
    dialog->SaveCommand(command);
    EXPECT_EQ(LinesOf(command), (Lines{"ValueCtrl.ValueVar=%score%", "ValueCtrl.LeftValue=%score%",
                                       "ValueCtrl.RightValue=", "ValueCtrl.Calc="}));
}

// ---------------------------------------------------------------- @Music and @Sound

TEST_F(SimpleDialogs, MusicLoopCountFollowsItsBox) {
    // ticked is the loop box state after the optional click, and the count box is expected to be
    // enabled exactly then.
    struct Case {
        const char* what;
        Lines in;
        bool clickBox;
        bool ticked;  // after the click
        Lines out;
    };
    // The box is ticked on load whenever a count is stored, even a non-number such as "x2", which
    // is kept as typed. A ticked box with an empty count still writes Loop= as empty.
    const Case cases[] = {
        {"new", {}, false, false, {"Music.FileName=", "Music.Loop="}},
        {"a count", {"Music.FileName=bgm.mid", "Music.Loop=3"}, false, true, {"Music.FileName=bgm.mid", "Music.Loop=3"}},
        {"a count not a number, kept as typed", {"Music.Loop=x2"}, false, true, {"Music.Loop=x2", "Music.FileName="}},
        {"unticking drops the count", {"Music.Loop=3"}, true, false, {"Music.Loop=", "Music.FileName="}},
        {"ticked with no count saves none", {"Music.FileName=a.mid"}, true, true, {"Music.FileName=a.mid", "Music.Loop="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = Make<TfrmCmdMusic>();
        core::TZorbelCommand command = Command(c.in);
        dialog->LoadCommand(command);
        dialog->show();
        // A click on a dialog that has been shown toggles the box, and the count box's enabled
        // state must follow.
        if (c.clickBox) QTest::mouseClick(dialog->chkLoopCount, Qt::LeftButton);
        EXPECT_EQ(dialog->chkLoopCount->isChecked(), c.ticked);
        EXPECT_EQ(dialog->cmbLoopCount->isEnabled(), c.ticked);
        dialog->SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
        // Reopened, the box is ticked exactly when a count was stored.
        auto again = Make<TfrmCmdMusic>();
        again->LoadCommand(command);
        // The round trip after saving: for the last case the ticked box with no count reopens
        // unticked.
        EXPECT_EQ(again->chkLoopCount->isChecked(), !command.ReadString("Music.Loop", "").empty());
    }
}

TEST_F(SimpleDialogs, SoundPlayModes) {
    struct Case {
        Lines in;
        const char* selected;
        Lines out;
    };
    // Wait=1 always selects play-and-wait and is saved with Protect=1, even if Protect=0 was
    // stored. Wait=0 without Protect counts as protected. A new command gets Wait=1, Protect=1,
    // appended after FileName.
    const Case cases[] = {
        {{}, "rbPlayWait", {"Sound.FileName=", "Sound.Wait=1", "Sound.Protect=1"}},
        {{"Sound.Wait=0"}, "rbPlayProtect", {"Sound.Wait=0", "Sound.FileName=", "Sound.Protect=1"}},
        {{"Sound.Wait=0", "Sound.Protect=0", "Sound.FileName=se.wav"}, "rbPlayFree",
         {"Sound.Wait=0", "Sound.Protect=0", "Sound.FileName=se.wav"}},
        {{"Sound.Wait=1", "Sound.Protect=0"}, "rbPlayWait", {"Sound.Wait=1", "Sound.Protect=1", "Sound.FileName="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        auto dialog = Make<TfrmCmdSound>();
        core::TZorbelCommand command = Command(c.in);
        dialog->LoadCommand(command);
        // Each radio's objectName must match its member name for this check, and for the findChild
        // lookup below.
        for (QRadioButton* radio : {dialog->rbPlayWait, dialog->rbPlayProtect, dialog->rbPlayFree})
            EXPECT_EQ(radio->isChecked(), radio->objectName() == QLatin1String(c.selected)) << Utf8(radio->objectName());
        dialog->SaveCommand(command);
        EXPECT_EQ(LinesOf(command), c.out);
    }
    // Clicking a mode writes its pair.
    const std::pair<const char*, Lines> clicks[] = {
        {"rbPlayWait", {"Sound.FileName=", "Sound.Wait=1", "Sound.Protect=1"}},
        {"rbPlayProtect", {"Sound.FileName=", "Sound.Wait=0", "Sound.Protect=1"}},
        {"rbPlayFree", {"Sound.FileName=", "Sound.Wait=0", "Sound.Protect=0"}},
    };
    // On an empty command each click writes FileName, Wait and Protect in that appended order.
    for (const auto& [name, out] : clicks) {
        SCOPED_TRACE(name);
        auto dialog = Make<TfrmCmdSound>();
        core::TZorbelCommand command;
        dialog->LoadCommand(command);
        dialog->show();
        QTest::mouseClick(dialog->findChild<QRadioButton*>(QLatin1String(name)), Qt::LeftButton);
        dialog->SaveCommand(command);
        EXPECT_EQ(LinesOf(command), out);
    }
}

TEST_F(SimpleDialogs, FileButtonsNeedASavedDocumentAndTakeThePickedName) {
    struct Case {
        const char* what;
        std::function<std::pair<QLineEdit*, QPushButton*>()> make;
        const char* filter;
    };
    // Owns the dialog made by the current case. Assigning the next one destroys the previous
    // dialog, while the raw control pointers taken before the move still point into the dialog
    // held here.
    std::unique_ptr<TCommandDialog> holder;
    const Case cases[] = {
        {"music",
         [&] {
             auto d = Make<TfrmCmdMusic>();
             std::pair<QLineEdit*, QPushButton*> controls{d->edtFileName, d->btnFileNameSet};
             holder = std::move(d);
             return controls;
         },
         "Midi Files (*.mid);;All Files (*.*)"},
        {"sound",
         [&] {
             auto d = Make<TfrmCmdSound>();
             std::pair<QLineEdit*, QPushButton*> controls{d->edtFileName, d->btnFileNameSet};
             holder = std::move(d);
             return controls;
         },
         "Wave Files (*.wav);;All Files (*.*)"},
    };
    // The source file lies outside the document's folder, so finding it in dir/work later shows
    // the button copied it there.
    testutil::WriteFileBytes(dir / "picked.dat", "DATA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case saves the document, so New() is needed for the second case to start from
        // a never-saved document again. The boxes are cleared so each case counts its own warning.
        ctrl.New();
        dialogs.boxes.clear();
        auto [edit, button] = c.make();
        holder->LoadCommand(core::TZorbelCommand());
        holder->show();
        edit->setText(QStringLiteral("old.dat"));
        // Never saved: the warning and nothing else.
        QTest::mouseClick(button, Qt::LeftButton);
        // Before any save, exactly one message box is shown, no file dialog opens, and the edit
        // keeps "old.dat".
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNeverSaved});
        EXPECT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(Utf8(edit->text()), "old.dat");

        SaveDocument();
        // The queued reply answers the next file dialog. A cancel leaves the edit unchanged.
        dialogs.Queue(plat::mrCancel);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Utf8(edit->text()), "old.dat");
        dialogs.Queue(plat::mrOk, dir / "picked.dat");
        QTest::mouseClick(button, Qt::LeftButton);
        // Only the file name is put in the edit, not the picked path.
        EXPECT_EQ(Utf8(edit->text()), "picked.dat");
        EXPECT_EQ(testutil::ReadFileBytes(dir / "work/picked.dat"), "DATA");
        EXPECT_EQ(dialogs.filters.back(), c.filter);
        EXPECT_EQ(dialogs.proposed.back(), fs::path(dir / "work"));
        // Removes the copy so the next case's copy check starts from nothing.
        fs::remove(dir / "work/picked.dat");
    }
}

// ---------------------------------------------------------------- @Wait

TEST_F(SimpleDialogs, WaitShowsWholeSecondsAndSavesMilliseconds) {
    // unit is cmbTimeUnit's index. A stored count of milliseconds shows as whole seconds when it
    // divides by 1000: 3000 gives "3" in seconds, -2000 gives "-2". 1500 and 999 stay in
    // milliseconds. A missing or non-numeric value shows "0" in seconds.
    struct LoadCase {
        Lines in;
        std::string value;
        int unit;  // 0 "秒", 1 "ミリ秒"
    };
    const LoadCase loads[] = {
        {{"Wait.Time=1500"}, "1500", 1}, {{"Wait.Time=3000"}, "3", 0}, {{}, "0", 0},
        {{"Wait.Time=-2000"}, "-2", 0},  {{"Wait.Time=abc"}, "0", 0},  {{"Wait.Time=999"}, "999", 1},
    };
    for (const LoadCase& c : loads) {
        SCOPED_TRACE(c.value);
        auto dialog = Make<TfrmCmdWait>();
        dialog->LoadCommand(Command(c.in));
        EXPECT_EQ(Utf8(dialog->cmbTimeValue->currentText()), c.value);
        EXPECT_EQ(dialog->cmbTimeUnit->currentIndex(), c.unit);
    }
    struct SaveCase {
        const char* typed;
        int unit;
        const char* written;
    };
    // Seconds are multiplied by 1000. 2147483 × 1000 = 2147483000 fits a 32-bit int (max
    // 2147483647), but 2147484 × 1000 = 2147484000 does not and is written as 0. Decimals, words
    // and an empty box are also written as 0.
    const SaveCase saves[] = {
        {"2", 0, "2000"},    {"2", 1, "2"},        {"abc", 0, "0"},     {"1.5", 0, "0"},
        {"", 1, "0"},        {"-3", 0, "-3000"},   {"2147483", 0, "2147483000"},
        {"2147484", 0, "0"},  // too many seconds for a count of milliseconds
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.typed);
        auto dialog = Make<TfrmCmdWait>();
        core::TZorbelCommand command;
        dialog->LoadCommand(command);
        dialog->cmbTimeValue->setEditText(QString::fromUtf8(c.typed));
        dialog->cmbTimeUnit->setCurrentIndex(c.unit);
        dialog->SaveCommand(command);
        EXPECT_EQ(command.ReadString("Wait.Time", "<none>"), c.written);
    }
}

TEST_F(SimpleDialogs, WaitWritesAllFiveKeysAndEnablesByItsBoxes) {
    struct Case {
        const char* what;
        Lines in;
        Lines out;
    };
    // All five keys are always written. The input word is case-sensitive, so "clickable" falls
    // back to Keypress.
    const Case cases[] = {
        {"both boxes unticked", {},
         {"Wait.TimeBreak=0", "Wait.Time=0", "Wait.TimerGauge=0", "Wait.InputBreak=0", "Wait.Input=Keypress"}},
        {"all set", {"Wait.Input=Clickable", "Wait.TimeBreak=1", "Wait.Time=250", "Wait.TimerGauge=1", "Wait.InputBreak=1"},
         {"Wait.Input=Clickable", "Wait.TimeBreak=1", "Wait.Time=250", "Wait.TimerGauge=1", "Wait.InputBreak=1"}},
        {"an unknown input word", {"Wait.Input=clickable"},
         {"Wait.Input=Keypress", "Wait.TimeBreak=0", "Wait.Time=0", "Wait.TimerGauge=0", "Wait.InputBreak=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoundTrip<TfrmCmdWait>(c.in), c.out);
    }

    auto dialog = Make<TfrmCmdWait>();
    core::TZorbelCommand command;
    dialog->LoadCommand(command);
    dialog->show();
    auto timeControls = [&] {
        return std::vector<bool>{dialog->cmbTimeValue->isEnabled(), dialog->cmbTimeUnit->isEnabled(),
                                 dialog->chkTimerGauge->isEnabled()};
    };
    auto inputControls = [&] {
        return std::vector<bool>{dialog->rbInputKeypress->isEnabled(), dialog->rbInputClickable->isEnabled()};
    };
    // On a new command both boxes are unticked, and the value, unit, gauge and both input radios
    // start disabled. Each box enables only its own group.
    EXPECT_EQ(timeControls(), std::vector<bool>(3, false));
    EXPECT_EQ(inputControls(), std::vector<bool>(2, false));
    QTest::mouseClick(dialog->chkTime, Qt::LeftButton);
    EXPECT_EQ(timeControls(), std::vector<bool>(3, true));
    EXPECT_EQ(inputControls(), std::vector<bool>(2, false));
    // The input box and radios are on the second tab, which is made current before clicking them,
    // as an author would.
    dialog->PageControl->setCurrentWidget(dialog->tabInput);
    QTest::mouseClick(dialog->chkInput, Qt::LeftButton);
    EXPECT_EQ(inputControls(), std::vector<bool>(2, true));
    QTest::mouseClick(dialog->rbInputClickable, Qt::LeftButton);
    dialog->PageControl->setCurrentWidget(dialog->tabTime);
    // Unticking the time box disables its three controls. Saving then writes TimeBreak, Time and
    // TimerGauge as 0, while the input settings keep Clickable with InputBreak=1.
    QTest::mouseClick(dialog->chkTime, Qt::LeftButton);
    EXPECT_EQ(timeControls(), std::vector<bool>(3, false));
    dialog->SaveCommand(command);
    EXPECT_EQ(LinesOf(command),
              (Lines{"Wait.TimeBreak=0", "Wait.Time=0", "Wait.TimerGauge=0", "Wait.InputBreak=1", "Wait.Input=Clickable"}));
}

TEST_F(SimpleDialogs, WaitOpensOnItsTimeTab) {
    auto dialog = Make<TfrmCmdWait>();
    // Starts on the input tab to show that Execute itself returns to the first tab.
    dialog->PageControl->setCurrentWidget(dialog->tabInput);
    int shown = -1;
    // A zero-delay timer runs only once Execute's modal loop is running. It reads the tab while
    // the dialog is open, then rejects it so Execute returns false.
    QTimer::singleShot(0, dialog.get(), [&] {
        shown = dialog->PageControl->currentIndex();
        dialog->reject();
    });
    core::TZorbelCommand command;
    EXPECT_FALSE(dialog->Execute(command));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Utf8(dialog->PageControl->tabText(0)), "制限時間による解除");
}

// ---------------------------------------------------------------- @Move and @Call

TEST_F(SimpleDialogs, MoveAndCallOfferTheBooksAndTheChosenBooksPages) {
    struct Case {
        const char* what;
        // The keys are given without prefix so one table serves both dialogs. The "Move." or
        // "Call." prefix is added per run.
        Lines in;      // without prefix: "BookName=…"
        std::string book;
        Lines pages;
        std::string page;
        Lines out;
    };
    const Case cases[] = {
        {"a stored page", {"BookName=第二章", "PageName=p2"}, "第二章", {"p1", "p2"}, "p2",
         {"BookName=第二章", "PageName=p2"}},
        {"a book that no longer exists", {"BookName=消えた本", "PageName=p1"}, "", {}, "", {"BookName=", "PageName="}},
        {"a page that no longer exists", {"PageName=p9", "BookName=第二章"}, "第二章", {"p1", "p2"}, "",
         {"PageName=", "BookName=第二章"}},
        {"new", {}, "", {}, "", {"BookName=", "PageName="}},
    };
    // Both dialogs share TPageTargetDialog, so they are held and checked through that base with
    // the same cases.
    for (const char* prefix : {"Move.", "Call."}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(prefix) + c.what);
            std::unique_ptr<TPageTargetDialog> dialog;
            if (std::string(prefix) == "Move.")
                dialog = Make<TfrmCmdMove>();
            else
                dialog = Make<TfrmCmdCall>();
            Lines in, out;
            for (const std::string& line : c.in) in.push_back(prefix + line);
            for (const std::string& line : c.out) out.push_back(prefix + line);
            core::TZorbelCommand command = Command(in);
            dialog->LoadCommand(command);
            // The book list is the document's start book followed by the added book, whatever the
            // command holds.
            EXPECT_EQ(Items(dialog->cmbBookName), (Lines{"スタートブック", "第二章"}));
            EXPECT_EQ(SelectedText(dialog->cmbBookName), c.book);
            EXPECT_EQ(Items(dialog->cmbPageName), c.pages);
            EXPECT_EQ(SelectedText(dialog->cmbPageName), c.page);
            dialog->SaveCommand(command);
            EXPECT_EQ(LinesOf(command), out);
        }
    }
}

// Choosing another book refills the page list and selects no page. Returning to the stored book
// does not bring back the stored p1, so PageName is written empty.
TEST_F(SimpleDialogs, ChoosingAnotherBookListsItsPagesWithNoneSelected) {
    auto dialog = Make<TfrmCmdCall>();
    core::TZorbelCommand command = Command({"Call.BookName=第二章", "Call.PageName=p1"});
    dialog->LoadCommand(command);
    dialog->show();
    dialog->cmbBookName->setFocus();
    QTest::keyClick(dialog->cmbBookName, Qt::Key_Up);
    EXPECT_EQ(SelectedText(dialog->cmbBookName), "スタートブック");
    EXPECT_EQ(Items(dialog->cmbPageName), Lines{"スタートページ"});
    EXPECT_EQ(dialog->cmbPageName->currentIndex(), -1);
    QTest::keyClick(dialog->cmbBookName, Qt::Key_Down);
    EXPECT_EQ(Items(dialog->cmbPageName), (Lines{"p1", "p2"}));
    EXPECT_EQ(dialog->cmbPageName->currentIndex(), -1);
    dialog->SaveCommand(command);
    EXPECT_EQ(LinesOf(command), (Lines{"Call.BookName=第二章", "Call.PageName="}));
}

// ---------------------------------------------------------------- @DynamicLayerClear, @StringInput

TEST_F(SimpleDialogs, DynamicLayerClearKeepsTheIdAsTyped) {
    // AttrID is written exactly as typed ("x" is kept), "0" when missing. ScrnRefresh is not
    // handled here and keeps its place.
    const std::pair<Lines, Lines> cases[] = {
        {{}, {"DynamicLayerClear.AttrID=0"}},
        {{"DynamicLayerClear.AttrID=1234"}, {"DynamicLayerClear.AttrID=1234"}},
        {{"DynamicLayerClear.ScrnRefresh=0", "DynamicLayerClear.AttrID=x"},
         {"DynamicLayerClear.ScrnRefresh=0", "DynamicLayerClear.AttrID=x"}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RoundTrip<TfrmCmdDynamicLayerClear>(in), out);
}

TEST_F(SimpleDialogs, StringInputTextsAndTarget) {
    // A text holding "=" round-trips whole, so only the first "=" separates key from value. The
    // system string variable is not offered as target, so it is written empty.
    const std::pair<Lines, Lines> cases[] = {
        {{}, {"StringInput.Caption=", "StringInput.Text=", "StringInput.StringVar="}},
        {{"StringInput.StringVar=$name$", "StringInput.Caption=名前", "StringInput.Text=名前を入力=してください"},
         {"StringInput.StringVar=$name$", "StringInput.Caption=名前", "StringInput.Text=名前を入力=してください"}},
        {{"StringInput.StringVar=$@曜日$"}, {"StringInput.StringVar=", "StringInput.Caption=", "StringInput.Text="}},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RoundTrip<TfrmCmdStringInput>(in), out);
    auto dialog = Make<TfrmCmdStringInput>();
    dialog->LoadCommand(core::TZorbelCommand());
    EXPECT_EQ(Items(dialog->cmbStringVar), Lines{"$name$"});
}

// ---------------------------------------------------------------- what all nine share

// One dialog of each kind, made by name.
std::unique_ptr<TCommandDialog> MakeDialog(const std::string& kind) {
    // Any name not listed, including "stri", gives the string-input dialog. ZorbelCtrl is left
    // unset; each caller sets it.
    if (kind == "if") return std::make_unique<TfrmCmdIf>(nullptr);
    if (kind == "valc") return std::make_unique<TfrmCmdValueCtrl>(nullptr);
    if (kind == "mus") return std::make_unique<TfrmCmdMusic>(nullptr);
    if (kind == "sou") return std::make_unique<TfrmCmdSound>(nullptr);
    if (kind == "wait") return std::make_unique<TfrmCmdWait>(nullptr);
    if (kind == "move") return std::make_unique<TfrmCmdMove>(nullptr);
    if (kind == "call") return std::make_unique<TfrmCmdCall>(nullptr);
    if (kind == "dync") return std::make_unique<TfrmCmdDynamicLayerClear>(nullptr);
    return std::make_unique<TfrmCmdStringInput>(nullptr);
}

// The order matches kHelpPages and the caption list; the tests pair them by index.
const char* const kKinds[] = {"if", "valc", "mus", "sou", "wait", "move", "call", "dync", "stri"};

TEST_F(SimpleDialogs, CaptionsAndHelpPages) {
    const char* const captions[] = {"条件分岐コマンド",   "数値変数の制御", "音楽の演奏",
                                    "効果音を鳴らす",     "実行を一時停止する", "ほかのページに移る",
                                    "サブルーチンコール", "ダイナミックレイヤーの消去", "文字列の入力"};
    // Each dialog's help button must launch a URL ending in its own page under /help/. The URLs
    // are cleared so the next kind is checked on its own launch only.
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        SCOPED_TRACE(kKinds[i]);
        std::unique_ptr<TCommandDialog> dialog = MakeDialog(kKinds[i]);
        dialog->ZorbelCtrl = &ctrl;
        EXPECT_EQ(Utf8(dialog->windowTitle()), captions[i]);
        dialog->LoadCommand(core::TZorbelCommand());
        dialog->show();
        QTest::mouseClick(dialog->btnHelp, Qt::LeftButton);
        // ASSERT stops the case before back() is read from an empty list.
        ASSERT_FALSE(processes.urls.empty());
        EXPECT_TRUE(processes.urls.back().endsWith(QLatin1String("/help/") + QLatin1String(kHelpPages[i])))
            << processes.urls.back().toStdString();
        processes.urls.clear();
    }
}

TEST_F(SimpleDialogs, DropDownsOpenTheKeypadInTheirMode) {
    struct Case {
        const char* kind;
        const char* combo;
        int mode;
    };
    const Case cases[] = {
        {"if", "cmbValue2", 2},    {"valc", "cmbLeftValue", 2}, {"valc", "cmbRightValue", 2},
        {"mus", "cmbLoopCount", 0}, {"wait", "cmbTimeValue", 0}, {"dync", "cmbAttrID", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        std::unique_ptr<TCommandDialog> dialog = MakeDialog(c.kind);
        dialog->ZorbelCtrl = &ctrl;
        // One command serves every kind. Loop=1, TimeBreak=1 and Calc=Add enable the loop count,
        // the time value and the right value, and each dialog ignores the other kinds' keys.
        dialog->LoadCommand(Command({"Music.Loop=1", "Wait.TimeBreak=1", "ValueCtrl.Calc=Add"}));
        dialog->show();
        // Cleared so the next check shows that opening the drop-down hands the controller to the
        // keypad again.
        frmValueEdit->ZorbelCtrl = nullptr;
        auto* combo = dialog->findChild<QComboBox*>(QLatin1String(c.combo));
        ASSERT_NE(combo, nullptr);
        // The drop-down shows the shared keypad instead of a list, with the box as its target and
        // the mode given in the case.
        combo->showPopup();
        EXPECT_TRUE(frmValueEdit->isVisible());
        EXPECT_EQ(frmValueEdit->Target, combo);
        EXPECT_EQ(static_cast<int>(frmValueEdit->Mode), c.mode);
        // Handed over in every mode; in mode 0 the keypad has no use for it.
        EXPECT_EQ(frmValueEdit->ZorbelCtrl, &ctrl);
        // A digit types into the box it dropped down from.
        combo->setEditText(QString());
        // With the box emptied first, pressing the keypad's digit button at index 4 leaves exactly
        // "4" in the box.
        QTest::mouseClick(frmValueEdit->spdbtnValue[4], Qt::LeftButton);
        EXPECT_EQ(Utf8(combo->currentText()), "4");
        // Ends this keypad session before the next case opens it from another box.
        frmValueEdit->FormDeactivate();
    }
}

TEST_F(SimpleDialogs, EnterEscapeAndCancelOnARunningDialog) {
    enum Action { Enter, Escape, CancelButton, OkButton };
    enum Outcome { Accepted, Rejected, StaysOpen };
    // Enter presses OK in five dialogs, Escape presses Cancel in six; Wait, Move and Call bind neither.
    struct Case {
        const char* kind;
        Outcome enter;
        Outcome escape;
    };
    // Button clicks need no table: Cancel always rejects and OK always accepts, whatever the kind.
    const Case cases[] = {
        {"if", Accepted, Rejected},    {"valc", Accepted, Rejected},  {"mus", Accepted, Rejected},
        {"sou", Accepted, Rejected},   {"wait", StaysOpen, StaysOpen}, {"move", StaysOpen, StaysOpen},
        {"call", StaysOpen, StaysOpen}, {"dync", Accepted, Rejected},  {"stri", StaysOpen, Rejected},
    };
    const Lines kept = {"keep=1"};
    for (const Case& c : cases) {
        for (Action action : {Enter, Escape, CancelButton, OkButton}) {
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(action));
            std::unique_ptr<TCommandDialog> dialog = MakeDialog(c.kind);
            dialog->ZorbelCtrl = &ctrl;
            bool stayed = false;
            QWidget* focus = nullptr;
            // Runs inside Execute's modal loop. If the window never becomes active, focus stays
            // null, the key goes to the dialog itself, and the ASSERT below fails.
            QTimer::singleShot(0, dialog.get(), [&] {
                // Keys go where the author types: the focused control of the active dialog.
                if (QTest::qWaitForWindowActive(dialog.get())) focus = QApplication::focusWidget();
                QWidget* target = focus != nullptr ? focus : dialog.get();
                switch (action) {
                    case Enter: QTest::keyClick(target, Qt::Key_Return); break;
                    case Escape: QTest::keyClick(target, Qt::Key_Escape); break;
                    case CancelButton: QTest::mouseClick(dialog->btnCancel, Qt::LeftButton); break;
                    case OkButton: QTest::mouseClick(dialog->btnOK, Qt::LeftButton); break;
                }
                // A dialog still visible after the action is rejected here, so Execute returns and
                // the case can record that it stayed open.
                stayed = dialog->isVisible();
                if (stayed) dialog->reject();
            });
            core::TZorbelCommand command = Command(kept);
            const bool ok = dialog->Execute(command);
            // Enter and Escape take the kind's outcome from the table; the two buttons always
            // reject or accept.
            const Outcome expected = action == Enter          ? c.enter
                                     : action == Escape       ? c.escape
                                     : action == CancelButton ? Rejected
                                                              : Accepted;
            ASSERT_NE(focus, nullptr);
            // The run starts in the dialog's first control, not on a button.
            EXPECT_EQ(focus->window(), dialog.get());
            EXPECT_EQ(qobject_cast<QPushButton*>(focus), nullptr) << Utf8(focus->objectName());
            EXPECT_EQ(stayed, expected == StaysOpen);
            EXPECT_EQ(ok, expected == Accepted);
            // Enter in a value box never collects the typed value as an item.
            for (const QComboBox* combo : dialog->findChildren<QComboBox*>()) {
                if (combo->isEditable()) {
                    EXPECT_EQ(combo->count(), 0) << Utf8(combo->objectName());
                }
            }
            if (expected == Accepted) {
                // An accepted dialog has written its own keys beside "keep=1", so more than one
                // parameter exists. A rejected one leaves the command untouched.
                EXPECT_GT(command.Params.Count(), 1);
            } else {
                EXPECT_EQ(LinesOf(command), kept);
            }
        }
    }
}

TEST_F(SimpleDialogs, TheDispatcherRunsTheDialogOfTheType) {
    TCommandPalette palette;
    palette.ZorbelCtrl = &ctrl;
    core::TZorbelCommand command = Command({"Wait.Time=1500", "Wait.TimeBreak=1"});
    command.Type = core::ctWait;
    const char* seen = nullptr;
    // Finds the modal dialog EditCommand opened for ctWait and records whether it received the
    // palette's controller. The unit is set to seconds before clicking OK.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmCmdWait*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        seen = dialog->ZorbelCtrl == &ctrl ? "wait" : "wait without controller";
        dialog->cmbTimeUnit->setCurrentIndex(0);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
    });
    ASSERT_TRUE(palette.EditCommand(nullptr, command));
    EXPECT_STREQ(seen, "wait");
    // The stored 1500 loads in milliseconds. Switched to seconds, it is written as 1500 × 1000 =
    // 1500000, with the other three keys appended.
    EXPECT_EQ(LinesOf(command),
              (Lines{"Wait.Time=1500000", "Wait.TimeBreak=1", "Wait.TimerGauge=0", "Wait.InputBreak=0", "Wait.Input=Keypress"}));

    // Cancelled through the dispatcher: false and the command as it was.
    command.Type = core::ctMove;
    const Lines before = LinesOf(command);
    QTimer::singleShot(0, [&] {
        if (auto* dialog = dynamic_cast<TfrmCmdMove*>(QApplication::activeModalWidget()))
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(palette.EditCommand(nullptr, command));
    EXPECT_EQ(LinesOf(command), before);
    // All nine command types are editable through the palette.
    for (int type : {core::ctIf, core::ctMusic, core::ctSound, core::ctValueCtrl, core::ctWait, core::ctMove, core::ctCall,
                     core::ctDynamicLayerClear, core::ctStringInput})
        EXPECT_TRUE(TCommandPalette::CanEdit(type)) << type;
}

}  // namespace
