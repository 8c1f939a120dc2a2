/*
 * Runs the book import. The other document is read into source_, its book names become unchecked
 * items of a check list, and on OK each checked name is handed to the open document's ImportBook
 * together with source_. Execute fixes the order: LoadBookList must succeed before the dialog is
 * shown, and ImportCheckedBooks runs only after OK. source_ belongs to the dialog and lives as
 * long as it does, so the books are copied from the same loaded document that filled the list.
 */
#include "editor/Dlg_book.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/Cmd_controls.h"
#include "editor/Dlg_place.h"
#include "editor/Oqy_ctrl.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

// The source document is created once here and reused by each LoadBookList.
TfrmImportBook::TfrmImportBook(QWidget* owner) : QDialog(owner), source_(std::make_unique<core::TZorbelFile>()) {
    setObjectName(QStringLiteral("frmImportBook"));
    setWindowTitle(plat::ToQ(plat::J("ブックのインポート")));
    CenterOnOwnerWhenShown(owner, *this);  // over the main window, as the command dialogs stand
    clstBookList = Named(new QListWidget(this), "clstBookList");
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(clstBookList);
    layout->addWidget(buttons);
    resize(300, 320);
}

TfrmImportBook::~TfrmImportBook() = default;

bool TfrmImportBook::Execute(const std::filesystem::path& fileName) {
    if (!LoadBookList(fileName)) return false;
    if (exec() != QDialog::Accepted) return false;
    ImportCheckedBooks();
    return true;
}

bool TfrmImportBook::LoadBookList(const std::filesystem::path& fileName) {
    // Cleared first, so a failed load leaves an empty list instead of an earlier document's names.
    clstBookList->clear();
    bool read = false;
    plat::Guarded([&] {
        source_->LoadFromFile(fileName);
        // read becomes true only when LoadFromFile returns normally.
        read = true;
    });
    // A damaged source has shown its block message; a half-read book list could import the
    // wrong lines, so the import stops here.
    if (!read || source_->IndexStale) return false;
    plat::TStringList books;
    source_->GetBookList(books);
    for (const std::string& book : books.Lines()) {
        auto* item = new QListWidgetItem(plat::ToQ(book), clstBookList);
        // The stored name bytes are kept with the item, so the import gets exactly the bytes the
        // source holds, not the shown text converted back.
        item->setData(Qt::UserRole, QByteArray::fromStdString(book));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    return true;
}

void TfrmImportBook::ImportCheckedBooks() {
    // Without a controller, OK imports nothing, yet Execute still returns true.
    if (ZorbelCtrl == nullptr) return;
    for (int i = 0; i < clstBookList->count(); ++i) {
        const QListWidgetItem* item = clstBookList->item(i);
        if (item->checkState() != Qt::Checked) continue;
        // A book whose name the open document has is left as it is: nothing is overwritten.
        ZorbelCtrl->File->ImportBook(item->data(Qt::UserRole).toByteArray().toStdString(), *source_);
    }
}

}  // namespace editor
