// The main window's book and page tree: filling it from the document, following its selection
// into the current book and page, and adding, renaming, deleting, moving (by drag and drop) and
// importing books and pages.
#include <QSignalBlocker>
#include <QStackedWidget>

#include "editor/Cmd_list.h"

#include "core/head_keys.h"
#include "editor/Book_tree.h"
#include "editor/Dlg_book.h"
#include "editor/Images.h"
#include "editor/Oqy3main.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;

namespace editor {

namespace {

// The node's name as the document holds it (the shown text may not convert back byte for byte).
std::string NodeName(const QTreeWidgetItem* node) { return node->data(0, Qt::UserRole).toByteArray().toStdString(); }

// The name is stored as the document's bytes in the item's user data, and every lookup compares
// that copy through NodeName. The new item has no parent until a caller adds it to the tree.
QTreeWidgetItem* MakeNode(const std::string& name, const QIcon& icon) {
    auto* node = new QTreeWidgetItem(QStringList(plat::ToQ(name)));
    node->setData(0, Qt::UserRole, QByteArray::fromStdString(name));
    node->setIcon(0, icon);
    return node;
}

// 0 the root, 1 a book, 2 a page.
int Level(const QTreeWidgetItem* node) {
    // Counts the ancestors: the root has none and gives 0, a book sits under the root and gives 1,
    // and a page sits under a book and gives 2.
    int level = 0;
    for (const QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) ++level;
    return level;
}

// Compares the books and each book's page list position by position. The drop and import handlers
// take this snapshot before and after a change, so a move that leaves every book and page in place
// does not mark the document modified.
bool SameOrder(const std::vector<TBookPages>& a, const std::vector<TBookPages>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].book != b[i].book || a[i].pages != b[i].pages) return false;
    return true;
}

// base + n, where n counts up once for each name, in order, that equals base + n.
std::string ProposedName(const std::string& base, const std::vector<std::string>& names) {
    // For base "X" and names {"X1", "Y", "X2", "X3"}, n goes 1, 2, 3, 4 and the proposal is "X4".
    // A name that does not match the current n is passed over.
    int n = 1;
    for (const std::string& name : names)
        if (name == base + plat::IntToStr(n)) ++n;
    return base + plat::IntToStr(n);
}

void Inform(const char* utf8) { plat::Dialogs().MessageDlg(plat::J(utf8), plat::MsgKind::Information, plat::mbOK); }

}  // namespace

// ---------------------------------------------------------------- filling

void TfrmMain::BuildTree() {
    {
        // The blocker stops clear() and setCurrentItem from reaching TreeViewChange while the tree
        // is half built. Its scope ends before the editing area is reset.
        const QSignalBlocker block(TreeView);
        TreeView->clear();
        // The root gets no user data, so NodeName of the root is empty.
        auto* root = new QTreeWidgetItem(QStringList(plat::ToQ(plat::J("Zorbelファイル"))));
        root->setIcon(0, TreeImage[0]);
        TreeView->addTopLevelItem(root);
        FillBookNodes(root);
        root->setExpanded(true);
        // Signals are still blocked here, so TreeViewChange does not run and CurrentBook and
        // CurrentPage keep their values.
        TreeView->setCurrentItem(nullptr);
    }
    // No page is open until one is picked in the tree.
    nbEditClient->setCurrentWidget(PropertyList);
    lstCmdListModel->Reset(0);
}

// Rebuilds the books under the existing root and keeps which books were open. When there is no
// root yet, it falls back to a full BuildTree.
void TfrmMain::RefreshBookNodes() {
    QTreeWidgetItem* root = TreeView->topLevelItem(0);
    if (root == nullptr) {
        BuildTree();
        return;
    }
    // Expansion is recorded by name before the nodes are deleted and reapplied by name afterwards,
    // so a book shown under a new name starts collapsed.
    const std::vector<std::string> expanded = ExpandedBooks();
    const QSignalBlocker block(TreeView);
    FillBookNodes(root);
    ExpandBooks(expanded);
    // The selection is left empty. Callers that need it back run SelectCurrentNode, which finds
    // the node again from CurrentBook and CurrentPage.
    TreeView->setCurrentItem(nullptr);
}

