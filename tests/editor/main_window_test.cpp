// links: zeditor Qt6::Test
// The editor's main window: its components, actions and menus, the document's life cycle
// (new, open with its questions, save, save as, the .bak copy, failed saves, the question
// before discarding changes, exit), the file history, the caption, the settings kept between
// runs, test play and the package launch, help, the tree, and Japanese texts in real glyphs.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRawFont>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/head_keys.h"
#include "editor/Book_tree.h"
#include "editor/Oqy3main.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "platform/program.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/streams.h"
#include "testutil.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;
using editor::TfrmMain;
using testutil::sj;

namespace {

// Each message text is compared byte for byte with what the dialog service recorded, so a change
// in the window's wording must be made here too. This one is the Yes/No/Cancel question asked
// before a changed document is dropped, by New, Open, history items, closing and test play.
const char kSaveQuestion[] = "ファイルは変更されています\n保存しますか？";
// Expected when test play, the package launch or the F5 key runs on a document that has never had
// a file name.
const char kSaveFirst[] = "このファイルはまだ一度も保存されていません。\n保存してから続けますか？";
// Expected when the player path read from the "runtime" settings section names a file that does
// not exist.
const char kNoRuntime[] = "Quillery３ランタイムが見つかりません\n\nQuillery３が正しくインストールされていない可能性があります。\n"
                          "再インストールしてランタイムファイルを修復して下さい。";
const char kNoUtility[] = "パッケージユーティリティが見つかりません。\nQuillery３を再インストールして下さい。";
// Expected exactly once when Save As targets a folder whose cmdpalet.dat differs from the palette
// the window holds.
const char kPaletteQuestion[] = "保存先のフォルダには別のコマンドパレット（cmdpalet.dat）があります。\n"
                                "現在のコマンドパレットで上書きしますか？\n\n"
                                "「いいえ」を選ぶと、保存先のコマンドパレットをそのまま使います。";

// Gives Qt strings as UTF-8 so EXPECT_EQ can compare them with the UTF-8 literals in this file and
// print readable failures.
std::string Utf8(const QString& text) { return text.toStdString(); }

// A program folder with stand-ins for the player and the package utility.
struct Program {
    // Declared before folder on purpose: members are built in declaration order, and folder's
    // initializer reads dir, so swapping them would read a folder that does not exist yet.
    testutil::TempDir dir;
    fs::path folder;
    // The window is given this folder as its program folder; the two files written here are what
    // it looks for beside itself when no player is registered and when it builds a package.
    Program() : folder(dir / "program") {
        testutil::WriteFileBytes(folder / "zorbelplay", "#!");
        testutil::WriteFileBytes(folder / "zorbelbind", "#!");
    }
};

// The document lines of a window's controller as UTF-8.
std::string Title(TfrmMain& form) { return form.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kTitle, "<none>"); }

// A change made the way later editing will make it: the document changes and is marked.
void Change(TfrmMain& form, const std::string& title) {
    // The title key is what Title reads back, so cases can tell later which version of the
    // document is in the window or on disk.
    form.ZorbelCtrl->File->WriteString(hk::kZorbel, hk::kTitle, title);
    // Modified is set here as well, so QuerySaveChanges and the save actions see a pending change.
    form.Modified = true;
}

// Separators with no object name become "-" so the expected lists can show them. A named separator
// such as menuHistorySeparator keeps its name, which is how the File menu list can tell it from
// the plain ones.
std::vector<std::string> ItemNames(const QList<QAction*>& actions) {
    std::vector<std::string> names;
    // Every other action is listed by object name, not by caption, so the order checks do not
    // depend on the translated texts.
    for (const QAction* action : actions) names.push_back(action->isSeparator() && action->objectName().isEmpty() ? "-" : Utf8(action->objectName()));
    return names;
}

// Empty history slots come out as "" strings, so a fresh window gives {"", "", ""} and never a
// shorter list.
std::vector<std::string> History(const TfrmMain& form) {
    std::vector<std::string> out;
    for (const fs::path& path : form.FileHistory) out.push_back(path.native());
    return out;
}

// The tree as lines: the root, then two blanks per level.
std::vector<std::string> Tree(const TfrmMain& form) {
    // Each line is the item's first-column text indented by depth times two blanks. The root is at
    // depth 0, a book gets two blanks and a page under it gets four.
    std::vector<std::string> lines;
    // A lambda cannot name itself, so it is stored in a std::function that it captures by
    // reference and calls for each child, depth first in the tree's own order.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + Utf8(item->text(0)));
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    // Every top-level item starts a walk at depth 0. The window normally has the single
    // "Zorbelファイル" root.
    for (int i = 0; i < form.TreeView->topLevelItemCount(); ++i) walk(form.TreeView->topLevelItem(i), 0);
    return lines;
}

// A stream that takes half of what it is given and then reports a full disk.
class FullDiskStream : public plat::TFileStream {
public:
    // The file is opened in Create mode, so the temporary file the save writes to is made fresh.
    explicit FullDiskStream(const fs::path& path) : TFileStream(path, plat::FileMode::Create) {}
    // A call for 100 bytes writes 50 and returns 50, and a call for 1 byte writes none. The caller
    // sees a short count every time and can never finish the document.
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t written = TFileStream::Write(buffer, count / 2);
        // errno is set after the base write so nothing that write does can replace ENOSPC before
        // the caller reads it.
        errno = ENOSPC;
        return written;
    }
};

}  // namespace

