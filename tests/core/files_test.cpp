// Host paths beside work names, the one replacing write every writer uses, and the services
// bundle that tests swap pieces of.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/zorbel_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program.h"
#include "platform/settings.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"
#include "testutil.h"

namespace fs = std::filesystem;
using namespace plat;
using testutil::sj;

namespace {

// Runs `work` on a thread that file permissions bind as they bind an ordinary user, so that a
// read-only folder is read-only even where the tests run as the superuser (as CI does).
// Capabilities belong to a thread: the rest of the test program keeps its own. Returns false
// when the thread could not give them up.
bool RunWithoutOverridingPermissions(const std::function<void()>& work) {
    // Set on the worker thread and read only after join, so the result is seen without any further
    // locking.
    bool dropped = false;
    // A new thread is used so the dropped capabilities stay with it; join waits until work has
    // finished.
    std::thread([&] {
        // Version 3 of the header with pid 0 names the calling thread. Its two data words cover
        // capability numbers 0 to 63.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        // If reading the capabilities fails, the thread returns with dropped still false, and work
        // never runs.
        if (syscall(SYS_capget, &header, data) != 0) return;
        // Each capability is one bit: cap / 32 picks the word and cap % 32 the bit. For example,
        // CAP_FOWNER (3) clears bit 3 of word 0. Only the effective set changes.
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        // The lowered set is written back; on failure work is skipped, and the caller sees false.
        if (syscall(SYS_capset, &header, data) != 0) return;
        dropped = true;
        // Runs only once the overrides are gone, so permission checks apply to it as they would to
        // an ordinary user.
        work();
    }).join();
    return dropped;
}

// Names of the files in a folder, to see that no temporary file stayed behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    // Only the final name component is kept, as raw bytes.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().native());
    // Sorted so that comparisons with expected vectors do not depend on the order of the directory
    // listing.
    std::sort(names.begin(), names.end());
    return names;
}

// Creates or truncates the file and writes the bytes. Close is called explicitly, because buffered
// write failures only surface there.
void WriteText(const HostPath& path, const std::string& text) {
    TFileStream stream(path, FileMode::Create);
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.Close();
}

// Names in a folder that are ReplaceFile's temporary files.
int Temporaries(const fs::path& folder) {
    int count = 0;
    // Only names that match ReplaceFile's temporary pattern are counted.
    for (const std::string& name : Names(folder)) count += IsReplaceTemporary(name) ? 1 : 0;
    return count;
}

// The two ways a replacing write takes: an unnamed file, or a temporary name where the file
// system has no unnamed files.
struct Way {
    const char* what;
    // True writes through a file with no name until it is linked in, false through a visible
    // temporary name.
    bool unnamed;
};
// Each ReplaceFile test that loops over these runs once per way.
constexpr Way kWays[] = {{"unnamed", true}, {"named", false}};

// Forces one way for a scope. The destructor always sets unnamed back, even when an ASSERT leaves
// the scope early, rather than the setting that was in force before.
class WayGuard {
public:
    explicit WayGuard(const Way& way) { UseUnnamedTemporaries(way.unnamed); }
    ~WayGuard() { UseUnnamedTemporaries(true); }
};

// A fixed moment long past, and one far ahead, as file times.
void SetFileTime(const fs::path& path, time_t seconds) {
    // The access and modification times are set alike. AT_SYMLINK_NOFOLLOW ages a link itself
    // rather than its target, which the stale-temporary test relies on.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failure here.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}
constexpr time_t kLongAgo = 1000000000;  // 2001
constexpr time_t kFarAhead = 4102444800;  // 2100

}  // namespace

// Folder names include characters code page 932 cannot spell, yet nested creation, existence
// checks and a document save and reload must all work through host paths.
TEST(HostPaths, FoldersCodePage932CannotSpellStayUsable) {
    testutil::TempDir dir;
    for (const std::string name : {"josé", "Grüße", "📁", "日本語"}) {
        SCOPED_TRACE(name);
        const fs::path folder = fs::path(dir.path()) / name / (name + " inner");
        // Creates both levels at once; the inner name repeats the outer one with a space added.
        ASSERT_TRUE(ForceDirectories(folder));
        EXPECT_TRUE(DirectoryExists(folder));
        // The document's own open and save.
        core::TZorbelFile doc;
        doc.New();
        const fs::path path = folder / (name + ".zf3");
        doc.SaveToFile(path);
        core::TZorbelFile again;
        again.LoadFromFile(path);
        EXPECT_EQ(again.Lines.Text(), doc.Lines.Text());
    }
}

