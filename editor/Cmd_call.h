// The dialog of @Call: the page called as a subroutine.
#ifndef EDITOR_CMD_CALL_H
#define EDITOR_CMD_CALL_H

#include "editor/Cmd_target.h"

namespace editor {

class TfrmCmdCall : public TPageTargetDialog {
public:
    explicit TfrmCmdCall(QWidget* owner);
};

}  // namespace editor

#endif
