// The dialog of @Music: the music file and how many times it plays.
#ifndef EDITOR_CMD_MUS_H
#define EDITOR_CMD_MUS_H

#include "editor/Cmd_dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace editor {

// The open dialog's filter of the music file.
inline constexpr char kMusicFileFilter[] = "Midi Files (*.mid);;All Files (*.*)";

class TfrmCmdMusic : public TCommandDialog {
public:
    explicit TfrmCmdMusic(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // The count is typed only while the loop box is ticked.
    void chkLoopCountClick();
    void cmbLoopCountDropDown();
    void btnFileNameSetClick();

    QLineEdit* edtFileName = nullptr;
    QPushButton* btnFileNameSet = nullptr;
    QCheckBox* chkLoopCount = nullptr;
    TValueCombo* cmbLoopCount = nullptr;
};

}  // namespace editor

#endif