// WorkPath finds files whatever the case of the folder and file names, with either separator, and
// returns the spelling on disk. ToWorkName refuses names code page 932 cannot spell, and ShownPath
// turns back into the same host path.
TEST(HostPaths, WorkNamesJoinHostFolders) {
    testutil::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "josé";
    ASSERT_TRUE(ForceDirectories(folder / "Data"));
    WriteText(folder / "Data" / "表紙.PNG", "x");
    struct Case {
        std::string workName;  // code page 932
        bool found;
    };
    const Case cases[] = {
        {sj("data\\表紙.png"), true}, {sj("DATA/表紙.PNG"), true}, {sj("data\\表紙.bmp"), false},
        {sj("nothere\\表紙.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workName);
        const fs::path path = WorkPath(folder, c.workName);
        EXPECT_EQ(FileExists(path), c.found);
        if (c.found) {
            // A found file comes back as it is spelled on disk, not as the work name spelled it.
            EXPECT_EQ(path, folder / "Data" / "表紙.PNG");
        }
    }
    std::string workName;
    EXPECT_TRUE(ToWorkName("表紙.png", workName));
    EXPECT_EQ(workName, sj("表紙.png"));
    EXPECT_FALSE(ToWorkName("josé.png", workName));
    EXPECT_EQ(ShownPath(folder / "a"), QString::fromStdString((folder / "a").native()));
    EXPECT_EQ(HostPathFromQ(ShownPath(folder)), folder);
}

// For every name, including "..", "./", an absolute path and the empty string,
// WorkFolders::Resolve must return exactly what WorkPath returns.
TEST(HostPaths, WorkFoldersResolveAsWorkPathDoes) {
    testutil::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "work";
    ASSERT_TRUE(ForceDirectories(folder / "Data" / "Sub"));
    WriteText(folder / "Data" / "表紙.PNG", "x");
    WriteText(folder / "Data" / "Sub" / "Deep.Wav", "x");
    WriteText(folder / "readme.TXT", "x");
    WriteText(folder / "exact.png", "x");
    const std::string names[] = {
        sj("data\\表紙.png"), sj("DATA/表紙.PNG"), sj("Data\\表紙.png"), "data\\sub\\deep.wav", "DATA\\SUB\\DEEP.WAV",
        "README.txt", "readme.TXT", "exact.png", "EXACT.PNG", "missing.png", "nothere\\deep.wav",
        "data\\missing\\deep.wav", "..\\work\\readme.txt", "./readme.txt", (folder / "readme.txt").string(), "",
    };
    WorkFolders folders;
    // The first round fills the folder listings, and the second must give the same answers from
    // them.
    for (int round = 0; round < 2; ++round) {  // the second round answers from the listings
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(folders.Resolve(folder, name), WorkPath(folder, name));
        }
    }
    // A file the program makes and remembers is found by a name in another case, as WorkPath
    // finds it on disk.
    WriteText(folder / "Data" / "New.PNG", "x");
    // Without Remember, the listing taken in the rounds above would not know New.PNG, and the
    // lookup in another case would miss it.
    folders.Remember(folder / "Data" / "New.PNG");
    EXPECT_EQ(folders.Resolve(folder, "data\\new.png"), WorkPath(folder, "data\\new.png"));
    EXPECT_EQ(folders.Resolve(folder, "data\\new.png"), folder / "Data" / "New.PNG");
}

// The parent folder does not exist, so opening fails; the message must use the Japanese wording,
// the path as ShownPath gives it, and the system's cause.
TEST(Streams, OpenFailuresAreJapaneseAndNameTheShownPath) {
    testutil::TempDir dir;
    const fs::path missing = fs::path(dir.path()) / "josé" / "se.wav";
    try {
        TFileStream stream(missing, FileMode::OpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Shown(), QStringLiteral("ファイル「%1」を開けません（No such file or directory）").arg(ShownPath(missing)));
    }
}

TEST(Streams, CloseRaisesWhenTheDataDidNotReachTheFile) {
    // Opening /dev/full succeeds, and the write only fills the buffer; running out of space is
    // reported when Close flushes.
    TFileStream full("/dev/full", FileMode::OpenWrite);
    full.WriteBuffer("abc", 3);  // buffered: the failure shows when it is flushed
    try {
        full.Close();
        FAIL();
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Shown().contains(QStringLiteral("/dev/full")));
        EXPECT_TRUE(e.Shown().contains(QStringLiteral("No space left on device")));
    }
}

