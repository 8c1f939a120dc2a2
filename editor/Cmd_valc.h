// The dialog of @ValueCtrl: a number, or the result of one operation, assigned to a numeric
// variable.
#ifndef EDITOR_CMD_VALC_H
#define EDITOR_CMD_VALC_H

#include "editor/Cmd_dialog.h"

namespace editor {

class TfrmCmdValueCtrl : public TCommandDialog {
public:
    explicit TfrmCmdValueCtrl(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // The right value is used only with an operator (item above 0).
    void cmbCalcChange();
    // The keypad under whichever value box dropped down.
    void cmbValueDropDown(QComboBox* sender);

    QComboBox* cmbValueVar = nullptr;
    TValueCombo* cmbLeftValue = nullptr;
    QComboBox* cmbCalc = nullptr;
    TValueCombo* cmbRightValue = nullptr;
};

}  // namespace editor

#endif
