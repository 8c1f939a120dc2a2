/*
 * Main editor window: the constructor builds its widgets in a fixed order, then FormCreate makes
 * the document, command and palette controllers and opens the file named on the command line or a
 * fresh document. New, open, history, exit, close and launching other programs all pass through
 * QuerySaveChanges, which looks at the Modified flag and may save first. SaveDocument writes the
 * document, keeps the previous bytes as a .bak and then decides what happens to the command
 * palette file in the target folder. Three recent-file slots are read from and written to the
 * settings store and shown as File menu items. Every action and menu slot runs its handler through
 * plat::Guarded.
 */
#include "editor/Oqy3main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <unordered_map>

#include "core/head_keys.h"
#include "editor/Book_tree.h"
#include "editor/Cmd_list.h"
#include "editor/Images.h"
#include "editor/Shared_forms.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/qtext.h"
#include "platform/settings.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;

namespace editor {

// Filter for both the open and the save dialog; it goes through plat::J before use.
const char kDocumentFilter[] = "Zorbelファイル (*.zf3 *.zsf);;全てのファイル (*)";

namespace {

constexpr char kMainLeft[] = "main_left";
constexpr char kMainTop[] = "main_top";
constexpr char kMainWidth[] = "main_width";
constexpr char kMainHeight[] = "main_height";
// One key per FileHistory slot: ReadSettings and WriteSettings index this array with i <
// FileHistory.size(), so FileHistory must never have more entries than this array.
constexpr const char* kFileHistoryKeys[] = {"filehistory1", "filehistory2", "filehistory3"};
constexpr char kUserName[] = "username";

// A text of the program's own (UTF-8 in the source) as the window shows it.

// The IPA fonts stand in for the Japanese system fonts; without them Qt's fallback decides.
QFont ListFont() {
    QFont font;
    // If the family is not installed the font keeps its default family and only the size below is
    // set.
    if (QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) font.setFamily(QStringLiteral("IPAGothic"));
    // A fixed pixel size, not points, so the rows keep the same height in pixels whatever the
    // screen's DPI.
    font.setPixelSize(13);
    return font;
}

using plat::Guarded;

// Builds a File menu caption from a slot and a path's file name. The "&" characters are doubled so
// Qt does not take them as mnemonics, and the slot number, counted from one, becomes the mnemonic:
// slot 0 with "a&b.zf3" gives "&1 a&&b.zf3".
QString HistoryCaption(int slot, const fs::path& path) {
    QString name = plat::ShownPath(path.filename());
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 ").arg(slot + 1) + name;
}

// Compares only the file names, without case, and ignores folders: "x/Game.zf3" and "y/game.ZF3"
// count as the same file.
bool SameFileName(const fs::path& a, const fs::path& b) {
    return plat::ShownPath(a.filename()).compare(plat::ShownPath(b.filename()), Qt::CaseInsensitive) == 0;
}

// Reads the whole file into a byte string; a failure in LoadFromFile propagates to the caller, and
// the callers here catch plat::Exception.
std::string ReadAll(const fs::path& path) {
    plat::TMemoryStream stream;
    stream.LoadFromFile(path);
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// The bytes go to the temporary path that plat::ReplaceFile hands to the callback, and the stream
// is closed inside the callback, so the data is complete before ReplaceFile goes on to the real
// path.
void WriteAll(const fs::path& path, const std::string& bytes) {
    plat::ReplaceFile(path, [&](const fs::path& temp) {
        plat::TFileStream stream(temp, plat::FileMode::Create);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.Close();
    });
}

}  // namespace

// Rebuilds the index first when it is marked stale, so the lines read below match the file.
std::vector<TBookPages> ListBooksAndPages(core::TZorbelFile& file) {
    if (file.IndexStale) file.BuildIndex();
    // An entry is a book's when its text before the first ":" holds no "/", and a page of the
    // book named before its first "/" otherwise (a head block's entry names an empty page).
    std::vector<TBookPages> books;
    std::unordered_map<std::string, std::vector<std::string>> pages;
    // Books come out in index order, and each book's pages come out in the order their entries
    // appear. A page whose book has no entry of its own is dropped, and two entries for one book
    // name both get the same pages.
    for (const std::string& entry : file.Index.Lines()) {
        const size_t colon = entry.find(':');
        const size_t slash = entry.find('/');
        // Example: "Start:x" has no slash, so it names the book "Start". "Start/P1:x" has its
        // slash before the colon, so it is a page. An entry with a slash but no colon also counts
        // as a page, because no position exceeds npos.
        if (slash == std::string::npos || slash > colon) {
            books.push_back({entry.substr(0, colon), {}});
            continue;
        }
        const std::string book = entry.substr(0, slash);
        const size_t end = entry.find(':', slash + 1);
        // Takes the text between the slash and the next colon, or everything after the slash when
        // there is no later colon: "Start/P1:x" gives "P1".
        std::string page = entry.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
        // An entry such as "Start/:x" yields an empty name and adds no page.
        if (!page.empty()) pages[book].push_back(std::move(page));
    }
    for (TBookPages& book : books) {
        const auto found = pages.find(book.book);
        if (found != pages.end()) book.pages = found->second;
    }
    return books;
}

fs::path TfrmMain::DefaultProgramFolder() { return plat::ApplicationDir(); }

// The order matters. The images exist before the actions, which index ToolBarImage. The actions
// exist before the menus and toolbar that hold them. CmdImage is ready before the list delegates
// copy it. FormCreate comes last, because NewDocument and OpenDocument fill the tree, the history
// menu and the caption, which must already exist.
TfrmMain::TfrmMain(const fs::path& firstArgument, const fs::path& programFolder)
    : programFolder_(programFolder) {
    setObjectName(QStringLiteral("frmMain"));
    ToolBarImage = DrawToolBarImages();
    TreeImage = DrawTreeImages();
    CmdImage = DrawCommandImages();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateClient();
    CreateCommandBox();
    CreateStatusBar();
    ConnectTreeAndLists();
    FormCreate(firstArgument);
}

// FormDestroy checks destroyed_, so the work done there happens at most once even if it was
// already run.
TfrmMain::~TfrmMain() { FormDestroy(); }

// ---------------------------------------------------------------- building the window

void TfrmMain::CreateActions() {
    // Each row fills one QAction* field of the window through a pointer-to-member, so adding an
    // action means adding a row here plus a handler below.
    struct TActionDef {
        QAction* TfrmMain::*member;
        const char* name;
        const char* caption;
        const char* hint;  // nullptr: none
        int icon;          // -1: none
        QKeySequence shortcut;
    };
    // Icon numbers are indices into ToolBarImage as listed in Images.h; actPaletteInput reuses 8,
    // the insert-command picture.
    const TActionDef defs[] = {
        {&TfrmMain::actFileNew, "actFileNew", "新規作成(&N)", "新規ドキュメントの作成", 0, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {&TfrmMain::actFileLoad, "actFileLoad", "既存のファイルを開く(&O)", "既存のファイルを開く", 1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {&TfrmMain::actFileSave, "actFileSave", "上書き保存(&S)", "ファイルの上書き保存", 2, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {&TfrmMain::actFileSaveAs, "actFileSaveAs", "名前を付けて保存(&A)", "ファイルに名前を付けて保存", -1, {}},
        {&TfrmMain::actRuntimeExec, "actRuntimeExec", "ゲームの実行(&R)", "ゲームを実行します", 3, QKeySequence(Qt::Key_F5)},
        {&TfrmMain::actPackage, "actPackage", "配布ファイルの作成(&P)", nullptr, -1, {}},
        {&TfrmMain::actCut, "actCut", "切り取り(&T)", "切り取り", 4, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {&TfrmMain::actCopy, "actCopy", "コピー(&C)", "コピー", 5, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {&TfrmMain::actPaste, "actPaste", "貼り付け(&P)", "貼り付け", 6, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {&TfrmMain::actDelete, "actDelete", "削除(&D)", nullptr, -1, {}},
        {&TfrmMain::actAddPalette, "actAddPalette", "コマンドパレットに追加", nullptr, -1, {}},
        {&TfrmMain::actEditCmd, "actEditCmd", "選択した行のコマンドを編集(&E)", "選択した行のコマンドを編集", 7, {}},
        {&TfrmMain::actInsertCmd, "actInsertCmd", "選択した行の前にコマンドを挿入(&I)", "選択した行の前にコマンドを挿入", 8, {}},
        {&TfrmMain::actAddCmd, "actAddCmd", "リストの最後尾にコマンドを追加(&A)", "リストの最後尾にコマンドを追加", 9, {}},
        {&TfrmMain::actAddBook, "actAddBook", "ブックの追加(&B)", "ブックの追加", 11, {}},
        {&TfrmMain::actAddPage, "actAddPage", "ページの追加(&P)", "ページの追加", 12, {}},
        {&TfrmMain::actRenameBook, "actRenameBook", "ブック名の変更", "ブックの名前を変更する", -1, {}},
        {&TfrmMain::actRenamePage, "actRenamePage", "ページ名の変更", "ページの名前を変更する", -1, {}},
        {&TfrmMain::actDeleteBook, "actDeleteBook", "ブックの削除", "ブックの削除", -1, {}},
        {&TfrmMain::actDeletePage, "actDeletePage", "ページの削除", "ページの削除", 13, {}},
        {&TfrmMain::actImportBook, "actImportBook", "ブックのインポート", nullptr, -1, {}},
        {&TfrmMain::actDockCommandBox, "actDockCommandBox", "コマンドボックスの統合表示(&C)",
         "コマンドボックスをメインウィンドウに統合して表示します", -1, {}},
        {&TfrmMain::actSystemSet, "actSystemSet", "システムの設定(&S)", "システムの設定", 14, {}},
        {&TfrmMain::actVariableSet, "actVariableSet", "変数の設定(&V)", "変数の設定", 15, {}},
        {&TfrmMain::actLayerSet, "actLayerSet", "レイヤーの設定(&L)", "ユーザーレイヤーの追加、削除、順序の変更を行います", 16, {}},
        {&TfrmMain::actHelpContents, "actHelpContents", "目次(&C)", "ヘルプの目次を表示します", 18, QKeySequence(Qt::Key_F1)},
        {&TfrmMain::actHelpSearch, "actHelpSearch", "キーワード検索(&S)", nullptr, -1, {}},
        {&TfrmMain::actHelpTrouble, "actHelpTrouble", "困ったときは？(&T)", nullptr, -1, {}},
        {&TfrmMain::actHelpConfig, "actHelpConfig", "ヘルプの設定(&P)", nullptr, -1, {}},
        {&TfrmMain::actVersion, "actVersion", "バージョン情報(&A)", nullptr, -1, {}},
        {&TfrmMain::actPaletteInput, "actPaletteInput", "コマンドの入力", nullptr, 8, {}},
        {&TfrmMain::actPaletteEdit, "actPaletteEdit", "コマンドの登録名を変更", nullptr, -1, {}},
        {&TfrmMain::actPaletteDelete, "actPaletteDelete", "コマンドパレットから削除", nullptr, -1, {}},
    };
    for (const TActionDef& def : defs) {
        // The window is the parent, so Qt deletes the action together with the window.
        auto* action = new QAction(plat::QJ(def.caption), this);
        action->setObjectName(QString::fromLatin1(def.name));
        if (def.hint) {
            action->setToolTip(plat::QJ(def.hint));
            action->setStatusTip(plat::QJ(def.hint));
        }
        // The index must be below ToolBarImage's size, which DrawToolBarImages decides; -1 means
        // the action has no icon.
        if (def.icon >= 0) action->setIcon(ToolBarImage[static_cast<size_t>(def.icon)]);
        if (!def.shortcut.isEmpty()) action->setShortcut(def.shortcut);
        this->*def.member = action;
    }
    // Only handlers returning void fit this table. actFileSave and actFileSaveAs return bool,
    // because QuerySaveChanges and SaveBeforeLaunch need the result, so they are connected on
    // their own below.
    const std::pair<QAction*, void (TfrmMain::*)()> handlers[] = {
        {actFileNew, &TfrmMain::actFileNewExecute},
        {actFileLoad, &TfrmMain::actFileLoadExecute},
        {actRuntimeExec, &TfrmMain::actRuntimeExecExecute},
        {actPackage, &TfrmMain::actPackageExecute},
        {actHelpContents, &TfrmMain::actHelpContentsExecute},
        {actHelpSearch, &TfrmMain::actHelpSearchExecute},
        {actHelpTrouble, &TfrmMain::actHelpTroubleExecute},
        {actCut, &TfrmMain::actCutExecute},
        {actCopy, &TfrmMain::actCopyExecute},
        {actPaste, &TfrmMain::actPasteExecute},
        {actDelete, &TfrmMain::actDeleteExecute},
        {actAddPalette, &TfrmMain::actAddPaletteExecute},
        {actEditCmd, &TfrmMain::actEditCmdExecute},
        {actInsertCmd, &TfrmMain::actInsertCmdExecute},
        {actAddCmd, &TfrmMain::actAddCmdExecute},
        {actAddBook, &TfrmMain::actAddBookExecute},
        {actAddPage, &TfrmMain::actAddPageExecute},
        {actRenameBook, &TfrmMain::actRenameBookExecute},
        {actRenamePage, &TfrmMain::actRenamePageExecute},
        {actDeleteBook, &TfrmMain::actDeleteBookExecute},
        {actDeletePage, &TfrmMain::actDeletePageExecute},
        {actImportBook, &TfrmMain::actImportBookExecute},
        {actDockCommandBox, &TfrmMain::actDockCommandBoxExecute},
        {actSystemSet, &TfrmMain::actSystemSetExecute},
        {actHelpConfig, &TfrmMain::actHelpConfigExecute},
        {actVersion, &TfrmMain::actVersionExecute},
        {actVariableSet, &TfrmMain::actVariableSetExecute},
        {actLayerSet, &TfrmMain::actLayerSetExecute},
        {actPaletteInput, &TfrmMain::actPaletteInputExecute},
        {actPaletteEdit, &TfrmMain::actPaletteEditExecute},
        {actPaletteDelete, &TfrmMain::actPaletteDeleteExecute},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, [this, handler = handler] { Guarded([&] { (this->*handler)(); }); });
    connect(actFileSave, &QAction::triggered, this, [this] { Guarded([&] { actFileSaveExecute(); }); });
    connect(actFileSaveAs, &QAction::triggered, this, [this] { Guarded([&] { actFileSaveAsExecute(); }); });
}

void TfrmMain::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    const auto menu = [&](const char* name, const char* caption) {
        QMenu* m = bar->addMenu(plat::QJ(caption));
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    QMenu* file = menu("mnuFile", "ファイル(&F)");
    file->addActions({actFileNew, actFileLoad, actFileSave, actFileSaveAs});
    file->addSeparator();
    file->addActions({actRuntimeExec, actPackage});
    // Kept hidden until UpdateHistoryMenu finds a path in slot 0, so an empty history shows no
    // stray separator.
    menuHistorySeparator = file->addSeparator();
    menuHistorySeparator->setObjectName(QStringLiteral("menuHistorySeparator"));
    menuHistorySeparator->setVisible(false);
    // Three hidden history items; the tag is the FileHistory index that menuFileHistoryClick
    // receives, so menuHistory must hold at least three entries.
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = file->addAction(QString());
        item->setObjectName(QStringLiteral("menuHistory%1").arg(tag + 1));
        item->setData(tag);
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, tag] { Guarded([&] { menuFileHistoryClick(tag); }); });
        menuHistory[static_cast<size_t>(tag)] = item;
    }
    file->addSeparator();
    // Exit is not in the action table; it only calls close(), so the unsaved-changes question
    // comes from closeEvent.
    menuExit = file->addAction(plat::QJ("終了(&X)"));
    menuExit->setObjectName(QStringLiteral("menuExit"));
    connect(menuExit, &QAction::triggered, this, [this] { Guarded([&] { actExitExecute(); }); });

    QMenu* edit = menu("mnuEdit", "編集(&E)");
    edit->addActions({actCut, actCopy, actPaste});
    edit->addSeparator();
    edit->addAction(actDelete);
    menu("mnuView", "表示(&V)")->addAction(actDockCommandBox);
    QMenu* command = menu("mnuCommand", "コマンド(&C)");
    command->addActions({actEditCmd, actInsertCmd, actAddCmd});
    command->addSeparator();
    command->addAction(actAddPalette);
    QMenu* page = menu("mnuPage", "ページ(&P)");
    page->addActions({actAddBook, actAddPage});
    page->addSeparator();
    page->addActions({actRenameBook, actRenamePage});
    page->addSeparator();
    page->addActions({actDeleteBook, actDeletePage});
    page->addSeparator();
    page->addAction(actImportBook);
    menu("mnuOption", "オプション(&O)")->addActions({actSystemSet, actVariableSet, actLayerSet});
    QMenu* help = menu("mnuHelp", "ヘルプ(&H)");
    help->addActions({actHelpContents, actHelpSearch, actHelpTrouble});
    help->addSeparator();
    help->addAction(actHelpConfig);
    help->addSeparator();
    help->addAction(actVersion);

    // The context menus reuse the same QAction objects as the main menu, so enabling or disabling
    // an action affects every place it appears.
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addActions({actCut, actCopy, actPaste});
    PopupMenu->addSeparator();
    PopupMenu->addAction(actDelete);
    PopupMenu->addSeparator();
    PopupMenu->addAction(actAddPalette);
    PalettePopupMenu = new QMenu(this);
    PalettePopupMenu->setObjectName(QStringLiteral("PalettePopupMenu"));
    PalettePopupMenu->addActions({actPaletteInput, actPaletteEdit, actPaletteDelete});
}

void TfrmMain::CreateToolBar() {
    ToolBar = addToolBar(QString());
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(16, 16));
    // A nullptr entry becomes a toolbar separator.
    const std::vector<QAction*> buttons = {actFileNew, actFileLoad, actFileSave,    nullptr,       actRuntimeExec,
                                           nullptr,    actCut,      actCopy,        actPaste,      nullptr,
                                           actAddBook, actAddPage,  nullptr,        actSystemSet,  actVariableSet,
                                           actLayerSet, nullptr,    actHelpContents};
    for (QAction* action : buttons) {
        if (action)
            ToolBar->addAction(action);
        else
            ToolBar->addSeparator();
    }
}

void TfrmMain::CreateClient() {
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    TreeView = new TBookTree(Splitter1);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setIndentation(19);
    TreeView->setUniformRowHeights(true);

    // The stack holds two pages: the command list, shown for an open page, and the empty property
    // panel.
    nbEditClient = new QStackedWidget(Splitter1);
    nbEditClient->setObjectName(QStringLiteral("nbEditClient"));
    auto* commandList = new QWidget;
    commandList->setObjectName(QStringLiteral("CommandList"));
    CommandList = commandList;
    lstCmdList = new QListView(commandList);
    lstCmdList->setObjectName(QStringLiteral("lstCmdList"));
    lstCmdListModel = new TCommandListModel(lstCmdList);
    lstCmdList->setModel(lstCmdListModel);
    // The delegate pulls each row's command from CommandCtrl when it paints. It reports no command
    // while CommandCtrl is null, which is the case before FormCreate and after FormDestroy resets
    // it.
    lstCmdList->setItemDelegate(new TCommandRowDelegate(
        [this](int row, core::TZorbelCommand& command) { return CommandCtrl && CommandCtrl->GetCommand(row, command); },
        CmdImage, lstCmdList));
    lstCmdList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstCmdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstCmdList->setFont(ListFont());
    lstCmdList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates and must be mapped to global coordinates
    // before the popup opens.
    connect(lstCmdList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(lstCmdList->viewport()->mapToGlobal(at)); });
    auto* commandLayout = new QVBoxLayout(commandList);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->addWidget(lstCmdList);
    auto* propertyList = new QWidget;
    propertyList->setObjectName(QStringLiteral("PropertyList"));
    PropertyList = propertyList;
    dummypanel = new QFrame(propertyList);
    dummypanel->setObjectName(QStringLiteral("dummypanel"));
    dummypanel->setFrameShape(QFrame::Panel);
    dummypanel->setFrameShadow(QFrame::Sunken);
    auto* propertyLayout = new QVBoxLayout(propertyList);
    propertyLayout->setContentsMargins(0, 0, 0, 0);
    propertyLayout->addWidget(dummypanel);
    nbEditClient->addWidget(commandList);
    nbEditClient->addWidget(propertyList);
    // No page is open until one is picked in the tree.
    nbEditClient->setCurrentWidget(propertyList);

    Splitter1->addWidget(TreeView);
    Splitter1->addWidget(nbEditClient);
    // When the window is resized, the tree keeps its width and the editor pane takes all the extra
    // space; the starting split is 169 and 400 pixels.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({169, 400});
    setCentralWidget(Splitter1);
}

void TfrmMain::CreateCommandBox() {
    dockpanel = new QDockWidget(plat::QJ("コマンドボックス"), this);
    dockpanel->setObjectName(QStringLiteral("dockpanel"));
    // The closable feature is left out, so the dock can be moved or floated but not closed.
    dockpanel->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    dockpanel->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    CommandPage = new QTabWidget(dockpanel);
    CommandPage->setObjectName(QStringLiteral("CommandPage"));
    // Builds one tab holding a single list that fills it, and stores the new list through the
    // reference, so lstCmdInput and lstCmdPalette are set once the calls return.
    const auto tab = [&](const char* name, const char* list, const char* caption, QListWidget*& box) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        box = new QListWidget(page);
        box->setObjectName(QString::fromLatin1(list));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(box);
        CommandPage->addTab(page, plat::QJ(caption));
        return page;
    };
    tabCmdList = tab("tabCmdList", "lstCmdInput", "コマンド", lstCmdInput);
    tabUser = tab("tabUser", "lstCmdPalette", "ユーザー", lstCmdPalette);
    lstCmdInput->setFont(ListFont());
    // Runs only after lstCmdInput has been created by the tab call above.
    FillCommandBox();
    lstCmdPalette->setFont(ListFont());
    lstCmdPalette->setItemDelegate(
        new TIconRowDelegate([this](int row) { return Palette ? Palette->GetCommandType(row) : 0; }, CmdImage, lstCmdPalette));
    lstCmdPalette->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstCmdPalette, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PalettePopupMenu->popup(lstCmdPalette->viewport()->mapToGlobal(at)); });
    dockpanel->setWidget(CommandPage);
    addDockWidget(Qt::RightDockWidgetArea, dockpanel);
    resizeDocks({dockpanel}, {DockWidth}, Qt::Horizontal);
}

