// What the dialogs of @Move and @Call share: a book and one of its pages, stored under the
// command's own key prefix.
#ifndef EDITOR_CMD_TARGET_H
#define EDITOR_CMD_TARGET_H

#include "editor/Cmd_dialog.h"

namespace editor {

// How one of the two dialogs differs from the other; texts UTF-8.
struct TPageTargetForm {
    const char* objectName;
    const char* caption;
    const char* helpPage;
    const char* heading;
    const char* bookKey;
    const char* pageKey;
};

class TPageTargetDialog : public TCommandDialog {
public:
    TPageTargetDialog(QWidget* owner, const TPageTargetForm& form);

    void LoadCommand(const core::TZorbelCommand& command) override;
    void SaveCommand(core::TZorbelCommand& command) override;

    // The pages of the newly chosen book, none selected.
    void cmbBookNameChange();

    QComboBox* cmbBookName = nullptr;
    QComboBox* cmbPageName = nullptr;

private:
    void FillPages(const std::string& book);

    const char* bookKey_;
    const char* pageKey_;
    bool loading_ = false;
};

}  // namespace editor

#endif
