/*
 * Owns the shared picker and keypad, points the globals at them, and on destruction clears each
 * global only if it still points at its own instance.
 */
#include "editor/Shared_forms.h"

namespace editor {

TSharedForms::TSharedForms()
    : ScreenSet(std::make_unique<TfrmScreenSet>()), ValueEdit(std::make_unique<TfrmValueEdit>()) {
    frmScreenSet = ScreenSet.get();
    frmValueEdit = ValueEdit.get();
}

TSharedForms::~TSharedForms() {
    if (frmScreenSet == ScreenSet.get()) frmScreenSet = nullptr;
    if (frmValueEdit == ValueEdit.get()) frmValueEdit = nullptr;
}

}  // namespace editor