// Checks that each named component and action exists, and the state the window starts in.
TEST(MainWindow, ComponentsAndActionsCarryTheirNames) {
    edtest::Services services;
    Program program;
    TfrmMain form({}, program.folder);
    for (const char* name : {"ToolBar", "TreeView", "Splitter1", "nbEditClient", "CommandList", "PropertyList",
                             "lstCmdList", "dummypanel", "dockpanel", "CommandPage", "tabCmdList", "lstCmdInput",
                             "tabUser", "lstCmdPalette", "StatusBar", "StatusPanel1", "StatusPanel2", "PopupMenu",
                             "PalettePopupMenu"}) {
        // findChild searches the whole object tree below the form by object name. The streamed
        // name tells which component is missing.
        EXPECT_NE(form.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
    }
    // The window starts on the command tab, with the property list shown in the edit area.
    EXPECT_EQ(form.CommandPage->currentWidget(), form.tabCmdList);
    EXPECT_EQ(Utf8(form.CommandPage->tabText(0)), "コマンド");
    EXPECT_EQ(Utf8(form.CommandPage->tabText(1)), "ユーザー");
    EXPECT_EQ(Utf8(form.nbEditClient->currentWidget()->objectName()), "PropertyList");
    // The command box dock must be able to float; the View menu's dock action relies on that.
    EXPECT_TRUE(form.dockpanel->features() & QDockWidget::DockWidgetFloatable);

    struct ActionCase {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool enabled;  // with the start page current and no command selected
    };
    // An empty shortcut means no key is bound. The enabled column reflects that cut, copy, delete,
    // edit and insert need a selected command line, and none is selected at start.
    const ActionCase actions[] = {
        {"actFileNew", "新規作成(&N)", "Ctrl+N", true},
        {"actFileLoad", "既存のファイルを開く(&O)", "Ctrl+O", true},
        {"actFileSave", "上書き保存(&S)", "Ctrl+S", true},
        {"actFileSaveAs", "名前を付けて保存(&A)", "", true},
        {"actRuntimeExec", "ゲームの実行(&R)", "F5", true},
        {"actPackage", "配布ファイルの作成(&P)", "", true},
        {"actCut", "切り取り(&T)", "Ctrl+X", false},
        {"actCopy", "コピー(&C)", "Ctrl+C", false},
        {"actPaste", "貼り付け(&P)", "Ctrl+V", true},
        {"actDelete", "削除(&D)", "", false},
        {"actAddPalette", "コマンドパレットに追加", "", true},
        {"actEditCmd", "選択した行のコマンドを編集(&E)", "", false},
        {"actInsertCmd", "選択した行の前にコマンドを挿入(&I)", "", false},
        {"actAddCmd", "リストの最後尾にコマンドを追加(&A)", "", true},
        {"actAddBook", "ブックの追加(&B)", "", true},
        {"actAddPage", "ページの追加(&P)", "", true},
        {"actRenameBook", "ブック名の変更", "", true},
        {"actRenamePage", "ページ名の変更", "", true},
        {"actDeleteBook", "ブックの削除", "", true},
        {"actDeletePage", "ページの削除", "", true},
        {"actImportBook", "ブックのインポート", "", true},
        {"actDockCommandBox", "コマンドボックスの統合表示(&C)", "", true},
        {"actSystemSet", "システムの設定(&S)", "", true},
        {"actVariableSet", "変数の設定(&V)", "", true},
        {"actLayerSet", "レイヤーの設定(&L)", "", true},
        {"actHelpContents", "目次(&C)", "F1", true},
        {"actHelpSearch", "キーワード検索(&S)", "", true},
        {"actHelpTrouble", "困ったときは？(&T)", "", true},
        {"actHelpConfig", "ヘルプの設定(&P)", "", true},
        {"actVersion", "バージョン情報(&A)", "", true},
        {"actPaletteInput", "コマンドの入力", "", true},
        {"actPaletteEdit", "コマンドの登録名を変更", "", true},
        {"actPaletteDelete", "コマンドパレットから削除", "", true},
    };
    // SCOPED_TRACE adds the action's name to every failure in this pass. ASSERT_NE leaves the
    // whole test, not just this pass, so one missing action ends the checks.
    for (const ActionCase& c : actions) {
        SCOPED_TRACE(c.name);
        const auto* action = form.findChild<QAction*>(QString::fromLatin1(c.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(Utf8(action->text()), c.caption);
        // toString gives the portable form such as "Ctrl+N", the same text the table holds.
        EXPECT_EQ(Utf8(action->shortcut().toString()), c.shortcut);
        EXPECT_EQ(action->isEnabled(), c.enabled);
    }
    // Spot checks that the hint texts reach the tooltip and the status bar text.
    EXPECT_EQ(Utf8(form.actLayerSet->toolTip()), "ユーザーレイヤーの追加、削除、順序の変更を行います");
    EXPECT_EQ(Utf8(form.actRuntimeExec->statusTip()), "ゲームを実行します");
}

// Checks the menu bar, both popup menus and the toolbar item by item in order.
TEST(MainWindow, MenusAndToolBarHoldTheirItemsInOrder) {
    edtest::Services services;
    Program program;
    TfrmMain form({}, program.folder);
    struct MenuCase {
        const char* menu;
        const char* title;
        std::vector<std::string> items;
    };
    const MenuCase menus[] = {
        {"mnuFile", "ファイル(&F)",
         {"actFileNew", "actFileLoad", "actFileSave", "actFileSaveAs", "-", "actRuntimeExec", "actPackage",
          "menuHistorySeparator", "menuHistory1", "menuHistory2", "menuHistory3", "-", "menuExit"}},
        {"mnuEdit", "編集(&E)", {"actCut", "actCopy", "actPaste", "-", "actDelete"}},
        {"mnuView", "表示(&V)", {"actDockCommandBox"}},
        {"mnuCommand", "コマンド(&C)", {"actEditCmd", "actInsertCmd", "actAddCmd", "-", "actAddPalette"}},
        {"mnuPage", "ページ(&P)",
         {"actAddBook", "actAddPage", "-", "actRenameBook", "actRenamePage", "-", "actDeleteBook", "actDeletePage",
          "-", "actImportBook"}},
        {"mnuOption", "オプション(&O)", {"actSystemSet", "actVariableSet", "actLayerSet"}},
        {"mnuHelp", "ヘルプ(&H)", {"actHelpContents", "actHelpSearch", "actHelpTrouble", "-", "actHelpConfig", "-", "actVersion"}},
    };
    // The menu bar's own actions are the menu titles in the order shown, so entry i must open the
    // menu named in row i of the table.
    const QList<QAction*> titles = form.menuBar()->actions();
    // Exactly seven top-level menus. A new menu must be added to the table at its position too.
    ASSERT_EQ(titles.size(), 7);
    for (size_t i = 0; i < std::size(menus); ++i) {
        const MenuCase& c = menus[i];
        SCOPED_TRACE(c.menu);
        const auto* menu = form.findChild<QMenu*>(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr);
        // The title at position i must own the menu found by name, which checks the position and
        // not just that the menu exists.
        EXPECT_EQ(titles[static_cast<int>(i)]->menu(), menu);
        EXPECT_EQ(Utf8(menu->title()), c.title);
        EXPECT_EQ(ItemNames(menu->actions()), c.items);
    }
    EXPECT_EQ(Utf8(form.menuExit->text()), "終了(&X)");
    EXPECT_EQ(ItemNames(form.PopupMenu->actions()),
              (std::vector<std::string>{"actCut", "actCopy", "actPaste", "-", "actDelete", "-", "actAddPalette"}));
    EXPECT_EQ(ItemNames(form.PalettePopupMenu->actions()),
              (std::vector<std::string>{"actPaletteInput", "actPaletteEdit", "actPaletteDelete"}));
    EXPECT_EQ(ItemNames(form.ToolBar->actions()),
              (std::vector<std::string>{"actFileNew", "actFileLoad", "actFileSave", "-", "actRuntimeExec", "-", "actCut",
                                        "actCopy", "actPaste", "-", "actAddBook", "actAddPage", "-", "actSystemSet",
                                        "actVariableSet", "actLayerSet", "-", "actHelpContents"}));
    // Each non-separator toolbar button must carry an icon, because the toolbar shows no text.
    for (QAction* action : form.ToolBar->actions())
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << Utf8(action->objectName());
        }
}

// With empty settings the window uses its defaults; closing it then writes every setting once.
TEST(MainWindow, FirstStartUsesTheDefaultsAndTheEndWritesEveryValue) {
    edtest::Services services;
    Program program;
    {
        TfrmMain form({}, program.folder);
        // Position and size come from the defaults when the settings hold no window keys.
        EXPECT_EQ(form.pos(), QPoint(0, 0));
        EXPECT_EQ(form.size(), QSize(543, 375));
        // Three empty history slots, and the separator above them is hidden.
        EXPECT_EQ(History(form), (std::vector<std::string>{"", "", ""}));
        EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kCopyright, ""), "Quillery User");
        EXPECT_EQ(Utf8(form.windowTitle()), "Quillery３ - [NewFile]");
        EXPECT_EQ(Tree(form), (std::vector<std::string>{"Zorbelファイル", "  スタートブック", "    スタートページ"}));
        EXPECT_EQ(form.CurrentBook, sj("スタートブック"));
        EXPECT_EQ(form.CurrentPage, sj("スタートページ"));
        EXPECT_FALSE(form.Modified);
        EXPECT_FALSE(form.menuHistorySeparator->isVisible());
        // A first start asks no question and shows no message.
        EXPECT_TRUE(services.dialogs.boxes.empty());
    }
    // Every key must exist after the window is gone, even those still at their defaults, so the
    // next start reads stored values.
    for (const char* key : {"main_left", "main_top", "main_width", "main_height", "filehistory1", "filehistory2",
                            "filehistory3", "username", "helppath", "helpurl", "helpconnect", "helpconnect_ask"})
        EXPECT_TRUE(services.settings.Has("", key)) << key;
    EXPECT_EQ(services.settings.ReadInteger("", "main_width", 0), 543);
    EXPECT_EQ(services.settings.ReadString("", "username", ""), "Quillery User");
    // All values are written with a single flush when the window is destroyed.
    EXPECT_EQ(services.settings.flushes, 1);
}

