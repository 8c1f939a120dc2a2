// links: zinstall
// The setup program's work under a temporary home: the player's path for the editor, the
// machine-wide copy only where it may be written, the file type the freedesktop way (MIME
// package, desktop entry, icon, default application) after a Yes, nothing of it after a No,
// the same files on a second run, its boxes and exit codes, and the cache tools only when
// they are installed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/settings.h"
#include "platform/testing/doubles.h"
#include "testutil.h"
#include "tools/install/setup.h"

namespace fs = std::filesystem;
using testutil::sj;
using tools::install::TSetup;
using tools::install::TSetupPaths;

namespace {

// A home of its own: the program folder (with our icon in it), the XDG folders, the user's
// settings file installed as the settings service, and a machine-wide folder it may write.
struct Home {
    // Declared first because root is built from dir.path(), and members are set up in declaration
    // order, so the folder exists before root and program are computed.
    testutil::TempDir dir;
    fs::path root{dir.path()};
    // The program folder's name holds non-ASCII characters and a space, so every path setup writes
    // from it (player, editor, icon, Exec line) has to carry them through intact.
    fs::path program = root / "程序 josé" / "bin";
    // This file lies under root/config, the config home that Paths() gives, so it is the same file
    // that the first test later reads back directly with IniValue.
    plat::IniSettings userSettings{root / "config/tavor/Quillery3.conf"};
    // Makes userSettings the settings service for as long as the Home lives; the failure test puts
    // its own guard on top of this one for a single case.
    plat::ServiceGuard<plat::SettingsStore> settingsGuard{&plat::Services::settings, &userSettings};
    // Replies are queued with Queue before Run; each box the setup shows is recorded in boxes,
    // with its kind, text, shown text and buttons.
    plat::ScriptedDialogs dialogs;
    // Records each process the setup starts; the tests expect it to stay empty unless FindTool
    // returns a path.
    plat::FakeProcessStarter processes;

    // Setup installs the icon from the program folder, so the icon is copied there first; the
    // first test compares the installed icon with this source byte for byte.
    Home() {
        fs::create_directories(program);
        fs::copy(testutil::BinDir() + "zf3file.svg", program / "zf3file.svg");
    }
    // Every path points inside root: the machine-wide settings file under etc/xdg, then the data
    // and config homes as XDG_DATA_HOME and XDG_CONFIG_HOME would give them.
    TSetupPaths Paths() const {
        return {program, root / "etc/xdg/tavor/Quillery3.conf", root / "data", root / "config"};
    }
    // FindTool returns an empty path, so no cache tool counts as installed and Run starts nothing;
    // CacheToolsRunOnlyWhenInstalled replaces it.
    TSetup Setup() const {
        TSetup setup(Paths());
        setup.FindTool = [](const QString&) { return fs::path(); };
        return setup;
    }
    // Every file below the home but the program folder, with its bytes.
    std::map<std::string, std::string> Files() const {
        // Keys are paths relative to root, so two snapshots of the same Home compare equal.
        // Anything whose path contains the program folder's name is left out, which keeps the
        // copied icon from counting.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file() && entry.path().string().find("程序") == std::string::npos)
                files[fs::relative(entry.path(), root).string()] = testutil::ReadFileBytes(entry.path().string());
        return files;
    }
    // Reads a file by its path relative to root, e.g. "config/mimeapps.list".
    std::string Read(const std::string& relative) const { return testutil::ReadFileBytes((root / relative).string()); }
};

// A key such as "runtime/exefile" means group runtime, key exefile in IniFormat; a missing key
// gives an empty string, because toString of an invalid QVariant is empty.
std::string IniValue(const fs::path& file, const QString& key) {
    QSettings ini(plat::ShownPath(file), QSettings::IniFormat);
    return ini.value(key).toString().toStdString();
}

// The five files a Yes produces, relative to root. The No test expects none of them to exist, and
// the second-run test expects all of them.
const char* const kAssociationFiles[] = {
    "data/tavor/Quillery3-filetypes.conf",
    "data/mime/packages/tavor-quillery3.xml",
    "data/applications/tavor-quillery3.desktop",
    "data/icons/hicolor/scalable/mimetypes/application-x-zf3file.svg",
    "config/mimeapps.list",
};

}  // namespace