void TfrmMain::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(400);
    StatusPanel2 = new QLabel(bar);
    StatusPanel2->setObjectName(QStringLiteral("StatusPanel2"));
    StatusPanel2->setMinimumWidth(50);
    bar->addWidget(StatusPanel1);
    bar->addWidget(StatusPanel2);
}

// ---------------------------------------------------------------- start and end

void TfrmMain::FormCreate(const fs::path& firstArgument) {
    // CommandCtrl->File borrows the file owned by ZorbelCtrl, so ZorbelCtrl must outlive
    // CommandCtrl; FormDestroy resets them in the reverse order.
    ZorbelCtrl = std::make_unique<TZorbelCtrl>(programFolder_);
    CommandCtrl = std::make_unique<core::TCommandCtrl>();
    CommandCtrl->File = ZorbelCtrl->File.get();
    Palette = std::make_unique<TCommandPalette>();
    // The command dialogs reach the document (its pages, layers, variables, folder) through these.
    Palette->ZorbelCtrl = ZorbelCtrl.get();
    Palette->CommandCtrl = CommandCtrl.get();
    SharedForms = std::make_unique<TSharedForms>();
    ZorbelCtrl->New();
    Modified = false;
    ReadSettings();
    CommandBoxFloating = false;
    // A missing argument, or a file that fails to open, leaves the editor on a fresh document.
    if (firstArgument.empty() || !OpenDocument(firstArgument)) NewDocument();
    CommandPage->setCurrentWidget(tabCmdList);
}