// For each failure, the message carries its cause, the old file keeps "old" while it is still a
// regular file, and the folder holds only the target name.
TEST(ReplaceFile, KeepsTheOldFileAndTheCauseOnEveryFailure) {
    testutil::TempDir dir;
    const fs::path folder(dir.path());
    const fs::path target = folder / "doc.zf3";
    struct Case {
        const char* what;
        std::function<void(const HostPath&)> writer;
        QString cause;
    };
    const Case cases[] = {
        {"a full device",
         [](const HostPath&) {
             // This writer ignores the temporary file: it shows that a failure raised inside the
             // writer passes through ReplaceFile.
             TFileStream full("/dev/full", FileMode::OpenWrite);
             full.WriteBuffer(std::string(70000, 'x').data(), 70000);
             full.Close();
         },
         QStringLiteral("No space left on device")},
        {"the writer gives up", [](const HostPath& temp) {
             WriteText(temp, "half");
             throw EWriteError(QStringLiteral("書き込みを中止しました"));
         },
         QStringLiteral("書き込みを中止しました")},
        {"the rename meets a folder", [&](const HostPath& temp) {
             WriteText(temp, "new");
             fs::remove(target);
             fs::create_directories(target / "inner");
         },
         QStringLiteral("Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the previous case left at the target, including the folder from the
        // rename case.
        fs::remove_all(target);
        WriteText(target, "old");
        try {
            ReplaceFile(target, c.writer);
            FAIL() << "no failure raised";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Shown().contains(c.cause)) << e.what();
        }
        // In the rename case the target is a folder by now, so the content check is skipped.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(testutil::ReadFileBytes(target.string()), "old");
        }
        // The folder named doc.zf3 also counts as the single name here, and no temporary file is
        // left in either case.
        EXPECT_EQ(Names(folder), std::vector<std::string>{"doc.zf3"});
    }
}

TEST(ReplaceFile, ReplacesWholeAndKeepsTheOldPermissions) {
    testutil::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "josé.zf3";
    WriteText(target, "old");
    // Permissions that differ from the default show whether ReplaceFile copies them onto the new
    // file.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ReplaceFile(target, [](const HostPath& temp) { WriteText(temp, "new"); });
    EXPECT_EQ(testutil::ReadFileBytes(target.string()), "new");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"josé.zf3"});
}

TEST(ReplaceFile, EitherWayReplacesWholeAndLeavesNothingBehind) {
    // The first pass creates the target, the second replaces it after setting 0640. Then a failing
    // writer runs, and finally a brand-new file is made.
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        const WayGuard guard(way);
        testutil::TempDir dir;
        const fs::path folder(dir.path());
        const fs::path target = folder / "doc.zf3";
        // A new file, then the same file replaced: it keeps the old file's permissions.
        for (const std::string text : {"first", "second"}) {
            const bool existed = fs::exists(target);
            if (existed) {
                ASSERT_EQ(chmod(target.c_str(), 0640), 0);
            }
            ReplaceFile(target, [&](const HostPath& temp) {
                WriteText(temp, text);
                // While the writer works, the target is the old file or none, and only the
                // named way shows a name of its own.
                EXPECT_EQ(fs::exists(target), existed);
                // Checked from inside the writer, while the temporary file is open: only the named
                // way shows a name in the folder.
                EXPECT_EQ(Temporaries(folder), way.unnamed ? 0 : 1);
            });
            EXPECT_EQ(testutil::ReadFileBytes(target.string()), text);
            EXPECT_EQ(Names(folder), std::vector<std::string>{"doc.zf3"});
            if (existed) {
                struct stat info {};
                ASSERT_EQ(stat(target.c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 0777, 0640u);
            }
        }
        // A failure keeps the old file and leaves no temporary file.
        EXPECT_THROW(ReplaceFile(target, [](const HostPath& temp) {
                         WriteText(temp, "half");
                         throw EWriteError(QStringLiteral("書き込みを中止しました"));
                     }),
                     EWriteError);
        EXPECT_EQ(testutil::ReadFileBytes(target.string()), "second");
        EXPECT_EQ(Names(folder), std::vector<std::string>{"doc.zf3"});
        // A new file gets the usual permissions of a new file.
        const fs::path fresh = folder / "fresh.zf3";
        ReplaceFile(fresh, [](const HostPath& temp) { WriteText(temp, "x"); });
        struct stat info {};
        ASSERT_EQ(stat(fresh.c_str(), &info), 0);
        // umask can only be read by setting it, so it is put back at once. For example, a mask of
        // 022 expects 0644.
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
    }
}