// Uses a real INI file so the values go through writing and reading from disk.
TEST(MainWindow, SettingsWrittenAtTheEndAreReadAtTheNextStart) {
    Program program;
    testutil::TempDir config;
    const fs::path file = config / "tavor/Quillery3.conf";
    edtest::Services services;
    // A folder with a blank and non-ASCII letters checks that the history entry keeps the path
    // whole.
    const fs::path document = config / "作品 josé/第一話.zf3";
    edtest::WriteDocument(document, edtest::Document({"FileType=QY3"}));
    {
        // The guard puts ini in place of the settings service for its lifetime. Declared before
        // the form, guard and ini are destroyed after it, so the window still writes into this
        // file when the block ends.
        plat::IniSettings ini(file);
        plat::ServiceGuard<plat::SettingsStore> guard(&plat::Services::settings, &ini);
        // The user name is stored in code page 932, as sj gives it.
        ini.WriteString("", "username", sj("作者の名前"));
        TfrmMain form({}, program.folder);
        form.move(30, 40);
        form.resize(700, 500);
        // Opening puts the document at the front of the history, which the next start must read
        // back.
        ASSERT_TRUE(form.OpenDocument(document));
    }
    // A new IniSettings object reads the same file fresh, so nothing held in memory from the first
    // window can leak into the second.
    plat::IniSettings ini(file);
    plat::ServiceGuard<plat::SettingsStore> guard(&plat::Services::settings, &ini);
    TfrmMain form({}, program.folder);
    EXPECT_EQ(form.pos(), QPoint(30, 40));
    EXPECT_EQ(form.size(), QSize(700, 500));
    EXPECT_EQ(History(form), (std::vector<std::string>{document.native(), "", ""}));
    EXPECT_EQ(form.UserName, sj("作者の名前"));
    EXPECT_EQ(form.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kCopyright, ""), sj("作者の名前"));
    EXPECT_TRUE(form.menuHistory[0]->isVisible());
    // The menu label is "&1 " followed by the file name alone; the folder is not shown.
    EXPECT_EQ(Utf8(form.menuHistory[0]->text()), "&1 第一話.zf3");
}

// Saves a new document through the Save action and checks that a second window reads back the same
// content.
TEST(MainWindow, NewDocumentIsSavedAsAndReopensWhole) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    const fs::path path = dir / "作品 1/a.zf3";
    fs::create_directories(path.parent_path());
    {
        TfrmMain form({}, program.folder);
        Change(form, "first");
        // Adds one command line to the start page, so the reopened document must also keep page
        // contents, not just head keys.
        form.ZorbelCtrl->File->AppendCommandLine(sj("スタートブック"), sj("スタートページ"), "@rem");
        // Save of a new document is Save As: the dialog proposes "NewFile".
        services.dialogs.Queue(plat::mrOk, path.native());
        // Save on a document with no file name goes through the Save As dialog and returns true
        // once it is written.
        EXPECT_TRUE(form.actFileSaveExecute());
        EXPECT_EQ(services.dialogs.proposed, std::vector<fs::path>{"NewFile"});
        EXPECT_FALSE(form.Modified);
        // After the save the controller holds the chosen path, and the caption and first history
        // entry follow it.
        EXPECT_EQ(form.ZorbelCtrl->FileName, path);
        EXPECT_EQ(Utf8(form.windowTitle()), "Quillery３ - [a.zf3]");
        EXPECT_EQ(History(form)[0], path.native());
        // No .bak, because no file stood at the path before the save.
        EXPECT_FALSE(fs::exists(dir / "作品 1/a.bak"));
        // An empty palette is written beside the document too.
        EXPECT_EQ(edtest::Read(dir / "作品 1/cmdpalet.dat"), "");
        // The next Save As starts in the folder of the first history entry with the document's name.
        services.dialogs.Queue(plat::mrCancel);
        // Cancel in the dialog makes Save As return false without writing.
        EXPECT_FALSE(form.actFileSaveAsExecute());
        // The dialog got the document's full current path as its proposal.
        EXPECT_EQ(services.dialogs.proposed.back(), path);
    }
    TfrmMain reopened(path, program.folder);
    EXPECT_EQ(Title(reopened), "first");
    EXPECT_EQ(reopened.ZorbelCtrl->File->GetCommandLine(sj("スタートブック"), sj("スタートページ"), 0), "@rem");
    // FileType is written as QY3 although the test never set it, so the window supplies it for a
    // new document.
    EXPECT_EQ(reopened.ZorbelCtrl->File->ReadString(hk::kZorbel, hk::kFileType, ""), "QY3");
    EXPECT_FALSE(reopened.Modified);
    EXPECT_EQ(Utf8(reopened.windowTitle()), "Quillery３ - [a.zf3]");
}

// Save As adds ".zf3" to a name without an extension and asks before replacing a file already at
// that name.
TEST(MainWindow, SaveAsAddsTheDocumentExtensionAndAsksBeforeReplacingThatFile) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    TfrmMain form({}, program.folder);
    // Queue answers the next dialog with OK and the given path.
    services.dialogs.Queue(plat::mrOk, dir / "story");
    EXPECT_TRUE(form.actFileSaveAsExecute());
    EXPECT_EQ(form.ZorbelCtrl->FileName, fs::path(dir / "story.zf3"));
    EXPECT_TRUE(services.dialogs.boxes.size() == 1u);  // the save dialog alone
    Change(form, "second");
    services.dialogs.Queue(plat::mrOk, dir / "story");
    // The first answer is for the save dialog, the second one, No, is for the question about
    // replacing story.zf3.
    services.dialogs.Queue(plat::mrNo);
    // Declining the replacement returns false and leaves Modified set, so the change is still
    // pending.
    EXPECT_FALSE(form.actFileSaveAsExecute());
    // Searched for anywhere in the text, because the message begins with the file's name.
    EXPECT_NE(services.LastText().find("は既に存在します。\n上書きしますか？"), std::string::npos);
    EXPECT_TRUE(form.Modified);
}

