// The dialog of @if: a numeric or a string comparison that decides which commands run.
#ifndef EDITOR_CMD_IF_H
#define EDITOR_CMD_IF_H

#include "editor/Cmd_dialog.h"

class QLineEdit;
class QStackedWidget;

namespace editor {

class TfrmCmdIf : public TCommandDialog {
public:
    explicit TfrmCmdIf(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // Item 0 shows the page Value, item 1 the page String; the other page keeps its state.
    void cmbVariableTypeChange();
    void cmbValueDropDown();

    QComboBox* cmbVariableType = nullptr;
    QStackedWidget* Notebook = nullptr;
    QWidget* Value = nullptr;   // page "Value"
    QWidget* String = nullptr;  // page "String"
    QComboBox* cmbValue1 = nullptr;
    QComboBox* cmbValueComp = nullptr;
    TValueCombo* cmbValue2 = nullptr;
    QComboBox* cmbString1 = nullptr;
    QComboBox* cmbStringComp = nullptr;
    QLineEdit* edtString2 = nullptr;
};

}  // namespace editor

#endif
