/*
 * @Move's dialog is the shared page-target dialog, given its own form name, captions, help page,
 * and book and page keys.
 */
#include "editor/Cmd_move.h"

#include "core/cmd_keys.h"

namespace editor {

TfrmCmdMove::TfrmCmdMove(QWidget* owner)
    : TPageTargetDialog(owner, {"frmCmdMove", "ほかのページに移る", "help_cmdmove.htm", "移動先のページ指定",
                                core::cmdkeys::Move::BookName, core::cmdkeys::Move::PageName}) {}

}  // namespace editor