// Each row sets up a document, queues answers, calls QuerySaveChanges, and checks its result, the
// flag and the file on disk.
TEST(MainWindow, QuestionBeforeDiscardingGoesOnOnlyWhenTheChangesAreSafe) {
    struct Case {
        const char* what;
        bool modified;
        bool named;
        std::vector<std::pair<int, std::string>> answers;  // the question, then a save dialog
        bool failingSave;
        bool goesOn;
        bool modifiedAfter;
        std::string onDisk;  // the title in the file afterwards ("" no file)
    };
    // Only a document that is both changed and safely saved (or deliberately discarded) lets the
    // caller go on. A cancelled question, a failed save and a cancelled Save As each stop it.
    const Case cases[] = {
        {"unchanged: no question", false, true, {}, false, true, false, "saved"},
        {"Cancel", true, true, {{plat::mrCancel, ""}}, false, false, true, "saved"},
        {"No discards", true, true, {{plat::mrNo, ""}}, false, true, true, "saved"},
        {"Yes saves", true, true, {{plat::mrYes, ""}}, false, true, false, "changed"},
        {"Yes, the save fails", true, true, {{plat::mrYes, ""}}, true, false, true, "saved"},
        {"Yes on a new document, save as cancelled", true, false, {{plat::mrYes, ""}, {plat::mrCancel, ""}}, false, false, true, ""},
        {"Yes on a new document, saved as", true, false, {{plat::mrYes, ""}, {plat::mrOk, "new.zf3"}}, false, true, false, "changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        // Named rows save first to doc.zf3. New-document rows only get new.zf3 when Save As is
        // answered with OK.
        const fs::path path = dir / (c.named ? "doc.zf3" : "new.zf3");
        TfrmMain form({}, program.folder);
        if (c.named) {
            Change(form, "saved");
            // Writes the baseline file with the title "saved", which must survive every row where
            // no save succeeds.
            ASSERT_TRUE(form.SaveDocument(path));
        }
        if (c.modified) Change(form, "changed");
        // The boxes from the baseline save are dropped, so the checks below see only what
        // QuerySaveChanges showed.
        services.dialogs.boxes.clear();
        // A non-empty answer text is a file name placed in the case's folder; an empty one stays
        // empty.
        for (const auto& [result, text] : c.answers) services.dialogs.Queue(result, text.empty() ? text : dir / text);
        if (c.failingSave)
            form.ZorbelCtrl->OpenSaveStream = [](const fs::path& temp) { return std::make_unique<FullDiskStream>(temp); };
        // True means the caller may go on with what it was about to do.
        EXPECT_EQ(form.QuerySaveChanges(), c.goesOn);
        if (c.modified) {
            ASSERT_FALSE(services.dialogs.boxes.empty());
            // The first box is always the question, with Yes, No and Cancel, as a warning.
            EXPECT_EQ(services.Texts()[0], kSaveQuestion);
            EXPECT_EQ(services.dialogs.boxes[0].buttons, plat::mbYesNoCancel);
            EXPECT_EQ(services.dialogs.boxes[0].kind, plat::MsgKind::Warning);
        } else {
            EXPECT_TRUE(services.dialogs.boxes.empty());
        }
        EXPECT_EQ(form.Modified, c.modifiedAfter);
        // An empty onDisk means the file must not exist at all, as when Save As on a new document
        // is cancelled.
        if (c.onDisk.empty()) {
            EXPECT_FALSE(fs::exists(path));
        } else {
            // A second window reads the file through the same open path the editor uses.
            TfrmMain check(path, program.folder);
            EXPECT_EQ(Title(check), c.onDisk);
        }
        // The document in the window is the changed one whatever happened.
        EXPECT_EQ(Title(form), c.modified ? "changed" : "saved");
    }
}

// New and the Exit menu item both ask first and follow the answer.
TEST(MainWindow, NewAndCloseFollowTheAnswer) {
    edtest::Services services;
    Program program;
    TfrmMain form({}, program.folder);
    Change(form, "changed");
    services.dialogs.Queue(plat::mrCancel);
    // Cancel keeps the changed document in the window.
    form.actFileNewExecute();
    EXPECT_EQ(Title(form), "changed");
    services.dialogs.Queue(plat::mrNo);
    form.actFileNewExecute();
    EXPECT_EQ(Title(form), "<none>");
    EXPECT_FALSE(form.Modified);
    // Exit from the menu asks as closing the window does.
    form.show();
    Change(form, "changed");
    services.dialogs.boxes.clear();
    services.dialogs.Queue(plat::mrCancel);
    form.menuExit->trigger();
    // Cancel keeps the window open, and only the question was shown.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(services.Texts(), std::vector<std::string>{kSaveQuestion});
    services.dialogs.Queue(plat::mrNo);
    form.menuExit->trigger();
    // No lets the window close.
    EXPECT_FALSE(form.isVisible());
}

// Each row makes a save fail a different way after two good saves; the file, its .bak and the flag
// must stay as they were.
TEST(MainWindow, FailedSavesKeepTheOldFileTheBakAndTheModifiedFlag) {
    struct Case {
        const char* what;
        // fail runs after the window holds the third change and before the save is tried.
        std::function<bool(TfrmMain&, const fs::path& folder)> fail;  // false: the case cannot be made here
    };
    const Case cases[] = {
        {"full disk",
         [](TfrmMain& form, const fs::path&) {
             // The same factory swap as above: each save writes half and reports a full disk.
             form.ZorbelCtrl->OpenSaveStream = [](const fs::path& temp) { return std::make_unique<FullDiskStream>(temp); };
             return true;
         }},
        {"read-only folder",
         [](TfrmMain&, const fs::path& folder) {
             ::chmod(folder.c_str(), 0555);
             return ::access(folder.c_str(), W_OK) != 0;  // the superuser writes anyway
         }},
        {"file-size limit",
         [](TfrmMain&, const fs::path&) {
             // As under "ulimit -f", with the signal handling every program sets up at its start.
             plat::IgnoreFileSizeSignal();
             // Only the soft limit is lowered, to 16 bytes; the hard limit stays as it was, so the
             // saved values can raise it again after the row.
             rlimit limited{};
             getrlimit(RLIMIT_FSIZE, &limited);
             limited.rlim_cur = 16;
             return setrlimit(RLIMIT_FSIZE, &limited) == 0;
         }},
    };
    // The limits are read once before any row, so each row can put them back when it ends.
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        const fs::path folder = dir / "work";
        const fs::path path = folder / "doc.zf3";
        fs::create_directories(folder);
        TfrmMain form({}, program.folder);
        Change(form, "one");
        // The first save makes doc.zf3; the second one turns it into doc.bak and writes "two", so
        // both a file and a .bak exist to check against.
        ASSERT_TRUE(form.SaveDocument(path));
        Change(form, "two");
        ASSERT_TRUE(form.SaveDocument(path));
        const std::string file = edtest::Read(path);
        const std::string bak = edtest::Read(folder / "doc.bak");
        Change(form, "three");
        // When the failure cannot be made for this user, the folder is made writable again and the
        // row is skipped.
        if (!c.fail(form, folder)) {
            ::chmod(folder.c_str(), 0755);
            GTEST_LOG_(INFO) << "skipped: " << c.what << " cannot be made for this user";
            continue;
        }
        services.dialogs.boxes.clear();
        EXPECT_FALSE(form.actFileSaveExecute());
        // The failed save must leave the document and the .bak byte for byte as they were.
        EXPECT_EQ(edtest::Read(path), file);
        EXPECT_EQ(edtest::Read(folder / "doc.bak"), bak);
        EXPECT_TRUE(form.Modified);
        ASSERT_EQ(services.dialogs.boxes.size(), 1u);
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the path in brackets. The rest of the text may differ with the cause.
        EXPECT_EQ(services.LastText().rfind("「" + path.native() + "」を保存できませんでした。\n", 0), 0u) << services.LastText();
        EXPECT_EQ(services.dialogs.boxes[0].kind, plat::MsgKind::Error);
        // Nothing but the document, its .bak and the palette stands in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
        // Closing still asks, and a failed save keeps the window open.
        services.dialogs.Queue(plat::mrYes);
        // Yes to the closing question tries the save again; it fails the same way, so the window
        // must stay open.
        EXPECT_FALSE(form.FormCloseQuery());
        ::chmod(folder.c_str(), 0755);
        // The limit is restored before the next row, and before TempDir removes the folder.
        setrlimit(RLIMIT_FSIZE, &unlimited);
    }
}

// The .bak always holds the file's content from just before the save that replaced it.
TEST(MainWindow, BakHoldsWhatStoodInTheFileBeforeTheSave) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    TfrmMain form({}, program.folder);
    const fs::path path = dir / "doc.zf3";
    Change(form, "one");
    ASSERT_TRUE(form.SaveDocument(path));
    // The first save finds no file, so it makes no .bak.
    EXPECT_FALSE(fs::exists(dir / "doc.bak"));
    const std::string one = edtest::Read(path);
    Change(form, "two");
    ASSERT_TRUE(form.SaveDocument(path));
    // The second save moves the first save's content into doc.bak, and the third moves the
    // second's.
    EXPECT_EQ(edtest::Read(dir / "doc.bak"), one);
    const std::string two = edtest::Read(path);
    Change(form, "three");
    ASSERT_TRUE(form.SaveDocument(path));
    EXPECT_EQ(edtest::Read(dir / "doc.bak"), two);
    // Save As over another existing file keeps that file's content in its own .bak.
    testutil::WriteFileBytes(dir / "other.zf3", "other");
    // The .bak belongs to the target file: saving over other.zf3 keeps its old bytes in other.bak,
    // not in doc.bak.
    ASSERT_TRUE(form.SaveDocument(dir / "other.zf3"));
    EXPECT_EQ(edtest::Read(dir / "other.bak"), "other");
    // A document named like a .bak gets no .bak of itself, in any case of the letters.
    for (const char* name : {"old.bak", "OLD2.BAK"}) {
        SCOPED_TRACE(name);
        // The first save makes the file, so the second save has an existing file it could back up.
        ASSERT_TRUE(form.SaveDocument(dir / name));
        Change(form, name);
        ASSERT_TRUE(form.SaveDocument(dir / name));
        TfrmMain check(dir / name, program.folder);
        EXPECT_EQ(Title(check), name);
    }
    // The upper-case extension is also seen as .bak, so no lower-case OLD2.bak appears beside
    // OLD2.BAK.
    EXPECT_FALSE(fs::exists(dir / "OLD2.bak"));
}

