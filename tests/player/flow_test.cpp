// links: zplayer
// The player's frame driven as a user would meet it, headless: start-up and its boxes, the run
// loop on a fake clock and pump, the flow commands, the call stack's frames, the data folder
// and the automatic extraction of a package.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;

namespace {

// The head block every generated document shares. The %EXTRA% marker sits just before "<Head End>"
// so Document can splice in further head keys such as DataDirectory or AutoExtract. Start-up
// accepts CommandVersion=19 without a box, while a document declaring 20 gets the abort/ignore
// box.
constexpr char kHead[] =
    "/// test work\r\n<Head=\"Zorbel\">\r\nTitle=flow\r\nFileType=QY3\r\nCommandVersion=19\r\n%EXTRA%<Head End>\r\n";

// A document from UTF-8 text: the head block (extra keys in extraHead) and the books given
// as "<Book=...>" ... text.
std::string Document(const std::string& books, const std::string& extraHead = "") {
    std::string head = kHead;
    // Seven is the length of "%EXTRA%", so an empty extraHead removes the marker entirely. The
    // whole text, head plus books, goes through sj in one call, so callers pass books as UTF-8 and
    // must not convert them first.
    head.replace(head.find("%EXTRA%"), 7, extraHead);
    return sj(head + books);
}

// Wraps lines in page tags with CRLF endings. Nesting is left to the caller, which lets the damage
// tests prepend a stray or unclosed tag to a well-formed block.
std::string Page(const std::string& name, const std::string& lines) {
    return "<Page=\"" + name + "\">\r\n" + lines + "<Page End>\r\n";
}
std::string Book(const std::string& name, const std::string& pages) {
    return "<Book=\"" + name + "\">\r\n" + pages + "<Book End>\r\n";
}

// Writes a satchel archive with the given id and entries. Without a prefix the archive is created
// at path directly. With a prefix, the prefix bytes are written to path first, the archive goes to
// path + ".tmp" through the AfterExe writer, and the finished file then replaces path. The ASSERTs
// return from this void function at the first failing step, so later entries are then not written.
void WriteArchive(const fs::path& path, const char* id, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool autoExtract = false, const std::string& prefix = "") {
    if (!prefix.empty()) testutil::WriteFileBytes(path.string(), prefix);
    core::SatchelWriter writer;
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, id);
    ASSERT_EQ(prefix.empty() ? core::SFileEx_CreateWriter(writer, path)
                             : core::SFileEx_CreateWriterAfterExe(writer, path.string() + ".tmp", path),
              1);
    for (const auto& [name, data] : entries) {
        // && binds tighter than ?:, so an entry is flagged only when autoExtract is set and it is
        // not the document entry "zorbel.zf3". The document therefore never lands among the
        // extracted files.
        writer.Flags.AutoExtract = autoExtract && name != "zorbel.zf3" ? 1 : 0;
        ASSERT_EQ(core::SFileEx_BeginEntry(writer, name), 1);
        // The call is fwrite-shaped: an element size of 1 and data.size() elements write the
        // entry's bytes exactly.
        core::SFileEx_WriteEntry(data.data(), 1, data.size(), writer);
        ASSERT_EQ(core::SFileEx_EndEntry(writer), 1);
    }
    ASSERT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
    // The rename happens only after the satchel is ended, so path holds the prefix alone until the
    // archive is complete.
    if (!prefix.empty()) fs::rename(path.string() + ".tmp", path);
}

// A folder with the player's library beside "the program", and the doubles a headless run needs.
struct Player {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    // The clock starts at 1000 ms and only moves when a test advances it or sets it, which makes
    // waits and timeouts reproducible.
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    // The fixed seed keeps any random choice identical from run to run.
    plat::SeededRandom random{7};
    // The library's _system book. _init, _timer and _reload each only return, so the library adds
    // no commands of its own to a play.
    std::string systemBook = Book("_system", Page("_init", "@Return\r\n") + Page("_timer", "@Return\r\n") +
                                                 Page("_reload", "@Return\r\n"));

