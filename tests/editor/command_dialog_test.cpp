// links: zeditor Qt6::Test
// What every command dialog shares: which keys press OK or Cancel, the refusal of typed text
// that a document cannot hold, the lists that keep their names' bytes, and the file choice.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "editor/Cmd_dialog.h"
#include "editor/Oqy_ctrl.h"
#include "editor_testing.h"
#include "platform/qtext.h"
#include "testutil.h"

namespace fs = std::filesystem;
using editor::TDialogKeys;
using testutil::sj;

namespace {

// A dialog of one line edit and one text editor that writes the edit's text into "k".
class TTestDialog : public editor::TCommandDialog {
public:
    // Widgets go into Body, the area the base dialog gives a command's own controls; btnOK, used
    // by the tests below, belongs to the base class.
    explicit TTestDialog(TDialogKeys keys) : TCommandDialog(nullptr, "frmTest", "テスト", "help_test.htm", keys) {
        auto* layout = new QVBoxLayout(Body);
        edit = new QLineEdit(Body);
        memo = new QPlainTextEdit(Body);
        layout->addWidget(edit);
        layout->addWidget(memo);
    }
    // A command without "k" loads as an empty edit, because "" is the default passed to
    // ReadString.
    void LoadCommand(const core::TZorbelCommand& command) override {
        editor::SetTextOf(edit, command.ReadString("k", ""));
    }
    // Only the edit is saved. The memo is there so the tests have a multi-line editor, where
    // Return and typed text behave differently from a single-line edit.
    void SaveCommand(core::TZorbelCommand& command) override { command.WriteString("k", editor::TextOf(edit)); }

    QLineEdit* edit = nullptr;
    QPlainTextEdit* memo = nullptr;
};

enum class Outcome { Open, Accepted, Rejected };

// Builds a fresh dialog for every press so no earlier key can leave it closed. It focuses the edit
// or the memo, sends one key, and reports whether the dialog stayed open or how it ended.
Outcome Press(TDialogKeys keys, Qt::Key key, bool inMemo) {
    TTestDialog dialog(keys);
    dialog.show();
    // The cast gives both arms of the conditional the same pointer type.
    QWidget* target = inMemo ? static_cast<QWidget*>(dialog.memo) : dialog.edit;
    target->setFocus();
    QTest::keyClick(target, key);
    // A dialog still shown has neither accepted nor rejected, which is the outcome expected for
    // keys the dialog does not bind.
    if (dialog.isVisible()) return Outcome::Open;
    return dialog.result() == QDialog::Accepted ? Outcome::Accepted : Outcome::Rejected;
}

}  // namespace

TEST(CommandDialog, KeysPressTheButtonsTheirDialogBinds) {
    edtest::Services services;
    struct Case {
        TDialogKeys keys;
        Qt::Key key;
        bool inMemo;
        Outcome outcome;
    };
    const Case cases[] = {
        {TDialogKeys::OkAndCancel, Qt::Key_Return, false, Outcome::Accepted},
        {TDialogKeys::OkAndCancel, Qt::Key_Enter, false, Outcome::Accepted},
        {TDialogKeys::OkAndCancel, Qt::Key_Return, true, Outcome::Open},  // a new line in the text
        {TDialogKeys::OkAndCancel, Qt::Key_Escape, false, Outcome::Rejected},
        {TDialogKeys::CancelOnly, Qt::Key_Return, false, Outcome::Open},
        {TDialogKeys::CancelOnly, Qt::Key_Escape, true, Outcome::Rejected},
        {TDialogKeys::None, Qt::Key_Return, false, Outcome::Open},
        {TDialogKeys::None, Qt::Key_Escape, false, Outcome::Open},
    };
    for (const Case& c : cases) {
        // The trace number packs the case. With Qt's key codes, Return gives 20, Enter 21 and
        // Escape 16. The keys value counts in hundreds, and a press in the memo adds 1000.
        SCOPED_TRACE(static_cast<int>(c.keys) * 100 + c.key % 100 + (c.inMemo ? 1000 : 0));
        EXPECT_EQ(Press(c.keys, c.key, c.inMemo), c.outcome);
    }
}

