// The dialog of @Move: the page the script goes on with.
#ifndef EDITOR_CMD_MOVE_H
#define EDITOR_CMD_MOVE_H

#include "editor/Cmd_target.h"

namespace editor {

class TfrmCmdMove : public TPageTargetDialog {
public:
    explicit TfrmCmdMove(QWidget* owner);
};

}  // namespace editor

#endif
