// links: zunbind zbind
// The extract tool's work: packages made by the package utility come back byte for byte, the
// kind must match the file, and no entry name reaches outside the new folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive_bytes.h"
#include "platform/testing/doubles.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "testutil.h"
#include "tools/bind/package_maker.h"
#include "tools/unbind/package_extractor.h"

namespace fs = std::filesystem;
using testutil::sj;

using namespace core;

namespace {

// Extract bundles a scratch folder, an extractor and the log that extractor fills. The callback
// turns each QString line into a std::string with plat::FromQ, so the tests compare plain strings.
// log is declared before extractor, so it is already built when the lambda that captures this is
// stored.
struct Extract {
    testutil::TempDir dir;
    std::vector<std::string> log;
    plat::ScriptedDialogs dialogs;
    tools::unpack::TPackageExtractor extractor{[this](const QString& line) { log.push_back(plat::FromQ(line)); }};
};

struct NamedData {
    std::string name;
    std::string data;
};

// Each entry is begun, written in a single call and ended. Compressed is set after the archive is
// created and before the first entry, so it covers every entry written here. An ASSERT failure
// leaves only this helper, and the calling test still goes on.
void WriteArchive(const std::string& path, const char* id, const std::vector<NamedData>& entries,
                  bool compressed = false) {
    SatchelWriter writer;
    SFileEx_InitWriter(writer);
    SFileEx_SetId(writer, id);
    ASSERT_EQ(SFileEx_CreateWriter(writer, path), 1);
    writer.Flags.Compressed = compressed ? 1 : 0;
    for (const NamedData& entry : entries) {
        ASSERT_EQ(SFileEx_BeginEntry(writer, entry.name), 1);
        SFileEx_WriteEntry(entry.data.data(), 1, entry.data.size(), writer);
        ASSERT_EQ(SFileEx_EndEntry(writer), 1);
    }
    ASSERT_EQ(SFileEx_FileSatchel_End(writer), 1);
}

// The folder's direct children, sorted so a comparison does not depend on the order the directory
// is listed in.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The fixture work packed by the package utility (plain or self-running).
std::string PackFixture(const testutil::TempDir& dir, bool plain) {
    // The fixture is copied only on the first call. A second call with the same dir reuses the
    // copy, so one test can pack both kinds from a single work.
    const std::string folder = dir / "work1/";
    if (!fs::exists(folder)) fs::copy(testutil::FixturesDir() + "work1", folder, fs::copy_options::recursive);
    // The stub only has to start with "MZ". It is read only when the self-running kind is made.
    const std::string stub = dir / "mod_zp3.ssx";
    testutil::WriteFileBytes(stub, "MZ a stub");
    plat::ScriptedDialogs quiet;
    // No log function is given, so the maker packs without writing any lines.
    tools::pack::TPackageMaker maker(stub, nullptr);
    EXPECT_TRUE(maker.MakePackage(folder + "work1.zf3", plain));
    // The maker's output path swaps the document's extension: work1.zf3 becomes work1.zp3, or
    // work1.exe for the self-running kind.
    return folder + (plain ? "work1.zp3" : "work1.exe");
}

}  // namespace

