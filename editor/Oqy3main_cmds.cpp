// The main window's command list of the open page, the command box, the command clipboard, the
// user palette's entries and the docking of the command box.
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>

#include "editor/Book_tree.h"
#include "editor/Cmd_list.h"
#include "editor/Oqy3main.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"

namespace editor {

namespace {

void ErrorBox(const char* utf8) { plat::Dialogs().MessageDlg(plat::J(utf8), plat::MsgKind::Error, plat::mbOK); }

}  // namespace

// ---------------------------------------------------------------- wiring

void TfrmMain::ConnectTreeAndLists() {
    using plat::Guarded;
    // Each handler below runs through plat::Guarded. A drop in the tree goes to TreeViewDragDrop
    // with the point in viewport coordinates, and the node that moves is the selected one.
    TreeView->OnDrop = [this](const QPoint& at) { Guarded([&] { TreeViewDragDrop(at); }); };
    // Qt passes the new current item here, which can be null when the tree loses its current item,
    // so TreeViewChange receives whatever node Qt gives.
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { Guarded([&] { TreeViewChange(current); }); });

    // Keys move the selection as clicks do; the action states follow either.
    QItemSelectionModel* selection = lstCmdList->selectionModel();
    // lstCmdListClick only recomputes the action states, so it does no harm when one selection
    // move fires both of these signals.
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { Guarded([&] { lstCmdListClick(); }); });
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { Guarded([&] { lstCmdListClick(); }); });
    // A double click on a command opens its dialog, the same as the edit action.
    connect(lstCmdList, &QAbstractItemView::doubleClicked, this, [this] { Guarded([&] { EditSelectedCommand(); }); });

    // Without mouse tracking, MouseMove would only arrive while a button is held, and the hover
    // highlight in lstCmdInputMouseMove needs it on every move.
    lstCmdInput->setMouseTracking(true);
    // Mouse events of a list go to its viewport and not the list itself, which is why eventFilter
    // compares the watched object against the viewport.
    lstCmdInput->viewport()->installEventFilter(this);

    connect(lstCmdPalette, &QListWidget::itemDoubleClicked, this, [this] { Guarded([&] { actPaletteInputExecute(); }); });
    connect(lstCmdPalette, &QListWidget::currentRowChanged, this, [this] { Guarded([&] { UpdatePaletteInputState(); }); });
}

void TfrmMain::FillCommandBox() {
    // The delegate maps each row to its command type to choose the row's icon from CmdImage. It is
    // parented to the list, which owns it from then on.
    lstCmdInput->setItemDelegate(new TIconRowDelegate([](int row) { return CommandBoxRowToType(row); }, CmdImage, lstCmdInput));
    lstCmdInput->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int32_t row = 0; row < kCommandBoxRows; ++row) {
        auto* item = new QListWidgetItem(plat::ToQ(plat::J(CommandBoxText(row))), lstCmdInput);
        // A command whose dialog the editor does not have yet cannot be entered: its row is
        // shown but disabled.
        if (!TCommandPalette::CanEdit(CommandBoxRowToType(row))) item->setFlags(Qt::NoItemFlags);
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Events for any other object take the normal path.
    if (lstCmdInput == nullptr || watched != lstCmdInput->viewport()) return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove:
            // Returning false lets the list still see the move after the hover row has been set.
            plat::Guarded([&] { lstCmdInputMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint()); });
            return false;
        case QEvent::Leave:
            // Clearing the current item when the pointer leaves means no row stays highlighted
            // outside the box.
            lstCmdInput->setCurrentItem(nullptr);
            return false;
        case QEvent::MouseButtonPress:
            plat::Guarded([&] { lstCmdInputMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint()); });
            // The press is consumed, so the list never changes its own selection on a click. The
            // hover logic alone decides which row is highlighted.
            return true;
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // The press entered the command; a double click enters one, not two.
            return true;
        default:
            return QMainWindow::eventFilter(watched, event);
    }
}

// ---------------------------------------------------------------- the command list

