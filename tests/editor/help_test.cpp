// links: zeditor
// The help: which address opens for each page, mode and setting, the addresses and pages that
// are refused, the settings it reads and writes, and the pages shipped beside the editor.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/Helpctrl.h"
#include "editor_testing.h"
#include "platform/files.h"
#include "testutil.h"

namespace fs = std::filesystem;
using editor::THelpControl;

namespace {

// Shown when the page is online only and HelpConnect is false; the local folder is then not looked
// at, even when it holds the page.
const char kForbidden[] = "インターネット上にあるオンラインヘルプへの接続を禁止されているため、ヘルプを参照できません\n"
                          "選択したヘルプコンテンツはインターネット上でのみサービスされています";
// The one warning for every dead end: a missing local page with online help forbidden, an empty or
// refused HelpUrl, a refused page name, or a page whose opening failed in every place tried.
const char kNoHelp[] = "ヘルプを参照できません\nヘルプファイルをハードディスクにインストールするか、"
                       "インターネット上にあるオンラインヘルプを参照するように設定してください";
// The question asked before going online when HelpConnectAsk is set; the first queued answer
// decides it: mrOk goes on to the address, mrCancel ends with nothing opened and no further box.
const char kAskOnline[] = "ローカルヘルプが見つからないか、選択したヘルプ項目がオンライン上でのみサポートされています。\n"
                          "インターネット上にあるオンラインヘルプを参照してもよろしいですか？\n\n"
                          "※この確認メッセージを表示しないようにするには「ヘルプの設定」で表示をＯＦＦに設定して下さい";

// Every page the editor's windows and dialogs ask for.
const char* const kPages[] = {
    "help_contents.htm", "search.htm", "help_trouble_index.htm", "help_menusystem.htm",
    "help_menuoption_variableset.htm", "help_menuoption_layerset.htm", "help_config2.htm", "help_cmdif.htm",
    "help_cmdvaluectrl.htm", "help_cmdstringctrl.htm", "help_cmdmusic.htm", "help_cmdsound.htm",
    "help_cmdmessage.htm", "help_cmdgraphic.htm", "help_cmdwait.htm", "help_cmdmove.htm", "help_cmdcall.htm",
    "help_cmdselect.htm", "help_cmdlayerctrl.htm", "help_cmddynalay.htm", "help_cmddynalayclear.htm",
    "help_cmdstrinput.htm", "help_cmdsavectrl.htm",
};

}  // namespace

