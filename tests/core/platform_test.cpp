// links: Qt6::Test
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "box_keys.h"
#include "platform/testing/doubles.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/streams.h"
#include "platform/session_bus.h"
#include "platform/strings.h"
#include "testutil.h"

using namespace plat;
using testutil::sj;

// In code page 932 a double-byte character's trail byte can equal '\\', so the helpers step over
// whole characters. The backslash inside ソ is skipped and the real one at offset 2 is found.
// SafeCut moves a cut at 3, which falls inside the second ソ, back to 2. ExtractFilePath finds no
// separator in ソ followed by x, so the path is empty.
TEST(Cp932, StepsOverDoubleByteCharacters) {
    const std::string so = sj("ソ");  // 83 5C: its second byte is "\"
    ASSERT_EQ(so, "\x83\x5C");
    EXPECT_EQ(FindChar(so + "\\", '\\'), 2u);
    EXPECT_EQ(FindLastChar(so, '\\'), std::string::npos);
    EXPECT_EQ(SafeCut(so + so, 3), 2u);
    EXPECT_EQ(ExtractFileName(sj("a\\ソ.png")), sj("ソ.png"));
    EXPECT_EQ(ExtractFilePath(so + "x"), "");
}

// Conversion follows code page 932 rather than plain Shift_JIS, and a backslash stays a backslash
// in both directions.
TEST(Cp932, RoundTripsThroughUtf8AndKeepsBackslash) {
    EXPECT_EQ(ToUtf8(sj("テスト")), "テスト");
    EXPECT_EQ(ToUtf8("a\\b"), "a\\b");
    EXPECT_EQ(FromUtf8("～"), "\x81\x60");  // CP932, not Shift_JIS
}

// Only ASCII letters fold. Trail bytes that look like 'A' and 'a' inside two different katakana
// are left alone, so those characters stay distinct.
TEST(Cp932, CaseFoldingLeavesTrailBytes) {
    const std::string a = "\x83\x41";  // ア
    const std::string small_tu = "\x83\x61";  // ッ
    EXPECT_FALSE(SameText(a, small_tu));
    EXPECT_TRUE(SameText("AbC", "aBc"));
    EXPECT_EQ(UpperAscii("\x83\x61" "a"), "\x83\x61" "A");
}

TEST(Cp932, StrictConversionFailsWhereTheLenientOneReplaces) {
    std::string out;
    EXPECT_TRUE(TryFromUtf8("a\xE3\x82\xA2", out));  // aア
    EXPECT_EQ(out, "a\x83\x41");
    EXPECT_FALSE(TryFromUtf8("a\xC3\xA9" "b", out));  // é has no code-page-932 form
    EXPECT_EQ(FromUtf8("a\xC3\xA9" "b"), "a??b");
    // A failed strict conversion leaves nothing half done for the next one.
    EXPECT_EQ(FromUtf8("\xE3\x82\xA2"), "\x83\x41");
    EXPECT_TRUE(TryFromUtf8("\xE3\x82\xA2", out));
    EXPECT_EQ(out, "\x83\x41");
}