// The writer's message names the temporary path, and ReplaceFile must give it back with the
// target's shown path instead. The folder ends up empty because the target never existed.
TEST(ReplaceFile, WriterFailuresNameTheTargetNotTheTemporaryFile) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        const WayGuard guard(way);
        testutil::TempDir dir;
        const fs::path target = fs::path(dir.path()) / "josé.zf3";
        try {
            ReplaceFile(target, [](const HostPath& temp) {
                TFileStream stream(temp, FileMode::Create);
                throw EWriteError(QStringLiteral("ファイル「%1」に書き込めません（No space left on device）").arg(ShownPath(temp)));
            });
            FAIL() << "no failure raised";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Shown(), QStringLiteral("ファイル「%1」に書き込めません（No space left on device）").arg(ShownPath(target)));
        }
        EXPECT_TRUE(Names(dir.path()).empty());
    }
}

TEST(ReplaceFile, ARunKilledWhileWritingLeavesNothingOrAFileTheNextRunRemoves) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.what);
        const WayGuard guard(way);
        testutil::TempDir dir;
        const fs::path folder(dir.path());
        const fs::path target = folder / "doc.zf3";
        WriteText(target, "old");
        // A child process lets the write stop part way with no destructors or catch blocks
        // running. The parent then checks what is left on disk.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child dies in the middle of the write, as a killed run does: nothing unwinds.
            try {
                ReplaceFile(target, [](const HostPath& temp) {
                    WriteText(temp, "half of the new");
                    // Exits from inside the writer, so ReplaceFile never finishes or cleans up;
                    // exit code 0 proves this line was reached.
                    _exit(0);
                });
            } catch (...) {
            }
            // Reached only if ReplaceFile returned or threw, and exit code 1 then fails the
            // parent's check.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(testutil::ReadFileBytes(target.string()), "old");
        // With the named way, the abandoned temporary file is still there; the unnamed way leaves
        // nothing.
        EXPECT_EQ(Temporaries(folder), way.unnamed ? 0 : 1);
        // The next run's first replacement into the folder removes what a run before it left.
        for (const std::string& name : Names(folder))
            if (IsReplaceTemporary(name)) SetFileTime(folder / name, kLongAgo);
        ReplaceFile(folder / "other.zf3", [](const HostPath& temp) { WriteText(temp, "x"); });
        // A replacement of a different file in the same folder removes the leftover, leaving only
        // the two real files.
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"doc.zf3", "other.zf3"}));
    }
}

// The cases accept only the exact prefix ".zorbel-replace-" followed by six ASCII letters or
// digits. Five or seven characters, '-', '.', a space, non-ASCII bytes or a prefix in another case
// are all refused.
TEST(ReplaceFile, TemporaryNamesFollowOneFixedPattern) {
    struct Case {
        std::string name;
        bool temporary;
    };
    const Case cases[] = {
        {".zorbel-replace-AbC123", true},  {".zorbel-replace-zzzzzz", true}, {".zorbel-replace-000000", true},
        {".zorbel-replace-AbC12", false},  {".zorbel-replace-AbC1234", false}, {".zorbel-replace-AbC-23", false},
        {".zorbel-replace-AbC.23", false}, {".zorbel-replace-AbC 23", false}, {".zorbel-replace-\x82\xA0" "AbC1", false},
        {"zorbel-replace-AbC123", false},  {".Zorbel-replace-AbC123", false}, {".zorbel-replace-", false},
        {".doc.zf3.AbC123", false},        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReplaceTemporary(c.name), c.temporary);
    }
}

