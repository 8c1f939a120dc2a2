// The save-control dialog (@SaveCtrl): one of six save-file operations, each with its page of
// parameters. OK rebuilds the command's parameters from the chosen operation alone, so the
// keys of an operation chosen earlier do not linger.
#ifndef EDITOR_CMD_SAVE_H
#define EDITOR_CMD_SAVE_H

#include <array>
#include <cstdint>

#include "editor/Cmd_dialog.h"

class QLineEdit;
class QRadioButton;
class QStackedWidget;

namespace editor {

// Notebook pages, by index.
enum TSavePage : int32_t {
    spDefault = 0,
    spAutoSave,
    spAutoLoad,
    spSaveValue,
    spLoadValue,
    spOpen,
    spClose,
};

class TfrmCmdSaveCtrl : public TCommandDialog {
public:
    explicit TfrmCmdSaveCtrl(QWidget* owner);

    // Fills the variable list first, then reads every key into every page.
    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;
    // The declared numeric variables, between percent signs.
    void SetVariableList();

    void rbAutoSaveClick();
    void rbAutoLoadClick();
    void rbSaveValueClick();
    void rbLoadValueClick();
    void rbOpenClick();
    void rbCloseClick();
    void cmbSaveValueDropDown();

    QRadioButton* rbAutoSave = nullptr;
    QRadioButton* rbAutoLoad = nullptr;
    QRadioButton* rbSaveValue = nullptr;
    QRadioButton* rbLoadValue = nullptr;
    QRadioButton* rbOpen = nullptr;
    QRadioButton* rbClose = nullptr;
    QStackedWidget* Notebook = nullptr;
    QLineEdit* edtAutoSaveFileName = nullptr;
    QLineEdit* edtAutoLoadFileName = nullptr;
    QLineEdit* edtSaveKey = nullptr;
    TValueCombo* cmbSaveValue = nullptr;
    QLineEdit* edtLoadKey = nullptr;
    QComboBox* cmbLoadVariable = nullptr;
    QLineEdit* edtOpenFileName = nullptr;
    QComboBox* cmbOpenMode = nullptr;

private:
    // The radio buttons in page order (AutoSave … Close), for checking one or none.
    std::array<QRadioButton*, 6> Choices() const;
    // Checks the page's radio button (none for the default page) and shows the page.
    void ShowPage(int32_t page);
};

}  // namespace editor

#endif
