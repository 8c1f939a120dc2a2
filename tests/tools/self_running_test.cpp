// links: zplayer zunbind
// Self-running packages: the program in front ("MZ", or our own ELF player) told apart the same
// way by the archive reader, the player and the extract tool; the player as its own package's
// program (its own file played with no argument, its built-in library, a data folder that is
// never the program file).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive_bytes.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "player/Rtm_self.h"
#include "testutil.h"
#include "tools/unbind/package_extractor.h"

namespace fs = std::filesystem;
using namespace archive_bytes;
using testutil::sj;

namespace {

// The explicit length of 8 keeps the trailing zero byte, which a plain literal would cut off; the
// text after it stands for the program's code.
const std::string kElf = std::string("\x7f" "ELF\x02\x01\x01\x00", 8) + "our player's code";
// The length of 4 keeps the zero byte after the first three, for the same reason as in kElf.
const std::string kMz = std::string("MZ\x90\x00", 4) + "a stub";

// extraHead goes in just before "<Head End>", so extra keys such as AutoExtra=1 land inside the
// head section beside Title and FileType.
std::string WorkDocument(const std::string& title, const std::string& extraHead = "") {
    return sj("/// test\r\n<Head=\"Zorbel\">\r\nTitle=" + title + "\r\nFileType=QY3\r\nCommandVersion=19\r\n" +
              extraHead + "<Head End>\r\n<Book=\"スタートブック\">\r\n<Page=\"スタートページ\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n");
}

// A package holding one record, zorbel.zf3, with the given document, closed by "EP".
std::string Package(const std::string& document) { return Header() + Record("zorbel.zf3", document) + "EP"; }

// A run of dashes closed by a plus; the cases below show that a run of 201 dashes lets the archive
// behind it open, while 200 does not.
std::string Separator(int dashes) { return std::string(static_cast<size_t>(dashes), '-') + "+"; }

// The text of each box the dialogs double recorded, in the order they were shown, so a failure
// prints readable text.
std::vector<std::string> BoxTexts(const plat::ScriptedDialogs& dialogs) {
    std::vector<std::string> texts;
    for (const auto& box : dialogs.boxes) texts.push_back(box.shown.toStdString());
    return texts;
}

}  // namespace

