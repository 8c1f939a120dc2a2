// The editor's main window: the open document's tree on the left, the command list of the open
// page in the middle, the command box and user palette in a dock on the right, the tool bar,
// menus and status bar, and the life cycle of the document (new, open, save, save as, close,
// the modified flag, the .bak copy, the file history, the caption) with test play in the player
// and the package utility.
#ifndef EDITOR_OQY3MAIN_H
#define EDITOR_OQY3MAIN_H

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "editor/Cmd_pal.h"
#include "editor/Oqy_ctrl.h"

class QAction;
class QDockWidget;
class QFrame;
class QLabel;
class QListView;
class QListWidget;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {

class TSharedForms;

class TBookTree;
class TCommandListModel;

// Both file dialogs: documents of this and the previous generation, and all files.
extern const char kDocumentFilter[];

// The books of a document in order, each with its pages in order: what GetBookList and
// GetPageList give, found in one pass over the block index.
struct TBookPages {
    std::string book;
    std::vector<std::string> pages;
};
std::vector<TBookPages> ListBooksAndPages(core::TZorbelFile& file);

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // firstArgument: the document named on the command line (empty: none). programFolder: where
    // the help folder, the player and the package utility stand.
    explicit TfrmMain(const std::filesystem::path& firstArgument = {},
                      const std::filesystem::path& programFolder = DefaultProgramFolder());
    ~TfrmMain() override;
    static std::filesystem::path DefaultProgramFolder();

    // ---- the window's own fields
    std::unique_ptr<TZorbelCtrl> ZorbelCtrl;
    std::unique_ptr<core::TCommandCtrl> CommandCtrl;
    std::unique_ptr<TCommandPalette> Palette;
    // The area picker and the keypad every dialog shares.
    std::unique_ptr<TSharedForms> SharedForms;
    std::array<std::filesystem::path, 3> FileHistory;
    std::string UserName;
    bool Modified = false;
    std::string CurrentBook;
    std::string CurrentPage;
    bool CommandBoxFloating = false;
    int32_t DockWidth = 200;

    // ---- components (object names as here)
    QToolBar* ToolBar = nullptr;
    QSplitter* Splitter1 = nullptr;
    TBookTree* TreeView = nullptr;
    QStackedWidget* nbEditClient = nullptr;
    QWidget* CommandList = nullptr;
    QWidget* PropertyList = nullptr;
    QListView* lstCmdList = nullptr;
    TCommandListModel* lstCmdListModel = nullptr;
    QFrame* dummypanel = nullptr;
    QDockWidget* dockpanel = nullptr;
    QTabWidget* CommandPage = nullptr;
    QWidget* tabCmdList = nullptr;
    QListWidget* lstCmdInput = nullptr;
    QWidget* tabUser = nullptr;
    QListWidget* lstCmdPalette = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QLabel* StatusPanel2 = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* PalettePopupMenu = nullptr;
    std::vector<QIcon> ToolBarImage;
    std::vector<QIcon> TreeImage;
    std::vector<QIcon> CmdImage;

    // ---- actions
    QAction* actFileNew = nullptr;
    QAction* actFileLoad = nullptr;
    QAction* actFileSave = nullptr;
    QAction* actFileSaveAs = nullptr;
    QAction* actRuntimeExec = nullptr;
    QAction* actPackage = nullptr;
    QAction* actCut = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actDelete = nullptr;
    QAction* actAddPalette = nullptr;
    QAction* actEditCmd = nullptr;
    QAction* actInsertCmd = nullptr;
    QAction* actAddCmd = nullptr;
    QAction* actAddBook = nullptr;
    QAction* actAddPage = nullptr;
    QAction* actRenameBook = nullptr;
    QAction* actRenamePage = nullptr;
    QAction* actDeleteBook = nullptr;
    QAction* actDeletePage = nullptr;
    QAction* actImportBook = nullptr;
    QAction* actDockCommandBox = nullptr;
    QAction* actSystemSet = nullptr;
    QAction* actVariableSet = nullptr;
    QAction* actLayerSet = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actHelpSearch = nullptr;
    QAction* actHelpTrouble = nullptr;
    QAction* actHelpConfig = nullptr;
    QAction* actVersion = nullptr;
    QAction* actPaletteInput = nullptr;
    QAction* actPaletteEdit = nullptr;
    QAction* actPaletteDelete = nullptr;
    QAction* menuHistorySeparator = nullptr;
    std::array<QAction*, 3> menuHistory{};
    QAction* menuExit = nullptr;

    // ---- start and end
    void FormCreate(const std::filesystem::path& firstArgument);
    void FormDestroy();
    bool FormCloseQuery();