// Each case runs against fresh doubles and a fresh control, so no answer, box or opened address
// carries over from the case before.
TEST(Help, OpensTheLocalPageFirstThenTheOnlineOneAsTheSettingsAllow) {
    struct Case {
        const char* what;
        const char* page;
        // Passed as the second argument of ShowHelp: true skips the local folder.
        bool onlineOnly;
        bool connect;
        bool ask;
        const char* url;                  // HelpUrl
        // Queued on the dialogs double and consumed in order by the boxes that ask.
        std::vector<int> answers;
        // The online address is HelpUrl with the page name appended, e.g. an address ending in "/"
        // plus "missing.htm" gives that address ending in "/missing.htm".
        const char* opened;               // "local", an address, or "" for nothing
        std::vector<std::string> boxes;
    };
    // Rows that share a page and settings differ in one field, so each expectation isolates one
    // rule: the question, the connect flag, an empty or refused address, or a refused page name.
    const Case cases[] = {
        {"local page present", "present.htm", false, true, true, "https://help.example/q3/", {}, "local", {}},
        {"local page missing, no question", "missing.htm", false, true, false, "https://help.example/q3/", {}, "https://help.example/q3/missing.htm", {}},
        {"local page missing, asked, OK", "missing.htm", false, true, true, "http://help.example/", {plat::mrOk}, "http://help.example/missing.htm", {kAskOnline}},
        {"local page missing, asked, Cancel", "missing.htm", false, true, true, "http://help.example/", {plat::mrCancel}, "", {kAskOnline}},
        {"local page missing, online forbidden", "missing.htm", false, false, true, "http://help.example/", {}, "", {kNoHelp}},
        {"local page missing, no online location", "missing.htm", false, true, true, "", {}, "", {kNoHelp}},
        {"online only, forbidden: the local page is not looked at", "present.htm", true, false, true, "http://help.example/", {}, "", {kForbidden}},
        {"online only, no online location", "present.htm", true, true, false, "", {}, "", {kNoHelp}},
        {"online only", "present.htm", true, true, false, "https://help.example/", {}, "https://help.example/present.htm", {}},
        {"refused: a script", "missing.htm", false, true, false, "javascript:alert(1)//", {}, "", {kNoHelp}},
        {"refused: a file address", "missing.htm", false, true, false, "file:///etc/", {}, "", {kNoHelp}},
        {"refused: another scheme", "missing.htm", false, true, false, "ftp://help.example/", {}, "", {kNoHelp}},
        {"refused: no host", "missing.htm", false, true, false, "http:///", {}, "", {kNoHelp}},
        {"refused: no scheme", "missing.htm", false, true, false, "//help.example/", {}, "", {kNoHelp}},
        {"refused page: outside the folder", "../present.htm", false, true, false, "https://help.example/", {}, "", {kNoHelp}},
        {"refused page: a path", "sub/present.htm", false, true, false, "https://help.example/", {}, "", {kNoHelp}},
        {"refused page: a link leading outside", "link.htm", false, true, false, "", {}, "", {kNoHelp}},
    };
    // The control gets the temporary folder as its root, and its default HelpPath is the "help"
    // folder under it, as the settings test confirms.
    testutil::TempDir dir;
    const fs::path help = dir / "help";
    testutil::WriteFileBytes(help / "present.htm", "<p>here</p>");
    // The nested copy exists, so the "a path" case is refused for the shape of its name, not for a
    // missing file.
    testutil::WriteFileBytes(help / "sub/present.htm", "<p>here</p>");
    testutil::WriteFileBytes(dir / "present.htm", "<p>outside</p>");
    // A link inside the help folder that resolves to a file outside it; with an empty HelpUrl the
    // link is refused and nothing else can serve the page.
    fs::create_symlink(dir / "present.htm", help / "link.htm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        for (int answer : c.answers) services.dialogs.Queue(answer);
        // Built after the services so its constructor reads the empty memory settings; the fields
        // are then set directly for the case.
        THelpControl control(dir.path());
        control.HelpConnect = c.connect;
        control.HelpConnectAsk = c.ask;
        control.HelpUrl = c.url;
        control.ShowHelp(c.page, c.onlineOnly);
        const std::string opened = c.opened;
        // An empty expectation means the process-starter double got no address at all.
        if (opened.empty()) {
            EXPECT_TRUE(services.processes.urls.empty());
        } else {
            ASSERT_EQ(services.processes.urls.size(), 1u);
            // QUrl equality rather than text equality, so a local page compares equal however the
            // file address is spelled.
            const QUrl expected = opened == "local" ? QUrl::fromLocalFile(QString::fromStdString(help / c.page))
                                                    : QUrl(QString::fromStdString(opened));
            EXPECT_EQ(QUrl(services.processes.urls[0]), expected) << services.processes.urls[0].toStdString();
        }
        // The boxes are compared in order and in full, so an extra question or warning fails the
        // case.
        EXPECT_EQ(services.Texts(), c.boxes);
    }
}

// With startOk false, every address handed to the process starter fails, so tries counts each
// place the control went on to try after a failure.
TEST(Help, APageThatNothingCanShowSaysSo) {
    struct Case {
        const char* what;
        const char* page;
        bool onlineOnly;
        bool ask;
        const char* url;  // HelpUrl
        std::vector<int> answers;
        // In "local page, then the online one" the present local page fails first, then HelpUrl's
        // page fails, giving 2 tries and a single warning.
        size_t tries;     // pages handed on, each refused
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"local page, no online location", "present.htm", false, false, "", {}, 1, {kNoHelp}},
        {"local page, then the online one", "present.htm", false, false, "https://help.example/", {}, 2, {kNoHelp}},
        {"online page after the question", "missing.htm", false, true, "https://help.example/", {plat::mrOk}, 1,
         {kAskOnline, kNoHelp}},
        {"declined question: nothing more", "missing.htm", false, true, "https://help.example/", {plat::mrCancel}, 0,
         {kAskOnline}},
        {"online only", "present.htm", true, false, "https://help.example/", {}, 1, {kNoHelp}},
    };
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "help/present.htm", "<p>here</p>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edtest::Services services;
        services.processes.startOk = false;
        for (int answer : c.answers) services.dialogs.Queue(answer);
        THelpControl control(dir.path());
        // HelpConnect is left at the value read from the empty settings, which the settings test
        // shows is true.
        control.HelpConnectAsk = c.ask;
        control.HelpUrl = c.url;
        control.ShowHelp(c.page, c.onlineOnly);
        EXPECT_EQ(services.processes.urls.size(), c.tries);
        EXPECT_EQ(services.Texts(), c.boxes);
        // Every kNoHelp box must be a warning.
        for (const auto& box : services.dialogs.boxes)
            if (box.shown.toStdString() == kNoHelp) {
                EXPECT_EQ(box.kind, plat::MsgKind::Warning);
            }
    }
}