    // The library must sit in the same folder passed to TfrmMain as the program folder, under id
    // QY3LIB. Leaving this out produces the "Can't open" box checked in its own test.
    void WriteLibrary() { WriteArchive(folder / "zorbelplay.zml", "QY3LIB", {{"system.zf3", Document(systemBook)}}); }

    fs::path WriteWork(const std::string& document, const std::string& name = "story.zf3") {
        testutil::WriteFileBytes((folder / name).string(), document);
        return folder / name;
    }

    // The whole start-up runs in the constructor. Every start-up box, and pump.terminated, is
    // therefore already set when this returns.
    std::unique_ptr<player::TfrmMain> Start(const fs::path& work) {
        return std::make_unique<player::TfrmMain>(work, folder);
    }

    // Ticks until the play ends or stops yielding work; the count of ticks run.
    int RunTicks(player::TfrmMain& form, int limit = 50) {
        int ticks = 0;
        while (ticks < limit && !pump.terminated) {
            form.MainTimerTimer();
            clock.Advance(200);
            ++ticks;
        }
        return ticks;
    }

    // Only the text of each box is kept, in the order shown, so a whole sequence of boxes can be
    // compared at once.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.boxes) texts.push_back(box.text);
        return texts;
    }
};

}  // namespace

TEST(PlayerStart, EachRefusalShowsItsBoxAndEndsOrGoesOn) {
    struct Case {
        const char* what;
        std::string file;        // "" for a missing file
        std::vector<int> answers;
        std::string box;         // UTF-8, the first box's text
        unsigned buttons;
        bool ends;
    };
    // A one-command page in the start book. The file-type and command-version cases append it
    // after their own head so that only the head differs.
    const std::string plain = Page("スタートページ", "@rem\r\n");
    const std::string books = Book("スタートブック", plain);
    // The "file type" cases use a head with a lowercase FileType or none at all. Either way the
    // abort/ignore box appears: Abort ends the program, Ignore goes on. The "MZ" case has no
    // archive behind it and gets the same file-type box.
    const Case cases[] = {
        {"missing", "", {}, "が見つかりません", plat::mbOK, true},
        {"header", "NOT A WORK", {}, "ファイルのヘッダIDが違います。\nこのファイルはQuillery３で利用できるファイルではありません",
         plat::mbOK, true},
        {"file type, abort", sj("///\r\n<Head=\"Zorbel\">\r\nFileType=qy3\r\n<Head End>\r\n") + sj(books), {plat::mrAbort},
         "ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません", plat::mbAbortIgnore, true},
        {"file type, ignore", sj("///\r\n<Head=\"Zorbel\">\r\n<Head End>\r\n") + sj(books), {plat::mrIgnore},
         "ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません", plat::mbAbortIgnore, false},
        {"command version 20", sj("///\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\nCommandVersion=20\r\n<Head End>\r\n" + books),
         {plat::mrAbort},
         "このファイルには現バージョンで対応していない\nコマンドが含まれている可能性があります\n最新版のQuilleryを入手することをおすすめします",
         plat::mbAbortIgnore, true},
        {"self-running without an archive", "MZ" + sj("\r\n<Head=\"Zorbel\">\r\n<Head End>\r\n"), {plat::mrIgnore},
         "ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません", plat::mbAbortIgnore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p;
        p.WriteLibrary();
        // For the missing case, gone.zf3 is never written.
        const fs::path work = c.file.empty() ? p.folder / "gone.zf3" : p.WriteWork(c.file);
        // Queued answers are consumed by the boxes in order. Cases with an empty list show only OK
        // boxes, which need no answer.
        for (int answer : c.answers) p.dialogs.Queue(answer);
        auto form = p.Start(work);
        ASSERT_FALSE(p.dialogs.boxes.empty());
        // The missing-file text starts with the full path, which depends on the temp folder, so it
        // is built here rather than stored in the case.
        const std::string expected = c.file.empty() ? work.string() + "が見つかりません" : c.box;
        EXPECT_EQ(p.dialogs.boxes[0].shown.toStdString(), expected);
        EXPECT_EQ(p.dialogs.boxes[0].buttons, c.buttons);
        EXPECT_EQ(p.pump.terminated, c.ends);
    }
}

TEST(PlayerStart, DamagedDocumentShowsItsBoxOnceAndEndsWithAFailure) {
    // Each damage of the document's blocks, and a whole document cut at several points: one
    // box, no command runs, and the program ends with a failure status.
    const std::string broken = "ファイルが破損しています\r\n";
    const std::string page = Page("スタートページ", "@rem\r\n");
    const std::string whole = Document(Book("スタートブック", page));
    // Keeps the document up to and including the first occurrence of the marker. The search runs
    // on the converted document, so the marker is converted the same way before searching.
    const auto cutAfter = [&whole](const std::string& utf8) { return whole.substr(0, whole.find(sj(utf8)) + sj(utf8).size()); };
    const struct {
        const char* what;
        std::string file;
        std::string box;  // UTF-8
    } cases[] = {
        {"head start in a head", Document(Book("スタートブック", page), "<Head=\"x\">\r\n"), broken + "[Header block miss close flag]"},
        {"stray head end", Document("<Head End>\r\n" + Book("スタートブック", page)), broken + "[Header block miss start flag]"},
        {"book start in a book", Document("<Book=\"a\">\r\n" + Book("スタートブック", page)), broken + "[Book block miss close flag]"},
        {"stray book end", Document("<Book End>\r\n" + Book("スタートブック", page)), broken + "[Book block miss start flag]"},
        {"page start in a page", Document(Book("スタートブック", "<Page=\"a\">\r\n" + page)), broken + "[Page block miss close flag]"},
        {"stray page end", Document(Book("スタートブック", "<Page End>\r\n" + page)), broken + "[Page block miss start flag]"},
        {"unknown block", Document("<Chapter>\r\n" + Book("スタートブック", page)),
         "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n<Chapter>"},
        {"cut in the head", cutAfter("Title=fl"), broken + "[Header block miss close flag]"},
        {"cut in the page", cutAfter("@re"), broken + "[Page block miss close flag]"},
        {"cut after the page", cutAfter("<Page End>\r\n"), broken + "[Book block miss close flag]"},
        {"cut in the last tag", cutAfter("<Boo"),
         "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n<Boo"},
    };
    for (const auto& c : cases) {
        // Each damage is checked twice: as a plain story.zf3, and as the zorbel.zf3 entry of a
        // QY3PKG package named story.zp3. Both paths must report the same single box.
        for (const bool package : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (package ? ", package" : ""));
            Player p;
            p.WriteLibrary();
            // The package path is the default. In the plain case WriteWork replaces it with
            // story.zf3.
            fs::path work = p.folder / "story.zp3";
            if (package)
                WriteArchive(work, "QY3PKG", {{"zorbel.zf3", c.file}});
            else
                work = p.WriteWork(c.file);
            auto form = p.Start(work);
            EXPECT_EQ(p.BoxTexts(), std::vector<std::string>{sj(c.box)});
            EXPECT_TRUE(p.pump.terminated);
            EXPECT_TRUE(form->AccessControl->Damaged);
            // Zero ticks run because the pump already reports termination, so no command of a
            // damaged document ever runs.
            EXPECT_EQ(p.RunTicks(*form), 0);
            // Destroying the form must not raise a second box, which the next line checks.
            form.reset();
            EXPECT_EQ(p.dialogs.boxes.size(), 1u) << "no further box";
        }
    }
    // The whole document plays.
    Player p;
    p.WriteLibrary();
    auto form = p.Start(p.WriteWork(whole));
    EXPECT_TRUE(p.dialogs.boxes.empty());
    EXPECT_FALSE(form->AccessControl->Damaged);
}