// Both kinds are packed from the same fixture and unpacked again. Each case gets its own Extract,
// so the two runs do not share a folder or a log.
TEST(PackageExtractor, PackagesComeBackByteForByte) {
    struct Case {
        bool plain;
        int kind;
        const char* log;
    };
    for (const Case& c : {Case{true, tools::unpack::pkZorbelPackage, "work1.zp3"},
                          Case{false, tools::unpack::pkExecutePackage, "work1.exe"}}) {
        SCOPED_TRACE(c.log);
        Extract x;
        const std::string package = PackFixture(x.dir, c.plain);
        ASSERT_TRUE(x.extractor.ExtractPackage(package, c.kind));
        // The output folder is the package path without its extension: work1/work1.zp3 unpacks
        // into work1/work1/.
        const std::string out = x.dir / "work1/work1/";
        EXPECT_EQ(x.extractor.OutputFolder, fs::path(x.dir / "work1/work1"));
        const std::string work = x.dir / "work1/";
        struct File {
            std::string entry;   // native name in the new folder
            std::string source;  // native path in the work
        };
        // entry is the name the document spells, and source is where that file lies in the work.
        // BG01.PNG, for example, is stored under the document's spelling even though the file is
        // data/bg01.png.
        const File files[] = {
            {"zorbel.zf3", "work1.zf3"},     {"BG01.PNG", "data/bg01.png"},    {"表紙.png", "表紙.png"},
            {"chara.png", "data/chara.png"}, {"button.png", "data/button.png"}, {"bgm.ogg", "data/bgm.ogg"},
            {"opening.png", "data/opening.png"}, {"ソード.wav", "data/ソード.wav"}, {"click.wav", "click.wav"},
            {"readme.txt", "readme.txt"},    {"cursor.ani", "data/cursor.ani"},
        };
        std::vector<std::string> expectedNames;
        for (const File& f : files) {
            EXPECT_EQ(testutil::ReadFileBytes(out + f.entry), testutil::ReadFileBytes(work + f.source)) << f.entry;
            expectedNames.push_back(f.entry);
        }
        std::sort(expectedNames.begin(), expectedNames.end());
        // The folder must hold exactly these eleven names and nothing else.
        EXPECT_EQ(FolderNames(out), expectedNames);
        // "bgm.ogg" is packed twice (picture and music); both are written in turn.
        const std::vector<std::string> expectedLog = {
            out + sj("フォルダを作成します"), "FileID(0) : zorbel.zf3", "FileID(1) : BG01.PNG",
            "FileID(2) : " + sj("表紙.png"), "FileID(3) : chara.png", "FileID(4) : button.png",
            "FileID(5) : bgm.ogg", "FileID(6) : opening.png", "FileID(7) : bgm.ogg",
            "FileID(8) : " + sj("ソード.wav"), "FileID(9) : click.wav", "FileID(10) : readme.txt",
            "FileID(11) : cursor.ani", sj("完了しました")};
        // The order follows the maker: the document first, then the graphics, then the sounds.
        // Each FileID is the entry's index in the archive.
        EXPECT_EQ(x.log, expectedLog);
    }
}

// Every pairing of a file with the wrong kind, and a file that does not exist, must be refused
// with the same single header-ID line.
TEST(PackageExtractor, KindMustMatchTheFirstBytes) {
    Extract x;
    const std::string zp3 = PackFixture(x.dir, true);
    const std::string exe = PackFixture(x.dir, false);
    const std::string zml = x.dir / "zorbelplay.zml";
    // A library archive carries the ID QY3LIB, while the package utility writes QY3PKG.
    WriteArchive(zml, "QY3LIB", {{"system.zf3", "///\r\n"}});
    struct Case {
        std::string path;
        int kind;
    };
    const Case cases[] = {{zp3, tools::unpack::pkExecutePackage}, {exe, tools::unpack::pkZorbelPackage},
                          {zp3, tools::unpack::pkSystemLibrary},  {zml, tools::unpack::pkZorbelPackage},
                          {zml, tools::unpack::pkExecutePackage}, {x.dir / "missing.zp3", tools::unpack::pkZorbelPackage}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " kind " + std::to_string(c.kind));
        // The log is cleared for each case, so every case must produce exactly one line.
        x.log.clear();
        EXPECT_FALSE(x.extractor.ExtractPackage(c.path, c.kind));
        EXPECT_EQ(x.log, std::vector<std::string>{sj("エラー：ヘッダIDが違います")});
    }
    // No refused run may leave an output folder behind.
    EXPECT_FALSE(fs::exists(x.dir / "work1/work1"));
    EXPECT_FALSE(fs::exists(x.dir / "zorbelplay"));
    // The player library opens with its own kind.
    x.log.clear();
    // The library unpacks into a folder named after it without the extension, zorbelplay/.
    EXPECT_TRUE(x.extractor.ExtractPackage(zml, tools::unpack::pkSystemLibrary));
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "zorbelplay/system.zf3"), "///\r\n");
}

// These files pass the kind check but do not open as archives. Each one must give a single line
// that names the file.
TEST(PackageExtractor, ArchiveThatDoesNotOpenIsReported) {
    Extract x;
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    };
    // An archive written correctly but with no entries is still reported as one that cannot be
    // opened.
    std::string noEntries;
    {
        WriteArchive(x.dir / "empty.zp3", "QY3PKG", {});
        noEntries = testutil::ReadFileBytes(x.dir / "empty.zp3");
    }
    const Case cases[] = {
        {"garbage.zp3", "QY3PKG and nothing that makes an archive", tools::unpack::pkZorbelPackage},
        {"nosep.exe", "MZ" + std::string(200, '-') + "+QY3PKG", tools::unpack::pkExecutePackage},
        {"empty.zp3", noEntries, tools::unpack::pkZorbelPackage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::WriteFileBytes(x.dir / c.name, c.bytes);
        x.log.clear();
        EXPECT_FALSE(x.extractor.ExtractPackage(x.dir / c.name, c.kind));
        EXPECT_EQ(x.log, std::vector<std::string>{sj("エラー：") + c.name + sj("が開けません (normal mode)")});
    }
}