void TfrmMain::ReadSettings() {
    plat::SettingsStore& store = plat::Settings();
    // Defaults when no settings exist: position 0,0 and a size of 543 by 375.
    move(store.ReadInteger("", kMainLeft, 0), store.ReadInteger("", kMainTop, 0));
    resize(store.ReadInteger("", kMainWidth, 543), store.ReadInteger("", kMainHeight, 375));
    for (size_t i = 0; i < FileHistory.size(); ++i)
        FileHistory[i] = store.ReadPath("", kFileHistoryKeys[i]);
    UserName = store.ReadString("", kUserName, plat::J("Quillery User"));
}

void TfrmMain::WriteSettings() {
    plat::SettingsStore& store = plat::Settings();
    // The frame position, from x() and y(), is saved, and ReadSettings restores it with move(),
    // which takes the same frame coordinates.
    store.WriteInteger("", kMainLeft, x());
    store.WriteInteger("", kMainTop, y());
    store.WriteInteger("", kMainWidth, width());
    store.WriteInteger("", kMainHeight, height());
    for (size_t i = 0; i < FileHistory.size(); ++i) store.WritePath("", kFileHistoryKeys[i], FileHistory[i]);
    store.WriteString("", kUserName, UserName);
}

void TfrmMain::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The lists and the tree go after the objects they show: nothing they signal reaches us now.
    TreeView->disconnect(this);
    TreeView->OnDrop = nullptr;
    lstCmdList->selectionModel()->disconnect(this);
    lstCmdList->disconnect(this);
    lstCmdPalette->disconnect(this);
    lstCmdInput->viewport()->removeEventFilter(this);
    // The resets run in dependency order, users before owners: Palette points at both controllers
    // and CommandCtrl borrows ZorbelCtrl's file. Flush comes last, so everything written during
    // the resets is included.
    Guarded([&] {
        WriteSettings();
        Palette.reset();
        CommandCtrl.reset();
        ZorbelCtrl.reset();  // the help writes its settings here
        plat::Settings().Flush();
    });
}

