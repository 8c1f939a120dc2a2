// @StringCtrl: assigns a text, which may hold tags and variable references, to a string variable.
#ifndef EDITOR_CMD_STRC_H
#define EDITOR_CMD_STRC_H

#include "editor/Cmd_textdlg.h"

namespace editor {

class TfrmCmdStringCtrl : public TTextCommandDialog {
public:
    explicit TfrmCmdStringCtrl(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    QComboBox* cmbStringVar = nullptr;
};

}  // namespace editor

#endif