int32_t TfrmMain::SelectedCommandRow() const {
    const QModelIndex current = lstCmdList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

std::vector<int32_t> TfrmMain::SelectedCommandRows() const {
    std::vector<int32_t> rows;
    // selectedRows comes back in the order the rows were selected. Sorting it gives page order,
    // which keeps copies in order and lets deletions run bottom-up.
    for (const QModelIndex& index : lstCmdList->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmMain::RefreshCommandList(int32_t index) {
    if (index < 0) index = SelectedCommandRow();
    // The top visible row is captured before the model is reset, so the scroll position survives
    // the reset. On an empty list this gives -1.
    const int top = lstCmdList->indexAt(QPoint(0, 0)).row();
    CommandCtrl->SetBookName(CurrentBook);
    CommandCtrl->SetPageName(CurrentPage);
    // Another page of the same names may stand where the last one was (a book deleted and
    // added again): its commands are read afresh.
    CommandCtrl->Invalidate();
    const int count = CommandCtrl->GetCount();
    lstCmdListModel->Reset(count);
    // The old top is restored only if it still exists. For example, with top 12 and a new count of
    // 10, the list scrolls to the top instead.
    if (top > 0 && top < count)
        lstCmdList->scrollTo(lstCmdListModel->index(top), QAbstractItemView::PositionAtTop);
    else
        lstCmdList->scrollToTop();
    // Clamping works like this: -1 (nothing selected) becomes row 0, and 7 on a 5-command page
    // becomes row 4. With count 0, row ends up -1 and nothing is selected.
    index = std::max(index, 0);
    const int row = index < count ? index : count - 1;
    if (row >= 0)
        lstCmdList->selectionModel()->setCurrentIndex(lstCmdListModel->index(row),
                                                      QItemSelectionModel::ClearAndSelect);
    UpdateActionStates();
}

void TfrmMain::UpdateActionStates() {
    // Every action is turned off first, then enabled again level by level: any document for adding
    // a book, an open book, an open page, then a selected row.
    for (QAction* action : {actCut, actCopy, actPaste, actDelete, actAddBook, actAddPage, actDeleteBook, actDeletePage,
                            actAddCmd, actInsertCmd, actEditCmd})
        action->setEnabled(false);
    actAddBook->setEnabled(true);
    const int32_t row = SelectedCommandRow();
    if (!CurrentBook.empty()) {
        actAddPage->setEnabled(true);
        actDeleteBook->setEnabled(true);
        if (!CurrentPage.empty()) {
            for (QAction* action : {actDeletePage, actAddCmd, actPaste}) action->setEnabled(true);
            if (row >= 0) {
                for (QAction* action : {actInsertCmd, actCut, actCopy, actDelete}) action->setEnabled(true);
                // Editing needs the command's dialog.
                core::TZorbelCommand command;
                // If the command cannot be read, editing stays disabled.
                actEditCmd->setEnabled(CommandCtrl->GetCommand(row, command) && TCommandPalette::CanEdit(command.Type));
            }
        }
    }
    // The status shows the 1-based row over the total. For example, the third of 8 commands shows
    // 3/8, and no selection shows 0/8.
    StatusPanel2->setText(QStringLiteral("%1/%2").arg(row + 1).arg(lstCmdListModel->rowCount()));
    UpdatePaletteInputState();
}

void TfrmMain::lstCmdListClick() { UpdateActionStates(); }

void TfrmMain::actEditCmdExecute() { EditSelectedCommand(); }

void TfrmMain::EditSelectedCommand() {
    const int32_t row = SelectedCommandRow();
    if (row < 0 || CurrentPage.empty()) return;
    // ZorbelCtrl is pointed at the open page before the command's dialog runs.
    SyncCurrentPage();
    core::TZorbelCommand command;
    if (!CommandCtrl->GetCommand(row, command)) return;
    // When EditCommand gives false, the document is left unmarked and the list is not refreshed.
    if (!Palette->EditCommand(this, command)) return;
    if (!CommandCtrl->SetCommand(row, command)) ErrorBox("コマンドを変更できませんでした\nfailed by CommandCtrl.SetCommand()");
    Modified = true;
    RefreshCommandList(-1);
    UpdateCaption();
}

void TfrmMain::SyncCurrentPage() {
    // The window's CurrentBook and CurrentPage are the source; ZorbelCtrl is only handed copies of
    // them.
    ZorbelCtrl->CurrentBook = CurrentBook;
    ZorbelCtrl->CurrentPage = CurrentPage;
}

bool TfrmMain::PageOpenForInput() {
    if (CurrentBook.empty() || CurrentPage.empty()) {
        plat::Dialogs().MessageDlg(plat::J("ページを開いてから、入力するコマンドを選択してください。"),
                                   plat::MsgKind::Information, plat::mbOK);
        return false;
    }
    SyncCurrentPage();
    return true;
}

void TfrmMain::InputCommand(int32_t type) {
    if (!PageOpenForInput()) return;
    core::TZorbelCommand command;
    // Clearing first makes the dialog start from an empty command of the chosen type.
    command.Clear();
    command.Type = type;
    if (!Palette->EditCommand(this, command)) return;
    PlaceCommand(command);
}

void TfrmMain::InputPaletteCommand(int32_t entry) {
    if (!PageOpenForInput()) return;
    core::TZorbelCommand command;
    command.Clear();
    // entry is a palette row; the stored command is fetched through the palette.
    if (!Palette->GetCommand(this, entry, command)) return;
    PlaceCommand(command);
}

void TfrmMain::PlaceCommand(const core::TZorbelCommand& command) {
    // The names are set before GetCount, so that count and the insert both refer to the open page.
    CommandCtrl->SetBookName(CurrentBook);
    CommandCtrl->SetPageName(CurrentPage);
    const int32_t count = CommandCtrl->GetCount();
    const int32_t row = SelectedCommandRow();
    int32_t index = 0;
    bool placed = false;
    // Worked cases: with 5 commands and row 4 selected, the command is added and lands at index 5.
    // With row 1 selected, it is inserted at 2. On an empty page it is added at index 0.
    if (count == 0 || row >= count - 1) {
        placed = CommandCtrl->AddCommand(command);
        index = CommandCtrl->GetCount() - 1;
    } else {
        index = row + 1;  // with no row selected: the top of the page
        placed = CommandCtrl->InsertCommand(index, command);
    }
    if (!placed) ErrorBox("コマンドを追加できませんでした\nfailed by CommandCtrl.AddCommand() or InsertCommand()");
    Modified = true;
    // Refreshing at index selects the newly placed command.
    RefreshCommandList(index);
    UpdateCaption();
}

// Entering commands goes through the command box and the palette; these two menu entries are
// there for the author who looks for them, and do nothing.
void TfrmMain::actInsertCmdExecute() {}
void TfrmMain::actAddCmdExecute() {}

// ---------------------------------------------------------------- the clipboard

void TfrmMain::actCopyExecute() {
    if (CurrentPage.empty()) return;
    // Clearing first leaves the clipboard holding only this selection. The rows are ascending, so
    // they are copied in page order.
    CommandCtrl->ClearClipboard();
    for (const int32_t row : SelectedCommandRows()) CommandCtrl->CopyToClipboard(row);
}

void TfrmMain::actCutExecute() {
    if (CurrentPage.empty()) return;
    // Copy must run before delete, or the rows would be gone before they reached the clipboard.
    actCopyExecute();
    actDeleteExecute();
}

void TfrmMain::actPasteExecute() {
    if (CurrentPage.empty()) return;
    // A paste that would bring the page to 500 commands or more does nothing.
    if (CommandCtrl->GetCount() > 0) {
        const int32_t row = SelectedCommandRow();
        // On a non-empty page the clipboard is pasted before the current row. If no row is
        // current, nothing is pasted here.
        if (row >= 0) CommandCtrl->PasteBefore(row);
    } else {
        CommandCtrl->PasteAtEnd();
    }
    Modified = true;
    RefreshCommandList(-1);
}

void TfrmMain::actDeleteExecute() {
    if (CurrentPage.empty()) return;
    const std::vector<int32_t> rows = SelectedCommandRows();
    // Deleting from the bottom keeps the remaining row numbers valid. For example, with rows 2 and
    // 5 selected, row 5 goes first, then row 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) CommandCtrl->DeleteCommand(*row);
    Modified = true;
    RefreshCommandList(-1);
}

// ---------------------------------------------------------------- the palette

int32_t TfrmMain::SelectedPaletteRow() const { return lstCmdPalette->currentRow(); }

void TfrmMain::RefreshPaletteList() {
    // The list is rebuilt from Palette in entry order, so list rows and palette entries share
    // indexes.
    lstCmdPalette->clear();
    for (int32_t i = 0; i < Palette->Count; ++i) lstCmdPalette->addItem(plat::ToQ(Palette->GetTitle(i)));
    UpdatePaletteInputState();
}

void TfrmMain::UpdatePaletteInputState() {
    const int32_t row = SelectedPaletteRow();
    // Input is enabled when no entry is selected, in which case actPaletteInputExecute does
    // nothing, or when the entry's type has a dialog.
    actPaletteInput->setEnabled(row < 0 || TCommandPalette::CanEdit(Palette->GetCommandType(row)));
}

void TfrmMain::actAddPaletteExecute() {
    // The row is read before the dialog opens. With no page open, a cleared command is registered
    // under the title.
    const int32_t row = CurrentPage.empty() ? -1 : SelectedCommandRow();
    std::string title;
    // A cancel or an empty title registers nothing.
    if (!plat::Dialogs().InputQuery(plat::J("コマンドパレット登録"), plat::J("コマンドパレットに登録する名前を入力してください"),
                                    title) ||
        title.empty())
        return;
    SyncCurrentPage();
    core::TZorbelCommand command;
    command.Clear();
    if (row >= 0) CommandCtrl->GetCommand(row, command);
    Palette->Add(title, command);
    RefreshPaletteList();
}

void TfrmMain::actPaletteInputExecute() {
    const int32_t row = SelectedPaletteRow();
    if (row >= 0) InputPaletteCommand(row);
}

void TfrmMain::actPaletteEditExecute() {
    const int32_t row = SelectedPaletteRow();
    if (row < 0) return;
    std::string title = Palette->GetTitle(row);
    if (!plat::Dialogs().InputQuery(plat::J("コマンドパレットの登録名変更"),
                                    plat::J("コマンドパレットに登録する名前を入力してください"), title))
        return;
    Palette->SetTitle(row, title);
    RefreshPaletteList();
}

void TfrmMain::actPaletteDeleteExecute() {
    const int32_t row = SelectedPaletteRow();
    if (row < 0) return;
    Palette->Delete(row);
    RefreshPaletteList();
}

// ---------------------------------------------------------------- the command box

void TfrmMain::lstCmdInputMouseMove(const QPoint& at) {
    const QModelIndex index = lstCmdInput->indexAt(at);
    // Disabled rows never become current, so the hover highlight skips them.
    if (index.isValid() && (index.flags() & Qt::ItemIsEnabled))
        lstCmdInput->setCurrentRow(index.row());
    else
        lstCmdInput->setCurrentItem(nullptr);
}

void TfrmMain::lstCmdInputMouseDown(const QPoint& at) {
    const QModelIndex index = lstCmdInput->indexAt(at);
    if (!index.isValid()) return;
    const int32_t type = CommandBoxRowToType(index.row());
    // A press on a disabled row enters nothing.
    if (!TCommandPalette::CanEdit(type)) return;
    InputCommand(type);
}

void TfrmMain::actDockCommandBoxExecute() {
    if (!CommandBoxFloating) {
        // The docked width is kept so it can be restored when the box docks again.
        DockWidth = dockpanel->width();
        CommandBoxFloating = true;
        // The panel's screen rectangle is taken before it floats, so the floating box appears
        // exactly where it stood while docked.
        const QRect area(dockpanel->mapToGlobal(QPoint(0, 0)), dockpanel->size());
        dockpanel->setFloating(true);
        dockpanel->setGeometry(area);
    } else {
        dockpanel->setFloating(false);
        layout()->activate();  // the panel is back in its area before it gets its width
        // This restores the remembered width. The second activate applies that width before the
        // panel is shown.
        resizeDocks({dockpanel}, {DockWidth}, Qt::Horizontal);
        layout()->activate();
        dockpanel->show();
        CommandBoxFloating = false;
    }
}

}  // namespace editor