bool TfrmMain::FormCloseQuery() { return QuerySaveChanges(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    // If the query throws inside Guarded, mayClose stays false and the window stays open.
    Guarded([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------- the document's life cycle

bool TfrmMain::QuerySaveChanges() {
    // Yes saves and reports whether that worked, No discards the changes, and Cancel or any other
    // answer stops the operation.
    if (!Modified) return true;
    switch (plat::Dialogs().MessageDlg(plat::J("ファイルは変更されています\n保存しますか？"), plat::MsgKind::Warning,
                                       plat::mbYesNoCancel)) {
        case plat::mrYes:
            // Going on is safe only when the changes really reached the disk.
            return actFileSaveExecute();
        case plat::mrNo:
            return true;
        default:
            return false;
    }
}

void TfrmMain::NewDocument() {
    // Resets the controller, then gives the start book and page their default names before the
    // tree is built from them.
    ZorbelCtrl->New();
    Modified = false;
    CurrentBook = plat::J("スタートブック");
    CurrentPage = plat::J("スタートページ");
    CommandCtrl->SetBookName(CurrentBook);
    CommandCtrl->SetPageName(CurrentPage);
    BuildTree();
    UpdateCaption();
    // Shows the history read from settings even when no file has been opened yet.
    UpdateHistoryMenu();
    CommandCtrl->Invalidate();
    ZorbelCtrl->File->WriteString(hk::kZorbel, hk::kCopyright, UserName);
    UpdateActionStates();
}

// Returns false before touching any of the window's state when the controller cannot open the
// file. On success the start book and page come from the document's head keys, with the defaults
// as fallback, the absolute path goes into the history, and the palette is loaded from the
// document's folder.
bool TfrmMain::OpenDocument(const fs::path& path) {
    const fs::path full = fs::absolute(path);
    if (!ZorbelCtrl->Open(full)) return false;
    Modified = false;
    core::TZorbelFile& file = *ZorbelCtrl->File;
    CurrentBook = file.ReadString(hk::kZorbel, hk::kStartBook, plat::J("スタートブック"));
    CurrentPage = file.ReadString(hk::kZorbel, hk::kStartPage, plat::J("スタートページ"));
    CommandCtrl->SetBookName(CurrentBook);
    CommandCtrl->SetPageName(CurrentPage);
    BuildTree();
    UpdateCaption();
    AddFileHistory(full);
    CommandCtrl->Invalidate();
    LoadPalette(full.parent_path());
    UpdateActionStates();
    return true;
}

bool TfrmMain::SaveDocument(const fs::path& path) {
    const fs::path full = fs::absolute(path);
    // Worked out before the save, from the folder the document had until now; a never-saved
    // document always counts as going elsewhere.
    const bool elsewhere = ZorbelCtrl->IsNewFile() || !IsSameFolder(full.parent_path(), ZorbelCtrl->DocumentFolder);
    // The .bak keeps what stood in the file before this save; it is written only once the new
    // content is safely in place, so a failed save leaves both files as they were. A document
    // named "*.bak" would be its own .bak.
    std::optional<std::string> oldContent;
    if (!plat::SameText(full.extension().native(), ".bak") && plat::FileExists(full)) {
        try {
            // The old bytes are held in memory; the .bak is written from them only after the new
            // save has succeeded.
            oldContent = ReadAll(full);
        } catch (const plat::Exception&) {
            // An unreadable old file gets no .bak; the save goes on.
        }
    }
    try {
        ZorbelCtrl->Save(full);
    } catch (const std::exception& e) {
        plat::Dialogs().MessageBox(QStringLiteral("「%1」を保存できませんでした。\n").arg(plat::ShownPath(full)) +
                                       plat::ShownError(e),
                                   plat::MsgKind::Error, plat::mbOK);
        return false;
    }
    if (oldContent) MakeBackup(full, *oldContent);
    Modified = false;
    UpdateCaption();
    AddFileHistory(full);
    // A palette problem is reported by SavePalette itself and does not change this method's
    // result.
    SavePalette(full.parent_path(), elsewhere);
    return true;
}

void TfrmMain::MakeBackup(const fs::path& path, const std::string& oldContent) {
    try {
        // The extension is replaced rather than appended: "game.zf3" gets "game.bak".
        WriteAll(fs::path(path).replace_extension(".bak"), oldContent);
    } catch (const plat::Exception&) {
        // A .bak that cannot be written is no reason to stop: the document itself is saved.
    }
}

void TfrmMain::LoadPalette(const fs::path& folder) {
    const fs::path path = folder / kPaletteFileName;
    // Records the path of a palette that failed to load, so SavePalette can refuse to overwrite
    // it. The list is refreshed even after a failure.
    damagedPalette_.clear();
    try {
        Palette->LoadFromFile(path);
    } catch (const std::exception& e) {
        damagedPalette_ = path;
        plat::ShowError(e);
    }
    RefreshPaletteList();
}

void TfrmMain::SavePalette(const fs::path& folder, bool elsewhere) {
    const fs::path target = folder / kPaletteFileName;
    // What could not be read is not replaced: it may hold entries the author still wants.
    if (!damagedPalette_.empty() && target == damagedPalette_) return;
    // Another folder's palette belongs to the documents there: it is replaced only when the
    // author says so; otherwise the editor takes it up, as opening a document there would.
    if (elsewhere && plat::FileExists(target)) {
        try {
            // Compares the bytes on disk with the palette's text; when they are identical there is
            // nothing to write and nothing to ask.
            if (ReadAll(target) == Palette->Lines.Text()) return;
        } catch (const plat::Exception&) {
            // Unreadable: ask as for a different palette.
        }
        const int answer = plat::Dialogs().MessageDlg(
            plat::J("保存先のフォルダには別のコマンドパレット（cmdpalet.dat）があります。\n"
                    "現在のコマンドパレットで上書きしますか？\n\n"
                    "「いいえ」を選ぶと、保存先のコマンドパレットをそのまま使います。"),
            plat::MsgKind::Confirmation, plat::mbYesNo);
        if (answer != plat::mrYes) {
            // Answering No makes the target folder's palette the current one, the same as opening
            // a document there would.
            LoadPalette(folder);
            return;
        }
    }
    try {
        // A failure here is only reported; the document save has already succeeded.
        Palette->SaveToFile(target);
    } catch (const std::exception& e) {
        plat::Dialogs().MessageBox(plat::QJ("コマンドパレットを保存できませんでした。\n") + plat::ShownError(e),
                                   plat::MsgKind::Error, plat::mbOK);
    }
}

void TfrmMain::actFileNewExecute() {
    if (QuerySaveChanges()) NewDocument();
}

void TfrmMain::actFileLoadExecute() {
    // The dialog starts in the folder of the most recent history entry, or with no folder when the
    // history is empty.
    const fs::path folder = FileHistory[0].empty() ? fs::path() : FileHistory[0].parent_path();
    if (!QuerySaveChanges()) return;
    const fs::path picked = plat::Dialogs().OpenFileName("", folder, plat::J(kDocumentFilter));
    // An empty result means the dialog was cancelled. If opening fails, the current document stays
    // as it was, even though any unsaved-changes question has already been answered.
    if (!picked.empty()) OpenDocument(picked);
}

bool TfrmMain::actFileSaveExecute() {
    // A document that was never saved has no path yet, so it goes through save-as.
    if (ZorbelCtrl->IsNewFile()) return actFileSaveAsExecute();
    return SaveDocument(ZorbelCtrl->FileName);
}

bool TfrmMain::actFileSaveAsExecute() {
    const fs::path folder = FileHistory[0].empty() ? fs::path() : FileHistory[0].parent_path();
    // The suggested name is the current file name placed in the most recent history folder.
    fs::path chosen = plat::Dialogs().SaveFileName("", folder / ZorbelCtrl->FileName.filename(), plat::J(kDocumentFilter));
    if (chosen.empty()) return false;
    if (!chosen.has_extension()) {
        // The file dialog asked about the name as typed; the name with ".zf3" is asked about here.
        chosen += ".zf3";
        if (fs::exists(chosen) &&
            plat::Dialogs().MessageBox(QStringLiteral("「%1」は既に存在します。\n上書きしますか？").arg(plat::ShownPath(chosen)),
                                       plat::MsgKind::Confirmation, plat::mbYesNo) != plat::mrYes)
            return false;
    }
    return SaveDocument(chosen);
}

void TfrmMain::actExitExecute() {
    // Exit asks about unsaved changes as closing the window does.
    close();
}

void TfrmMain::menuFileHistoryClick(int tag) {
    // The tag comes from the menu item's setup; an out-of-range tag or an empty slot does nothing.
    if (tag < 0 || tag >= static_cast<int>(FileHistory.size())) return;
    const fs::path path = FileHistory[static_cast<size_t>(tag)];
    if (path.empty()) return;
    if (QuerySaveChanges()) OpenDocument(path);
}

void TfrmMain::AddFileHistory(const fs::path& path) {
    fs::path moving = path;
    // Pushes the new path into slot 0 and shifts the older ones down. Example: with [A,B,C],
    // adding B gives [B,A,C], because the B pushed out of slot 1 matches and the loop stops.
    // Adding a new D gives [D,A,B], and C falls off the end. Matching uses file names only, so an
    // entry with the same name in another folder is also dropped.
    for (fs::path& slot : FileHistory) {
        std::swap(moving, slot);
        // The entry pushed out of this slot is dropped when it names a file of the same name.
        if (SameFileName(moving, path)) break;
    }
    UpdateHistoryMenu();
}

void TfrmMain::UpdateHistoryMenu() {
    // Only shows items; an empty slot is skipped, not hidden. Since slots fill from 0, the
    // separator appears with the first entry.
    for (size_t i = 0; i < FileHistory.size(); ++i) {
        if (FileHistory[i].empty()) continue;
        menuHistory[i]->setText(HistoryCaption(static_cast<int>(i), FileHistory[i]));
        menuHistory[i]->setVisible(true);
        if (i == 0) menuHistorySeparator->setVisible(true);
    }
}

void TfrmMain::UpdateCaption() {
    // Only the file name, not the folder, appears in the window title and the application title.
    const QString caption = plat::QJ("Quillery３ - [") + plat::ShownPath(ZorbelCtrl->FileName.filename()) + QStringLiteral("]");
    setWindowTitle(caption);
    plat::SetApplicationTitle(caption);
}

// ---------------------------------------------------------------- sibling programs and help

bool TfrmMain::SaveBeforeLaunch() {
    // For a saved document, answering No to the save question still launches, and the other
    // program gets the version on disk.
    if (!ZorbelCtrl->IsNewFile()) return QuerySaveChanges();
    // A document that never reached the disk cannot be handed to another program.
    if (plat::Dialogs().MessageDlg(plat::J("このファイルはまだ一度も保存されていません。\n保存してから続けますか？"),
                                   plat::MsgKind::Confirmation, plat::mbYesNo) != plat::mrYes)
        return false;
    return actFileSaveAsExecute();
}

void TfrmMain::Launch(const fs::path& program, const fs::path& document) {
    // The document path is passed as the only argument; a failed start is reported and otherwise
    // ignored.
    if (!plat::Processes().Start(program, {document.native()}))
        plat::Dialogs().MessageBox(QStringLiteral("「%1」を起動できませんでした。").arg(plat::ShownPath(program)),
                                   plat::MsgKind::Error, plat::mbOK);
}

void TfrmMain::actRuntimeExecExecute() {
    if (!SaveBeforeLaunch()) return;
    const fs::path registered = plat::Settings().ReadPath(kRuntimeGroup, kPlayerPathKey);
    // A player path registered in the settings takes precedence over the one in the program
    // folder.
    const fs::path player = registered.empty() ? programFolder_ / "zorbelplay" : registered;
    if (!plat::FileExists(player)) {
        plat::Dialogs().MessageDlg(plat::J("Quillery３ランタイムが見つかりません\n\nQuillery３が正しくインストールされていない"
                                           "可能性があります。\n再インストールしてランタイムファイルを修復して下さい。"),
                                   plat::MsgKind::Warning, plat::mbOK);
        return;
    }
    Launch(player, ZorbelCtrl->FileName);
}

void TfrmMain::actPackageExecute() {
    if (!SaveBeforeLaunch()) return;
    // The package utility is looked for only in the program folder; no setting overrides it.
    const fs::path utility = programFolder_ / "zorbelbind";
    if (!plat::FileExists(utility)) {
        plat::Dialogs().MessageDlg(plat::J("パッケージユーティリティが見つかりません。\nQuillery３を再インストールして下さい。"),
                                   plat::MsgKind::Error, plat::mbOK);
        return;
    }
    Launch(utility, ZorbelCtrl->FileName);
}

void TfrmMain::actHelpContentsExecute() { ZorbelCtrl->Help->ShowHelp(kHelpContents, false); }
// Only the search topic is shown with the second argument set to true.
void TfrmMain::actHelpSearchExecute() { ZorbelCtrl->Help->ShowHelp(kHelpSearch, true); }
void TfrmMain::actHelpTroubleExecute() { ZorbelCtrl->Help->ShowHelp(kHelpTrouble, false); }

}  // namespace editor