// A cleared HelpPath skips the local lookup entirely: with no question, the first and only address
// opened is HelpUrl plus the page.
TEST(Help, AnEmptyLocalFolderIsSkipped) {
    edtest::Services services;
    THelpControl control("/nowhere");
    control.HelpPath.clear();
    control.HelpConnectAsk = false;
    control.HelpUrl = "https://help.example/";
    control.ShowHelp("help_contents.htm", false);
    ASSERT_EQ(services.processes.urls.size(), 1u);
    EXPECT_EQ(services.processes.urls[0], QStringLiteral("https://help.example/help_contents.htm"));
}

// With nothing stored, the constructor falls back to root/"help", an empty address and both flags
// true, and writes nothing; the four keys appear only once the control is destroyed.
TEST(Help, SettingsAreReadAtStartAndWrittenAtTheEnd) {
    {
        edtest::Services services;
        {
            THelpControl control("/opt/q3");
            EXPECT_EQ(control.HelpPath, fs::path("/opt/q3/help"));
            EXPECT_EQ(control.HelpUrl, "");
            EXPECT_TRUE(control.HelpConnect);
            EXPECT_TRUE(control.HelpConnectAsk);
            EXPECT_TRUE(services.settings.values.empty());
        }
        // Read back through the base SettingsStore reference, as any other reader of the settings
        // would.
        plat::SettingsStore& store = services.settings;
        EXPECT_EQ(store.ReadPath("", "helppath"), fs::path("/opt/q3/help"));
        // Has is checked instead of the value because the stored address is empty.
        EXPECT_TRUE(store.Has("", "helpurl"));
        EXPECT_EQ(store.ReadInteger("", "helpconnect", -1), 1);
        EXPECT_EQ(store.ReadInteger("", "helpconnect_ask", -1), 1);
    }
    edtest::Services services;
    // A path with non-ASCII characters and a space, which must come back unchanged.
    services.settings.WritePath("", "helppath", "/srv/ヘルプ josé");
    services.settings.WriteString("", "helpurl", "https://help.example/");
    services.settings.WriteInteger("", "helpconnect", 0);
    services.settings.WriteInteger("", "helpconnect_ask", 0);
    {
        THelpControl control("/opt/q3");
        EXPECT_EQ(control.HelpPath, fs::path("/srv/ヘルプ josé"));
        EXPECT_EQ(control.HelpUrl, "https://help.example/");
        EXPECT_FALSE(control.HelpConnect);
        EXPECT_FALSE(control.HelpConnectAsk);
        // Only this flag changes; at destruction it is written back as 1 while helpconnect_ask
        // keeps its stored 0.
        control.HelpConnect = true;
    }
    EXPECT_EQ(services.settings.ReadInteger("", "helpconnect", -1), 1);
    EXPECT_EQ(services.settings.ReadInteger("", "helpconnect_ask", -1), 0);
}

// Rooted at the program's own folder, LocalUrl must give a non-empty file address for every page
// the editor asks for, and each file must be a Japanese UTF-8 HTML page.
TEST(Help, EveryPageIsShippedBesideTheEditor) {
    edtest::Services services;
    THelpControl control(testutil::BinDir());
    for (const char* page : kPages) {
        SCOPED_TRACE(page);
        const QUrl url = control.LocalUrl(page);
        ASSERT_FALSE(url.isEmpty());
        const std::string text = testutil::ReadFileBytes(url.toLocalFile().toStdString());
        EXPECT_NE(text.find("<html lang=\"ja\">"), std::string::npos);
        EXPECT_NE(text.find("<meta charset=\"UTF-8\">"), std::string::npos);
    }
}
