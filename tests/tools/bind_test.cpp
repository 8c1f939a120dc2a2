// links: zbind
// The package utility's work on the fixture work: which files go in, under which names, in
// which order and with which flags, read back through the archive library; and every refusal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/cmd_obj.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "testutil.h"
#include "tools/bind/package_maker.h"

namespace fs = std::filesystem;
using testutil::sj;

using namespace core;

namespace {

struct Entry {
    std::string name;      // code page 932
    std::string source;    // native path of the packed file, relative to the work folder
    bool autoExtract;
};

// What the fixture's document names, in the order the package must hold it.
std::vector<Entry> ExpectedEntries() {
    return {
        {"zorbel.zf3", "work1.zf3", false},
        {"BG01.PNG", "data/bg01.png", false},
        {sj("表紙.png"), "表紙.png", false},
        {"chara.png", "data/chara.png", false},
        {"button.png", "data/button.png", false},
        {"bgm.ogg", "data/bgm.ogg", false},
        {"opening.png", "data/opening.png", false},
        {"bgm.ogg", "data/bgm.ogg", true},
        {sj("ソード.wav"), "data/ソード.wav", true},
        {"click.wav", "click.wav", true},
        {"readme.txt", "readme.txt", true},
        {"cursor.ani", "data/cursor.ani", true},
    };
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy of the fixture work in a temporary folder, with a file beside it that a name in the
// document tries to reach.
struct Work {
    testutil::TempDir dir;
    std::string folder = dir / "work1/";
    std::string document = folder + "work1.zf3";
    std::string stub = dir / "mod_zp3.ssx";
    std::vector<std::string> log;
    plat::ScriptedDialogs dialogs;
    tools::pack::TPackageMaker maker{stub, [this](const QString& line) { log.push_back(plat::FromQ(line)); }};

    Work() {
        fs::copy(testutil::FixturesDir() + "work1", folder, fs::copy_options::recursive);
        testutil::WriteFileBytes(dir / "secret.wav", "outside the work");
        testutil::WriteFileBytes(stub, std::string("MZ\x90\x00stub ", 9) + std::string(200, '-') + "+ tail");
        baseCount = FolderNames(folder).size();
    }
    size_t baseCount = 0;
};

// Every entry of an archive, read back through the library: name, flags and data.
struct ReadEntry {
    std::string name;
    bool compressed;
    bool autoExtract;
    std::string data;
};

std::vector<ReadEntry> ReadArchive(const std::string& path, std::string* id = nullptr) {
    SatchelReader reader;
    std::vector<ReadEntry> entries;
    if (!SFileEx_OpenReader(path, reader)) return entries;
    if (id) *id = reader.Header.Id;
    for (int i = 0; i < reader.Count; ++i) {
        const SatchelEntry* entry = SFileEx_GetEntry(reader, i);
        std::string data(entry->UncompressedSize, '\0');
        EXPECT_EQ(SFileEx_OpenEntry(i, reader), 1);
        EXPECT_EQ(SFileEx_ReadEntry(data.data(), 1, data.size(), reader), data.size());
        entries.push_back({entry->Name, entry->Flags.Compressed != 0, entry->Flags.AutoExtract != 0, data});
    }
    SFileEx_CloseReader(reader);
    return entries;
}

void ExpectPackageOfWork(const std::string& package, const std::string& folder) {
    std::string id;
    const std::vector<ReadEntry> entries = ReadArchive(package, &id);
    EXPECT_EQ(id, "QY3PKG");
    const std::vector<Entry> expected = ExpectedEntries();
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].source);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_FALSE(entries[i].compressed);
        EXPECT_EQ(entries[i].autoExtract, expected[i].autoExtract);
        EXPECT_EQ(entries[i].data, testutil::ReadFileBytes(folder + expected[i].source));
    }
}

std::vector<std::string> SuccessLog() {
    std::vector<std::string> lines = {sj("Zorbelファイルを解析中..."), sj("パッケージの作成を開始します")};
    bool flagged = false;
    for (const Entry& entry : ExpectedEntries()) {
        if (entry.autoExtract && !flagged) lines.push_back(sj("パッケージの自動展開を許可に設定します"));
        flagged = entry.autoExtract;
        lines.push_back("  addfile - " + entry.name);
    }
    lines.push_back(sj("終了しました。"));
    return lines;
}

}  // namespace