// One Yes is queued for the question; the completion box that follows needs no queued reply here.
TEST(Setup, YesRegistersThePlayerAndTheFileTypeForTheUser) {
    Home home;
    home.dialogs.Queue(plat::mrYes);
    TSetup setup = home.Setup();
    EXPECT_EQ(setup.Run(), tools::install::kSetupDone);

    // ASSERT rather than EXPECT, so boxes[1] is never indexed when fewer boxes were shown.
    ASSERT_EQ(home.dialogs.boxes.size(), 2u);
    EXPECT_EQ(home.dialogs.boxes[0].kind, plat::MsgKind::Confirmation);
    EXPECT_EQ(home.dialogs.boxes[0].text, sj("拡張子の関連付けを行いますか？\r\n関連付けられる拡張子は .zf3 です。"));
    EXPECT_EQ(home.dialogs.boxes[0].buttons, plat::mbYesNo);
    EXPECT_EQ(home.dialogs.boxes[1].kind, plat::MsgKind::Information);
    EXPECT_EQ(home.dialogs.boxes[1].text, sj("セットアップ完了しました。"));

    // The editor reads the player's path from the user's settings; the machine-wide copy too.
    const std::string player = (home.program / "zorbelplay").string();
    // The value is read through the settings service here, and the next line reads the file on
    // disk, so both views must agree.
    EXPECT_EQ(home.userSettings.ReadPath("runtime", "exefile"), home.program / "zorbelplay");
    EXPECT_EQ(IniValue(home.root / "config/tavor/Quillery3.conf", QStringLiteral("runtime/exefile")), player);
    // The machine-wide copy gets the same player path, because the test home's etc folder can be
    // written.
    EXPECT_EQ(IniValue(home.root / "etc/xdg/tavor/Quillery3.conf", QStringLiteral("runtime/exefile")), player);

    // The registry-shaped values of the file type.
    const fs::path classes = home.root / "data/tavor/Quillery3-filetypes.conf";
    // The program folder contains a space, so the command below needs the quotes around the editor
    // and around %1.
    const std::string editor = (home.program / "quillery").string();
    // The keys follow a registry layout: the extension names the class, the class carries its
    // display name, icon and edit verb, and the verb's command passes the file as %1.
    const std::pair<const char*, std::string> values[] = {
        {".zf3/Default", "zf3file"},
        {"zf3file/Default", "Zorbel Script File ver.3"},
        {"zf3file/DefaultIcon/Default", (home.program / "zf3file.svg").string()},
        {"zf3file/shell/edit/Default", "編集(&E)"},
        {"zf3file/shell/edit/command/Default", "\"" + editor + "\" \"%1\""},
    };
    // Each key is streamed on failure, so a failing row names its own key.
    for (const auto& [key, value] : values) EXPECT_EQ(IniValue(classes, QString::fromUtf8(key)), value) << key;

    // The freedesktop forms.
    const std::string mime = home.Read("data/mime/packages/tavor-quillery3.xml");
    // Substring checks only, so the rest of the XML (namespace, comments, order) may change
    // without breaking the test.
    EXPECT_NE(mime.find("<mime-type type=\"application/x-zf3file\">"), std::string::npos) << mime;
    EXPECT_NE(mime.find("<glob pattern=\"*.zf3\"/>"), std::string::npos) << mime;
    const std::string desktop = home.Read("data/applications/tavor-quillery3.desktop");
    // rfind with position 0 only matches at the start, so this checks the file begins with the
    // group header.
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u);
    // The editor path is quoted because of the space in the program folder, and %f passes a single
    // file.
    EXPECT_NE(desktop.find("\nExec=\"" + editor + "\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-zf3file;\n"), std::string::npos) << desktop;
    EXPECT_EQ(home.Read("data/icons/hicolor/scalable/mimetypes/application-x-zf3file.svg"),
              testutil::ReadFileBytes(testutil::BinDir() + "zf3file.svg"));
    // The whole file is compared, because no mimeapps.list existed before, so the setup writes
    // just its own group and line.
    EXPECT_EQ(home.Read("config/mimeapps.list"), "[Default Applications]\napplication/x-zf3file=tavor-quillery3.desktop\n");
    // The FindTool in Home finds nothing, so no cache tool may be started.
    EXPECT_TRUE(home.processes.started.empty());
}

