// What every command dialog shares: the controller it is handed, OK / Cancel / Help, the run
// that loads a command, waits for the author and writes the command back only on OK, and the
// small helpers that move code page 932 values between commands and Qt's controls.
#ifndef EDITOR_CMD_DIALOG_H
#define EDITOR_CMD_DIALOG_H

#include <QComboBox>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "platform/strings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace editor {

class TZorbelCtrl;

// Which keys press a button of the dialog.
enum class TDialogKeys {
    OkAndCancel,  // Enter presses OK (but starts a line in a text editor), Escape presses Cancel
    CancelOnly,   // Escape presses Cancel; Enter presses nothing
    None,         // neither key presses a button
};

class TCommandDialog : public QDialog {
public:
    // caption is UTF-8; helpPage is the page the Help button shows.
    TCommandDialog(QWidget* owner, const char* objectName, const char* caption, const char* helpPage,
                   TDialogKeys keys);

    // LoadCommand, the modal run, SaveCommand on OK; true on OK. Any other end leaves the
    // command as it was.
    bool Execute(core::TZorbelCommand& command);
    virtual void LoadCommand(const core::TZorbelCommand& command) = 0;
    virtual void SaveCommand(core::TZorbelCommand& command) = 0;

    // OK: closes with OK once every typed text can be stored (see CheckTypedTexts).
    virtual void btnOKClick();
    void btnHelpClick();

    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned; set before Execute
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

protected:
    // Runs between LoadCommand and the modal run.
    virtual void BeforeRun() {}
    // The area above the buttons; a dialog lays its controls out in it.
    QWidget* Body = nullptr;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string helpPage_;
    TDialogKeys keys_;
};

// Every text typed into the window's edits, editable combo boxes and text editors can be held
// in code page 932. Otherwise a box names the characters that cannot and the result is false,
// so nothing the author typed is stored changed.
bool CheckTypedTexts(const QWidget& window);

// Code page 932 text of a line edit or an editable combo box, and back.
std::string TextOf(const QLineEdit* edit);
std::string TextOf(const QComboBox* combo);
void SetTextOf(QLineEdit* edit, const std::string& text);
void SetTextOf(QComboBox* combo, const std::string& text);

// A list's items; each keeps its code page 932 bytes, so a name reads back exactly as stored.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items);
void FillCombo(QComboBox* combo, const plat::TStringList& items);
// Selects the first item equal to text (case matters); the selection stays when none is equal
// (a freshly filled list then has none).
void ComboSelectText(QComboBox* combo, const std::string& text);
// The selected item's text; empty without a selection.
std::string ComboGetText(const QComboBox* combo);

// The "参照(&S)" buttons: on a never-saved document a warning and nothing more; otherwise the
// open dialog in the document's folder (filter in Qt's syntax, UTF-8), the picked file copied
// into the work. The bare name to store, or empty when nothing was picked or copied.
std::string ChooseDataFile(TZorbelCtrl& ctrl, const char* filter);

// An editable combo box whose drop-down runs a handler (the keypad) instead of its list.
class TValueCombo : public QComboBox {
public:
    explicit TValueCombo(QWidget* parent);
    void showPopup() override;
    std::function<void()> OnDropDown;
};

// The shared keypad under the combo box in a mode (0 digits, 1 and declared numeric variables,
// 2 and system variables), after it was handed the dialog's controller.
void PopupKeypad(QComboBox* combo, uint8_t mode, TZorbelCtrl* ctrl);

// A caption label, as the forms put one beside or above each control.
QLabel* Caption(const char* utf8, QWidget* parent);

}  // namespace editor

#endif