TEST(PackageMaker, PlainPackageHoldsTheDocumentAndItsFilesInOrderWithFlags) {
    Work work;
    ASSERT_TRUE(work.maker.MakePackage(work.document, true));
    ExpectPackageOfWork(work.folder + "work1.zp3", work.folder);
    EXPECT_EQ(work.log, SuccessLog());
    // Nothing but the package was added to the work's folder (no temporary file left behind).
    const std::vector<std::string> names = FolderNames(work.folder);
    EXPECT_EQ(std::count(names.begin(), names.end(), "work1.zp3"), 1);
    EXPECT_EQ(names.size(), work.baseCount + 1);
}

TEST(PackageMaker, MissingFilesAreNamedInOneWarningAndLeftOut) {
    Work work;
    ASSERT_TRUE(work.maker.MakePackage(work.document, true));
    ASSERT_EQ(work.dialogs.boxes.size(), 1u);
    const auto& box = work.dialogs.boxes[0];
    EXPECT_EQ(box.kind, plat::MsgKind::Warning);
    EXPECT_EQ(box.buttons, plat::mbOK);
    // The missing head-key file (lost.ani) sets the box off but is not named; the name that
    // climbs out of the work counts as missing although the file exists.
    EXPECT_EQ(box.text, sj("Zorbelファイルからアクセスされているファイルが見つかりません\nnothere.png, ..\\secret.wav, "));
}

TEST(PackageMaker, MissingHeadKeyFileAloneStillWarnsWithoutAName) {
    Work work;
    testutil::WriteFileBytes(work.folder + "head.zf3",
                             "///\r\n<Head=\"Zorbel\">\r\nMouseCursorClickAble=gone.ani\r\nOpening=Default\r\n<Head End>\r\n");
    ASSERT_TRUE(work.maker.MakePackage(work.folder + "head.zf3", true));
    ASSERT_EQ(work.dialogs.boxes.size(), 1u);
    EXPECT_EQ(work.dialogs.boxes[0].text, sj("Zorbelファイルからアクセスされているファイルが見つかりません\n"));
    const auto entries = ReadArchive(work.folder + "head.zp3");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "zorbel.zf3");
}

TEST(PackageMaker, SelfRunningPackageIsTheStubTheSeparatorAndTheArchive) {
    Work work;
    ASSERT_TRUE(work.maker.MakePackage(work.document, false));
    const std::string exe = work.folder + "work1.exe";
    const std::string bytes = testutil::ReadFileBytes(exe);
    const std::string stub = testutil::ReadFileBytes(work.stub);
    ASSERT_GT(bytes.size(), stub.size() + 256 + 8);
    EXPECT_EQ(bytes.substr(0, stub.size()), stub);
    EXPECT_EQ(bytes.substr(stub.size(), 256), std::string(255, '-') + "+");
    EXPECT_EQ(bytes.substr(stub.size() + 256, 8), std::string("QY3PKG\0\0", 8));
    EXPECT_TRUE(SFileEx_FileStartsWith(exe, "MZ"));
    ExpectPackageOfWork(exe, work.folder);
}

TEST(PackageMaker, SystemBookRefusesOnlyTheSelfRunningPackage) {
    Work work;
    const std::string document = work.folder + "system.zf3";
    testutil::WriteFileBytes(document, testutil::ReadFileBytes(work.document) +
                                           "<Book=\"_system\">\r\n<Page=\"_init\">\r\n<Page End>\r\n<Book End>\r\n");
    EXPECT_FALSE(work.maker.MakePackage(document, false));
    const std::vector<std::string> tail(work.log.end() - 4, work.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        sj("警告：_systemブックが含まれているため、ランタイム互換性を保証できません"), " ",
                        sj("実行型パッケージの作成を中止します"),
                        sj("作成する形式をZorbelパッケージに変更して再度実行してください")}));
    EXPECT_FALSE(fs::exists(work.folder + "system.exe"));
    EXPECT_TRUE(work.maker.MakePackage(document, true));
    EXPECT_EQ(work.log.back(), sj("終了しました。"));
}