// Trim and TrimmedView strip spaces, tabs, CR and LF from both ends and keep a double-byte
// character whole. StrToIntDef takes an optional sign and decimal digits within the 32-bit range.
// Overflow, empty text, trailing junk, a lone sign and full-width digits all give the default 99.
TEST(Cp932, TrimAndIntegers) {
    EXPECT_EQ(Trim("\t  x y \r\n"), "x y");
    EXPECT_EQ(TrimmedView("\t  x y \r\n"), "x y");
    EXPECT_EQ(TrimmedView(" \x83\x41 "), "\x83\x41");
    EXPECT_EQ(TrimmedView(" \r\n"), "");
    struct Case { const char* text; int32_t expected; } cases[] = {
        {"12", 12}, {"-7", -7}, {"+3", 3}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", 99}, {"", 99}, {"1a", 99}, {"-", 99}, {"１", 99},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, 99), c.expected) << c.text;
}

// Lines split at CR LF, lone CR or lone LF, and a NUL ends the text, so "e" is dropped. Text()
// writes CR LF after each line, so "x\r\n\r\n" round-trips as two lines, the second one empty.
TEST(StringList, SplitsAndJoinsLines) {
    TStringList list;
    // The explicit length makes the string keep the embedded NUL and the bytes after it.
    list.SetText(std::string("a\r\nb\rc\nd\0e", 11));
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
    list.SetText("x\r\n\r\n");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(), "x\r\n\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
}

// Names match case-insensitively and the first match wins; the value is everything after the first
// '='. A line without '=' has no name. SetValue keeps the line in place but writes the name as
// given.
TEST(StringList, NameLookupIsCaseInsensitiveFirstMatch) {
    TStringList list;
    list.Add("Key=1");
    list.Add("key=2=3");
    list.Add("plain");
    EXPECT_EQ(list.IndexOfName("KEY"), 0);
    EXPECT_EQ(list.Values("kEy"), "1");
    EXPECT_EQ(list.ValueFromIndex(1), "2=3");
    EXPECT_EQ(list.IndexOfName("plain"), -1);
    list.SetValue("KEY", "9");
    EXPECT_EQ(list[0], "KEY=9");
}

// IsSafeRelativeName rejects empty names, ".." parts, absolute paths and a single letter followed
// by a colon. IsBareName also rejects any separator, any other colon and control bytes. A
// backslash that is the trail byte of ソ or ― is no separator. After a lead byte with no valid
// trail, though, the next byte stands alone, so '/' or '\\' there still counts.
TEST(Files, SafeNames) {
    struct Case { std::string name; bool relative; bool bare; } cases[] = {
        {"a.png", true, true}, {"", false, false}, {"..", false, false}, {"a/../b", false, false},
        {"/etc/passwd", false, false}, {"c:x", false, false}, {"d\\e.png", true, false},
        {sj("ソ.png"), true, true}, {"a\x01", true, false}, {"x:y", false, false}, {"ab:c", true, false},
        // A lead byte without a valid second byte frees the separator after it once decoded.
        {"\x81/..", false, false}, {"a\x85\\b", true, false}, {sj("―.txt"), true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeRelativeName(c.name), c.relative) << c.name;
        EXPECT_EQ(IsBareName(c.name), c.bare) << c.name;
    }
}

// WorkPath treats backslashes as separators and matches each part regardless of ASCII case. It
// accepts either a folder plus a name or one joined string. A name with no matching file is not
// found.
TEST(Files, WorkNamesResolveWithoutRegardToAsciiCase) {
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "Pic/Image.PNG", "x");
    EXPECT_TRUE(FileExists(WorkPath(dir.path(), "pic\\image.png")));
    EXPECT_TRUE(FileExists(WorkPath(dir.path() + "pic\\image.png")));
    EXPECT_FALSE(FileExists(WorkPath(dir.path(), "pic\\other.png")));
    EXPECT_EQ(ListFolder(dir.path()).size(), 1u);
}

// Read returns how many bytes it got (2 from position 1 of 3), while ReadBuffer throws EReadError
// when fewer bytes than asked are available. Opening a missing file or a folder for reading throws
// EFOpenError.
TEST(Streams, ShortReadRaises) {
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    m.SetPosition(1);
    char buf[4];
    EXPECT_EQ(m.Read(buf, 4), 2);
    m.SetPosition(0);
    EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
    EXPECT_THROW(TFileStream("/nonexistent/x", FileMode::OpenRead), EFOpenError);
    testutil::TempDir dir;
    EXPECT_THROW(TFileStream(dir.path(), FileMode::OpenRead), EFOpenError);
}

