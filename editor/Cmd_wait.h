// The dialog of @Wait: the pause ends after a time, on the player's input, or both.
#ifndef EDITOR_CMD_WAIT_H
#define EDITOR_CMD_WAIT_H

#include "editor/Cmd_dialog.h"

class QCheckBox;
class QRadioButton;
class QTabWidget;

namespace editor {

class TfrmCmdWait : public TCommandDialog {
public:
    explicit TfrmCmdWait(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // Each check box enables the controls of its tab.
    void chkTimeClick();
    void chkInputClick();
    void cmbWaitTimeDropDown();

    QTabWidget* PageControl = nullptr;
    QWidget* tabTime = nullptr;   // "制限時間による解除"
    QWidget* tabInput = nullptr;  // "ユーザー操作による解除"
    QCheckBox* chkTime = nullptr;
    TValueCombo* cmbTimeValue = nullptr;
    QComboBox* cmbTimeUnit = nullptr;
    QCheckBox* chkTimerGauge = nullptr;
    QCheckBox* chkInput = nullptr;
    QRadioButton* rbInputKeypress = nullptr;
    QRadioButton* rbInputClickable = nullptr;

protected:
    // Every run opens on the time tab.
    void BeforeRun() override;
};

}  // namespace editor

#endif
