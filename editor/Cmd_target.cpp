/*
 * Shared body of the book-and-page dialogs: the captions and the two keys the choice is stored
 * under come from a TPageTargetForm. Picking a book refills the page list from that book. While
 * LoadCommand fills the book list, loading_ holds that handler back so the stored page can be
 * selected afterwards.
 */
#include "editor/Cmd_target.h"

#include <QGridLayout>

#include "editor/Cmd_controls.h"
#include "editor/Oqy_ctrl.h"
#include "platform/dialogs.h"

namespace editor {

// bookKey_ and pageKey_ keep the form's pointers, so the form's key strings must outlive the
// dialog.
TPageTargetDialog::TPageTargetDialog(QWidget* owner, const TPageTargetForm& form)
    : TCommandDialog(owner, form.objectName, form.caption, form.helpPage, TDialogKeys::None),
      bookKey_(form.bookKey),
      pageKey_(form.pageKey) {
    auto* grid = new QGridLayout(Body);
    grid->addWidget(Header(form.heading, Body), 0, 0, 1, 2);
    grid->addWidget(Caption("ブック名", Body), 1, 0);
    grid->addWidget(Caption("ページ名", Body), 1, 1);
    cmbBookName = NewList(Body, "cmbBookName");
    cmbPageName = NewList(Body, "cmbPageName");
    grid->addWidget(cmbBookName, 2, 0);
    grid->addWidget(cmbPageName, 2, 1);
    grid->setRowStretch(3, 1);
    connect(cmbBookName, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) plat::Guarded([this] { cmbBookNameChange(); });
    });
}

void TPageTargetDialog::LoadCommand(const core::TZorbelCommand& command) {
    const std::string book = command.ReadString(bookKey_, "");
    const std::string page = command.ReadString(pageKey_, "");
    // loading_ stops index changes of the book list from refilling the pages while the list is
    // filled and the stored book is selected.
    loading_ = true;
    plat::TStringList books;
    if (ZorbelCtrl != nullptr && ZorbelCtrl->File) ZorbelCtrl->File->GetBookList(books);
    FillCombo(cmbBookName, books);
    ComboSelectText(cmbBookName, book);
    loading_ = false;
    cmbPageName->clear();
    // The pages come from the stored book name, not from the list's text; with no stored book the
    // page list stays empty.
    if (!book.empty()) {
        FillPages(book);
        ComboSelectText(cmbPageName, page);
    }
}

void TPageTargetDialog::SaveCommand(core::TZorbelCommand& command) {
    command.WriteString(bookKey_, ComboGetText(cmbBookName));
    command.WriteString(pageKey_, ComboGetText(cmbPageName));
}

void TPageTargetDialog::cmbBookNameChange() { FillPages(ComboGetText(cmbBookName)); }

void TPageTargetDialog::FillPages(const std::string& book) {
    plat::TStringList pages;
    // No control, no file or an empty book name fills the page list with nothing.
    if (ZorbelCtrl != nullptr && ZorbelCtrl->File && !book.empty()) ZorbelCtrl->File->GetPageList(book, pages);
    FillCombo(cmbPageName, pages);
}

}  // namespace editor