// The first run creates work1/work1/. The second run finds the folder already there, so creating
// it fails before any entry is written.
TEST(PackageExtractor, SecondRunStopsAtTheFolderAndKeepsTheFirstResult) {
    Extract x;
    const std::string package = PackFixture(x.dir, true);
    ASSERT_TRUE(x.extractor.ExtractPackage(package, tools::unpack::pkZorbelPackage));
    const std::string edited = x.dir / "work1/work1/readme.txt";
    // A distinct content marks the file, so an overwrite by the second run would show.
    testutil::WriteFileBytes(edited, "edited after the first run");
    x.log.clear();
    EXPECT_FALSE(x.extractor.ExtractPackage(package, tools::unpack::pkZorbelPackage));
    EXPECT_EQ(x.log, (std::vector<std::string>{x.dir / "work1/work1/" + sj("フォルダを作成します"),
                                              sj("フォルダの作成に失敗しました")}));
    EXPECT_EQ(testutil::ReadFileBytes(edited), "edited after the first run");
}

// Entry names with separators, drive prefixes, dot names, control characters and double-byte
// sequences all go through one package.
TEST(PackageExtractor, OnlyBareNamesAreWrittenAndOnlyInsideTheNewFolder) {
    Extract x;
    const std::string package = x.dir / "evil.zp3";
    const std::vector<NamedData> entries = {
        {"", "empty name"},
        {".", "dot"},
        {"..", "dot dot"},
        {"../escape.txt", "slash"},
        {"..\\escape.txt", "backslash"},
        {"sub/name.txt", "folder"},
        {"C:escape.txt", "drive"},
        {"line\nbreak.txt", "control"},
        {"\x81/escape.txt", "a lead byte hiding a slash"},
        {"\x85\\escape.txt", "an unassigned character hiding a backslash"},
        {"\x81\\escape.txt", "0x815C is a character of its own"},
        {sj("表.txt"), "0x5C as a second byte is no separator"},
        {"same.txt", "first"},
        {"same.txt", "second"},
    };
    WriteArchive(package, "QY3PKG", entries);
    // The run reports failure because some entries were refused, even though the accepted ones are
    // written.
    EXPECT_FALSE(x.extractor.ExtractPackage(package, tools::unpack::pkZorbelPackage));
    // Nothing may appear beside the package except the new folder.
    EXPECT_EQ(FolderNames(x.dir.path()), (std::vector<std::string>{"evil", "evil.zp3"}));
    // Only three names survive. One is the entry whose second byte is 0x5C but which forms a
    // character of its own; it appears under its converted spelling "―escape.txt".
    EXPECT_EQ(FolderNames(x.dir / "evil"), (std::vector<std::string>{"same.txt", "―escape.txt", "表.txt"}));
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "evil/表.txt"), "0x5C as a second byte is no separator");
    // Two entries named same.txt go to the same file, and the later one's content wins.
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "evil/same.txt"), "second");
    // Each refused entry has its line, and the run ends as a failure.
    const std::string refusal = sj("は展開できないファイル名です");
    // This counts the lines that end with the refusal text. The size check guarantees that some
    // name comes before the suffix.
    const auto refused = std::count_if(x.log.begin(), x.log.end(), [&](const std::string& line) {
        return line.size() > refusal.size() && line.compare(line.size() - refusal.size(), refusal.size(), refusal) == 0;
    });
    // Ten entries are refused: the empty name, the two dot names, the four with a separator or
    // drive, the control character, and the two double-byte cases that hide a separator.
    EXPECT_EQ(refused, 10);
    // The newline in the eighth entry's name (index 7) shows up as '?' in its FileID line.
    EXPECT_NE(std::find(x.log.begin(), x.log.end(), "FileID(7) : line?break.txt"), x.log.end());
    // A run with refusals ends on the summary error and never on the completion line.
    EXPECT_EQ(x.log.back(), sj("エラー：展開できなかったファイルがあります"));
    EXPECT_EQ(std::count(x.log.begin(), x.log.end(), sj("完了しました")), 0);
}