TEST(PlayerStart, WithoutTheLibraryTheBoxComesOnceAndThePlayStartsAtTheStartPage) {
    Player p;
    // With no library written, start-up still reaches the start book after the one box.
    const fs::path work = p.WriteWork(Document(Book("スタートブック", Page("スタートページ", "@rem\r\n@rem\r\n"))));
    auto form = p.Start(work);
    EXPECT_EQ(p.BoxTexts(), std::vector<std::string>{sj("Zorbelライブラリが開けません\r\nCan't open - \"zorbelplay.zml\"")});
    EXPECT_EQ(form->AccessControl->BookName(), sj("スタートブック"));
    EXPECT_EQ(form->AccessControl->Stack->Count(), 0);
    // Both @rem commands and the end of the page run in a single tick, and the end of the page
    // terminates the play.
    EXPECT_EQ(p.RunTicks(*form), 1);  // both commands and the end of the page in one tick
    EXPECT_TRUE(p.pump.terminated);
    EXPECT_EQ(p.dialogs.boxes.size(), 1u);
}

TEST(PlayerStart, DataFolderFollowsTheDocument) {
    struct Case {
        std::string dataDirectory;  // UTF-8
        std::string folder;         // relative to the work's folder
    };
    // With no DataDirectory, the data folder is a folder named after the work's stem ("story").
    // "data" gives a subfolder of the work's folder. Both ".." and the absolute "/etc" give the
    // "story" default, so these values are not used as given.
    const Case cases[] = {{"", "story"}, {"data", "data"}, {"..", "story"}, {"/etc", "story"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDirectory);
        Player p;
        p.WriteLibrary();
        const std::string extra = c.dataDirectory.empty() ? "" : "DataDirectory=" + c.dataDirectory + "\r\n";
        auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", "@rem\r\n")), extra)));
        EXPECT_EQ(form->AccessControl->DataFolder, p.folder / c.folder);
    }
}