    // ---- the document's life cycle
    // False when the user cancels, or chose Yes and the save did not take place.
    bool QuerySaveChanges();
    void NewDocument();
    bool OpenDocument(const std::filesystem::path& path);
    // True when the document reached the disk.
    bool SaveDocument(const std::filesystem::path& path);
    void actFileNewExecute();
    void actFileLoadExecute();
    bool actFileSaveExecute();
    bool actFileSaveAsExecute();
    void actExitExecute();
    void menuFileHistoryClick(int tag);
    void AddFileHistory(const std::filesystem::path& path);
    void UpdateHistoryMenu();
    void UpdateCaption();

    // ---- sibling programs and help
    void actRuntimeExecExecute();
    void actPackageExecute();
    void actHelpContentsExecute();
    void actHelpSearchExecute();
    void actHelpTroubleExecute();

    // ---- the settings dialogs
    void actSystemSetExecute();
    void actHelpConfigExecute();
    void actVersionExecute();
    void actVariableSetExecute();
    void actLayerSetExecute();

    // ---- the book and page tree
    void BuildTree();
    void RefreshBookNodes();
    void RefreshPageNodes(const std::string& book);
    void FillBookNodes(QTreeWidgetItem* node);
    void FillPageNodes(const std::string& book, QTreeWidgetItem* node);
    QTreeWidgetItem* FindTreeNode(const std::string& book, const std::string& page) const;
    void SelectCurrentNode();
    void TreeViewChange(QTreeWidgetItem* node);
    // The drop point in the tree viewport's coordinates; the moved node is the selected one.
    void TreeViewDragDrop(const QPoint& at);
    void actAddBookExecute();
    void actAddPageExecute();
    void actRenameBookExecute();
    void actRenamePageExecute();
    void actDeleteBookExecute();
    void actDeletePageExecute();
    void actImportBookExecute();

    // ---- the command list, the command box, the clipboard and the palette
    // index < 0: the list's selected row.
    void RefreshCommandList(int32_t index);
    void RefreshPaletteList();
    void UpdateActionStates();
    // The list's selected row (its current row), -1 when none.
    int32_t SelectedCommandRow() const;
    // The rows selected in the list, top to bottom.
    std::vector<int32_t> SelectedCommandRows() const;
    int32_t SelectedPaletteRow() const;
    void lstCmdListClick();
    void actEditCmdExecute();
    void EditSelectedCommand();
    // False, after telling the user, when no page is open to take a new command.
    bool PageOpenForInput();
    void InputCommand(int32_t type);
    void InputPaletteCommand(int32_t entry);
    void SyncCurrentPage();
    void actInsertCmdExecute();
    void actAddCmdExecute();
    void actCopyExecute();
    void actCutExecute();
    void actPasteExecute();
    void actDeleteExecute();
    void actAddPaletteExecute();
    void actPaletteInputExecute();
    void actPaletteEditExecute();
    void actPaletteDeleteExecute();
    void lstCmdInputMouseMove(const QPoint& at);
    void lstCmdInputMouseDown(const QPoint& at);
    void actDockCommandBoxExecute();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateClient();
    void CreateCommandBox();
    void CreateStatusBar();
    void ReadSettings();
    void WriteSettings();
    // The document's name is still "NewFile": asks to save it first; true once it is saved.
    bool SaveBeforeLaunch();
    void Launch(const std::filesystem::path& program, const std::filesystem::path& document);
    void SavePalette(const std::filesystem::path& folder, bool elsewhere);
    void LoadPalette(const std::filesystem::path& folder);
    void ConnectTreeAndLists();
    void FillCommandBox();
    void UpdatePaletteInputState();
    // Adds the entered command after the selected row (at the end when the last row or no
    // command is selected) and selects it.
    void PlaceCommand(const core::TZorbelCommand& command);
    // Books whose nodes are open, to open them again after a rebuild.
    std::vector<std::string> ExpandedBooks() const;
    void ExpandBooks(const std::vector<std::string>& books);
    // The move of a dropped page or book; true when the document's order changed.
    bool DropPage(QTreeWidgetItem* source, QTreeWidgetItem* target);
    bool DropBook(QTreeWidgetItem* source, QTreeWidgetItem* target);
    void MakeBackup(const std::filesystem::path& path, const std::string& oldContent);

    std::filesystem::path programFolder_;
    bool destroyed_ = false;
    // A palette file that could not be read: it is kept as it is, never written over.
    std::filesystem::path damagedPalette_;
};

}  // namespace editor

#endif