TEST(SelfRunningPrefix, ArchiveReaderPlayerAndExtractToolTellAPackageAlike) {
    const std::string package = Package(WorkDocument("prefixed"));
    enum Outcome { kPackage, kProgramWithoutArchive, kNoProgram };
    struct Case {
        const char* what;
        std::string bytes;
        Outcome outcome;
    };
    // Every case is checked against all three readers, so any disagreement about where the program
    // ends fails here; "plus inside a shorter run" shows that 150 and then 100 dashes are not
    // added together across the plus.
    const Case cases[] = {
        {"MZ, 201 dashes", kMz + Separator(201) + package, kPackage},
        {"MZ, 200 dashes", kMz + Separator(200) + package, kProgramWithoutArchive},
        {"ELF, 201 dashes", kElf + Separator(201) + package, kPackage},
        {"ELF, 255 dashes as written", kElf + Separator(255) + package, kPackage},
        {"ELF, 200 dashes", kElf + Separator(200) + package, kProgramWithoutArchive},
        {"ELF, plus inside a shorter run", kElf + Separator(150) + Separator(100) + package, kProgramWithoutArchive},
        {"ELF, shorter run before the separator", kElf + Separator(3) + Separator(201) + package, kPackage},
        {"ELF without an archive", kElf + std::string(4096, '\0'), kProgramWithoutArchive},
        {"ELF cut inside the archive", kElf + Separator(255) + package.substr(0, package.size() - 10),
         kProgramWithoutArchive},
        {"ELF cut before the separator ends", kElf + std::string(255, '-'), kProgramWithoutArchive},
        {"three bytes of ELF", std::string("\x7f" "EL") + Separator(255) + package, kNoProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const fs::path path = dir / "game.exe";
        testutil::WriteFileBytes(path, c.bytes);
        // Only the kPackage outcome opens an archive; both other outcomes count as "not opened"
        // for the reader, the player's package and the extract tool.
        const bool opens = c.outcome == kPackage;

        core::SatchelReader reader;
        EXPECT_EQ(core::SFileEx_OpenReader(path, reader), opens ? 1 : 0);
        // Every MZ or ELF prefix counts as a program, even with no archive behind it; only the
        // three-byte prefix does not.
        EXPECT_EQ(core::SFileEx_FileStartsWithProgram(path), c.outcome != kNoProgram);

        // The player: a program in front is a package when its archive opens, else the file is
        // read as a plain document (no file type); anything else is refused at once.
        plat::ScriptedDialogs dialogs;
        plat::FakePump pump;
        player::TZorbelAccessControl access;
        // Loading succeeds whenever a program is in front, even when its archive fails; the only
        // refusal is the three-byte case, which shows a single box.
        EXPECT_EQ(access.LoadDocument(path), c.outcome != kNoProgram);
        // The package reader holds a file only when the archive behind the program opened.
        EXPECT_EQ(static_cast<bool>(access.PackageReader.File), opens);
        if (opens) {
            EXPECT_EQ(access.ZorbelFile->ReadString("Zorbel", "Title", ""), "prefixed");
        }
        EXPECT_EQ(BoxTexts(dialogs).size(), c.outcome == kNoProgram ? 1u : 0u);

        // The extract tool's self-running kind.
        std::vector<std::string> log;
        tools::unpack::TPackageExtractor extractor([&](const QString& line) { log.push_back(plat::FromQ(line)); });
        EXPECT_EQ(extractor.ExtractPackage(path, tools::unpack::pkExecutePackage), opens);
        ASSERT_FALSE(log.empty());
        // The last log line tells the three outcomes apart: done, the file could not be opened in
        // normal mode, or a wrong header ID.
        const std::string expected = c.outcome == kPackage                 ? sj("完了しました")
                                     : c.outcome == kProgramWithoutArchive ? sj("エラー：game.exeが開けません (normal mode)")
                                                                           : sj("エラー：ヘッダIDが違います");
        EXPECT_EQ(log.back(), expected);
        if (opens) {
            // The extract tool writes into a folder named after game.exe without its extension.
            EXPECT_EQ(testutil::ReadFileBytes(dir / "game/zorbel.zf3"), WorkDocument("prefixed"));
        }
    }
}

TEST(SelfRunningPlayer, WithoutAnArgumentItPlaysItsOwnFileOnlyWhenAPackageStandsBehindIt) {
    struct Case {
        const char* what;
        std::string bytes;  // "" for no file
        bool itself;
    };
    const std::string document = WorkDocument("own");
    // A library header ("QY3LIB") behind the separator is not a package, so the player does not
    // treat its own file as the work.
    const Case cases[] = {
        {"self-running package", kElf + Separator(255) + Package(document), true},
        {"DOS stub in front", kMz + Separator(255) + Package(document), true},
        {"plain player", kElf + std::string(300, '-'), false},
        {"a library behind, not a package", kElf + Separator(255) + Header("QY3LIB") + Record("system.zf3", document) + "EP",
         false},
        {"missing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const fs::path program = dir / "game";
        // An empty byte string means no file is written, which gives the "missing" case.
        if (!c.bytes.empty()) testutil::WriteFileBytes(program, c.bytes);
        // Whenever the program is not a package, the default work is the program's path with
        // ".zp3" added, here dir/game.zp3.
        EXPECT_EQ(player::DefaultWork(program), c.itself ? program : fs::path(dir / "game.zp3"));
    }
}

TEST(SelfRunningPlayer, DataFolderIsNamedAfterTheWorkAndNeverIsTheProgramFile) {
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "game", kElf);
    testutil::WriteFileBytes(dir / "game.exe", kElf);
    struct Case {
        std::string work, program;  // names in dir
        std::string folder;
    };
    // Only the last extension is dropped ("v1.2.zp3" gives "v1.2"); when the name left would be
    // the program itself, as in "game" beside program "game", or would be the work file itself, as
    // with ".hidden", "_data" is added.
    const Case cases[] = {
        {"story.zp3", "game", "story"},
        {"game.exe", "game.exe", "game"},          // a self-running package with the utility's name
        {"game", "game", "game_data"},             // the same renamed without an extension
        {"game.zp3", "game", "game_data"},         // the player copied under the package's name
        {"game.zp3", "game.exe", "game"},          // ... with an extension
        {"game.zp3", "", "game"},                  // no program known
        {"v1.2.zp3", "game", "v1.2"},
        {".hidden", "game", ".hidden_data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work + " / " + c.program);
        const fs::path program = c.program.empty() ? fs::path() : fs::path(dir / c.program);
        EXPECT_EQ(player::FolderNamedAfter(dir / c.work, program), fs::path(dir / c.folder));
    }
}

namespace {

// A folder with the player's files as a reader finds them: only the program, or the program
// beside a package of its name.
struct Alone {
    testutil::TempDir dir;
    // Declared after dir, so dir already exists when its path is read; swapping the two members
    // would read a TempDir that is not yet built.
    fs::path folder{dir.path()};
    // The fake clock, pump and dialogs are members, so they last for the whole life of the form
    // each case builds.
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    std::string library;

    Alone() {
        // The built-in library: its _init leaves a mark the test can see.
        const std::string system = sj("/// lib\r\n<Head=\"Zorbel\">\r\nFileType=QY3\r\n<Head End>\r\n<Book=\"_system\">\r\n"
                                      "<Page=\"_init\">\r\n@Return\r\n<Page End>\r\n<Book End>\r\n");
        // Besides system.zf3 the library carries one extra entry, whose lookup at the end of the
        // next test proves this built-in library is the one in use.
        library = Header("QY3LIB") + Record("system.zf3", system) + Record("_keywait_char.png", "built in") + "EP";
    }

    player::TProgramSelf Self(const fs::path& program) const {
        // The library's bytes are handed over as a pointer and a size into this object's string.
        return {program, {reinterpret_cast<const uint8_t*>(library.data()), library.size()}};
    }
};

}  // namespace

TEST(SelfRunningPlayer, StartedAloneItPlaysWithItsBuiltInLibraryAndKeepsItsDataBesideItself) {
    const std::string document = WorkDocument("alone", "AutoExtract=1\r\n");
    // Only se.wav is flagged for extraction, and the head asks for AutoExtract, so start-up writes
    // it into the data folder.
    const std::string package = Header() + Record("zorbel.zf3", document) + Record("se.wav", "RIFF", kAutoExtract) + "EP";
    struct Case {
        const char* what;
        std::string program;         // the program's name in the folder
        std::string programBytes;
        std::string packageName;     // "" when the package is the program itself
        std::string dataFolder;
    };
    // The data folder follows FolderNamedAfter: "game.exe" gives "game", and a program named
    // "game" gives "game_data".
    const Case cases[] = {
        {"self-running package as written", "game.exe", kElf + Separator(255) + package, "", "game"},
        {"self-running package renamed", "game", kElf + Separator(255) + package, "", "game_data"},
        {"player copied beside the package", "game", kElf, "game.zp3", "game_data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Alone a;
        const fs::path program = a.folder / c.program;
        testutil::WriteFileBytes(program, c.programBytes);
        if (!c.packageName.empty()) testutil::WriteFileBytes(a.folder / c.packageName, package);
        // Answers Yes to the single question about creating the extraction folder; without it,
        // se.wav would not be written.
        a.dialogs.Queue(plat::mrYes);
        // No argument is given, so the player picks its work the way DefaultWork does: its own
        // file or a package beside it.
        player::TfrmMain form({}, a.folder, a.Self(program));
        const fs::path data = a.folder / c.dataFolder;
        EXPECT_EQ(form.FileName, c.packageName.empty() ? program : a.folder / c.packageName);
        EXPECT_EQ(form.AccessControl->DataFolder, data);
        // One box only: the question about the extraction folder, no library message.
        ASSERT_EQ(a.dialogs.boxes.size(), 1u);
        // The question quotes the data folder's full path, followed by a space.
        EXPECT_NE(a.dialogs.boxes[0].shown.toStdString().find("\"" + data.string() + "\" "), std::string::npos);
        EXPECT_EQ(testutil::ReadFileBytes(data / "se.wav"), "RIFF");
        // The play stands in the library's _system book after start-up, so the built-in library's
        // _init ran.
        EXPECT_EQ(form.AccessControl->BookName(), "_system");
        EXPECT_TRUE(static_cast<bool>(form.AccessControl->LibraryReader.File));
        EXPECT_EQ(core::SFileEx_FindEntry(form.AccessControl->LibraryReader, "_keywait_char.png"), 1);
        EXPECT_EQ(fs::file_size(program), c.programBytes.size());  // the program stays as it was
    }
}

TEST(SelfRunningPlayer, ALibraryBesideItWinsAndABrokenOneIsReported) {
    const std::string package = kElf + Separator(255) + Package(WorkDocument("beside"));
    struct Case {
        const char* what;
        std::string besideLibrary;  // "" for none
        bool opened;
        std::string initBook;       // where the play stands after start-up
    };
    // This library differs from the built-in one by its extra page "beside", which shows at the
    // end which library was loaded.
    const std::string own = sj("/// lib\r\n<Head=\"Zorbel\">\r\n<Head End>\r\n<Book=\"_system\">\r\n<Page=\"_init\">\r\n"
                               "@rem\r\n@Return\r\n<Page End>\r\n<Page=\"beside\">\r\n<Page End>\r\n<Book End>\r\n");
    const Case cases[] = {
        {"none beside", "", true, "_system"},
        {"one beside", Header("QY3LIB") + Record("system.zf3", own) + "EP", true, "_system"},
        {"a broken one beside", "QY3LIB but broken", false, "スタートブック"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Alone a;
        const fs::path program = a.folder / "game.exe";
        testutil::WriteFileBytes(program, package);
        // The library beside the program must be named zorbelplay.zml to be picked up.
        if (!c.besideLibrary.empty()) testutil::WriteFileBytes(a.folder / "zorbelplay.zml", c.besideLibrary);
        player::TfrmMain form({}, a.folder, a.Self(program));
        EXPECT_EQ(form.AccessControl->BookName(), sj(c.initBook));
        // Boxes appear only when the library fails to open, and then only the one "can't open"
        // message.
        EXPECT_EQ(BoxTexts(a.dialogs).empty(), c.opened);
        if (!c.opened) {
            EXPECT_EQ(BoxTexts(a.dialogs), std::vector<std::string>{"Zorbelライブラリが開けません\r\nCan't open - \"zorbelplay.zml\""});
        }
        // Only the library beside holds the page "beside" in its _system book.
        EXPECT_EQ(form.AccessControl->ZorbelFile->PageExists("_system", "beside"), c.what == std::string("one beside"));
    }
}