// A failed open must leave the window on the document it had.
TEST(MainWindow, AFailedOpenKeepsThePreviousDocument) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // empty: no file
        std::vector<int> answers;
        bool terminated;
    };
    // terminated marks rows where the answer Abort ends the program instead of returning to the
    // window.
    const Case cases[] = {
        {"missing file", {}, {}, false},
        {"header, abort", {"not a document"}, {plat::mrAbort}, false},
        {"file type, abort", edtest::Document({"FileType=XX"}), {plat::mrAbort}, true},
        {"version, abort", edtest::Document({"FileType=QY3", "CommandVersion=30"}), {plat::mrAbort}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        const fs::path first = dir / "first.zf3";
        // The window opens first.zf3 at start, so its title, path, caption and history are the
        // state that must survive.
        edtest::WriteDocument(first, edtest::Document({"FileType=QY3", "Title=first"}));
        const fs::path other = dir / "other.zf3";
        if (!c.lines.empty()) edtest::WriteDocument(other, c.lines);
        TfrmMain form(first, program.folder);
        // The first answer picks other.zf3 in the open dialog; any further answers go to the
        // messages that follow.
        services.dialogs.Queue(plat::mrOk, other);
        for (int answer : c.answers) services.dialogs.Queue(answer);
        form.actFileLoadExecute();
        // The open dialog plus one box per queued answer, and at least one message. The missing
        // file queues no answer, so it is 1 + 1 = 2, and each abort row is also 1 + 1 = 2.
        EXPECT_EQ(services.dialogs.boxes.size(), 1 + std::max<size_t>(c.answers.size(), 1));
        // The message pump's terminated flag records that the program asked to end.
        EXPECT_EQ(services.pump.terminated, c.terminated);
        if (c.terminated) continue;  // the program ends here
        EXPECT_EQ(Title(form), "first");
        EXPECT_EQ(form.ZorbelCtrl->FileName, first);
        EXPECT_EQ(Utf8(form.windowTitle()), "Quillery３ - [first.zf3]");
        // The failed file never enters the history.
        EXPECT_EQ(History(form), (std::vector<std::string>{first.native(), "", ""}));
    }
    // A document named on the command line that cannot be opened gives a new document.
    edtest::Services services;
    Program program;
    // The constructor's path names no file, so the window falls back to a new document.
    TfrmMain form("/nowhere/missing.zf3", program.folder);
    EXPECT_TRUE(form.ZorbelCtrl->IsNewFile());
    // The message is the path followed directly by the text, with no separator.
    EXPECT_EQ(services.Texts(), std::vector<std::string>{"/nowhere/missing.zf3が見つかりません"});
}

