// The area picker and the value keypad live as long as the editor's main window and serve every
// dialog; this makes both and points the globals at them, and clears the globals when it ends.
#ifndef EDITOR_SHARED_FORMS_H
#define EDITOR_SHARED_FORMS_H

#include <memory>

#include "editor/Frmvalue.h"
#include "editor/Scrn_set.h"

namespace editor {

class TSharedForms {
public:
    TSharedForms();
    ~TSharedForms();
    TSharedForms(const TSharedForms&) = delete;
    TSharedForms& operator=(const TSharedForms&) = delete;

    std::unique_ptr<TfrmScreenSet> ScreenSet;
    std::unique_ptr<TfrmValueEdit> ValueEdit;
};

}  // namespace editor

#endif