// Three replies: the first run's question and its completion box, then the second run's question.
TEST(Setup, ASecondRunLeavesTheSameFiles) {
    Home home;
    home.dialogs.Queue(plat::mrYes);
    home.dialogs.Queue(plat::mrOk);
    home.dialogs.Queue(plat::mrYes);
    ASSERT_EQ(home.Setup().Run(), tools::install::kSetupDone);
    const auto first = home.Files();
    ASSERT_EQ(home.Setup().Run(), tools::install::kSetupDone);
    // The byte-for-byte maps must be equal, so the second run adds no file and changes none;
    // mimeapps.list, for example, still holds one line for the type.
    EXPECT_EQ(home.Files(), first);
    // Checks that the snapshot really contains every association file, so the equality above is
    // not met by two empty maps.
    for (const char* file : kAssociationFiles) EXPECT_EQ(first.count(file), 1u) << file;
}

// A No still leaves the player's path written, but the run returns kSetupDeclined.
TEST(Setup, NoRegistersThePlayerOnlyAndExitsWithTwo) {
    Home home;
    home.dialogs.Queue(plat::mrNo);
    EXPECT_EQ(home.Setup().Run(), tools::install::kSetupDeclined);
    // Only the question is shown: a No gets no completion box.
    EXPECT_EQ(home.dialogs.boxes.size(), 1u);
    EXPECT_EQ(home.userSettings.ReadPath("runtime", "exefile"), home.program / "zorbelplay");
    // The machine-wide copy is still written when the answer is No.
    EXPECT_TRUE(fs::exists(home.root / "etc/xdg/tavor/Quillery3.conf"));
    for (const char* file : kAssociationFiles) EXPECT_FALSE(fs::exists(home.root / file)) << file;
    EXPECT_TRUE(home.processes.started.empty());
}

// A machine-wide file that cannot be written is left out, and the run still counts as done.
TEST(Setup, AMachineWideFolderTheUserMayNotWriteIsSkipped) {
    Home home;
    // A file stands where a folder on the way would be: nobody, not even root, can write there.
    testutil::WriteFileBytes(home.dir / "etc", "not a folder");
    // MayWrite is static and can be asked without a TSetup.
    EXPECT_FALSE(TSetup::MayWrite(home.root / "etc/xdg/tavor/Quillery3.conf"));
    home.dialogs.Queue(plat::mrYes);
    EXPECT_EQ(home.Setup().Run(), tools::install::kSetupDone);
    // The last box is still the completion message: skipping the machine-wide copy is not a
    // failure.
    EXPECT_EQ(home.dialogs.boxes.back().text, sj("セットアップ完了しました。"));
    EXPECT_EQ(home.userSettings.ReadPath("runtime", "exefile"), home.program / "zorbelplay");
    // The blocking file is left untouched.
    EXPECT_EQ(testutil::ReadFileBytes(home.dir / "etc"), "not a folder");
}

