// The dialog of @StringInput: the player's text input box and the string variable it fills.
#ifndef EDITOR_CMD_STRI_H
#define EDITOR_CMD_STRI_H

#include "editor/Cmd_dialog.h"

class QLineEdit;

namespace editor {

class TfrmCmdStringInput : public TCommandDialog {
public:
    explicit TfrmCmdStringInput(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    QLineEdit* edtCaption = nullptr;
    QLineEdit* edtText = nullptr;
    QComboBox* cmbStringVar = nullptr;
};

}  // namespace editor

#endif
