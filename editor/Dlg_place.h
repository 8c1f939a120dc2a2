// Where the editor's dialogs stand: centred on the window that owns them, frames included.
#ifndef EDITOR_DLG_PLACE_H
#define EDITOR_DLG_PLACE_H

#include <QWidget>

namespace editor {

// Places the dialog's frame over the middle of the owner's frame, never left of or above the
// screen's origin. Nothing happens without an owner.
void CenterOnOwner(const QWidget* owner, QWidget& dialog);
// CenterOnOwner at the dialog's first showing: only then has its layout given it its real size
// (most dialogs take the size their controls need, not one of their own).
void CenterOnOwnerWhenShown(const QWidget* owner, QWidget& dialog);

}  // namespace editor

#endif