TEST(Setup, FailuresShowTheirBoxAndExitWithMinusOne) {
    struct Case {
        const char* what;
        plat::MsgKind kind;
        std::string shown;  // UTF-8; %1 stands for the home folder with its final "/"
        size_t boxes;       // the question comes before the file type only
    };
    // The shared first line of the write failures; the no-program-folder case has its own message
    // instead.
    const std::string failed = "レジストリの書き込みに失敗しました\r\n";
    const Case cases[] = {
        {"no program folder", plat::MsgKind::Error, "ファイルのパスが取得できませんでした", 1},
        {"user settings", plat::MsgKind::Error, failed + "設定を書き込めません（No space left on device）", 1},
        {"user settings file", plat::MsgKind::Error,
         failed + "設定ファイル「%1blocked/tavor/Quillery3.conf」に書き込めません（Not a directory）", 1},
        {"file type", plat::MsgKind::Plain,
         failed + "設定ファイル「%1data/tavor/Quillery3-filetypes.conf」に書き込めません（Not a directory）", 2},
        {"desktop files", plat::MsgKind::Plain,
         failed + "フォルダ「%1data/mime/packages」を作成できません（Not a directory）", 2},
    };
    // A fresh Home for each case, so a blocking file or a failing store never carries over into
    // the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Home home;
        // Only the user-settings case installs this store; failFlush makes its flush fail.
        plat::MemorySettings failing;
        // Its folder is made impossible in the user-settings-file case by a file named blocked.
        plat::IniSettings blocked(home.root / "blocked/tavor/Quillery3.conf");
        TSetupPaths paths = home.Paths();
        const std::string what = c.what;
        // Without a program folder the run fails before the question, so exactly one box is shown.
        if (what == "no program folder") paths.ProgramFolder.clear();
        if (what == "user settings") failing.failFlush = true;
        if (what == "user settings file") testutil::WriteFileBytes(home.dir / "blocked", "not a folder");
        // A file named data blocks the first write under the data home, the file-type conf; this
        // happens after the question, hence two boxes, and the box kind is Plain.
        if (what == "file type") testutil::WriteFileBytes(home.dir / "data", "not a folder");
        // Here data/tavor can still be made, so the file-type conf succeeds and the failure comes
        // at creating data/mime/packages.
        if (what == "desktop files") testutil::WriteFileBytes(home.dir / "data/mime", "not a folder");
        plat::SettingsStore* store = &home.userSettings;
        if (what == "user settings") store = &failing;
        if (what == "user settings file") store = &blocked;
        // Declared after the Home, so it is destroyed before the Home's own guard.
        plat::ServiceGuard<plat::SettingsStore> guard(&plat::Services::settings, store);
        home.dialogs.Queue(plat::mrYes);
        TSetup setup(paths);
        // FindTool finds a tool in every case, so an empty processes.started shows the failures
        // stop before any cache tool runs.
        setup.FindTool = [](const QString&) { return fs::path("/usr/bin/tool"); };
        const int code = setup.Run();
        EXPECT_EQ(code, tools::install::kSetupFailed);
        // -1 & 0xFF is 255, the exit status a shell reports for kSetupFailed.
        EXPECT_EQ(code & 0xFF, 255);  // as the shell sees it
        ASSERT_EQ(home.dialogs.boxes.size(), c.boxes);
        EXPECT_EQ(home.dialogs.boxes.back().kind, c.kind);
        // The %1 is replaced by ShownPath(root / ""), which ends in "/", so "%1data/..." becomes
        // the full path without a doubled separator.
        EXPECT_EQ(home.dialogs.boxes.back().shown.toStdString(),
                  QString::fromStdString(c.shown).replace(QStringLiteral("%1"), plat::ShownPath(home.root / "")).toStdString());
        // Failure boxes carry only an OK button.
        EXPECT_EQ(home.dialogs.boxes.back().buttons, plat::mbOK);
        EXPECT_TRUE(home.processes.started.empty());
    }
}