// A file is removed only when its name matches, its time is older than this process, no flock is
// held on it, and it is a regular file.
TEST(ReplaceFile, StaleTemporariesGoOnlyWhenOldAndUnlocked) {
    testutil::TempDir dir;
    const fs::path folder(dir.path());
    struct Case {
        std::string name;
        time_t time;
        bool locked;
        bool removed;
    };
    const Case cases[] = {
        {".zorbel-replace-Old001", kLongAgo, false, true},
        {".zorbel-replace-Lock01", kLongAgo, true, false},    // its maker still runs
        {".zorbel-replace-New001", kFarAhead, false, false},  // made after this process began
        {".zorbel-replace-Old01", kLongAgo, false, false},    // not the pattern
        {".doc.zf3.Old001", kLongAgo, false, false},
        {"doc.zf3", kLongAgo, false, false},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        WriteText(folder / c.name, "x");
        SetFileTime(folder / c.name, c.time);
        if (!c.locked) continue;
        // An exclusive flock on a separate open file stands for a maker that is still running;
        // closing the descriptor afterwards releases the lock.
        const int fd = open((folder / c.name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
    }
    // Neither a folder nor a link of that name is a temporary file.
    fs::create_directory(folder / ".zorbel-replace-Dir001");
    fs::create_symlink("doc.zf3", folder / ".zorbel-replace-Lnk001");
    SetFileTime(folder / ".zorbel-replace-Dir001", kLongAgo);
    SetFileTime(folder / ".zorbel-replace-Lnk001", kLongAgo);
    // Runs while the locks are held; they are released only after it returns.
    RemoveStaleTemporaries(folder);
    for (const int fd : locks) close(fd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(folder / c.name), !c.removed);
    }
    EXPECT_TRUE(fs::is_directory(folder / ".zorbel-replace-Dir001"));
    EXPECT_TRUE(fs::is_symlink(folder / ".zorbel-replace-Lnk001"));
}

TEST(ReplaceFile, AFolderNoFileCanBeMadeInIsRefusedWithItsCause) {
    // Not even the superuser makes files in /proc: the temporary file cannot be created.
    try {
        // The folder exists, but no file can be made in it, so creating the temporary file fails
        // before the writer ever runs.
        ReplaceFile("/proc/zorbel-test.zf3", [](const HostPath& temp) { WriteText(temp, "x"); });
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Shown().startsWith(QStringLiteral("ファイル「/proc/zorbel-test.zf3」を作成できません（"))) << e.what();
    }
}

TEST(ReplaceFile, ReadOnlyFolderIsRefusedWithItsCause) {
    testutil::TempDir dir;
    const fs::path folder = fs::path(dir.path()) / "locked";
    fs::create_directories(folder);
    WriteText(folder / "doc.zf3", "old");
    // The folder is made read-only, which only binds a process without the permission overrides,
    // hence the thread below.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    core::TZorbelFile doc;
    doc.New();
    std::string refused;
    const bool ran = RunWithoutOverridingPermissions([&] {
        try {
            doc.SaveToFile(folder / "doc.zf3");
        } catch (const EFCreateError& e) {
            refused = e.Shown().toStdString();
        }
    });
    // Write access is given back before any ASSERT can leave the test, so TempDir can still delete
    // the folder.
    chmod(folder.c_str(), 0755);
    // False means the overrides could not be dropped, and then the refusal above was never tried.
    ASSERT_TRUE(ran);
    EXPECT_NE(refused.find("を作成できません（"), std::string::npos) << refused;
    EXPECT_EQ(testutil::ReadFileBytes((folder / "doc.zf3").string()), "old");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"doc.zf3"});
}

// Each service double installs itself for its lifetime and restores what it replaced. Guards of
// one service nest, and doubles of different services may end out of order without disturbing each
// other.
TEST(Services, GuardsRestoreWhatTheyReplacedInAnyOrder) {
    DialogService& real = Dialogs();
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &outer);
        auto clock = std::make_unique<FakeClock>(5);
        auto display = std::make_unique<FakeDisplay>();
        // Doubles of different services may end in any order.
        clock.reset();
        EXPECT_EQ(&plat::Display(), display.get());
        // Once the FakeClock is gone, ticks no longer read 5, even though the display double made
        // later is still installed.
        EXPECT_NE(GetTickCount(), 5u);
        display.reset();
        EXPECT_EQ(&Dialogs(), &outer);
    }
    EXPECT_EQ(&Dialogs(), &real);
}

