// The dialog of @GraphicDraw: which picture, onto which layer, with which transition, and where
// the layer goes (placed with the area picker).
#ifndef EDITOR_CMD_GRF_H
#define EDITOR_CMD_GRF_H

#include <cstdint>

#include "editor/Cmd_picture.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace editor {

class TfrmCmdGraphicDraw : public TAreaCommandDialog {
public:
    explicit TfrmCmdGraphicDraw(QWidget* owner = nullptr);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    void btnFileNameSetClick();
    void btnPositionClick();
    void edtFileNameChange();
    void chkEffectTypeRefresh();
    void chkSetPositionClick();
    void UpdateControls();

    QLineEdit* edtFileName = nullptr;
    QPushButton* btnFileNameSet = nullptr;
    QCheckBox* chkScrnRefresh = nullptr;
    QComboBox* cmbEffect = nullptr;
    QCheckBox* chkEffectAreaLimit = nullptr;
    QComboBox* cmbSelectLayer = nullptr;
    QCheckBox* chkSetPosition = nullptr;
    QPushButton* btnPosition = nullptr;

    // The placement no control shows: loaded from the command, changed by the picker only.
    int32_t AreaLeft = 0, AreaTop = 0, AreaWidth = 0, AreaHeight = 0;
    int32_t ViewLeft = 0, ViewTop = 0;
    bool AutoSize = true;
};

}  // namespace editor

#endif