// Runs the built quilleryinstall binary as a child process, not TSetup in-process.
TEST(Setup, WithoutADisplayItSaysSoAndWritesNothing) {
    testutil::TempDir dir;
    const fs::path root(dir.path());
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All three are removed, so Qt finds no display and no forced platform plugin.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    // HOME and the XDG folders point into the temporary root, so any file the program wrote would
    // land there and be caught below.
    env.insert(QStringLiteral("HOME"), plat::ShownPath(root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), plat::ShownPath(root / "config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), plat::ShownPath(root / "data"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), plat::ShownPath(root / "etc"));
    setup.setProcessEnvironment(env);
    setup.start(QString::fromStdString(testutil::BinDir() + "quilleryinstall"), {});
    ASSERT_TRUE(setup.waitForFinished(60000));
    // A normal exit means the missing display was handled rather than ending in an abort.
    EXPECT_EQ(setup.exitStatus(), QProcess::NormalExit);  // no abort
    // Exit code 1 is distinct from kSetupDone, kSetupDeclined and the 255 of kSetupFailed.
    EXPECT_EQ(setup.exitCode(), 1);
    // Standard error must hold exactly the message and one newline.
    EXPECT_EQ(setup.readAllStandardError().toStdString(), std::string(tools::install::kNoDisplayMessage) + "\n");
    std::vector<std::string> written;
    // Every entry below the root counts, folders included, so an empty list means nothing at all
    // was created.
    for (const auto& entry : fs::recursive_directory_iterator(root)) written.push_back(entry.path().string());
    // The streamed front() is only evaluated when the expectation fails, so it never reads from an
    // empty vector.
    EXPECT_TRUE(written.empty()) << written.front();
}

// Only update-mime-database is found; every other tool name gets an empty path.
TEST(Setup, CacheToolsRunOnlyWhenInstalled) {
    Home home;
    home.dialogs.Queue(plat::mrYes);
    TSetup setup = home.Setup();
    setup.FindTool = [](const QString& name) {
        return name == QStringLiteral("update-mime-database") ? fs::path("/opt/bin/update-mime-database") : fs::path();
    };
    EXPECT_EQ(setup.Run(), tools::install::kSetupDone);
    // Exactly one start: tools not found are skipped, not run.
    ASSERT_EQ(home.processes.started.size(), 1u);
    EXPECT_EQ(home.processes.started[0].program, fs::path("/opt/bin/update-mime-database"));
    // Its one argument is the mime folder under the data home.
    EXPECT_EQ(home.processes.started[0].arguments, std::vector<std::string>{(home.root / "data/mime").string()});
}

TEST(Setup, TheDefaultApplicationLineIsSetAndEverythingElseKept) {
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // The line the function must leave in the [Default Applications] group.
    const std::string ours = "application/x-zf3file=tavor-quillery3.desktop";
    const Case cases[] = {
        {"no file", "", "[Default Applications]\n" + ours + "\n"},
        {"other sections only", "[Added Associations]\ntext/plain=a.desktop;\n",
         "[Added Associations]\ntext/plain=a.desktop;\n[Default Applications]\n" + ours + "\n"},
        {"no final line end", "# note", "# note\n[Default Applications]\n" + ours + "\n"},
        {"appended after the section's entries",
         "[Default Applications]\ntext/plain=a.desktop\n\n[Added Associations]\nimage/png=b.desktop\n",
         "[Default Applications]\ntext/plain=a.desktop\n" + ours + "\n\n[Added Associations]\nimage/png=b.desktop\n"},
        {"replaced where it stands, CR LF kept",
         "[Default Applications]\r\napplication/x-zf3file = old.desktop\r\ntext/plain=a.desktop\r\n",
         "[Default Applications]\r\n" + ours + "\r\ntext/plain=a.desktop\r\n"},
        {"the same line in another section is not ours",
         "[Added Associations]\napplication/x-zf3file=old.desktop;\n[Default Applications]\n",
         "[Added Associations]\napplication/x-zf3file=old.desktop;\n[Default Applications]\n" + ours + "\n"},
        {"a header without its line end", "[Default Applications]", "[Default Applications]\n" + ours + "\n"},
        {"a type that only begins like ours", "[Default Applications]\napplication/x-zf3filex=c.desktop\n",
         "[Default Applications]\napplication/x-zf3filex=c.desktop\n" + ours + "\n"},
        // Desktops take the last line of a key, across groups of the same name: each one is set.
        {"our type given twice in the group",
         "[Default Applications]\n" + ours + "\ntext/plain=a.desktop\napplication/x-zf3file=old.desktop\n",
         "[Default Applications]\n" + ours + "\ntext/plain=a.desktop\n" + ours + "\n"},
        {"our type in a second group of the same name",
         "[Default Applications]\ntext/plain=a.desktop\n[Added Associations]\n[Default Applications]\n"
         "application/x-zf3file=old.desktop",
         "[Default Applications]\ntext/plain=a.desktop\n[Added Associations]\n[Default Applications]\n" + ours},
    };
    // Each case is applied twice: once to get the expected text, then again to check the result
    // does not change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty input is treated like a missing file and gets the group header and the line.
        const std::string once = tools::install::WithDefaultApplication(c.before, "application/x-zf3file", "tavor-quillery3.desktop");
        EXPECT_EQ(once, c.after);
        // Idempotent: this is what lets a second run of the setup leave mimeapps.list byte for
        // byte the same.
        EXPECT_EQ(tools::install::WithDefaultApplication(once, "application/x-zf3file", "tavor-quillery3.desktop"), once);
    }
}

TEST(Setup, ExecArgumentsAreQuotedAndEscapedForDesktopEntries) {
    struct Case {
        const char* path;
        const char* value;  // as the .desktop file holds it
    };
    const Case cases[] = {
        {"/opt/q/quillery", "/opt/q/quillery"},  // nothing reserved: no quotes
        {"/opt/ツール/quillery", "/opt/ツール/quillery"},
        {"/home/josé/📁 box/quillery", "\"/home/josé/📁 box/quillery\""},
        {"/a\"b/q", "\"/a\\\\\"b/q\""},
        {"/a$b/q", "\"/a\\\\$b/q\""},
        {"/a`b/q", "\"/a\\\\`b/q\""},
        {"/a\\b/q", "\"/a\\\\\\\\b/q\""},
        {"/100%/q", "/100%%/q"},
        {"/a\nb/q", "\"/a\\nb/q\""},
        {"/a\tb;c&d|e(f)g*h?i#j~k'l<m>/q", "\"/a\\tb;c&d|e(f)g*h?i#j~k'l<m>/q\""},
    };
    // The path is streamed on failure to name the failing row.
    for (const Case& c : cases)
        EXPECT_EQ(tools::install::DesktopExecArgument(QString::fromUtf8(c.path)).toStdString(), c.value) << c.path;
}

namespace {

// The arguments of an Exec value as the desktop entry rules read it: the value's escapes, then
// the quoting, then the field codes (%f becomes file).
std::vector<std::string> DesktopEntryArguments(const std::string& value, const std::string& file) {
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char c = value[++i];
            unescaped += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            unescaped += value[i];
        }
    }
    // The second pass splits on spaces; runs of spaces between arguments are skipped.
    std::vector<std::string> arguments;
    size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        // In a quoted argument a backslash takes the next character literally; ++i below then
        // steps over the closing quote.
        if (unescaped[i] == '"') {
            for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
                if (unescaped[i] == '\\' && i + 1 < unescaped.size()) ++i;
                argument += unescaped[i];
            }
            ++i;
        } else {
            // An unquoted argument runs to the next space.
            for (; i < unescaped.size() && unescaped[i] != ' '; ++i) argument += unescaped[i];
        }
        // Field codes come last: %f becomes the file and %% a single %, any other code is dropped,
        // and a % at the very end is kept as it is.
        std::string expanded;
        for (size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] == '%' && k + 1 < argument.size()) {
                const char code = argument[++k];
                expanded += code == 'f' ? file : code == '%' ? "%" : "";
            } else {
                expanded += argument[k];
            }
        }
        arguments.push_back(expanded);
    }
    return arguments;
}

}  // namespace