// ScriptedDialogs answers from its queue in order; with nothing queued, the abort/ignore box
// answered mrAbort. Every call, InputQuery included, is recorded with its text, kind, buttons and
// default button, which is 0 when the caller named none.
TEST(Dialogs, ScriptedAnswersInOrderAndRecords) {
    ScriptedDialogs dialogs;
    dialogs.Queue(mrNo);
    EXPECT_EQ(Dialogs().MessageDlg(sj("保存しますか？"), MsgKind::Confirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(Dialogs().MessageDlg("x", MsgKind::Error, mbAbortIgnore), mrAbort);
    std::string value = "v";
    dialogs.Queue(mrOk, "typed");
    EXPECT_TRUE(Dialogs().InputQuery("c", "p", value));
    EXPECT_EQ(value, "typed");
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[0].text, sj("保存しますか？"));
    EXPECT_EQ(dialogs.boxes[0].buttons, mbYesNoCancel);
    EXPECT_EQ(dialogs.boxes[1].kind, MsgKind::Error);
    // The button the caller made the default is kept for the test to read.
    EXPECT_EQ(dialogs.boxes[0].defaultButton, 0u);
    Dialogs().MessageDlg("x", MsgKind::Error, mbAbortIgnore, mbIgnore);
    EXPECT_EQ(dialogs.boxes.back().defaultButton, unsigned(mbIgnore));
}

// QtDialogs makes the caller's default button the box's default, so pressing Return chooses it. A
// default that is not among the box's buttons is not shown as default, and Return then answers
// mrOk on the OK/Cancel box.
TEST(Dialogs, ReturnPressesTheButtonTheCallerMadeTheDefault) {
    QtDialogs boxes;
    const struct {
        const char* what;
        unsigned buttons;
        unsigned defaultButton;
        QMessageBox::StandardButton shownDefault;
        int answer;
    } cases[] = {
        {"a box that asks to stop", mbAbortIgnore, mbAbort, QMessageBox::Abort, mrAbort},
        {"a box that only warns", mbAbortIgnore, mbIgnore, QMessageBox::Ignore, mrIgnore},
        {"a question whose safe answer is No", mbYesNoCancel, mbNo, QMessageBox::No, mrNo},
        {"a default that is not among the buttons is left out", mbOKCancel, mbAbort, QMessageBox::NoButton, mrOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int answer = mrNone;
        const auto seen = testutil::PressOnBoxes(
            [&] { answer = boxes.MessageBox(QStringLiteral("x"), MsgKind::Error, c.buttons, c.defaultButton); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].defaultButton, c.shownDefault);
        EXPECT_TRUE(seen[0].closedByKey);
        EXPECT_EQ(answer, c.answer);
    }
}

namespace {

// A listening-capable socket file at path, as a running bus leaves in the runtime folder.
bool MakeSocketFile(const std::string& path) {
    // Binding a Unix socket creates its file at path. The descriptor is closed at once, but the
    // file remains for the test.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size check leaves room in sun_path for the terminating NUL copied below.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// Derived only so the test can create the setup; a scoped instance applies it to the process
// environment.
class SessionBusSetupForTest : public TSessionBusSetup {};

}  // namespace

// A session address that is set, even to an empty string, counts as reachable, and so does a
// non-empty accessibility address. Otherwise the runtime folder must hold a socket named "bus". A
// regular file there, an empty folder, or an empty or unset runtime path all give false.
TEST(SessionBus, ReachableByAnAddressOrTheRuntimeFoldersSocketOnly) {
    testutil::TempDir withSocket, withFile, empty;
    ASSERT_TRUE(MakeSocketFile(withSocket / "bus"));
    testutil::WriteFileBytes(withFile / "bus", "not a socket");
    const std::string socketFolder = withSocket.path(), fileFolder = withFile.path(), emptyFolder = empty.path();
    struct Case {
        const char* bus;
        const char* accessibility;
        const char* runtime;
        bool reachable;
    } const cases[] = {
        {"unix:path=/run/user/1000/bus", nullptr, nullptr, true},
        {"", nullptr, emptyFolder.c_str(), true},  // set, even empty: the bus library takes it
        {nullptr, "unix:path=/tmp/a11y", nullptr, true},
        {nullptr, "", nullptr, false},
        {nullptr, nullptr, socketFolder.c_str(), true},
        {nullptr, nullptr, fileFolder.c_str(), false},
        {nullptr, nullptr, emptyFolder.c_str(), false},
        {nullptr, nullptr, "", false},
        {nullptr, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bus ? c.bus : "(unset)") + " / " + (c.accessibility ? c.accessibility : "(unset)") +
                     " / " + (c.runtime ? c.runtime : "(unset)"));
        EXPECT_EQ(SessionBusReachable(c.bus, c.accessibility, c.runtime), c.reachable);
    }

    // The setup says "none" only where no bus is reachable, and leaves a bus that is alone.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder is saved and put back at the end because the test overwrites process-wide
    // variables.
    const std::string savedRuntime = runtime ? runtime : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("AT_SPI_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", socketFolder.c_str(), 1);
    { SessionBusSetupForTest setup; }
    // With both addresses unset but a socket in the runtime folder, the setup leaves the session
    // address unset.
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    setenv("XDG_RUNTIME_DIR", emptyFolder.c_str(), 1);
    { SessionBusSetupForTest setup; }
    // With an empty runtime folder no bus is reachable, so the setup sets the session address to
    // "disabled:".
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

namespace {

namespace fs = std::filesystem;

// This process looks for programs in one folder only, while the guard lives.
class PathOnly {
public:
    // Saves PATH on construction and puts it back on destruction. Copying is deleted so that only
    // one guard restores it.
    explicit PathOnly(const std::string& folder) : saved_(qgetenv("PATH")) { qputenv("PATH", QByteArray(folder.c_str())); }
    ~PathOnly() { qputenv("PATH", saved_); }
    PathOnly(const PathOnly&) = delete;
    PathOnly& operator=(const PathOnly&) = delete;

private:
    QByteArray saved_;
};

// A stand-in "xdg-open" in folder: a shell script that uses the shell's own commands only.
void WriteOpener(const std::string& folder, const std::string& body) {
    // The folder must end with a separator, since the name is joined by plain concatenation. Owner
    // execute permission lets the script run.
    const std::string path = folder + "xdg-open";
    testutil::WriteFileBytes(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

// OpenUrl reports success only when the opener exits with status 0. Exit 3, exit 1, death by
// signal and no opener on PATH all give false.
TEST(OpenUrl, TheOpenersExitStatusTellsWhetherThePageWasShown) {
    // The opener keeps its arguments beside itself, so the test sees what reached it.
    const std::string keep = "printf '%s\\n' \"$#\" \"$1\" > \"${0%/*}/arguments\"\n";
    const struct {
        const char* what;
        const char* opener;  // the script's body; null: no opener at all
        bool shown;
    } cases[] = {
        {"the opener hands the page on", "exit 0\n", true},
        {"no method available", "exit 3\n", false},
        {"the opener fails otherwise", "exit 1\n", false},
        {"the opener is killed", "kill -KILL $$\n", false},
        {"no opener installed", nullptr, false},
    };
    // Fully encoded, the spaces and the accented and Japanese letters of the path become percent
    // escapes, so the URL must reach the opener as a single argument.
    const QString url = QUrl::fromLocalFile(QStringLiteral("/srv/ヘルプ josé/a b.htm")).toString(QUrl::FullyEncoded);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        if (c.opener) WriteOpener(dir.path(), keep + c.opener);
        const PathOnly path(dir.path());
        QtProcessStarter starter;
        EXPECT_EQ(starter.OpenUrl(url), c.shown);
        if (c.opener) {
            // One argument, never split or rewritten by a shell.
            ASSERT_TRUE(fs::exists(dir / "arguments"));
            // The script wrote its argument count first, then its first argument.
            EXPECT_EQ(testutil::ReadFileBytes(dir / "arguments"), "1\n" + url.toStdString() + "\n");
        }
    }
}

// With a short patience the opener is still running when OpenUrl returns, and that counts as
// shown. The test then releases the opener and checks that it was not killed: it writes its
// argument to "done" and its process ends by itself.
TEST(OpenUrl, AnOpenerStillBusyAfterThePatienceHasTheUrlAndIsLeftRunning) {
    // The opener waits until the test lets it go, so it is busy whatever the machine's pace.
    testutil::TempDir dir;
    WriteOpener(dir.path(), "printf '%s' $$ > \"${0%/*}/pid\"\n"
                            "while [ ! -e \"${0%/*}/go\" ]; do /bin/sleep 0.01; done\n"
                            "printf '%s' \"$1\" > \"${0%/*}/done\"\n");
    const PathOnly path(dir.path());
    QtProcessStarter starter(50);
    // True here although the opener is still waiting for the "go" file.
    ASSERT_TRUE(starter.OpenUrl(QStringLiteral("https://help.example/a.htm")));
    testutil::WriteFileBytes(dir / "go", "");
    // Not killed: it finishes its work, and ends by itself.
    const auto ended = [&] {
        if (!fs::exists(dir / "done")) return false;
        const pid_t pid = std::stoi(testutil::ReadFileBytes(dir / "pid"));
        // Signal 0 only probes the process; ESRCH means it no longer exists.
        return kill(pid, 0) != 0 && errno == ESRCH;
    };
    // Waits up to 60000 milliseconds for the released opener to finish.
    EXPECT_TRUE(QTest::qWaitFor(ended, 60000));
    EXPECT_EQ(testutil::ReadFileBytes(dir / "done"), "https://help.example/a.htm");
}
