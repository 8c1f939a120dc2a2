// The book import: the books of another document in a check list; OK copies the checked ones
// into the open document, each unless the open document already has a book of that name.
#ifndef EDITOR_DLG_BOOK_H
#define EDITOR_DLG_BOOK_H

#include <QDialog>
#include <filesystem>
#include <memory>

#include "core/zorbel_file.h"

class QListWidget;
class QPushButton;

namespace editor {

class TZorbelCtrl;

class TfrmImportBook : public QDialog {
public:
    explicit TfrmImportBook(QWidget* owner);
    ~TfrmImportBook() override;

    // LoadBookList, the modal run, ImportCheckedBooks on OK; true on OK. A source that cannot
    // be read or whose blocks are damaged is reported and gives false before the run.
    bool Execute(const std::filesystem::path& fileName);
    bool LoadBookList(const std::filesystem::path& fileName);
    void ImportCheckedBooks();

    TZorbelCtrl* ZorbelCtrl = nullptr;  // not owned
    QListWidget* clstBookList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::unique_ptr<core::TZorbelFile> source_;
};

}  // namespace editor

#endif