// Runs DesktopExec on real TSetup objects and parses the result with DesktopEntryArguments.
TEST(Setup, TheDesktopEntryStartsTheEditorByTheRulesAndByTheFirstWord) {
    struct Case {
        const char* folder;
        bool quoted;
    };
    const Case cases[] = {
        {"/opt/quillery", false},
        {"/home/太郎/ツール/bin", false},
        {"/home/太郎/my tools/bin", true},
        {"/srv/a&b (2)/bin", true},
    };
    const std::string document = "/home/太郎/作品 1/first.zf3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Home home;
        TSetupPaths paths = home.Paths();
        // Only the program folder is changed; the other paths of the Home are not used by
        // DesktopExec.
        paths.ProgramFolder = c.folder;
        // Held const: DesktopExec is called without Run, so no box and no file is involved.
        const TSetup setup(paths);
        const std::string editor = std::string(c.folder) + "/quillery";
        const std::string exec = setup.DesktopExec().toStdString();
        // Quoting is expected only when the folder has a space or a reserved character such as &
        // or a parenthesis.
        EXPECT_EQ(exec.front() == '"', c.quoted) << exec;
        // The document's path has a space too, but %f is expanded after splitting, so it stays one
        // argument.
        EXPECT_EQ(DesktopEntryArguments(exec, document), (std::vector<std::string>{editor, document})) << exec;
        // xdg-open without a desktop session runs the line's first word as the program.
        if (!c.quoted) {
            // Unquoted, the text up to the first space must already be the editor's path.
            EXPECT_EQ(exec.substr(0, exec.find(' ')), editor);
        }
    }
}