TEST(Services, FakeClockJumpsToDeadlinesAcrossTheWrap) {
    // Starts 16 ticks before the 32-bit wrap, so a deadline of 0x10 lies 0x20 ticks ahead.
    FakeClock clock(0xFFFFFFF0u);
    WaitUntil(0x10);  // after the wrap
    EXPECT_EQ(GetTickCount(), 0x10u);
    // 0x08 counts as already past, not as almost a full cycle ahead, so the clock stays at 0x10.
    WaitUntil(0x08);  // already reached: time never goes back
    EXPECT_EQ(GetTickCount(), 0x10u);
    Sleep(5);
    EXPECT_EQ(GetTickCount(), 0x15u);
    // Every deadline asked for is recorded, the one already past included; Sleep(5) is recorded as
    // the deadline 0x15.
    EXPECT_EQ(clock.waits, (std::vector<uint32_t>{0x10u, 0x08u, 0x15u}));
}

// The "tavor" folder does not exist beforehand. Values written and flushed by one IniSettings must
// be read back by a new one, and an integer is stored as plain "Width=640".
TEST(Settings, IniStoreKeepsIntegersTextsAndHostPaths) {
    testutil::TempDir dir;
    const fs::path file = fs::path(dir.path()) / "tavor" / "Quillery3.conf";
    {
        IniSettings settings(file);
        settings.WriteInteger("", "Width", 640);
        settings.WriteString("runtime", "Title", sj("表紙"));
        settings.WritePath("runtime", "exefile", "/home/josé/📁/zorbelplay");
        settings.Flush();
    }
    const std::string text = testutil::ReadFileBytes(file.string());
    EXPECT_NE(text.find("Width=640"), std::string::npos) << text;
    IniSettings settings(file);
    EXPECT_EQ(settings.ReadInteger("", "Width", 0), 640);
    EXPECT_EQ(settings.ReadInteger("", "Missing", 7), 7);
    EXPECT_EQ(settings.ReadString("runtime", "Title", ""), sj("表紙"));
    // A path with characters code page 932 cannot spell comes back unchanged.
    EXPECT_EQ(settings.ReadPath("runtime", "exefile"), fs::path("/home/josé/📁/zorbelplay"));
    EXPECT_TRUE(settings.Has("runtime", "exefile"));
    settings.Erase("runtime", "exefile");
    EXPECT_FALSE(settings.Has("runtime", "exefile"));
}

