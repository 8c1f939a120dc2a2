/*
 * Sets up the @Call dialog: the shared page-target dialog with this command's title, help page and
 * keys.
 */
#include "editor/Cmd_call.h"

#include "core/cmd_keys.h"

namespace editor {

TfrmCmdCall::TfrmCmdCall(QWidget* owner)
    : TPageTargetDialog(owner, {"frmCmdCall", "サブルーチンコール", "help_cmdcall.htm", "呼び出し先のページ指定",
                                core::cmdkeys::Call::BookName, core::cmdkeys::Call::PageName}) {}

}  // namespace editor