// Rebuilds only one book's pages. A book with no node yet (for example one just added) gets a
// rebuild of all books instead.
void TfrmMain::RefreshPageNodes(const std::string& book) {
    QTreeWidgetItem* node = FindTreeNode(book, {});
    if (node == nullptr) {
        RefreshBookNodes();
        return;
    }
    const QSignalBlocker block(TreeView);
    FillPageNodes(book, node);
    TreeView->setCurrentItem(nullptr);
}

// takeChildren detaches the old nodes and qDeleteAll frees them. The new nodes are gathered in
// lists and added with one call per level.
void TfrmMain::FillBookNodes(QTreeWidgetItem* node) {
    qDeleteAll(node->takeChildren());
    QList<QTreeWidgetItem*> books;
    for (const TBookPages& book : ListBooksAndPages(*ZorbelCtrl->File)) {
        QTreeWidgetItem* bookNode = MakeNode(book.book, TreeImage[2]);
        QList<QTreeWidgetItem*> pages;
        pages.reserve(static_cast<qsizetype>(book.pages.size()));
        for (const std::string& page : book.pages) pages.append(MakeNode(page, TreeImage[3]));
        bookNode->addChildren(pages);
        books.append(bookNode);
    }
    node->addChildren(books);
}

// Reads only this book's page list from the document, rather than every book and page.
void TfrmMain::FillPageNodes(const std::string& book, QTreeWidgetItem* node) {
    qDeleteAll(node->takeChildren());
    plat::TStringList pages;
    ZorbelCtrl->File->GetPageList(book, pages);
    QList<QTreeWidgetItem*> nodes;
    for (const std::string& page : pages.Lines()) nodes.append(MakeNode(page, TreeImage[3]));
    node->addChildren(nodes);
}

// The names of the root's open books, or an empty list when the tree has no root.
std::vector<std::string> TfrmMain::ExpandedBooks() const {
    std::vector<std::string> books;
    if (const QTreeWidgetItem* root = TreeView->topLevelItem(0))
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->isExpanded()) books.push_back(NodeName(root->child(i)));
    return books;
}

void TfrmMain::ExpandBooks(const std::vector<std::string>& books) {
    for (const std::string& book : books)
        if (QTreeWidgetItem* node = FindTreeNode(book, {})) node->setExpanded(true);
}