// The entry is 10000 copies of 'z' with compression switched on, so the archive stores a deflated
// stream.
TEST(PackageExtractor, CompressedEntriesAreInflatedAndDamageIsAFailure) {
    Extract x;
    const std::string data(10000, 'z');
    WriteArchive(x.dir / "packed.zml", "QY3LIB", {{"system.zf3", data}}, true);
    ASSERT_TRUE(x.extractor.ExtractPackage(x.dir / "packed.zml", tools::unpack::pkSystemLibrary));
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "packed/system.zf3"), data);

    // Damage inside the zlib stream: the data checksum is not verified, so the archive opens.
    std::string bytes = testutil::ReadFileBytes(x.dir / "packed.zml");
    // XOR with 0x55 changes each of these two bytes, which lie 8 and 12 bytes before the end of
    // the file.
    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x55);
    bytes[bytes.size() - 12] = static_cast<char>(bytes[bytes.size() - 12] ^ 0x55);
    testutil::WriteFileBytes(x.dir / "damaged.zml", bytes);
    x.log.clear();
    EXPECT_FALSE(x.extractor.ExtractPackage(x.dir / "damaged.zml", tools::unpack::pkSystemLibrary));
    // The entry's failure line comes second to last, and the run's closing line follows it.
    EXPECT_EQ(x.log.at(x.log.size() - 2), sj("エラー：system.zf3の展開に失敗しました"));
    EXPECT_EQ(std::count(x.log.begin(), x.log.end(), sj("完了しました")), 0);
}

TEST(PackageExtractor, OlderLayoutCompressedEntriesAreCheckedByTheirStreamEnd) {
    using namespace archive_bytes;
    Extract x;
    const std::string text(5000, 'q');
    // The older layout records 0 as a compressed entry's size: the stream's own end decides.
    const std::string whole = OldArchive({{"Zorbel.zsf", "script"}, {"packed.txt", Deflate(text), true}});
    testutil::WriteFileBytes(x.dir / "old.zp3", whole);
    ASSERT_TRUE(x.extractor.ExtractPackage(x.dir / "old.zp3", tools::unpack::pkZorbelPackage));
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "old/packed.txt"), text);
    EXPECT_EQ(x.log.back(), sj("完了しました"));

    // Cut inside the deflated data: the stream never reaches its end, so the entry fails and
    // leaves no half file behind.
    std::string cut = OldArchive({{"packed.txt", Deflate(text).substr(0, 10), true}});
    testutil::WriteFileBytes(x.dir / "cut.zp3", cut);
    x.log.clear();
    EXPECT_FALSE(x.extractor.ExtractPackage(x.dir / "cut.zp3", tools::unpack::pkZorbelPackage));
    EXPECT_EQ(x.log.at(x.log.size() - 2), sj("エラー：packed.txtの展開に失敗しました"));
    // The failed entry leaves no file under its name.
    EXPECT_FALSE(fs::exists(x.dir / "cut/packed.txt"));
}

TEST(PackageExtractor, NamesDifferingOnlyInCaseMeetInOneFile) {
    // As on the case-insensitive disks works come from: the later entry replaces the earlier
    // file and keeps its spelling.
    Extract x;
    WriteArchive(x.dir / "case.zp3", "QY3PKG",
                 {{"Read.TXT", "first"}, {"other.txt", "other"}, {"read.txt", "second"}, {"READ.txt", "third"}});
    ASSERT_TRUE(x.extractor.ExtractPackage(x.dir / "case.zp3", tools::unpack::pkZorbelPackage));
    // The first spelling, Read.TXT, names the file.
    EXPECT_EQ(FolderNames(x.dir / "case"), (std::vector<std::string>{"Read.TXT", "other.txt"}));
    // The last entry's content, "third", is what the file holds.
    EXPECT_EQ(testutil::ReadFileBytes(x.dir / "case/Read.TXT"), "third");
}