TEST(PackageMaker, FindsDataFilesOnlyInsideTheWork) {
    Work work;
    work.maker.CollectFiles(work.document);
    struct Case {
        std::string name;
        std::string found;  // host path relative to the work folder, "" for not found
    };
    const Case cases[] = {
        {"BG01.PNG", "data/bg01.png"},             // other case than on disk, data folder first
        {sj("表紙.png"), "表紙.png"},               // a trail byte 0x5C, only in the document's folder
        {"readme.txt", "readme.txt"},
        {"..\\secret.wav", ""},
        {"data\\..\\..\\secret.wav", ""},
        {"../secret.wav", ""},
        {work.dir / "secret.wav", ""},            // absolute
        {"\x81/../secret.wav", ""},               // a lead byte without its second byte hides the "/"
        {"nothere.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path found = work.maker.FindDataFile(c.name);
        EXPECT_EQ(found, c.found.empty() ? fs::path() : fs::path(work.folder + c.found));
        if (!found.empty()) {
            EXPECT_TRUE(plat::FileExists(found));
        }
    }
}

TEST(PackageMaker, DataFolderIsSearchedOnlyWhileItStaysInsideTheWork) {
    Work work;
    work.maker.CollectFiles(work.document);
    testutil::WriteFileBytes(work.folder + "data/inside.wav", "in the data folder");
    struct Case {
        std::string dataDirectory;
        std::string name;
        std::string found;  // relative to the temporary folder, "" for not found
    };
    const Case cases[] = {
        {"data", "inside.wav", "work1/data/inside.wav"},
        {"DATA", "inside.wav", "work1/data/inside.wav"},
        {"..", "secret.wav", ""},
        {"data\\..\\..", "secret.wav", ""},
        {"../work1/data", "inside.wav", ""},
        {work.dir.path(), "secret.wav", ""},           // absolute
        {"..", "readme.txt", "work1/readme.txt"},      // the document's folder is still searched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDirectory + " " + c.name);
        work.maker.DataDirectory = c.dataDirectory;
        EXPECT_EQ(work.maker.FindDataFile(c.name), c.found.empty() ? fs::path() : fs::path(work.dir / c.found));
    }
}

TEST(PackageMaker, ListsCompareNamesAsFileNames) {
    plat::TStringList list;
    list.Add("BG01.PNG");
    list.Add(sj("ア.png"));  // 0x83 0x41: the second byte is an "A"
    struct Case {
        std::string name;
        bool held;
    };
    const Case cases[] = {
        {"bg01.png", true},
        {"Bg01.Png", true},
        {"bg01.png ", false},
        {"bg01", false},
        {sj("ア.PNG"), true},
        {"\x83\x61.png", false},  // a trail byte is never folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tools::pack::TPackageMaker::ListContains(list, c.name), c.held);
    }
}

TEST(PackageMaker, ListsHoldEachNameOnceIgnoringCase) {
    Work work;
    work.maker.CollectFiles(work.document);
    EXPECT_TRUE(tools::pack::TPackageMaker::ListContains(work.maker.GraphicList, "bg01.png"));
    EXPECT_FALSE(tools::pack::TPackageMaker::ListContains(work.maker.GraphicList, "unused.png"));
    EXPECT_EQ(work.maker.GraphicList.Count(), 6);
    EXPECT_EQ(work.maker.SoundList.Count(), 5);
    // A second run starts from empty lists.
    work.maker.CollectFiles(work.document);
    EXPECT_EQ(work.maker.GraphicList.Count(), 6);
}

// A document of one book and one page holding the given command lines (code page 932).
std::string OnePageDocument(const std::vector<std::string>& lines) {
    std::string text = "///\r\n<Head=\"Zorbel\">\r\nOpening=Default\r\n<Head End>\r\n<Book=\"b\">\r\n<Page=\"p\">\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text + "<Page End>\r\n<Book End>\r\n";
}

TEST(PackageMaker, EveryCommandOfAPageBeyondTheEditorsLimitIsScanned) {
    // 600 commands: the editor's reader stops at 500, the package must not.
    Work work;
    testutil::WriteFileBytes(work.folder + "late.wav", "a sound named by command 550");
    testutil::WriteFileBytes(work.folder + "last.png", "a picture named by the last command");
    std::vector<std::string> lines;
    for (int i = 0; i < 600; ++i) {
        if (i == 550) {
            lines.push_back("Sound.FileName=late.wav");
            lines.push_back("@Sound");
        } else if (i == 599) {
            lines.push_back("GraphicDraw.FileName=last.png");
            lines.push_back("@GraphicDraw");
        } else {
            lines.push_back("MessageDraw.Text=" + std::to_string(i));
            lines.push_back("@MessageDraw");
        }
    }
    testutil::WriteFileBytes(work.folder + "long.zf3", OnePageDocument(lines));
    ASSERT_TRUE(work.maker.MakePackage(work.folder + "long.zf3", true));
    EXPECT_TRUE(work.dialogs.boxes.empty());  // neither the editor's limit box nor missing files
    const auto entries = ReadArchive(work.folder + "long.zp3");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "last.png");
    EXPECT_EQ(entries[1].data, "a picture named by the last command");
    EXPECT_EQ(entries[2].name, "late.wav");
    EXPECT_TRUE(entries[2].autoExtract);
    EXPECT_EQ(work.log.back(), sj("終了しました。"));
}