// Opens files in order and checks the three history slots and their menu items.
TEST(MainWindow, FileHistoryKeepsThreeEntriesOfDifferentNames) {
    struct Case {
        const char* what;
        std::vector<std::string> opened;  // in order
        std::vector<std::string> history;
    };
    // Entries are told apart by file name, not by full path, and without regard to case. Opening a
    // name already present removes the old entry and puts the new path at the front.
    const Case cases[] = {
        {"one", {"a/1.zf3"}, {"a/1.zf3", "", ""}},
        {"four: the oldest falls off", {"a/1.zf3", "a/2.zf3", "a/3.zf3", "a/4.zf3"}, {"a/4.zf3", "a/3.zf3", "a/2.zf3"}},
        {"the same again", {"a/1.zf3", "a/2.zf3", "a/1.zf3"}, {"a/1.zf3", "a/2.zf3", ""}},
        {"the second to the front", {"a/1.zf3", "a/2.zf3", "a/3.zf3", "a/2.zf3"}, {"a/2.zf3", "a/3.zf3", "a/1.zf3"}},
        {"same name in another folder replaces it", {"a/1.zf3", "a/2.zf3", "b/1.zf3"}, {"b/1.zf3", "a/2.zf3", ""}},
        {"names differing in case are the same", {"a/x.zf3", "a/y.zf3", "b/X.ZF3"}, {"b/X.ZF3", "a/y.zf3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        TfrmMain form({}, program.folder);
        for (const std::string& name : c.opened) {
            edtest::WriteDocument(dir / name, edtest::Document({"FileType=QY3"}));
            ASSERT_TRUE(form.OpenDocument(dir / name));
        }
        std::vector<std::string> expected;
        // Expected names are joined with the case's folder; empty ones stay "" to match empty
        // slots.
        for (const std::string& name : c.history) expected.push_back(name.empty() ? "" : dir / name);
        EXPECT_EQ(History(form), expected);
        // Each row opens at least one file, so the separator is always shown.
        EXPECT_TRUE(form.menuHistorySeparator->isVisible());
        for (size_t i = 0; i < 3; ++i) {
            // An empty slot hides its menu item.
            EXPECT_EQ(form.menuHistory[i]->isVisible(), !expected[i].empty());
            if (!expected[i].empty()) {
                // The label is "&" with the slot number from 1, a blank and the file name only.
                EXPECT_EQ(Utf8(form.menuHistory[i]->text()),
                          "&" + std::to_string(i + 1) + " " + fs::path(expected[i]).filename().native());
            }
        }
    }
}

// History items ask before dropping changes, then open their file.
TEST(MainWindow, HistoryItemsOpenTheirDocumentAfterTheQuestion) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    TfrmMain form({}, program.folder);
    // A name with "&" checks that the label escapes it.
    for (const char* name : {"1.zf3", "2 & more.zf3", "3.zf3"}) {
        edtest::WriteDocument(dir / name, edtest::Document({"FileType=QY3", std::string("Title=") + name}));
        ASSERT_TRUE(form.OpenDocument(dir / name));
    }
    // The "&" in the name is doubled so Qt shows a literal ampersand and makes no mnemonic of it.
    EXPECT_EQ(Utf8(form.menuHistory[1]->text()), "&2 2 && more.zf3");
    Change(form, "changed");
    services.dialogs.Queue(plat::mrCancel);
    // Newest first, the history is 3, 2 & more, 1, so item 1 is "2 & more.zf3".
    form.menuHistory[1]->trigger();
    EXPECT_EQ(Title(form), "changed");
    services.dialogs.Queue(plat::mrNo);
    form.menuHistory[1]->trigger();
    EXPECT_EQ(Title(form), "2 & more.zf3");
    // The opened file moves to the front and the others keep their order behind it.
    EXPECT_EQ(History(form), (std::vector<std::string>{dir / "2 & more.zf3", dir / "3.zf3", dir / "1.zf3"}));
}

// Each row sets the player setting, the save state and the answers, triggers play or package, then
// checks the messages and what was started.
TEST(MainWindow, TestPlayAndPackageLaunchHandTheDocumentToTheProgram) {
    struct Case {
        const char* what;
        bool package;
        const char* registered;  // the player path setup wrote: "" none, "program" the stand-in, else missing
        bool saved;
        std::vector<std::pair<int, std::string>> answers;
        const char* started;  // "player", "registered", "utility", or "" nothing
        std::vector<std::string> boxes;
        bool startFails = false;
    };
    // A new document must be saved before anything starts, and Save First answered with No or a
    // cancelled dialog starts nothing. The package always uses the utility beside the editor,
    // whatever player is registered.
    const Case cases[] = {
        {"play: the registered player", false, "program", true, {}, "registered", {}},
        {"play: none registered, the one beside the editor", false, "", true, {}, "player", {}},
        {"play: the registered player is missing", false, "missing", true, {}, "", {kNoRuntime}},
        {"play: a new document, save declined", false, "", false, {{plat::mrNo, ""}}, "", {kSaveFirst}},
        {"play: a new document, save cancelled", false, "", false, {{plat::mrYes, ""}, {plat::mrCancel, ""}}, "", {kSaveFirst}},
        {"play: a new document, saved first", false, "", false, {{plat::mrYes, ""}, {plat::mrOk, "doc.zf3"}}, "player", {kSaveFirst}},
        {"play: the program does not start", false, "", true, {}, "player", {"「program/zorbelplay」を起動できませんでした。"}, true},
        {"package", true, "program", true, {}, "utility", {}},
        {"package: a new document, saved first", true, "", false, {{plat::mrYes, ""}, {plat::mrOk, "doc.zf3"}}, "utility", {kSaveFirst}},
        {"package: a new document, save declined", true, "", false, {{plat::mrNo, ""}}, "", {kSaveFirst}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        // A path with blanks and characters outside code page 932 reaches the program whole.
        const fs::path document = dir / "作品 josé 📁/doc.zf3";
        fs::create_directories(document.parent_path());
        // The registered player file always exists; the row's setting decides whether the window
        // is pointed at it or at a missing one.
        const fs::path registered = dir / "runtime/zorbelplay";
        testutil::WriteFileBytes(registered, "#!");
        const std::string setting = c.registered;
        if (setting == "program") services.settings.WritePath("runtime", "exefile", registered);
        if (setting == "missing") services.settings.WritePath("runtime", "exefile", dir / "gone/zorbelplay");
        // With startOk false, starting the program fails, and the window must report it.
        services.processes.startOk = !c.startFails;
        TfrmMain form({}, program.folder);
        if (c.saved) {
            ASSERT_TRUE(form.SaveDocument(document));
        }
        // Answers with a file name are given the document's full path, so Save First writes there.
        for (const auto& [result, text] : c.answers) services.dialogs.Queue(result, text.empty() ? text : document.native());
        services.dialogs.boxes.clear();
        (c.package ? form.actPackage : form.actRuntimeExec)->trigger();
        std::vector<std::string> boxes;
        // Only message boxes are compared; the save dialog's entries are left out.
        for (const auto& box : services.dialogs.boxes)
            if (box.what == "message") boxes.push_back(box.shown.toStdString());
        std::vector<std::string> expectedBoxes = c.boxes;
        // Expected texts starting "「program/" are given the real program folder, known only at run
        // time. "「program/zorbelplay」…" becomes "「" + folder + "/zorbelplay」…".
        for (std::string& text : expectedBoxes)
            if (text.rfind("「program/", 0) == 0) text = "「" + program.folder.native() + text.substr(std::string("「program").size());
        EXPECT_EQ(boxes, expectedBoxes);
        const std::string started = c.started;
        // An empty started means no process may have been started.
        if (started.empty()) {
            EXPECT_TRUE(services.processes.started.empty());
            continue;
        }
        ASSERT_EQ(services.processes.started.size(), 1u);
        // "registered" is the player from the settings, "player" the one in the program folder,
        // and anything else the package utility there.
        const fs::path expected = started == "registered" ? registered
                                  : started == "player"   ? program.folder / "zorbelplay"
                                                          : program.folder / "zorbelbind";
        EXPECT_EQ(services.processes.started[0].program, expected);
        // The document path is the single argument and reaches the program whole, blanks and all.
        EXPECT_EQ(services.processes.started[0].arguments, std::vector<std::string>{document.native()});
    }
}

// Test play on a changed, already saved document asks the save question first.
TEST(MainWindow, TestPlayAsksAboutChangesAndTheAnswerNoPlaysTheFileOnDisk) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    TfrmMain form({}, program.folder);
    ASSERT_TRUE(form.SaveDocument(dir / "doc.zf3"));
    Change(form, "changed");
    services.dialogs.Queue(plat::mrCancel);
    // Cancel starts nothing.
    form.actRuntimeExecExecute();
    EXPECT_TRUE(services.processes.started.empty());
    services.dialogs.Queue(plat::mrNo);
    // No starts the player on the file as it stands on disk, and the change stays pending.
    form.actRuntimeExecExecute();
    EXPECT_EQ(services.processes.started.size(), 1u);
    EXPECT_TRUE(form.Modified);
    services.dialogs.Queue(plat::mrYes);
    // Yes saves and then starts, so the flag is cleared.
    form.actRuntimeExecExecute();
    EXPECT_EQ(services.processes.started.size(), 2u);
    EXPECT_FALSE(form.Modified);
}

// Save As into another folder compares that folder's palette with the window's own and asks only
// when they differ.
TEST(MainWindow, SaveAsIntoAFolderWithAnotherPaletteAsksBeforeReplacingIt) {
    struct Case {
        const char* what;
        const char* targetPalette;  // nullptr: none there
        int answer;                 // to the palette question, mrNone when none is expected
        const char* paletteAfter;   // the target folder's palette file afterwards
        std::vector<std::string> titlesAfter;
    };
    const std::string mine = "#mine\r\n@MusicStop\r\n";
    // mrNone marks rows where no question may appear. Keeping the other palette also reloads the
    // window's list from it, so its titles change.
    const Case cases[] = {
        {"no palette there", nullptr, plat::mrNone, "#mine\r\n@MusicStop\r\n", {"mine"}},
        {"the same palette there", "#mine\r\n@MusicStop\r\n", plat::mrNone, "#mine\r\n@MusicStop\r\n", {"mine"}},
        {"another palette, replace it", "#theirs\r\n@Return\r\n", plat::mrYes, "#mine\r\n@MusicStop\r\n", {"mine"}},
        {"another palette, keep it", "#theirs\r\n@Return\r\n", plat::mrNo, "#theirs\r\n@Return\r\n", {"theirs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        edtest::WriteDocument(dir / "home/doc.zf3", edtest::Document({"FileType=QY3"}));
        // The palette beside the opened document holds one entry; its title is the text after "#".
        testutil::WriteFileBytes(dir / "home/cmdpalet.dat", mine);
        fs::create_directories(dir / "there");
        if (c.targetPalette) testutil::WriteFileBytes(dir / "there/cmdpalet.dat", c.targetPalette);
        TfrmMain form(dir / "home/doc.zf3", program.folder);
        // One entry shows that the window loaded the palette from the document's folder at open.
        ASSERT_EQ(form.lstCmdPalette->count(), 1);
        services.dialogs.Queue(plat::mrOk, dir / "there/doc.zf3");
        // The palette answer is queued only when the question is expected, so an unexpected
        // question would find no answer.
        if (c.answer != plat::mrNone) services.dialogs.Queue(c.answer);
        ASSERT_TRUE(form.actFileSaveAsExecute());
        std::vector<std::string> boxes;
        for (const auto& box : services.dialogs.boxes)
            if (box.what == "message") boxes.push_back(box.shown.toStdString());
        // The message list is empty or holds the palette question alone.
        EXPECT_EQ(boxes, c.answer == plat::mrNone ? std::vector<std::string>{} : std::vector<std::string>{kPaletteQuestion});
        EXPECT_EQ(edtest::Read(dir / "there/cmdpalet.dat"), c.paletteAfter);
        std::vector<std::string> titles;
        for (int i = 0; i < form.lstCmdPalette->count(); ++i) titles.push_back(Utf8(form.lstCmdPalette->item(i)->text()));
        // The list shows whichever palette is now in use: "mine" when it was written over,
        // "theirs" when it was kept.
        EXPECT_EQ(titles, c.titlesAfter);
        // Saving again in the same folder asks nothing.
        services.dialogs.boxes.clear();
        // The palette in the folder now matches the window's, so a second save asks nothing.
        ASSERT_TRUE(form.actFileSaveExecute());
        EXPECT_TRUE(services.dialogs.boxes.empty());
    }
}

// Opening a document whose folder has a palette loads it; a folder without one leaves the loaded
// palette as it is.
TEST(MainWindow, OpenTakesThePaletteOfTheDocumentsFolderOrKeepsTheOneItHas) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    edtest::WriteDocument(dir / "a/doc.zf3", edtest::Document({"FileType=QY3"}));
    testutil::WriteFileBytes(dir / "a/cmdpalet.dat", sj("#最初\r\n@MusicStop\r\n#二番目\r\n@Return\r\n"));
    edtest::WriteDocument(dir / "b/doc2.zf3", edtest::Document({"FileType=QY3"}));
    TfrmMain form(dir / "a/doc.zf3", program.folder);
    // Two entries read from the file, titled by the text after each "#".
    ASSERT_EQ(form.lstCmdPalette->count(), 2);
    EXPECT_EQ(Utf8(form.lstCmdPalette->item(1)->text()), "二番目");
    ASSERT_TRUE(form.OpenDocument(dir / "b/doc2.zf3"));
    // b has no palette, so the list keeps the two entries from a.
    EXPECT_EQ(form.lstCmdPalette->count(), 2);
    ASSERT_TRUE(form.SaveDocument(dir / "b/doc2.zf3"));
    // Saving into b writes the kept palette there, the same bytes as a's file.
    EXPECT_EQ(edtest::Read(dir / "b/cmdpalet.dat"), edtest::Read(dir / "a/cmdpalet.dat"));
}

// The help actions open pages from the help folder under the program folder.
TEST(MainWindow, HelpActionsOpenTheShippedPages) {
    edtest::Services services;
    // The program folder here is the build's own folder, where the help pages are.
    TfrmMain form({}, testutil::BinDir());
    form.actHelpContents->trigger();
    form.actHelpTrouble->trigger();
    // The process service records URLs it is asked to open instead of opening them.
    ASSERT_EQ(services.processes.urls.size(), 2u);
    EXPECT_EQ(QUrl(services.processes.urls[0]),
              QUrl::fromLocalFile(QString::fromStdString(testutil::BinDir() + "help/help_contents.htm")));
    EXPECT_EQ(QUrl(services.processes.urls[1]),
              QUrl::fromLocalFile(QString::fromStdString(testutil::BinDir() + "help/help_trouble_index.htm")));
    // The search page lives online only, and no online location is set.
    form.actHelpSearch->trigger();
    // The search action opens no URL and shows a message instead.
    EXPECT_EQ(services.processes.urls.size(), 2u);
    ASSERT_EQ(services.dialogs.boxes.size(), 1u);
    EXPECT_EQ(services.LastText().rfind("ヘルプを参照できません\n", 0), 0u);

    // Nothing on the machine can show a page: each action says so instead of doing nothing.
    services.processes.startOk = false;
    // With startOk false nothing can open a page, and each local help action must show the
    // message.
    for (QAction* action : {form.actHelpContents, form.actHelpTrouble}) {
        services.dialogs.boxes.clear();
        action->trigger();
        ASSERT_EQ(services.dialogs.boxes.size(), 1u) << action->objectName().toStdString();
        EXPECT_EQ(services.LastText().rfind("ヘルプを参照できません\n", 0), 0u);
    }
}

// A key press reaches its action through the window's shortcut handling.
TEST(MainWindow, ShortcutsReachTheirActions) {
    edtest::Services services;
    Program program;
    TfrmMain form({}, program.folder);
    form.show();
    // Shortcuts fire only in the active window, so the test waits until the window is active.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    services.dialogs.Queue(plat::mrNo);
    // F5 is the test-play shortcut; the queued No answers the Save First question.
    QTest::keyClick(&form, Qt::Key_F5);
    // A new document must be saved first: the question comes, and No starts nothing.
    EXPECT_EQ(services.Texts(), std::vector<std::string>{kSaveFirst});
    EXPECT_TRUE(services.processes.started.empty());
}

// The tree lists books and pages in the order they stand in the file, and the start keys pick the
// current page.
TEST(MainWindow, OpenedDocumentFillsTheTreeInDocumentOrder) {
    edtest::Services services;
    Program program;
    testutil::TempDir dir;
    // StartBook and StartPage name the second book's page. The head block named like the first
    // book must not add a book.
    edtest::WriteDocument(dir / "doc.zf3",
                          {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3", "StartBook=第二部",
                           "StartPage=始まり", "<Head End>", "<Book=\"第一部\">", "<Page=\"p1\">", "<Page End>",
                           "<Page=\"p2\">", "<Page End>", "<Book End>", "<Book=\"第二部\">", "<Page=\"始まり\">",
                           "<Page End>", "<Book End>", "<Head=\"第一部\">", "<Head End>"});
    TfrmMain form(dir / "doc.zf3", program.folder);
    // The root, then each book with its pages, in file order, and no entry for the head block.
    EXPECT_EQ(Tree(form), (std::vector<std::string>{"Zorbelファイル", "  第一部", "    p1", "    p2", "  第二部",
                                                    "    始まり"}));
    EXPECT_EQ(form.CurrentBook, sj("第二部"));
    EXPECT_EQ(form.CurrentPage, sj("始まり"));
    // The command list is pointed at the same book and page as the window.
    EXPECT_EQ(form.CommandCtrl->BookName, sj("第二部"));
    EXPECT_EQ(form.CommandCtrl->PageName, sj("始まり"));
}

TEST(MainWindow, DamagedDocumentOpensOnceWithWhatWasReadWhole) {
    // Each damage of the blocks, and the document cut at several points: the box comes once at
    // the open, the tree holds the books and pages read whole, nothing is written until the
    // author saves, and the first save keeps the damaged file as the .bak.
    const std::string broken = "ファイルが破損しています\r\n";
    // The text shown when the reader meets a tag it does not know, followed by that tag.
    const std::string unknown = "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n";
    // Every document starts with a head block and one whole book, which is all the tree may show.
    const std::vector<std::string> head = {edtest::kHeader0, edtest::kHeader1, "<Head=\"Zorbel\">", "FileType=QY3",
                                           "<Head End>", "<Book=\"第一部\">", "<Page=\"p1\">", "a1", "<Page End>",
                                           "<Book End>"};
    // Appended after the damage in rows not named "cut"; since reading stops at the damage, this
    // book never reaches the tree.
    const std::vector<std::string> later = {"<Book=\"第二部\">", "<Page=\"p2\">", "b1", "<Page End>", "<Book End>"};
    const struct {
        const char* what;
        std::vector<std::string> tail;  // after the whole first book
        std::string box;
    } cases[] = {
        {"head start in a head", {"<Head=\"a\">", "<Head=\"b\">"}, broken + "[Header block miss close flag]"},
        {"stray head end", {"<Head End>"}, broken + "[Header block miss start flag]"},
        {"book start in a book", {"<Book=\"a\">"}, broken + "[Book block miss close flag]"},
        {"stray book end", {"<Book End>"}, broken + "[Book block miss start flag]"},
        {"page start in a page", {"<Book=\"a\">", "<Page=\"x\">", "<Page=\"y\">"}, broken + "[Page block miss close flag]"},
        {"stray page end", {"<Page End>"}, broken + "[Page block miss start flag]"},
        {"unknown block", {"<Chapter>"}, unknown + "<Chapter>"},
        {"head past the damage", {"<Page End>", "<Head=\"Zorbel\">", "FileType=XX", "<Head End>"},
         broken + "[Page block miss start flag]"},
        {"cut in a page", {"<Book=\"第二部\">", "<Page=\"p2\">", "b"}, broken + "[Page block miss close flag]"},
        {"cut after a page", {"<Book=\"第二部\">", "<Page=\"p2\">", "<Page End>"}, broken + "[Book block miss close flag]"},
        {"cut in a tag", {"<Book=\"第二部\">", "<Pa"}, unknown + "<Pa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        Program program;
        testutil::TempDir dir;
        const fs::path path = dir / "doc.zf3";
        std::vector<std::string> lines = head;
        lines.insert(lines.end(), c.tail.begin(), c.tail.end());
        // Rows named "cut" end the file at the damage, so nothing follows it.
        const bool cut = std::string(c.what).starts_with("cut");
        if (!cut) lines.insert(lines.end(), later.begin(), later.end());
        edtest::WriteDocument(path, lines);
        const std::string original = edtest::Read(path);
        {
            TfrmMain form(path, program.folder);
            // Opening shows exactly one box, the expected damage text.
            EXPECT_EQ(services.Texts(), std::vector<std::string>{c.box});
            EXPECT_EQ(form.ZorbelCtrl->FileName, path);
            // Only the first book and its page, read in full before the damage.
            EXPECT_EQ(Tree(form), (std::vector<std::string>{"Zorbelファイル", "  第一部", "    p1"}));
            EXPECT_EQ(form.ZorbelCtrl->File->GetCommandLine(sj("第一部"), "p1", 0), "a1");
            // Later lookups and the question at closing show nothing more.
            EXPECT_EQ(form.ZorbelCtrl->File->ReadString("Other", "Key", "none"), "none");
            // Nothing is marked changed by the open, so no question is asked.
            EXPECT_TRUE(form.QuerySaveChanges());
            // Still only the one box from the open.
            EXPECT_EQ(services.dialogs.boxes.size(), 1u);
        }
        // Destroying the window must not touch the damaged file.
        EXPECT_EQ(edtest::Read(path), original) << "nothing written without the author";
        EXPECT_FALSE(fs::exists(dir / "doc.bak"));
        TfrmMain form(path, program.folder);
        // A second window opens the file again, which shows the damage box once more, and then
        // saves it.
        ASSERT_TRUE(form.SaveDocument(path));
        // The save keeps the damaged file, byte for byte, as doc.bak.
        EXPECT_EQ(edtest::Read(dir / "doc.bak"), original);
        // FromUtf8 gives the tail's last line in the file's encoding; it must still be in the
        // saved file.
        EXPECT_NE(edtest::Read(path).find(plat::FromUtf8(c.tail.back())), std::string::npos) << "the damaged part is kept";
        // One damage box from each of the two windows; the save itself shows nothing.
        EXPECT_EQ(services.dialogs.boxes.size(), 2u);
    }
}

// ListBooksAndPages must give the same books and pages, in the same order, as asking the file for
// its book list and then each book's page list.
TEST(BookList, OnePassGivesWhatTheDocumentsOwnListsGive) {
    const std::vector<std::vector<std::string>> documents = {
        {edtest::kHeader0},
        {edtest::kHeader0, "<Book=\"A\">", "<Page=\"p\">", "<Page End>", "<Book End>"},
        // Two books of one name, a head block named like a book, names with ":" and "/".
        {edtest::kHeader0, "<Book=\"A\">", "<Page=\"p1\">", "<Page End>", "<Book End>", "<Book=\"A\">", "<Page=\"p2\">",
         "<Page End>", "<Book End>", "<Head=\"A\">", "<Head End>", "<Book=\"x:y\">", "<Page=\"q\">", "<Page End>",
         "<Book End>", "<Book=\"s/t\">", "<Page=\"r\">", "<Page End>", "<Book End>", "<Book=\"B\">",
         "<Page=\"u:v\">", "<Page End>", "<Page=\"w/z\">", "<Page End>", "<Book End>"},
        // A page outside any book belongs to the book opened last.
        {edtest::kHeader0, "<Book=\"A\">", "<Book End>", "<Page=\"stray\">", "<Page End>", "<Book=\"ブック\">",
         "<Book End>"},
    };
    for (size_t d = 0; d < documents.size(); ++d) {
        SCOPED_TRACE(d);
        edtest::Services services;
        core::TZorbelFile file;
        std::string text;
        // Each line is converted with sj and ended with CRLF, the form documents have on disk.
        for (const std::string& line : documents[d]) text += sj(line) + "\r\n";
        file.Lines.SetText(text);
        // The index is built before either kind of list is asked for.
        file.BuildIndex();
        std::vector<editor::TBookPages> expected;
        plat::TStringList books;
        file.GetBookList(books);
        // The expected result asks for each book's pages by name, so the comparison also covers
        // how repeated book names are handled.
        for (const std::string& book : books.Lines()) {
            plat::TStringList pages;
            file.GetPageList(book, pages);
            expected.push_back({book, pages.Lines()});
        }
        // The one-pass list must match in count, then book by book and page by page.
        const std::vector<editor::TBookPages> listed = editor::ListBooksAndPages(file);
        ASSERT_EQ(listed.size(), expected.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].book, expected[i].book);
            EXPECT_EQ(listed[i].pages, expected[i].pages);
        }
    }
}

// Every text the window shows must be drawn with real glyphs from the installed Japanese font.
TEST(MainWindow, JapaneseTextsAreDrawnWithRealGlyphs) {
    // Without IPAGothic the check has no meaning, so the test is skipped.
    if (!QFontDatabase::families().contains(QStringLiteral("IPAGothic"))) GTEST_SKIP() << "IPAGothic is not installed";
    edtest::Services services;
    Program program;
    TfrmMain form({}, program.folder);
    form.show();
    // Every text the window shows, with the font of the widget that shows it.
    std::vector<std::pair<QString, QFont>> texts;
    for (QAction* title : form.menuBar()->actions()) {
        texts.emplace_back(title->text(), form.menuBar()->font());
        for (QAction* item : title->menu()->actions())
            if (!item->text().isEmpty()) texts.emplace_back(item->text(), title->menu()->font());
    }
    for (int i = 0; i < form.CommandPage->count(); ++i) texts.emplace_back(form.CommandPage->tabText(i), form.CommandPage->tabBar()->font());
    texts.emplace_back(form.TreeView->topLevelItem(0)->text(0), form.TreeView->font());
    texts.emplace_back(form.windowTitle(), form.font());
    for (QAction* action : form.findChildren<QAction*>())
        if (!action->toolTip().isEmpty()) texts.emplace_back(action->toolTip(), form.font());
    for (const auto& [text, font] : texts) {
        SCOPED_TRACE(Utf8(text));
        QString shown = text;
        // Mnemonic markers are removed, as they are not drawn.
        shown.remove(QLatin1Char('&'));
        // A single line is laid out so the shaped glyph runs can be read.
        QTextLayout layout(shown, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 index : run.glyphIndexes()) {
                // Glyph index 0 is the font's missing-glyph shape, so any 0 is a character the
                // font could not draw.
                EXPECT_NE(index, 0u) << "a missing glyph in " << Utf8(run.rawFont().familyName());
                ++glyphs;
            }
        }
        // At least one glyph per non-blank character. "ファイル(F)", from "ファイル(&F)", has 7 characters
        // and no blanks, so it needs at least 7 glyphs; blanks are left out of the minimum.
        EXPECT_GE(glyphs, shown.size() - shown.count(QLatin1Char(' ')));
    }
    // For a look by eye: ZORBEL_SCREENSHOT_DIR=... with QT_QPA_PLATFORM=xcb under xvfb-run.
    if (const char* dir = std::getenv("ZORBEL_SCREENSHOT_DIR"))
        form.grab().save(QString::fromStdString(std::string(dir) + "/quillery.png"));
}