TEST(CommandDialog, TextACommandCannotHoldIsRefusedAndNothingIsWritten) {
    edtest::Services services;
    TTestDialog dialog(TDialogKeys::OkAndCancel);
    core::TZorbelCommand command;
    command.WriteString("k", sj("元の値"));
    dialog.LoadCommand(command);
    dialog.show();
    // Both widgets hold a character the test expects to be refused. The expected message names 😀
    // once, then 한, in the order they first appear across the edit and then the memo.
    dialog.edit->setText(QString::fromUtf8("夜😀空"));
    dialog.memo->setPlainText(QString::fromUtf8("한😀"));
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    // OK is refused: the dialog stays up, exactly one message box is shown, and the loaded command
    // keeps its old value.
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(services.dialogs.boxes.size(), 1u);
    EXPECT_EQ(services.LastText(), "入力された文字列には使えない文字が含まれています：😀한");
    EXPECT_EQ(command.ReadString("k", ""), sj("元の値"));

    // Once only acceptable text remains, the same OK click closes the dialog as accepted.
    dialog.edit->setText(QString::fromUtf8("夜空"));
    dialog.memo->clear();
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(CommandDialog, ListsSelectAndGiveBackTheStoredBytes) {
    QComboBox combo;
    // "ソ" ends in the byte 0x5C; both the same name twice and one differing only in case.
    editor::FillCombo(&combo, std::vector<std::string>{sj("ソース"), "abc", "ABC", sj("ソース")});
    // Filling selects nothing, and with no selection the text read back is empty.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(editor::ComboGetText(&combo), "");
    // Matching is by exact bytes and takes the first equal entry. "ABC" selects index 2 rather
    // than "abc" at 1, and the repeated name selects 0, not 3.
    editor::ComboSelectText(&combo, "ABC");
    EXPECT_EQ(combo.currentIndex(), 2);
    editor::ComboSelectText(&combo, sj("ソース"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(editor::ComboGetText(&combo), sj("ソース"));
    editor::ComboSelectText(&combo, "none of them");  // the selection stays
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST(CommandDialog, FileChoiceNeedsASavedDocumentAndCopiesThePickedFile) {
    edtest::Services services;
    testutil::TempDir dir;
    editor::TZorbelCtrl ctrl(dir.path());
    ctrl.New();
    // A new document has no folder yet, so the choice is refused with a single warning and an
    // empty result.
    EXPECT_EQ(editor::ChooseDataFile(ctrl, "Wave Files (*.wav)"), "");
    ASSERT_EQ(services.dialogs.boxes.size(), 1u);  // the warning, and no file dialog
    EXPECT_EQ(services.LastText(), "この機能を使うためには\nファイルを一度セーブする必要があります");

    fs::create_directories(dir / "work");
    ctrl.Save(fs::path(dir / "work") / "a.zf3");
    testutil::WriteFileBytes(dir / "chime.wav", "RIFF");
    // The dialog service is told to answer the next file dialog with OK and this path.
    services.dialogs.Queue(plat::mrOk, dir / "chime.wav");
    // The picked file is copied into the saved document's folder and only its bare name is
    // returned. The file dialog was proposed that folder.
    EXPECT_EQ(editor::ChooseDataFile(ctrl, "Wave Files (*.wav)"), "chime.wav");
    EXPECT_EQ(testutil::ReadFileBytes(dir / "work/chime.wav"), "RIFF");
    EXPECT_EQ(services.dialogs.boxes.back().what, "open");
    EXPECT_EQ(services.dialogs.proposed.back(), fs::path(dir / "work"));

    EXPECT_EQ(editor::ChooseDataFile(ctrl, "Wave Files (*.wav)"), "");  // cancelled
}
