// The dialog of @DynamicLayerClear: the id of the overlay item to remove.
#ifndef EDITOR_CMD_DYNC_H
#define EDITOR_CMD_DYNC_H

#include "editor/Cmd_dialog.h"

namespace editor {

class TfrmCmdDynamicLayerClear : public TCommandDialog {
public:
    explicit TfrmCmdDynamicLayerClear(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    void cmbAttrIDDropDown();

    TValueCombo* cmbAttrID = nullptr;
};

}  // namespace editor

#endif