TEST(PackageExtractor, AnEntryThatCannotBeWrittenLeavesNothingAndItsLineNamesIt) {
    // Files may not grow past 64 KiB here, like a disk that fills up in the middle of an entry.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // Each case runs with plat::UseUnnamedTemporaries set to the loop value, and it is set
        // back to true once the run is over.
        plat::UseUnnamedTemporaries(unnamed);
        Extract x;
        // At 300 KiB, this entry is well past the 64 KiB limit set below.
        const std::string big(300 * 1024, 'b');
        WriteArchive(x.dir / "full.zp3", "QY3PKG",
                     {{"small.txt", "small"}, {"big.bin", big}, {"keep.bin", "kept"}, {"keep.bin", big}, {"after.txt", "after"}});
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // SIGXFSZ is ignored, so a write past the limit fails with EFBIG ("File too large")
        // instead of ending the process.
        const auto previous = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // Only the soft limit is lowered, so setrlimit can restore the old value afterwards.
        limited.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool extracted = x.extractor.ExtractPackage(x.dir / "full.zp3", tools::unpack::pkZorbelPackage);
        // The limit and the signal handler are restored before any EXPECT, so a failed check
        // cannot leave them in place for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        plat::UseUnnamedTemporaries(true);

        EXPECT_FALSE(extracted);
        const std::string out = x.dir / "full/";
        // big.bin is missing because its write failed. keep.bin is present because its first,
        // small entry was written.
        EXPECT_EQ(FolderNames(out), (std::vector<std::string>{"after.txt", "keep.bin", "small.txt"}));
        // The second keep.bin entry could not be written, and the file written earlier stays as it
        // was.
        EXPECT_EQ(testutil::ReadFileBytes(out + "keep.bin"), "kept");
        const std::string failure = sj("エラー：ファイル「") + "%1" + sj("」に書き込めません（File too large）");
        auto failed = [&](const std::string& name) {
            std::string line = failure;
            // "%1" in the expected text is replaced by the full path of the file that could not be
            // written.
            return line.replace(line.find("%1"), 2, out + name);
        };
        // Every entry still gets its FileID line. A failure line follows each too-large entry, and
        // the summary error closes the run.
        const std::vector<std::string> expected = {
            out + sj("フォルダを作成します"), "FileID(0) : small.txt", "FileID(1) : big.bin", failed("big.bin"),
            "FileID(2) : keep.bin", "FileID(3) : keep.bin", failed("keep.bin"), "FileID(4) : after.txt",
            sj("エラー：展開できなかったファイルがあります")};
        EXPECT_EQ(x.log, expected);
    }
}

TEST(PackageTools, WorkInFoldersCodePage932CannotSpell) {
    // Folder and file names with letters, an emoji and Japanese: packed and unpacked end to end.
    for (const std::string folder : {"josé", "Grüße", "📁 box", "日本語の作品"}) {
        SCOPED_TRACE(folder);
        testutil::TempDir dir;
        const fs::path work = fs::path(dir.path()) / folder / "ü work";
        fs::create_directories(work.parent_path());
        fs::copy(testutil::FixturesDir() + "work1", work, fs::copy_options::recursive);
        const fs::path document = work / "é 📁.zf3";
        // The document is renamed to a name with an accent and an emoji, so the package and the
        // output folder take that name too.
        fs::rename(work / "work1.zf3", document);
        testutil::WriteFileBytes(dir / "mod_zp3.ssx", "MZ a stub");
        std::vector<std::string> log;
        plat::ScriptedDialogs quiet;
        tools::pack::TPackageMaker maker(dir / "mod_zp3.ssx", [&](const QString& l) { log.push_back(l.toStdString()); });
        // If packing fails, the last log line is printed with the failure.
        ASSERT_TRUE(maker.MakePackage(document, true)) << log.back();
        const fs::path package = work / "é 📁.zp3";
        ASSERT_TRUE(fs::exists(package));

        log.clear();
        tools::unpack::TPackageExtractor extractor([&](const QString& l) { log.push_back(l.toStdString()); });
        ASSERT_TRUE(extractor.ExtractPackage(package, tools::unpack::pkZorbelPackage)) << log.back();
        // The output folder is the package path without its extension, spelled exactly as on disk.
        EXPECT_EQ(extractor.OutputFolder, work / "é 📁");
        // The log names the folder as the file system spells it.
        EXPECT_EQ(log.front(), (work / "é 📁/").string() + "フォルダを作成します");
        // zorbel.zf3 is the renamed document, copied byte for byte.
        EXPECT_EQ(testutil::ReadFileBytes((work / "é 📁" / "zorbel.zf3").string()), testutil::ReadFileBytes(document.string()));
        EXPECT_EQ(testutil::ReadFileBytes((work / "é 📁" / "chara.png").string()),
                  testutil::ReadFileBytes((work / "data" / "chara.png").string()));
    }
}