TEST(PackageMaker, CommandsAreReadAsTheEditorReadsThem) {
    // Parameters belong to the keyword line after them; a keyword line is known by "@" after
    // trimming, but its type by the line as it stands.
    Work work;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) testutil::WriteFileBytes(work.folder + name, name);
    testutil::WriteFileBytes(work.folder + "cmds.zf3",
                             OnePageDocument({"GraphicDraw.FileName=a.png", "@GraphicDraw", "",
                                              "GraphicDraw.FileName=b.png", "  @GraphicDraw", "GraphicDraw.FileName=c.png",
                                              "@GraphicDraw", "@rem", "GraphicDraw.FileName=d.png", "@GraphicDraw\t"}));
    work.maker.CollectFiles(work.folder + "cmds.zf3");
    EXPECT_EQ(work.maker.GraphicList.Lines(), (std::vector<std::string>{"a.png", "c.png"}));
    // The editor's command reader sees the same pictures on this page.
    TZorbelFile document;
    document.LoadFromFile(work.folder + "cmds.zf3");
    TCommandCtrl reader;
    reader.File = &document;
    reader.SetBookName("b");
    reader.SetPageName("p");
    std::vector<std::string> seen;
    TZorbelCommand command;
    for (int32_t i = 0; i < reader.GetCount(); ++i)
        if (reader.GetCommand(i, command) && command.Type == ctGraphicDraw) seen.push_back(command.ReadString("GraphicDraw.FileName", ""));
    EXPECT_EQ(seen, work.maker.GraphicList.Lines());
}

TEST(PackageMaker, ListsKeepTheFirstSpellingOfEachNameAsFileNamesCompare) {
    Work work;
    const std::string a = sj("ア.png");  // 0x83 0x41: the second byte is an "A"
    const std::string other = "\x83\x61.png";  // differs from it only in a second byte's case
    for (const std::string& name : {std::string("pic.png"), a, other})
        testutil::WriteFileBytes(work.folder + plat::ToUtf8(name), name);
    std::vector<std::string> lines;
    for (const std::string& name : {std::string("Pic.png"), std::string("PIC.PNG"), a, sj("ア.PNG"), other,
                                    std::string("pic.png")}) {
        lines.push_back("GraphicDraw.FileName=" + name);
        lines.push_back("@GraphicDraw");
        lines.push_back("Music.FileName=" + name);
        lines.push_back("@Music");
    }
    testutil::WriteFileBytes(work.folder + "names.zf3", OnePageDocument(lines));
    work.maker.CollectFiles(work.folder + "names.zf3");
    const std::vector<std::string> expected = {"Pic.png", a, other};
    EXPECT_EQ(work.maker.GraphicList.Lines(), expected);
    EXPECT_EQ(work.maker.SoundList.Lines(), expected);
    for (const std::string& name : expected) EXPECT_TRUE(tools::pack::TPackageMaker::ListContains(work.maker.GraphicList, name));
}

TEST(PackageMaker, UnusableStubIsRefusedBeforeAnyOutput) {
    struct Case {
        const char* what;
        std::string stub;  // bytes; "" = no stub file at all
        bool accepted;
    };
    const Case cases[] = {
        {"no stub", "", false},
        {"not MZ", "ZM program", false},
        {"one byte", "M", false},
        {"separator inside", "MZ" + std::string(201, '-') + "+rest", false},
        {"separator at the end", "MZ" + std::string(300, '-') + "+", false},
        {"200 dashes are no separator", "MZ" + std::string(200, '-') + "+", true},
        {"plus inside a short run", "MZ--+" + std::string(250, '-'), true},
        {"our ELF player", "\x7f" "ELF\x02\x01\x01" + std::string(200, '-') + "+", true},
        {"ELF with a separator inside", "\x7f" "ELF\x02\x01\x01" + std::string(201, '-') + "+", false},
        {"three bytes of ELF", "\x7f" "EL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Work work;
        if (c.stub.empty())
            fs::remove(work.stub);
        else
            testutil::WriteFileBytes(work.stub, c.stub);
        const std::string exe = work.folder + "work1.exe";
        EXPECT_EQ(work.maker.MakePackage(work.document, false), c.accepted);
        EXPECT_EQ(fs::exists(exe), c.accepted);
        EXPECT_EQ(FolderNames(work.folder).size(), work.baseCount + (c.accepted ? 1 : 0));
        if (c.accepted) continue;
        EXPECT_EQ(work.log.back(), sj("エラー：") + exe + sj("を作成できません。"));
        EXPECT_EQ(std::count(work.log.begin(), work.log.end(), sj("終了しました。")), 0);
    }
}

TEST(PackageMaker, SelfRunningPackageIsExecutableByWhoeverMayReadIt) {
    const auto modeOf = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return static_cast<unsigned>(info.st_mode & 07777);
    };
    // A package replaced keeps its old permissions, made executable where they allow reading.
    struct Case {
        unsigned before, after;
    };
    const Case cases[] = {{0600, 0700}, {0640, 0750}, {0644, 0755}, {0604, 0705}, {0444, 0555}, {0755, 0755}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(tools::pack::ExecutableMode(c.before), c.after);
        Work work;
        const std::string exe = work.folder + "work1.exe";
        testutil::WriteFileBytes(exe, "old package");
        ASSERT_EQ(::chmod(exe.c_str(), c.before), 0);
        ASSERT_TRUE(work.maker.MakePackage(work.document, false));
        EXPECT_EQ(modeOf(exe), c.after);
    }
    // New files: the self-running package executable, the plain package not.
    Work work;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(work.maker.MakePackage(work.document, false));
    ASSERT_TRUE(work.maker.MakePackage(work.document, true));
    EXPECT_EQ(modeOf(work.folder + "work1.exe"), tools::pack::ExecutableMode(0666 & ~mask));
    EXPECT_EQ(modeOf(work.folder + "work1.zp3"), 0666u & ~mask);
}

