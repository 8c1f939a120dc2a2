// The dialog of @Sound: the sound file and whether the script or the next sound waits for it.
#ifndef EDITOR_CMD_SOU_H
#define EDITOR_CMD_SOU_H

#include "editor/Cmd_dialog.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace editor {

// The open dialog's filter of the sound file.
inline constexpr char kSoundFileFilter[] = "Wave Files (*.wav);;All Files (*.*)";

class TfrmCmdSound : public TCommandDialog {
public:
    explicit TfrmCmdSound(QWidget* owner);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    void btnFileNameSetClick();

    QLineEdit* edtFileName = nullptr;
    QPushButton* btnFileNameSet = nullptr;
    QRadioButton* rbPlayWait = nullptr;
    QRadioButton* rbPlayProtect = nullptr;
    QRadioButton* rbPlayFree = nullptr;
};

}  // namespace editor

#endif