TEST(PlayerFlow, IfElseEndifChooseTheirBranchesAlsoWhenNested) {
    // The branch taken moves to a page of its name; an empty page then ends the play there.
    struct Case {
        std::string compare, type, left, right;
        std::string ends;
    };
    // The expected branches trace the compare rules. Value Up with 3 and 5 takes then, while Down
    // takes else. String Up with the same pair takes else. A non-number "x" equals 0. "in" takes
    // then when the second text occurs in the first, and else for the reverse or an empty second
    // text. An unknown compare name takes else.
    const Case cases[] = {
        {"Up", "Value", "3", "5", "then"},          {"Down", "Value", "3", "5", "else"},
        {"UpEqual", "Value", "5", "5", "then"},     {"DownEqual", "Value", "4", "5", "else"},
        {"Unequal", "Value", "-1", "1", "then"},    {"Equal", "Value", "x", "0", "then"},
        {"Up", "String", "3", "5", "else"},         {"in", "String", "abcdef", "cd", "then"},
        {"in", "String", "cd", "abcdef", "else"},   {"in", "String", "abc", "", "else"},
        {"Equal", "String", "ab", "ab", "then"},    {"Unknown", "Value", "1", "1", "else"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compare + " " + c.type + " " + c.left + " " + c.right);
        Player p;
        p.WriteLibrary();
        // The inner if/else/endif sits inside the outer then-branch. The outer else and endif must
        // be found past it, whatever the inner comparison gives. Each branch moves to a page named
        // after itself, so the final Move to "after" is reached only if neither branch moved.
        const std::string lines = "if.VariableType=" + c.type + "\r\nif.Compare=" + c.compare + "\r\nif.Variable1=" +
                                  c.left + "\r\nif.Variable2=" + c.right + "\r\n@if\r\n" +
                                  "if.Variable1=1\r\nif.Variable2=2\r\n@if\r\n@rem\r\n@else\r\n@rem\r\n@endif\r\n" +
                                  "Move.BookName=B\r\nMove.PageName=then\r\n@Move\r\n" +
                                  "@else\r\nMove.BookName=B\r\nMove.PageName=else\r\n@Move\r\n@endif\r\n" +
                                  "Move.BookName=B\r\nMove.PageName=after\r\n@Move\r\n";
        // The three pages are empty. The play ends on whichever page the branch moved to, and
        // PageName names the branch that was taken.
        const std::string pages = Page("then", "") + Page("else", "") + Page("after", "");
        auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", lines)) + Book("B", pages))));
        p.RunTicks(*form);
        EXPECT_TRUE(p.pump.terminated);
        EXPECT_EQ(form->AccessControl->PageName(), c.ends);
        EXPECT_TRUE(p.dialogs.boxes.empty());
    }
}

