// The dialog of @LayerCtrl: shows or hides a layer, loads a picture into it, and moves, sizes or
// scrolls it; each change applies only when its box is ticked.
#ifndef EDITOR_CMD_LAY_H
#define EDITOR_CMD_LAY_H

#include "editor/Cmd_picture.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace editor {

class TfrmCmdLayerCtrl : public TAreaCommandDialog {
public:
    explicit TfrmCmdLayerCtrl(QWidget* owner = nullptr);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // Each group's controls follow its change box.
    void ParamaterCheck();
    void btnFileNameSetClick();
    void cmbValueDropDown(QComboBox* combo);
    void btnAreaSetClick();

    QWidget* Panel3 = nullptr;
    QComboBox* cmbSelectLayer = nullptr;
    QCheckBox* chkScrnRefresh = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* tabLayerView = nullptr;
    QCheckBox* chkViewMode = nullptr;
    QRadioButton* rbViewMode_Show = nullptr;
    QRadioButton* rbViewMode_Hide = nullptr;
    QCheckBox* chkImageChange = nullptr;
    QLineEdit* edtFileName = nullptr;
    QPushButton* btnFileNameSet = nullptr;
    QWidget* tabLayerPos = nullptr;
    QCheckBox* chkLayerPos = nullptr;
    TValueCombo* cmbLayerPos_Left = nullptr;
    TValueCombo* cmbLayerPos_Top = nullptr;
    QCheckBox* chkLayerSize = nullptr;
    TValueCombo* cmbLayerSize_Width = nullptr;
    TValueCombo* cmbLayerSize_Height = nullptr;
    QCheckBox* chkViewPos = nullptr;
    TValueCombo* cmbViewPos_Left = nullptr;
    TValueCombo* cmbViewPos_Top = nullptr;
    QPushButton* btnAreaSet = nullptr;

protected:
    void BeforeRun() override;
};

}  // namespace editor

#endif