TEST(PackageMaker, NeverWritesOverItsSource) {
    Work work;
    // A package dropped on the utility: the output would be the very file it reads.
    const std::string package = work.folder + "game.zp3";
    const std::string exe = work.folder + "game.exe";
    testutil::WriteFileBytes(package, "QY3PKG package bytes");
    testutil::WriteFileBytes(exe, "MZ program bytes");
    EXPECT_FALSE(work.maker.MakePackage(package, true));
    EXPECT_EQ(work.log.back(), sj("エラー：") + package + sj("を作成できません。"));
    EXPECT_FALSE(work.maker.MakePackage(exe, false));
    EXPECT_EQ(testutil::ReadFileBytes(package), "QY3PKG package bytes");
    EXPECT_EQ(testutil::ReadFileBytes(exe), "MZ program bytes");
    EXPECT_EQ(std::count(work.log.begin(), work.log.end(), sj("終了しました。")), 0);
}

TEST(PackageMaker, FailedRunLeavesTheOldPackageAndNoSuccessLine) {
    // A file vanishes between the collection and its turn to be packed. A package without its
    // document cannot be played, so that run fails like a lost data file does.
    struct Case {
        std::string trigger;  // the log line at which the file goes
        std::string file;     // relative to the work folder
        std::string last;     // the run's last log line
    };
    const Case cases[] = {
        {"  addfile - chara.png", "data/chara.png", sj("エラー：chara.pngが見つかりません")},
        {"  addfile - zorbel.zf3", "work1.zf3", sj("エラー：zorbel.zf3の追加に失敗しました")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Work work;
        const std::string package = work.folder + "work1.zp3";
        testutil::WriteFileBytes(package, "the previous package");
        tools::pack::TPackageMaker maker(work.stub, [&](const QString& shown) {
            const std::string line = plat::FromQ(shown);
            work.log.push_back(line);
            if (line == c.trigger) fs::remove(work.folder + c.file);
        });
        EXPECT_FALSE(maker.MakePackage(work.document, true));
        EXPECT_EQ(work.log.back(), c.last);
        EXPECT_EQ(testutil::ReadFileBytes(package), "the previous package");
        for (const std::string& name : FolderNames(work.folder)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(PackageMaker, UnreadableDocumentIsOneJapaneseLogLineNamingIt) {
    Work work;
    const std::string missing = work.folder + "gone.zf3";
    EXPECT_FALSE(work.maker.MakePackage(missing, true));
    EXPECT_TRUE(work.dialogs.boxes.empty());
    ASSERT_EQ(work.log.size(), 2u);
    EXPECT_EQ(work.log[1], sj("エラー：ファイル「") + missing + sj("」を開けません（No such file or directory）"));
    EXPECT_FALSE(fs::exists(work.folder + "gone.zp3"));
}

TEST(PackageMaker, ExistingPackageIsReplaced) {
    Work work;
    testutil::WriteFileBytes(work.folder + "work1.zp3", "old");
    ASSERT_TRUE(work.maker.MakePackage(work.document, true));
    ExpectPackageOfWork(work.folder + "work1.zp3", work.folder);
}