TEST(PlayerFlow, BlockErrorsReportAndYield) {
    struct Case {
        std::string lines;
        std::string box;
    };
    // An if with no endif, and an if whose else has no endif. Each gets its own wording of the
    // block syntax error.
    const Case cases[] = {
        {"if.Variable1=1\r\nif.Variable2=2\r\n@if\r\n@rem\r\n",
         "ブロック構文エラー\r\nＩＦコマンドに対応するＥＮＤＩＦがありません"},
        {"if.Variable1=1\r\nif.Variable2=1\r\n@if\r\n@rem\r\n@else\r\n@rem\r\n",
         "ブロック構文エラー\r\nＥＬＳＥコマンドに対応するＥＮＤＩＦがありません"},
    };
    for (const Case& c : cases) {
        Player p;
        p.WriteLibrary();
        auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", c.lines)))));
        // A single tick shows the box and yields without ending the play.
        form->MainTimerTimer();
        ASSERT_EQ(p.dialogs.boxes.size(), 1u);
        EXPECT_EQ(p.dialogs.boxes[0].text, sj(c.box));
        EXPECT_FALSE(p.pump.terminated);  // yielded: the next tick goes on behind the command
        p.RunTicks(*form);
        EXPECT_TRUE(p.pump.terminated);
    }
}