TEST(Setup, PathsComeFromTheEnvironment) {
    // Sets the variables for the test and puts back what was there.
    struct Env {
        // Each name with its earlier value, or nullopt when it was unset.
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        void Set(const char* name, const char* value) {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            // A null value unsets the variable, which the unset XDG_CONFIG_DIRS case relies on.
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        }
        ~Env() {
            // Restored in reverse, so a name set twice ends with the value it had before the first
            // Set.
            for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
                if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
                else unsetenv(it->first.c_str());
            }
        }
    };
    struct Case {
        const char* configDirs;  // nullptr: unset
        const char* systemFile;
    };
    // Going by these rows, the first absolute entry wins, empty and relative entries are skipped,
    // and with no absolute entry the file falls back to /etc/xdg.
    const Case cases[] = {
        {"/opt/a:/opt/b", "/opt/a/tavor/Quillery3.conf"},
        {"relative:/opt/b", "/opt/b/tavor/Quillery3.conf"},
        {":/opt/c", "/opt/c/tavor/Quillery3.conf"},
        {"", "/etc/xdg/tavor/Quillery3.conf"},
        {"relative", "/etc/xdg/tavor/Quillery3.conf"},
        {nullptr, "/etc/xdg/tavor/Quillery3.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configDirs ? c.configDirs : "(unset)");
        // A new Env for each case, so its destructor restores the environment before the next
        // case.
        Env env;
        env.Set("XDG_DATA_HOME", "/home/josé/data");
        env.Set("XDG_CONFIG_HOME", "/home/josé/config");
        env.Set("XDG_CONFIG_DIRS", c.configDirs);
        const TSetupPaths paths = TSetupPaths::FromEnvironment("/opt/quillery");
        EXPECT_EQ(paths.ProgramFolder, fs::path("/opt/quillery"));
        EXPECT_EQ(paths.DataHome, fs::path("/home/josé/data"));
        EXPECT_EQ(paths.ConfigHome, fs::path("/home/josé/config"));
        EXPECT_EQ(paths.SystemSettingsFile, fs::path(c.systemFile));
    }
}

TEST(Setup, XdgMimeNamesOurEditorAsTheDefault) {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Skipped rather than failed on machines without xdg-mime.
    if (xdgMime.isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    Home home;
    home.dialogs.Queue(plat::mrYes);
    ASSERT_EQ(home.Setup().Run(), tools::install::kSetupDone);
    QProcess query;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), plat::ShownPath(home.root));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), plat::ShownPath(home.root / "config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), plat::ShownPath(home.root / "data"));
    // Both are removed, so the query runs as without a desktop session and answers from the files
    // under the temporary home.
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.remove(QStringLiteral("DE"));
    query.setProcessEnvironment(env);
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-zf3file")});
    ASSERT_TRUE(query.waitForFinished(60000));
    // trimmed drops the newline that ends xdg-mime's answer.
    EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(), "tavor-quillery3.desktop");
}