// An empty page finds the book node itself. A known book without the page gives null rather than
// the book, and only the first book node with the name is searched.
QTreeWidgetItem* TfrmMain::FindTreeNode(const std::string& book, const std::string& page) const {
    QTreeWidgetItem* root = TreeView->topLevelItem(0);
    if (book.empty() || root == nullptr) return nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* bookNode = root->child(i);
        if (NodeName(bookNode) != book) continue;
        if (page.empty()) return bookNode;
        for (int j = 0; j < bookNode->childCount(); ++j)
            if (NodeName(bookNode->child(j)) == page) return bookNode->child(j);
        return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- selection

void TfrmMain::SelectCurrentNode() {
    // With CurrentPage empty this selects the book node. With both names empty, or either one gone
    // from the tree, nothing is selected.
    if (QTreeWidgetItem* node = FindTreeNode(CurrentBook, CurrentPage)) {
        TreeView->setCurrentItem(node);  // runs TreeViewChange
    } else {
        // Nothing is selected: the editing area must not go on showing a page that may be gone.
        nbEditClient->setCurrentWidget(PropertyList);
    }
    UpdateActionStates();
}

void TfrmMain::TreeViewChange(QTreeWidgetItem* node) {
    CurrentPage.clear();
    CurrentBook.clear();
    // A null node is handled like the root: both names stay empty and the property list shows.
    const int level = node == nullptr ? 0 : Level(node);
    if (level == 2) {
        nbEditClient->setCurrentWidget(CommandList);
        CurrentPage = NodeName(node);
        CurrentBook = NodeName(node->parent());
        RefreshCommandList(0);
    } else {
        nbEditClient->setCurrentWidget(PropertyList);
        if (level == 1) CurrentBook = NodeName(node);
    }
    UpdateActionStates();
}

// ---------------------------------------------------------------- drag and drop

void TfrmMain::TreeViewDragDrop(const QPoint& at) {
    // The dragged node is the current item. The root has no parent and cannot be moved, and a drop
    // on empty space is ignored.
    QTreeWidgetItem* source = TreeView->currentItem();
    if (source == nullptr || source->parent() == nullptr) return;
    QTreeWidgetItem* target = TreeView->itemAt(at);
    if (target == nullptr) return;
    const bool changed = Level(source) == 2 ? DropPage(source, target) : DropBook(source, target);
    if (changed) Modified = true;
}

// A drop on a page anchors on that page with before false. A drop on a book anchors on its first
// page with before set: for book B with pages [Q, R], the call is MovePage(B, Q, …, true). A drop
// on the root is refused.
bool TfrmMain::DropPage(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    const std::string sourceBook = NodeName(source->parent());
    const std::string sourcePage = NodeName(source);
    std::string targetBook;
    std::string targetPage;
    bool before = false;
    switch (Level(target)) {
        case 2:
            targetBook = NodeName(target->parent());
            targetPage = NodeName(target);
            break;
        case 1:
            // A book without pages offers no page to stand beside: the drop is refused.
            if (target->childCount() == 0) return false;
            targetBook = NodeName(target);
            targetPage = NodeName(target->child(0));
            before = true;
            break;
        default:
            return false;
    }
    core::TZorbelFile& file = *ZorbelCtrl->File;
    plat::TStringList pages;
    file.GetPageList(sourceBook, pages);
    // This check runs before the cross-book check, so the only page of a book is refused wherever
    // it is dropped.
    if (pages.Count() == 1) {
        Inform("ブックには、最低１つのページが必要です。\r\nページを移動することはできません。");
        return false;
    }
    // A move into another book is refused when that book already has a page of the same name.
    // Otherwise the user is asked, and any answer but Yes cancels the move.
    if (targetBook != sourceBook) {
        if (file.PageExists(targetBook, sourcePage)) {
            plat::Dialogs().MessageDlg(plat::J("移動先のブックに同名のページが存在します\n移動することはできません"),
                                       plat::MsgKind::Warning, plat::mbOK);
            return false;
        }
        if (plat::Dialogs().MessageDlg(plat::J("別のブックに移動しようとしています\n"
                                               "このページ内に選択肢コマンドがある場合や、\n"
                                               "このページに移動するコマンドが存在する場合\n"
                                               "正しく動作できなくなるかもしれません。\n"
                                               "ページを移動してよろしいですか？"),
                                       plat::MsgKind::Warning, plat::mbYesNo) != plat::mrYes)
            return false;
    }
    const std::vector<TBookPages> order = ListBooksAndPages(file);
    // The same page is refused there with its message.
    if (!file.MovePage(targetBook, targetPage, sourceBook, sourcePage, before)) return false;
    const bool changed = !SameOrder(order, ListBooksAndPages(file));
    // The whole book level is rebuilt because two books may have changed. Selecting the moved page
    // then runs TreeViewChange, which opens the page.
    RefreshBookNodes();
    if (QTreeWidgetItem* moved = FindTreeNode(targetBook, sourcePage)) TreeView->setCurrentItem(moved);
    return changed;
}

// With books [A, B, C], dragging C onto A gives index 0 < 2, so before is true and the order
// becomes [C, A, B]. Dragging A onto C gives before false and the order [B, C, A].
bool TfrmMain::DropBook(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    QTreeWidgetItem* root = TreeView->topLevelItem(0);
    const std::string sourceBook = NodeName(source);
    std::string anchor;
    bool before = false;
    switch (Level(target)) {
        case 0:
            if (root->childCount() == 0) return false;
            anchor = NodeName(root->child(0));
            before = true;
            break;
        case 1:
            // Onto another book: it takes that book's place, so a book dragged up lands ahead of
            // it and one dragged down after it.
            anchor = NodeName(target);
            before = root->indexOfChild(target) < root->indexOfChild(source);
            break;
        default:
            // A drop on a page anchors on that page's book with before false, so the dragged book
            // follows that book.
            anchor = NodeName(target->parent());
            break;
    }
    core::TZorbelFile& file = *ZorbelCtrl->File;
    const std::vector<TBookPages> order = ListBooksAndPages(file);
    // A book onto itself is refused there with its message.
    if (!file.MoveBook(anchor, sourceBook, before)) return false;
    const bool changed = !SameOrder(order, ListBooksAndPages(file));
    // No node is selected afterwards, and CurrentBook and CurrentPage keep their values because
    // the refresh runs with signals blocked.
    RefreshBookNodes();
    root->setExpanded(true);
    return changed;
}

// ---------------------------------------------------------------- adding, renaming, deleting

void TfrmMain::actAddBookExecute() {
    core::TZorbelFile& file = *ZorbelCtrl->File;
    std::vector<std::string> books;
    for (const TBookPages& book : ListBooksAndPages(file)) books.push_back(book.book);
    // The proposal counts up from the existing book names and can be edited in the input box.
    std::string typed = ProposedName(plat::J("ブック"), books);
    if (!plat::Dialogs().InputQuery(plat::J("ブック名の入力"), plat::J("新しく追加するブックの名前を入力してください"), typed))
        return;
    std::string name;
    if (!CheckDocumentName(TNameKind::Book, plat::ToQ(typed), name)) return;
    // The name is checked before AddBook because AddBook reports a taken name itself. The book is
    // then left alone and the document is not marked modified.
    const bool taken = file.BookExists(name);
    file.AddBook(name);  // a taken name is refused there with its message
    if (taken) return;
    // Each new book gets a first page at once, which matches the one-page minimum that the delete
    // and drop handlers enforce.
    file.AddPage(name, plat::J("最初のページ"));
    Modified = true;
    RefreshBookNodes();
    // CurrentBook is not set to the new book, so the previous selection is restored.
    SelectCurrentNode();
}

void TfrmMain::actAddPageExecute() {
    // Needs a book or a page in it to be selected; CurrentBook names that book.
    if (CurrentBook.empty()) return;
    core::TZorbelFile& file = *ZorbelCtrl->File;
    plat::TStringList pages;
    file.GetPageList(CurrentBook, pages);
    std::string typed = ProposedName(plat::J("ページ"), pages.Lines());
    if (!plat::Dialogs().InputQuery(plat::J("ページ名の入力"), plat::J("新しく追加するページの名前を入力してください"), typed))
        return;
    std::string name;
    if (!CheckDocumentName(TNameKind::Page, plat::ToQ(typed), name)) return;
    const bool taken = file.PageExists(CurrentBook, name);
    file.AddPage(CurrentBook, name);  // a taken name is refused there with its message
    if (taken) return;
    Modified = true;
    RefreshPageNodes(CurrentBook);
    SelectCurrentNode();
}

void TfrmMain::actRenameBookExecute() {
    if (CurrentBook.empty()) return;
    std::string typed = CurrentBook;
    if (!plat::Dialogs().InputQuery(plat::J("ブック名の入力"), plat::J("ブックの新しい名前を入力してください"), typed))
        return;
    std::string name;
    if (!CheckDocumentName(TNameKind::Book, plat::ToQ(typed), name)) return;
    // A false result from RenameBook leaves the names, the tree and the modified flag as they
    // were.
    if (!ZorbelCtrl->File->RenameBook(CurrentBook, name)) return;
    // CurrentBook takes the new name before the rebuild so that SelectCurrentNode finds the
    // renamed node.
    CurrentBook = name;
    Modified = true;
    RefreshBookNodes();
    SelectCurrentNode();
}

void TfrmMain::actRenamePageExecute() {
    if (CurrentBook.empty() || CurrentPage.empty()) return;
    std::string typed = CurrentPage;
    if (!plat::Dialogs().InputQuery(plat::J("ページ名の入力"), plat::J("ページの新しい名前を入力してください"), typed))
        return;
    std::string name;
    if (!CheckDocumentName(TNameKind::Page, plat::ToQ(typed), name)) return;
    if (!ZorbelCtrl->File->RenamePage(CurrentBook, CurrentPage, name)) return;
    CurrentPage = name;
    Modified = true;
    RefreshPageNodes(CurrentBook);
    SelectCurrentNode();
}

void TfrmMain::actDeleteBookExecute() {
    if (CurrentBook.empty()) return;
    core::TZorbelFile& file = *ZorbelCtrl->File;
    plat::TStringList books;
    file.GetBookList(books);
    // The document must keep at least one book.
    if (books.Count() == 1) {
        Inform("Zorbelには、最低１つのブックが必要です。\r\nブックを削除することはできません。");
        return;
    }
    // The third argument is the default used when the head block sets no start book.
    if (CurrentBook == file.ReadString(hk::kZorbel, hk::kStartBook, plat::J("スタートブック"))) {
        Inform("指定されたブックは、\r\nスタートブックに設定されています。\r\n削除することはできません。");
        return;
    }
    if (plat::Dialogs().MessageDlg(plat::J("「") + CurrentBook + plat::J("」ブックを削除します\nよろしいですか？"),
                                   plat::MsgKind::Warning, plat::mbYesNo) != plat::mrYes)
        return;
    file.DeleteBook(CurrentBook);
    // Both names are cleared, so SelectCurrentNode finds no node and the property list shows.
    CurrentBook.clear();
    CurrentPage.clear();
    Modified = true;
    RefreshBookNodes();
    SelectCurrentNode();
}

void TfrmMain::actDeletePageExecute() {
    if (CurrentBook.empty() || CurrentPage.empty()) return;
    core::TZorbelFile& file = *ZorbelCtrl->File;
    plat::TStringList pages;
    file.GetPageList(CurrentBook, pages);
    if (pages.Count() == 1) {
        Inform("ブックには、最低１つのページが必要です。\r\nページを削除することはできません。");
        return;
    }
    // A page is protected only when both its book and its name match the start entries.
    if (CurrentBook == file.ReadString(hk::kZorbel, hk::kStartBook, plat::J("スタートブック")) &&
        CurrentPage == file.ReadString(hk::kZorbel, hk::kStartPage, plat::J("スタートページ"))) {
        Inform("指定されたページは、\r\nスタートページに設定されています。\r\n削除することはできません。");
        return;
    }
    if (plat::Dialogs().MessageDlg(plat::J("「") + CurrentPage + plat::J("」ページを削除します\nよろしいですか？"),
                                   plat::MsgKind::Warning, plat::mbYesNo) != plat::mrYes)
        return;
    file.DeletePage(CurrentBook, CurrentPage);
    // CurrentBook is kept, so the book that held the page ends up selected.
    CurrentPage.clear();
    Modified = true;
    RefreshPageNodes(CurrentBook);
    SelectCurrentNode();
}

// ---------------------------------------------------------------- import

void TfrmMain::actImportBookExecute() {
    // An empty path means nothing was picked.
    const fs::path picked = plat::Dialogs().OpenFileName("", {}, plat::J(kDocumentFilter));
    if (picked.empty()) return;
    auto dialog = std::make_unique<TfrmImportBook>(this);
    dialog->ZorbelCtrl = ZorbelCtrl.get();
    // The order is taken before the dialog runs, and the document is marked modified only when the
    // books or pages differ afterwards.
    const std::vector<TBookPages> order = ListBooksAndPages(*ZorbelCtrl->File);
    if (!dialog->Execute(picked)) return;
    if (!SameOrder(order, ListBooksAndPages(*ZorbelCtrl->File))) Modified = true;
    RefreshBookNodes();
    SelectCurrentNode();
}

}  // namespace editor