TEST(PlayerFlow, CallAndReturnKeepTheCallersFramesOnTheStack) {
    Player p;
    p.WriteLibrary();
    // The four remarks put the Call at command index 4 of the start page, so its frame records 5,
    // the command to resume at.
    const std::string start = "@rem\r\n@rem\r\n@rem\r\n@rem\r\nCall.BookName=B\r\nCall.PageName=P\r\n@Call\r\n"
                              "Move.BookName=B\r\nMove.PageName=done\r\n@Move\r\n";
    // P's Call is its command 0, so P's frame records 1. Q is the running page when @Effect yields
    // and has no frame of its own.
    const std::string pages = Page("P", "Call.BookName=B\r\nCall.PageName=Q\r\n@Call\r\n@Return\r\n") +
                              Page("Q", "@Effect\r\n@Return\r\n") + Page("done", "");
    auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", start)) + Book("B", pages))));
    form->MainTimerTimer();  // _init returns, the start page calls P, P calls Q, and @Effect yields
    // Frames read top first, newest call first. Each frame holds the resume index, page name and
    // book name, closed by @StackBorder.
    const std::vector<std::string> expected = {
        "Stack.CommandIndex=1", "Stack.PageName=P", "Stack.BookName=B", "@StackBorder",
        "Stack.CommandIndex=5", "Stack.PageName=" + sj("スタートページ"), "Stack.BookName=" + sj("スタートブック"),
        "@StackBorder"};
    EXPECT_EQ(form->AccessControl->Stack->Lines().Lines(), expected);
    p.RunTicks(*form);
    // Q and P each return in turn, the start page resumes at its Move, and the stack empties.
    EXPECT_EQ(form->AccessControl->PageName(), "done");
    EXPECT_EQ(form->AccessControl->Stack->Count(), 0);
    EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST(PlayerFlow, WhatEndsThePlayOrReportsAndGoesOn) {
    struct Case {
        const char* what;
        std::string lines;
        std::string box;  // UTF-8, "" for none
        int ticks;        // until the play ended
    };
    // Three remarks end the play in one tick. @Effect yields, so the end of the page needs a
    // second tick. A move to a missing page and a return with nothing called each report and end
    // within one tick. An unknown command reports and yields, and the following @rem and the page
    // end take a second tick.
    const Case cases[] = {
        {"three remarks", "@rem\r\n@rem\r\n@rem\r\n", "", 1},
        {"a yielding command", "@Effect\r\n", "", 2},
        {"a move to a missing page", "Move.BookName=B\r\nMove.PageName=none\r\n@Move\r\n",
         "存在しないページへのアクセスが発生しました。\n「B」ブック、「none」ページ", 1},
        {"a return with nothing called", "@Return\r\n@rem\r\n",
         "スタックアンダーフローです。\nサブルーチンコールが行われていないのに\n復帰しようとしました。", 1},
        {"an unknown command", "@Nonsense\r\n@rem\r\n", "debug error : unknown command - MainLoop_Step()", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p;
        p.WriteLibrary();
        auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", c.lines)))));
        EXPECT_EQ(p.RunTicks(*form), c.ticks);
        EXPECT_TRUE(p.pump.terminated);
        EXPECT_EQ(p.BoxTexts(), c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{sj(c.box)});
    }
}

TEST(PlayerFlow, AFailureInsideTheLoopReleasesItsGuardAndStopsThePlay) {
    Player p;
    p.WriteLibrary();
    auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", "@rem\r\n@rem\r\n@rem\r\n")))));
    // The timer is started here so the next checks can see the loop stop it.
    form->MainTimer->start();
    // Every pump call inside the loop now throws a read error.
    p.pump.onPump = [] { throw plat::EReadError(QStringLiteral("読み込めません")); };
    form->MainTimerTimer();
    // The exception is caught inside MainTimerTimer. It clears Running, stops the timer, and shows
    // the exception's message as the only box.
    EXPECT_FALSE(form->Running);
    EXPECT_FALSE(form->MainTimer->isActive());
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    EXPECT_EQ(p.dialogs.boxes[0].shown, QStringLiteral("読み込めません"));
}

TEST(PlayerFlow, ATickDuringTheLoopsPumpingRunsNothing) {
    Player p;
    p.WriteLibrary();
    auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", "@rem\r\n@rem\r\n@rem\r\n")))));
    int nestedSteps = 0;
    // Calls the tick again from inside the loop's own pumping and measures how far that nested
    // call moves CommandIndex. It must move 0, because the outer tick is still running and the
    // nested call steps nothing.
    p.pump.onPump = [&] {
        const int32_t before = form->AccessControl->CommandIndex;
        form->MainTimerTimer();
        nestedSteps += form->AccessControl->CommandIndex - before;
    };
    form->MainTimerTimer();
    EXPECT_EQ(nestedSteps, 0);
    // The outer tick still runs the three remarks to the end of the page.
    EXPECT_TRUE(p.pump.terminated);
}

TEST(PlayerPackage, PackagesAndSelfRunningPackagesPlayAndExtractOnce) {
    for (const bool selfRunning : {false, true}) {
        SCOPED_TRACE(selfRunning);
        Player p;
        p.WriteLibrary();
        const std::string doc = Document(Book("スタートブック", Page("スタートページ", "@rem\r\n")), "AutoExtract=1\r\n");
        const fs::path package = p.folder / (selfRunning ? "story.exe" : "story.zp3");
        // "../evil.wav" is an entry name that climbs out of the extraction folder. The check below
        // confirms nothing appears beside the package. In the self-running case the archive
        // follows a prefix and the package is named story.exe.
        WriteArchive(package, "QY3PKG",
                     {{"zorbel.zf3", doc}, {"se.wav", "RIFF sound"}, {"../evil.wav", "outside"}, {"bgm.mid", "MThd"}},
                     true, selfRunning ? "MZ stub of ours" : "");
        // Answers the warning that asks to create the "story" folder. Without a Yes queued, the
        // question gets no answer.
        p.dialogs.Queue(plat::mrYes);
        {
            auto form = p.Start(package);
            ASSERT_EQ(p.dialogs.boxes.size(), 1u);
            EXPECT_EQ(p.dialogs.boxes[0].kind, plat::MsgKind::Warning);
            EXPECT_EQ(p.dialogs.boxes[0].shown.toStdString(),
                      "実行に必要なファイルの展開や、セーブファイルの保存のため\r\n\"" + (p.folder / "story").string() +
                          "\" フォルダを作成します。\r\nよろしいですか？");
            EXPECT_EQ(form->AccessControl->DataFolder, p.folder / "story");
            EXPECT_EQ(p.RunTicks(*form), 1);
        }
        EXPECT_EQ(testutil::ReadFileBytes((p.folder / "story/se.wav").string()), "RIFF sound");
        EXPECT_EQ(testutil::ReadFileBytes((p.folder / "story/bgm.mid").string()), "MThd");
        // "../evil.wav" resolved against story/ would land at the work's folder as evil.wav, and
        // nothing is found there.
        EXPECT_FALSE(fs::exists(p.folder / "evil.wav"));
        // Started again: no question, and what is there is never overwritten.
        testutil::WriteFileBytes((p.folder / "story/se.wav").string(), "changed by the user");
        // The same Player is reused, so the box record and the terminated flag are reset before
        // the second start.
        p.dialogs.boxes.clear();
        p.pump.terminated = false;
        auto again = p.Start(package);
        EXPECT_TRUE(p.dialogs.boxes.empty());
        // The folder now exists, so no question is asked, and the file the user changed keeps its
        // changed content.
        EXPECT_EQ(testutil::ReadFileBytes((p.folder / "story/se.wav").string()), "changed by the user");
    }
}

TEST(PlayerStart, WithoutAnArgumentItLooksForThePackageNamedAfterItself) {
    Player p;
    p.WriteLibrary();
    // An empty path makes start-up use the program's own file path with its extension replaced by
    // .zp3. The path lies outside the temp folder, so the not-found box follows.
    auto form = p.Start({});
    fs::path expected = plat::HostPathFromQ(QCoreApplication::applicationFilePath());
    expected.replace_extension(".zp3");
    EXPECT_EQ(form->FileName, expected);
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    EXPECT_EQ(p.dialogs.boxes[0].shown.toStdString(), expected.string() + "が見つかりません");
    EXPECT_TRUE(p.pump.terminated);
}

TEST(PlayerText, ATextDoublingItselfStopsAtItsLimitAndThePlayGoesOn) {
    Player p;
    p.WriteLibrary();
    // Each @StringCtrl sets $a$ to itself twice over, doubling its length.
    const std::string doubling = "StringCtrl.StringVar=$a$\r\nStringCtrl.Text=$a$$a$\r\n@StringCtrl\r\n";
    std::string lines = "StringCtrl.StringVar=$a$\r\nStringCtrl.Text=0123456789abcdef\r\n@StringCtrl\r\n";
    // Twenty doublings of 16 bytes make 16 MiB, the longest text there is; the next is refused.
    for (int i = 0; i < 21; ++i) lines += doubling;
    // This runs only if the refused command did not end the play, so after == 1 shows the play
    // went on past it.
    lines += "ValueCtrl.ValueVar=%after%\r\nValueCtrl.LeftValue=1\r\n@ValueCtrl\r\n";
    auto form = p.Start(p.WriteWork(Document(Book("スタートブック", Page("スタートページ", lines)))));
    p.RunTicks(*form);
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    EXPECT_EQ(p.dialogs.boxes[0].kind, plat::MsgKind::Error);
    EXPECT_EQ(p.dialogs.boxes[0].shown.toStdString(),
              "文字列が長すぎます：変数を展開した文字列が上限の16MiBを超えるため、このコマンドは実行しませんでした");
    // The refused doubling leaves $a$ at the limit instead of truncating it or clearing it.
    EXPECT_EQ(form->AccessControl->Variables->Get_Text("a").size(), core::kMaxTextLength);
    EXPECT_EQ(form->AccessControl->Variables->Get_Value("after"), 1);
}

TEST(PlayerPackage, AnExtractionFolderThatLinksOutOfTheWorkGetsNothing) {
    Player p;
    p.WriteLibrary();
    testutil::TempDir elsewhere;
    // "story" is the folder a package named story.zp3 extracts into. Here it is a symlink to a
    // folder outside the work's folder.
    fs::create_directory_symlink(elsewhere.path(), p.folder / "story");
    const std::string doc = Document(Book("スタートブック", Page("スタートページ", "@rem\r\n")), "AutoExtract=1\r\n");
    WriteArchive(p.folder / "story.zp3", "QY3PKG", {{"zorbel.zf3", doc}, {"se.wav", "RIFF sound"}}, true);
    auto form = p.Start(p.folder / "story.zp3");
    // With AutoExtract set and the entry flagged, nothing is extracted through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    // Nor is a file there found for the play.
    testutil::WriteFileBytes(elsewhere / "bgm.mid", "MThd");
    // A file placed behind the link afterwards is not returned to the play either; FindDataFile
    // gives an empty path.
    EXPECT_TRUE(form->AccessControl->FindDataFile("bgm.mid").empty());
}

TEST(ProcessStack, FramesReadTopFirstAndComeBackInOrder) {
    player::TZorbelProcessStack stack;
    for (const char* page : {"a", "b", "c"}) {
        // Each frame gets a page name and a resume index of 1 before being pushed. Pages pushed in
        // order a, b, c are read c, b, a.
        stack.WriteString("Stack.PageName", page);
        stack.WriteInteger("Stack.CommandIndex", 1);
        stack.PushFrame();
    }
    const std::vector<std::string> topFirst = {"Stack.CommandIndex=1", "Stack.PageName=c", "@StackBorder",
                                               "Stack.CommandIndex=1", "Stack.PageName=b", "@StackBorder",
                                               "Stack.CommandIndex=1", "Stack.PageName=a", "@StackBorder"};
    EXPECT_EQ(stack.Lines().Lines(), topFirst);
    // Count counts lines, not frames: 3 frames × 3 lines, borders included, gives 9.
    EXPECT_EQ(stack.Count(), 9);
    // What a save file holds comes back as the same stack.
    player::TZorbelProcessStack loaded;
    // Lines from one stack, as a save file would hold them, are loaded into a fresh stack and read
    // back unchanged.
    loaded.SetLines(stack.Lines());
    EXPECT_EQ(loaded.Lines().Lines(), topFirst);
    plat::TStringList shown;
    loaded.AppendTo(shown);
    EXPECT_EQ(shown.Lines(), topFirst);
    // Each pop restores the top frame into Frame without its border line, so ReadString finds that
    // frame's page.
    for (const char* page : {"c", "b", "a"}) {
        ASSERT_TRUE(loaded.PopFrame());
        EXPECT_EQ(loaded.ReadString("Stack.PageName", ""), page);
        EXPECT_EQ(loaded.Frame.Lines(), (std::vector<std::string>{"Stack.CommandIndex=1", std::string("Stack.PageName=") + page}));
    }
    // Popping an empty stack returns false and leaves the count at 0.
    EXPECT_FALSE(loaded.PopFrame());
    EXPECT_EQ(loaded.Count(), 0);
}