// LoadJapaneseTranslation must install a translation that changes the standard Qt dialog strings,
// not only the program's own.
TEST(Program, QtsOwnDialogsSpeakJapanese) {
    ASSERT_TRUE(LoadJapaneseTranslation(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("ファイル名(&N):"));
}

// Links to the other folder, dangling links, link chains that end outside and link loops all count
// as outside. Links that stay in the work, relative ones included, and paths whose folders do not
// exist yet count as inside. WorkPathWithin returns an empty path exactly when ResolvesInside
// refuses.
TEST(HostPaths, SymbolicLinksNeverLeadOutOfTheWork) {
    testutil::TempDir dir;
    testutil::TempDir other;
    const fs::path work = fs::path(dir.path()) / "work";
    const fs::path outside(other.path());
    ASSERT_TRUE(ForceDirectories(work / "real"));
    WriteText(outside / "there.txt", "x");
    WriteText(work / "real" / "here.txt", "x");
    fs::create_directory_symlink(outside, work / "out");
    fs::create_directory_symlink(work / "real", work / "in");
    fs::create_directory_symlink("../work/real", work / "relative");
    fs::create_symlink(outside / "there.txt", work / "file-out.txt");
    fs::create_symlink(outside / "missing.txt", work / "dangling-out.txt");
    fs::create_symlink("loop-b", work / "loop-a");
    fs::create_symlink("loop-a", work / "loop-b");
    fs::create_directory_symlink(work / "out", work / "chain");
    const struct {
        const char* name;  // inside work
        bool inside;
    } cases[] = {
        {"real/here.txt", true},      {"real/new.sav", true},         {"in/here.txt", true},
        {"relative/here.txt", true},  {"missing/deeper/new.sav", true}, {"out/there.txt", false},
        {"out/new.sav", false},       {"file-out.txt", false},        {"dangling-out.txt", false},
        {"chain/new.sav", false},     {"loop-a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolvesInside(work, work / c.name), c.inside);
        EXPECT_EQ(WorkPathWithin(work, work, c.name).empty(), !c.inside);
    }
    // The work's own folder may be reached through a link: only where its files lead counts.
    fs::create_directory_symlink(work, fs::path(dir.path()) / "link-to-work");
    // The work root itself is reached through a link; what decides is only where the file path
    // finally leads.
    EXPECT_TRUE(ResolvesInside(fs::path(dir.path()) / "link-to-work", work / "in" / "here.txt"));
    EXPECT_FALSE(ResolvesInside(fs::path(dir.path()) / "link-to-work", work / "out" / "new.sav"));
    // A folder beside the work whose name begins like it is not inside it.
    ASSERT_TRUE(ForceDirectories(fs::path(dir.path()) / "work2"));
    // "work2" starts with the same letters as "work", so the check must compare whole path
    // components, not string prefixes.
    EXPECT_FALSE(ResolvesInside(work, fs::path(dir.path()) / "work2" / "x"));
}

// Running out of memory is reported in Japanese with the innermost running activity named in the
// sentence. Without any activity the plain sentence is used, and std::length_error counts as
// running out of memory too. Other errors keep their own text.
TEST(Errors, RunningOutOfMemoryIsSaidInJapaneseWithWhatItStopped) {
    const std::string bare = std::bad_alloc().what();
    // No activity: said plainly.
    EXPECT_EQ(ShownError(std::bad_alloc()), QStringLiteral("メモリが足りないため、処理を続けられませんでした。"));
    // Raised inside an activity and shown after the stack unwound past it.
    QString shown;
    try {
        // The name is given as a function that returns it in code page 932 text, not as a string.
        const TActivity outer([] { return sj("作品の読み込み"); });
        try {
            const TActivity inner([] { return sj("「本」ブック「頁」ページの3番目のコマンドの実行"); });
            // Rethrown past both activities, so ShownError runs after both guards are destroyed
            // and must still name the inner one.
            throw std::bad_alloc();
        } catch (const std::exception&) {
            throw;
        }
    } catch (const std::exception& e) {
        shown = ShownError(e);
    }
    EXPECT_EQ(shown, QStringLiteral("メモリが足りないため、「本」ブック「頁」ページの3番目のコマンドの実行を続けられませんでした。"));
    // The library's own message for bad_alloc must not leak into the Japanese text.
    EXPECT_FALSE(shown.contains(QString::fromStdString(bare)));
    // Shown while the activity still runs; other errors keep their own text.
    const TActivity saving([] { return sj("セーブファイルの書き込み"); });
    EXPECT_EQ(ShownError(std::length_error("basic_string::_M_create")),
              QStringLiteral("メモリが足りないため、セーブファイルの書き込みを続けられませんでした。"));
    EXPECT_EQ(ShownError(EWriteError(sj("書き込めません"))), QStringLiteral("書き込めません"));
}

// A child process lowers the file-size limit. With the signal ignored, going past the limit must
// surface as an EStreamError mentioning "File too large" rather than ending the process, and the
// old file must stay intact.
TEST(Program, AWriteBeyondAFileSizeLimitFailsWithItsCauseInsteadOfEndingTheProgram) {
    testutil::TempDir dir;
    const fs::path target = fs::path(dir.path()) / "doc.zf3";
    WriteText(target, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What every program does at its start, then a limit like "ulimit -f".
        IgnoreFileSizeSignal();
        rlimit limited{};
        // Read first so that only the soft limit changes, and the hard limit stays as it was.
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limited);
        try {
            ReplaceFile(target, [](const HostPath& temp) { WriteText(temp, std::string(4096, 'n')); });
        } catch (const EStreamError& e) {
            // Exit code 0 means the expected cause, 2 another message, and 3 (below) that nothing
            // was thrown.
            _exit(e.Shown().contains(QStringLiteral("File too large")) ? 0 : 2);
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(testutil::ReadFileBytes(target.string()), "old");
}
