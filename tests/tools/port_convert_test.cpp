// links: zport
// The converter's work without its window: our hand-made old script and old package convert
// to the expected document and package; the content decides between script and package; a
// line that cannot be read whole is a warning and the rest converts; a damaged script or
// package, a load or write that fails, or an entry name that leads outside the folder is a
// logged failure that writes nothing (or leaves the entry out) and is never followed by the
// success line; temporary files never stay behind.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/qtext.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"
#include "testutil.h"
#include "tools/port/Cmdconv.h"
#include "tools/port/Zsf_repair.h"
#include "tools/port/file_converter.h"
#include "tools/port/sfile8.h"

namespace fs = std::filesystem;
using testutil::sj;
using Lines = std::vector<std::string>;
using tools::port::TFileConverter;

namespace {

// A conversion with its log in UTF-8, so a failure shows readable text.
struct Port {
    // Each Port gets its own temporary folder, so the cases in a loop never see one another's
    // files.
    testutil::TempDir dir;
    Lines log;
    // Any box would be a fault here: the converter reports in its log only.
    plat::ScriptedDialogs dialogs;
    // Members are built in declaration order, so log and dialogs exist before the converter is
    // made, and dialogs outlives it. Every line the converter reports becomes one UTF-8 entry in
    // log.
    TFileConverter converter{[this](const QString& line) { log.push_back(line.toStdString()); }};

    // The log is cleared first, so after a call it holds only this conversion's lines, and
    // log.back() is the last line of this run.
    bool Convert(const std::string& name) {
        log.clear();
        return converter.ConvertFile(fs::path(dir.path()) / name);
    }
    // Only whole lines match; a line that merely contains the text does not count.
    bool Logged(const std::string& utf8) const { return std::find(log.begin(), log.end(), utf8) != log.end(); }
};

// A little-endian 32-bit word, lowest byte first: 272 gives the bytes 0x10, 0x01, 0x00, 0x00.
std::string LE(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// One entry for OldPackage. flags1 and flags2 are written into its record unchanged; the tests put
// kSFile8Compressed in flags1 and kSFile8AutoExtract in flags2.
struct OldEntry {
    std::string name;
    std::string data;  // as stored
    uint32_t flags1 = 0;
    uint32_t flags2 = 0;
};

// An old package built byte by byte from the layout, without the library under test.
std::string OldPackage(const std::vector<OldEntry>& entries, const std::string& id = "OQY95PKG") {
    // The layout is an 8-byte id, then a 256-byte comment, then a 4-byte count at offset 264.
    // After that comes one 272-byte record per entry from offset 268 (a 256-byte name, flags1,
    // flags2, data offset and data size), then every entry's data back to back. One entry with 10
    // data bytes gives 8 + 256 + 4 + 272 + 10 = 550 bytes.
    std::string index;
    std::string data;
    for (const OldEntry& e : entries) {
        std::string name = e.name;
        // A name is padded with NULs or cut to 256 bytes, so a name of 256 bytes or more keeps no
        // terminating NUL.
        name.resize(256, '\0');
        // The offset counts from the start of the data area, not the file: the first entry gets 0,
        // the second the first's size.
        index += name + LE(e.flags1) + LE(e.flags2) + LE(static_cast<uint32_t>(data.size())) +
                 LE(static_cast<uint32_t>(e.data.size()));
        data += e.data;
    }
    std::string head = id;
    // An id shorter than 8 bytes is padded with NULs, and a longer one is cut.
    head.resize(8, '\0');
    std::string comment = "test package";
    comment.resize(256, '\0');
    return head + comment + LE(static_cast<uint32_t>(entries.size())) + index + data;
}

std::string Deflate(const std::string& data) {
    // compressBound gives the largest zlib stream the input can need. compress then sets size to
    // the stream's real length, which the resize keeps.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// An old script (UTF-8 lines) as the file holds it: code page 932, CR LF after every line.
std::string Script(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += sj(line) + "\r\n";
    return text;
}

// One book with one page holding one command. The tests build their good scripts and packages from
// it.
const Lines kSmallScript = {"/// old", "<Book=\"B\">", "<Page=\"P\">", "Music \"a.mid\",1", "<Page End>", "<Book End>"};

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // Only the folder's direct children are listed, so a folder made at the output path counts as
    // one name.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorted because directory order is unspecified, so the expected lists are sorted too.
    std::sort(names.begin(), names.end());
    return names;
}

struct PackageEntry {
    std::string name;
    std::string data;  // inflated
    bool compressed;
    bool autoExtract;
    // The defaulted comparison checks all four fields, so a wrong flag fails an equality just as
    // wrong bytes do.
    bool operator==(const PackageEntry&) const = default;
};

// Every entry as the player's reader sees it.
std::vector<PackageEntry> ReadPackage(const std::string& path, std::string* id = nullptr) {
    core::SatchelReader reader;
    std::vector<PackageEntry> entries;
    // A package that does not open is recorded as a test failure, and the caller gets no entries.
    if (!core::SFileEx_OpenReader(path, reader)) {
        ADD_FAILURE() << "the reader does not open " << path;
        return entries;
    }
    // The id is filled only when the caller asks for it.
    if (id) *id = reader.Header.Id;
    // Entries come back in the order the package stores them, and the tests rely on that order.
    for (int i = 0; i < reader.Count; ++i) {
        plat::TMemoryStream stream;
        // EXPECT rather than ASSERT, so an unreadable entry is reported with its index and the
        // rest are still read.
        EXPECT_TRUE(core::SFileEx_ReadToStream(stream, i, reader)) << i;
        const core::SatchelEntry* entry = core::SFileEx_GetEntry(reader, i);
        // data holds the stream's bytes as the reader delivers them, which for a compressed entry
        // means inflated.
        entries.push_back({entry->Name, std::string(stream.Memory(), static_cast<size_t>(stream.Size())),
                           entry->Flags.Compressed != 0, entry->Flags.AutoExtract != 0});
    }
    core::SFileEx_CloseReader(reader);
    return entries;
}

}  // namespace

// ================================================================== whole files

TEST(PortFiles, OldScriptConvertsToTheHandWrittenDocument) {
    Port p;
    // The fixture is copied, so the conversion writes into the temporary folder and never touches
    // the fixtures.
    fs::copy(testutil::FixturesDir() + "old/sample.zsf", p.dir / "sample.zsf");
    ASSERT_TRUE(p.Convert("sample.zsf"));
    // The output is compared byte for byte with the hand-written expected document, encoding and
    // line ends included.
    EXPECT_EQ(testutil::ReadFileBytes(p.dir / "sample.zf3"), testutil::ReadFileBytes(testutil::FixturesDir() + "old/sample.zf3"));
    // The stray book ends went; the unknown line and the second page of one name are reported
    // with their places (the page by its line in the file as read).
    const Lines expected = {
        " ",
        "sample.zsf をコンバートします",
        "ブロック構造の破損チェック／修復中",
        "スタートブック／スタートページ をコマンドコンバート中",
        "スタートブック／右 をコマンドコンバート中",
        "スタートブック／左 をコマンドコンバート中",
        "第二章／最初 をコマンドコンバート中",
        "警告：第二章／最初 5行目：変換できない行を削除しました「unknown command here」",
        "警告：第二章／最初（41行目）と同じ名前のページが前にあります。変換はしますが、この名前で開くのは前のページです",
        "第二章／最初 をコマンドコンバート中",
        "Zorbelヘッダを更新しています。",
        "コマンドコンバートを完了しました",
        "Zorbelファイルを保存しています",
        "保存完了しました",
        "警告のあった行：2行",
    };
    // The whole log is compared in order, so an added, missing or reordered line fails. The last
    // line counts the lines that had warnings, here 2.
    EXPECT_EQ(p.log, expected);
    EXPECT_TRUE(p.dialogs.boxes.empty());
    // Only the document was added, so no temporary file stayed behind.
    EXPECT_EQ(FolderNames(p.dir.path()), (Lines{"sample.zf3", "sample.zsf"}));
}

TEST(PortFiles, OldPackageRebuildsWithTheDocumentFirstAndEveryEntryAsStored) {
    Port p;
    fs::copy(testutil::FixturesDir() + "old/sample.zpf", p.dir / "sample.zpf");
    ASSERT_TRUE(p.Convert("sample.zpf"));
    // The success line must be the last one logged.
    EXPECT_EQ(p.log.back(), "構築完了しました。");
    EXPECT_TRUE(p.Logged("Zorbelパッケージの再構築を行います"));
    // Only the rebuilt package is added beside the source.
    EXPECT_EQ(FolderNames(p.dir.path()), (Lines{"sample.zp3", "sample.zpf"}));

    std::string id;
    const std::vector<PackageEntry> entries = ReadPackage(p.dir / "sample.zp3", &id);
    // The rebuilt package carries the new id.
    EXPECT_EQ(id, "QY3PKG");
    // The document plus the four source entries.
    ASSERT_EQ(entries.size(), 5u);
    // The source entries, each read through the older library's reader of the fixture.
    tools::port::SFile8Reader source;
    // The source is read through the older library itself, so these expectations do not rest on
    // OldPackage's layout.
    ASSERT_EQ(tools::port::SFile8_OpenReader(p.dir / "sample.zpf", source), 1);
    const char* const names[] = {"Zorbel.zsf", "bg01.bmp", "bgm.mid"};
    for (size_t i = 0; i < 3; ++i) {
        plat::TMemoryStream stream;
        ASSERT_EQ(tools::port::SFile8_OpenEntryByName(names[i], source), 1);
        ASSERT_EQ(tools::port::SFile8_CopyEntryToStream(stream, source), 1);
        // Source entry i sits at rebuilt index i + 1, behind the document. Only bgm.mid (i == 2)
        // is auto-extract, and none of these three is compressed.
        EXPECT_EQ(entries[i + 1], (PackageEntry{names[i], std::string(stream.Memory(), size_t(stream.Size())), false,
                                                i == 2}));
    }
    // The compressed entry stayed compressed, and the new reader inflates it.
    std::string packed;
    // The expected inflated text of packed.txt: 200 copies of one CR LF line.
    for (int i = 0; i < 200; ++i) packed += "packed line\r\n";
    EXPECT_EQ(entries[4], (PackageEntry{"packed.txt", packed, true, false}));

    // The document: converted, stamped, readable by the player's reader.
    EXPECT_EQ(entries[0].name, "zorbel.zf3");
    // The document is stored uncompressed and not marked for auto-extract.
    EXPECT_FALSE(entries[0].compressed || entries[0].autoExtract);
    core::TZorbelFile doc;
    plat::TMemoryStream stream;
    stream.WriteBuffer(entries[0].data.data(), static_cast<int64_t>(entries[0].data.size()));
    doc.LoadFromStream(stream);
    // Checked on the raw stored bytes: the document begins with the same "///" mark as a script.
    EXPECT_EQ(entries[0].data.substr(0, 3), "///");
    EXPECT_EQ(doc.ReadString("Zorbel", "FileType", ""), "QY3");
    EXPECT_EQ(doc.ReadInteger("Zorbel", "CommandVersion", 0), 16);
    // The title is compared in its code page 932 form, as the document holds its text.
    EXPECT_EQ(doc.ReadString("Zorbel", "Title", ""), sj("パッケージの作品"));
    const std::string book = sj("スタートブック");
    const std::string page = sj("スタートページ");
    EXPECT_EQ(doc.GetCommandLine(book, page, 0), "GraphicDraw.FileName=bg01.bmp");
    // 26 lines in all, so index 25 below is the page's last line.
    EXPECT_EQ(doc.GetCommandLineCount(book, page), 14 + 3 + 9);  // Graphic, Music, MsgDlg
    EXPECT_EQ(doc.GetCommandLine(book, page, 25), "@MessageDraw");

    // The older library reads its own output too, with its default comment.
    tools::port::SFile8Reader rebuilt;
    ASSERT_EQ(tools::port::SFile8_OpenReader(p.dir / "sample.zp3", rebuilt), 1);
    EXPECT_EQ(std::string(rebuilt.Header.Comment), "Create by \"Satchel file unit Rev.8f\"");
    EXPECT_EQ(rebuilt.Count, 5);
    // Directory[3] is bgm.mid and Directory[4] is packed.txt; each flag stays in the word the
    // older library keeps it in.
    EXPECT_EQ(rebuilt.Directory[3].Flags2, tools::port::kSFile8AutoExtract);
    EXPECT_EQ(rebuilt.Directory[4].Flags1, tools::port::kSFile8Compressed);
}

TEST(PortFiles, TheContentDecidesAndTheExtensionOnlyAdmits) {
    // A valid script, and a package holding it, reused under the different names below.
    const std::string script = Script(kSmallScript);
    const std::string package = OldPackage({{"Zorbel.zsf", script}});
    struct Case {
        std::string file;
        std::string bytes;
        bool converts;
        std::string output;      // "" when nothing may be written
        std::string lastLine;
    };
    // The extension is only checked, case-insensitively, against .zsf and .zpf. Once a file is
    // admitted, its first bytes choose script or package, so a package named .zsf still gives
    // .zp3. "h.zpf" holds just the first four bytes of the id OldPackage writes by default, and
    // "i.zsf" is empty; both are refused by their content.
    const Case cases[] = {
        {"a.zsf", script, true, "a.zf3", "保存完了しました"},
        {"b.ZSF", script, true, "b.zf3", "保存完了しました"},
        {"c.zsf", package, true, "c.zp3", "構築完了しました。"},  // a package under a script's name
        {"d.Zpf", script, true, "d.zf3", "保存完了しました"},     // a script under a package's name
        {"e.txt", script, false, "", "コンバートできるファイルは.zsf/.zpfファイルのみです"},
        {"f.zsf.bak", script, false, "", "コンバートできるファイルは.zsf/.zpfファイルのみです"},
        {"g.zsf", "Some other file\r\n", false, "", "ファイルのヘッダＩＤが違います"},
        {"h.zpf", "OQY9", false, "", "ファイルのヘッダＩＤが違います"},
        {"i.zsf", "", false, "", "ファイルのヘッダＩＤが違います"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Port p;
        testutil::WriteFileBytes(p.dir / c.file, c.bytes);
        // The return value must agree with whether an output was written.
        EXPECT_EQ(p.Convert(c.file), c.converts);
        EXPECT_EQ(p.log.back(), c.lastLine);
        Lines expectedNames = {c.file};
        if (!c.output.empty()) expectedNames.push_back(c.output);
        std::sort(expectedNames.begin(), expectedNames.end());
        // The folder holds the source plus at most the one expected output, so no temporary file
        // is left.
        EXPECT_EQ(FolderNames(p.dir.path()), expectedNames);
    }
    Port p;
    // A missing file gives false and exactly one log line naming it.
    EXPECT_FALSE(p.Convert("missing.zsf"));
    EXPECT_EQ(p.log, Lines{"missing.zsf が見つかりません"});
}

TEST(PortFiles, APackageIsClosedWhateverHappensSoTheNextScriptGivesADocument) {
    // One converter serves both conversions, so any state kept from the package would show in the
    // second.
    Port p;
    const std::string script = Script(kSmallScript);
    // A package whose script cannot be converted (a page that never ends) ...
    const Lines badScript = {"///", "<Book=\"B\">", "<Page=\"P\">", "MsgDlg \"x\"", "<Book End>"};
    // The package has a second entry, so a package left open would have an old entry to rebuild.
    testutil::WriteFileBytes(p.dir / "game.zpf", OldPackage({{"Zorbel.zsf", Script(badScript)}, {"pic.bmp", "BM"}}));
    testutil::WriteFileBytes(p.dir / "game.zsf", script);
    EXPECT_FALSE(p.Convert("game.zpf"));
    EXPECT_EQ(p.log.back(), "エラー：ブロック構造が壊れているためコンバートできません（5行目）");
    // SourcePackageOpen tells whether the converter still holds the source package; it must be
    // closed after a failure.
    EXPECT_FALSE(p.converter.SourcePackageOpen());
    // ... and a script dropped next is a script: a document, no package of the old entries.
    ASSERT_TRUE(p.Convert("game.zsf"));
    EXPECT_EQ(p.log.back(), "保存完了しました");
    EXPECT_EQ(FolderNames(p.dir.path()), (Lines{"game.zf3", "game.zpf", "game.zsf"}));

    // After a package that converted, too.
    testutil::WriteFileBytes(p.dir / "good.zpf", OldPackage({{"Zorbel.zsf", script}}));
    testutil::WriteFileBytes(p.dir / "good.zsf", script);
    // A package that converted must also be closed before the next script.
    ASSERT_TRUE(p.Convert("good.zpf"));
    ASSERT_TRUE(p.Convert("good.zsf"));
    EXPECT_TRUE(fs::exists(p.dir / "good.zf3"));
    // The output is a document, starting with the script mark.
    EXPECT_EQ(testutil::ReadFileBytes(p.dir / "good.zf3").substr(0, 3), "///");
}

TEST(PortFiles, AFailedConversionLeavesAnExistingOutputAsItWas) {
    const std::string script = Script(kSmallScript);
    const Lines broken = {"///", "<Book=\"B\">", "<Page=\"P\">", "Music a.mid", "<Book End>"};
    struct Case {
        std::string source;
        std::string bytes;
        std::string output;
        std::string lastLine;
    };
    // Each case fails at a different step: the block check of a script, a package without
    // Zorbel.zsf, a compressed Zorbel.zsf, and a Zorbel.zsf whose bytes are not a script.
    const Case cases[] = {
        {"broken.zsf", Script(broken), "broken.zf3", "エラー：ブロック構造が壊れているためコンバートできません（5行目）"},
        {"noscript.zpf", OldPackage({{"other.txt", script}}), "noscript.zp3", "エラー：パッケージにZorbel.zsfがありません"},
        {"packed.zpf", OldPackage({{"Zorbel.zsf", Deflate(script), tools::port::kSFile8Compressed}}), "packed.zp3",
         "エラー：Zorbel.zsfが圧縮されているため読み込めません"},
        {"notscript.zpf", OldPackage({{"Zorbel.zsf", "not a script"}}), "notscript.zp3",
         "エラー：Zorbel.zsfのヘッダＩＤが違います"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Port p;
        testutil::WriteFileBytes(p.dir / c.source, c.bytes);
        // An earlier output already sits at the path this conversion would write to.
        testutil::WriteFileBytes(p.dir / c.output, "the earlier result");
        EXPECT_FALSE(p.Convert(c.source));
        EXPECT_EQ(p.log.back(), c.lastLine);
        EXPECT_EQ(testutil::ReadFileBytes(p.dir / c.output), "the earlier result");
        // Only the source and the earlier output remain: no new, temporary or final file.
        EXPECT_EQ(FolderNames(p.dir.path()).size(), 2u);
        // Not even the line announcing the save may appear, since a failure is never followed by a
        // success line.
        for (const char* success : {"保存完了しました", "構築完了しました。", "Zorbelファイルを保存しています"})
            EXPECT_FALSE(p.Logged(success)) << success;
    }
}

TEST(PortFiles, ALineThatCannotBeReadWholeIsAWarningAndTheWorkGoesOn) {
    // An unreadable colour on the first page, a line with two faults and an unknown command on
    // the second: every page converts, the output is written, and the last line counts the
    // lines (not the warnings).
    const Lines script = {"///", "<Book=\"B\">", "<Page=\"P\">", "Music a", "MsgDlg x,\"/COLOR:notacolour\"",
                          "<Page End>", "<Page=\"Q\">", "PageJump B,P,\"/IF:%a%=1\",\"/COLOR:??\"", "Foo",
                          "Music c", "<Page End>", "<Book End>"};
    // The same script converts once on its own and once inside a package, and both must give the
    // same warnings.
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "script");
        Port p;
        const std::string source = package ? "w.zpf" : "w.zsf";
        testutil::WriteFileBytes(p.dir / source, package ? OldPackage({{"Zorbel.zsf", Script(script)}}) : Script(script));
        ASSERT_TRUE(p.Convert(source));
        // Line numbers count within the page. The MsgDlg is P's second line, after "Music a", and
        // Foo is Q's second line, after the jump.
        EXPECT_TRUE(p.Logged("警告：B／P 2行目：色の指定を読み取れないため色の指定なしで変換しました「MsgDlg x,\"/COLOR:notacolour\"」"));
        EXPECT_TRUE(p.Logged("警告：B／Q 2行目：変換できない行を削除しました「Foo」"));
        // Three lines had warnings: the MsgDlg, the jump with its two faults counted once, and
        // Foo. Counting warnings instead would give four.
        EXPECT_EQ(p.log.back(), "警告のあった行：3行");
        // The success line comes just before the count.
        EXPECT_EQ(p.log[p.log.size() - 2], package ? "構築完了しました。" : "保存完了しました");
        std::string document;
        // The document is the package's first entry, or the written .zf3 for a script.
        if (package) document = ReadPackage(p.dir / "w.zp3").at(0).data;
        else document = testutil::ReadFileBytes(p.dir / "w.zf3");
        core::TZorbelFile doc;
        plat::TMemoryStream stream;
        stream.WriteBuffer(document.data(), static_cast<int64_t>(document.size()));
        doc.LoadFromStream(stream);
        EXPECT_EQ(doc.GetCommandLine("B", "P", 5), "MessageDraw.Text=<clWhite>x");
        // The jump lost its condition and its colour, not itself; the page's last line came through.
        EXPECT_EQ(doc.GetCommandLine("B", "Q", 0), "Move.BookName=B");
        EXPECT_EQ(doc.GetCommandLine("B", "Q", 3), "Music.FileName=c");
    }
}

TEST(PortFiles, WritesThatFailAreFailuresAndLeaveNoTemporaryFiles) {
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "script");
        Port p;
        const std::string source = package ? "w.zpf" : "w.zsf";
        const std::string output = package ? "w.zp3" : "w.zf3";
        const std::string script = Script(kSmallScript);
        testutil::WriteFileBytes(p.dir / source, package ? OldPackage({{"Zorbel.zsf", script}}) : script);
        // A folder where the output should go: the finished file cannot take its place.
        fs::create_directory(p.dir / output);
        EXPECT_FALSE(p.Convert(source));
        // rfind at position 0 checks that the last line begins with the error prefix.
        EXPECT_EQ(p.log.back().rfind("エラー：", 0), 0u) << p.log.back();
        EXPECT_FALSE(p.Logged("保存完了しました") || p.Logged("構築完了しました。"));
        // Only the source and the folder remain, so no temporary file was left beside them.
        EXPECT_EQ(FolderNames(p.dir.path()), (Lines{output, source}));
        EXPECT_TRUE(fs::is_directory(p.dir / output));
    }
}

TEST(PortFiles, AnOutputThatIsTheSourceIsRefused) {
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package ? "package" : "script");
        Port p;
        const std::string source = package ? "s.zpf" : "s.zsf";
        const std::string bytes = package ? OldPackage({{"Zorbel.zsf", Script(kSmallScript)}}) : Script(kSmallScript);
        testutil::WriteFileBytes(p.dir / source, bytes);
        // A relative link in the same folder points at the source, so writing the output would
        // write over the source.
        fs::create_symlink(source, p.dir / (package ? "s.zp3" : "s.zf3"));
        EXPECT_FALSE(p.Convert(source));
        EXPECT_EQ(p.log.back(), "エラー：コンバート元と同じファイルには出力できません");
        // The source keeps its bytes.
        EXPECT_EQ(testutil::ReadFileBytes(p.dir / source), bytes);
    }
}

TEST(PortFiles, DamagedOldPackagesAreRefused) {
    // Two records, the script and the 6-byte "BM1234", which is last in the data area.
    const std::string good = OldPackage({{"Zorbel.zsf", Script(kSmallScript)}, {"pic.bmp", "BM1234"}});
    // Overwrites the count word at offset 264.
    const auto withCount = [&](uint32_t count) {
        std::string bytes = good;
        bytes.replace(264, 4, LE(count));
        return bytes;
    };
    // Overwrites one word of a record. Records start at 268 and are 272 bytes long, and each holds
    // the data offset at 264 and the size at 268.
    const auto withRecordWord = [&](size_t record, size_t offset, uint32_t value) {
        std::string bytes = good;
        bytes.replace(268 + record * 272 + offset, 4, LE(value));
        return bytes;
    };
    // The second entry claims the whole data area, the script's bytes included.
    std::string sharing = withRecordWord(1, 264, 0);
    sharing.replace(268 + 272 + 268, 4, LE(static_cast<uint32_t>(good.size() - 268 - 2 * 272)));
    std::string noNul = good;
    // The second record's 256 name bytes become 'x', leaving no NUL to end the name.
    std::fill(noNul.begin() + 268 + 272, noNul.begin() + 268 + 272 + 256, 'x');
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case changes one thing. 200 bytes end before the count at 264, and a count of 3 names a
    // record past the two present. 0xFFFFFFFF is -1 when read as signed. A size of 7 for the
    // 6-byte last entry runs one byte past the file. An offset of 0xFFFFFFFF plus a size of 6
    // wraps to 5 in 32 bits.
    const Case cases[] = {
        {"header cut short", good.substr(0, 200)},
        {"count beyond the file", withCount(3)},
        {"count of a few billion", withCount(0x7FFFFFFF)},
        {"negative count", withCount(0xFFFFFFFF)},
        {"offset beyond the data", withRecordWord(1, 264, 1000)},
        {"size beyond the data", withRecordWord(1, 268, 7)},
        {"size and offset wrapping", withRecordWord(1, 264, 0xFFFFFFFF)},
        {"name without its end", noNul},
        {"entries sharing their bytes", sharing},
        {"data cut short", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Port p;
        testutil::WriteFileBytes(p.dir / "bad.zpf", c.bytes);
        EXPECT_FALSE(p.Convert("bad.zpf"));
        EXPECT_EQ(p.log.back(), "エラー：bad.zpf は壊れているため読み込めません");
        // Nothing is written for a damaged package.
        EXPECT_EQ(FolderNames(p.dir.path()), Lines{"bad.zpf"});
    }
    Port p;
    testutil::WriteFileBytes(p.dir / "good.zpf", good);
    // The unchanged package converts, so each case above fails by its one change alone.
    EXPECT_TRUE(p.Convert("good.zpf"));
}

TEST(PortFiles, EntryNamesThatLeaveTheFolderAreRefusedOneByOne) {
    Port p;
    const std::vector<OldEntry> entries = {
        {"Zorbel.zsf", Script(kSmallScript)},
        {"../escape.txt", "up"},
        {"..\\escape.txt", "up with a backslash"},
        {"/etc/passwd", "absolute"},
        {"sub/file.txt", "folder"},
        {"C:file.txt", "drive"},
        {"line\nbreak.txt", "control"},
        {"", "empty"},
        {"ZORBEL.ZF3", "would hide the converted document"},
        {sj("表.txt"), "0x5C as a second byte is no separator", 0, tools::port::kSFile8AutoExtract},
        {"keep.bmp", "kept"},
    };
    testutil::WriteFileBytes(p.dir / "names.zpf", OldPackage(entries));
    // Refused names make the conversion return false, though the package is still written with the
    // other entries.
    EXPECT_FALSE(p.Convert("names.zpf"));
    // In the log a control character shows as '?' and an empty name as nothing. ZORBEL.ZF3 differs
    // from the document's name only in case and is refused for that. The last line says that some
    // files were left out.
    const Lines refused = {
        "エラー：../escape.txtはパッケージに入れられないファイル名です",
        "エラー：..\\escape.txtはパッケージに入れられないファイル名です",
        "エラー：/etc/passwdはパッケージに入れられないファイル名です",
        "エラー：sub/file.txtはパッケージに入れられないファイル名です",
        "エラー：C:file.txtはパッケージに入れられないファイル名です",
        "エラー：line?break.txtはパッケージに入れられないファイル名です",
        "エラー：はパッケージに入れられないファイル名です",
        "エラー：ZORBEL.ZF3はコンバートした文書と同じ名前のためパッケージに入れられません",
        "エラー：パッケージに入れられなかったファイルがあります",
    };
    ASSERT_GE(p.log.size(), refused.size());
    // Only the tail of the log is checked: these nine lines, in this order, with nothing after
    // them.
    EXPECT_EQ(Lines(p.log.end() - static_cast<std::ptrdiff_t>(refused.size()), p.log.end()), refused);
    // The rest is in the package, and the converted document is the one the reader finds.
    const std::vector<PackageEntry> rebuilt = ReadPackage(p.dir / "names.zp3");
    Lines names;
    for (const PackageEntry& e : rebuilt) names.push_back(e.name);
    // The document comes first, then the accepted entries in source order. The code page 932 name
    // whose second byte is 0x5C is kept whole.
    EXPECT_EQ(names, (Lines{"zorbel.zf3", "Zorbel.zsf", sj("表.txt"), "keep.bmp"}));
    EXPECT_TRUE(rebuilt[2].autoExtract);
    EXPECT_EQ(rebuilt[2].data, "0x5C as a second byte is no separator");
    // No refused name created a file in the folder.
    EXPECT_EQ(FolderNames(p.dir.path()), (Lines{"names.zp3", "names.zpf"}));
}

TEST(PortFiles, TwoEntriesOfOneNameKeepWhatTheOldPlayerRead) {
    Port p;
    // The two names differ only in case.
    testutil::WriteFileBytes(p.dir / "twice.zpf", OldPackage({{"Zorbel.zsf", Script(kSmallScript)},
                                                              {"pic.bmp", "first"},
                                                              {"PIC.BMP", "second"}}));
    // Two entries of one name do not fail the conversion.
    ASSERT_TRUE(p.Convert("twice.zpf"));
    core::SatchelReader reader;
    ASSERT_EQ(core::SFileEx_OpenReader(p.dir / "twice.zp3", reader), 1);
    plat::TMemoryStream stream;
    // The lookup by the lower-case name finds the first of the two.
    ASSERT_EQ(core::SFileEx_ReadToMemoryStream(stream, "pic.bmp", reader), 1);
    EXPECT_EQ(std::string(stream.Memory(), 5), "first");
}

TEST(PortFiles, PagesAndBooksOfOneNameAreEachConvertedWithAWarning) {
    Port p;
    const Lines script = {"///",
                          "<Page=\"loose\">",
                          "Music a",
                          "<Page End>",
                          "<Book=\"B\">",
                          "<Page=\"P\">",
                          "Music one",
                          "<Page End>",
                          "<Page=\"P\">",
                          "Music two",
                          "<Page End>",
                          "<Book End>",
                          "<Book=\"B\">",
                          "<Page=\"P\">",
                          "Music three",
                          "<Page End>",
                          "<Book End>",
                          "<Book=\"B/P\">",  // its pages must not be taken for pages of B
                          "<Page=\"x\">",
                          "Music four",
                          "<Page End>",
                          "<Book End>"};
    testutil::WriteFileBytes(p.dir / "dup.zsf", Script(script));
    ASSERT_TRUE(p.Convert("dup.zsf"));
    for (const char* warning : {"警告：loose（2行目）はブックの外にあるためコマンドコンバートしていません",
                                "警告：B／P（9行目）と同じ名前のページが前にあります。変換はしますが、この名前で開くのは前のページです",
                                "警告：B（13行目）と同じ名前のブックが前にあります。変換はしますが、この名前で開くのは前のブックです",
                                "警告：B／P（14行目）と同じ名前のページが前にあります。変換はしますが、この名前で開くのは前のページです"})
        EXPECT_TRUE(p.Logged(warning)) << warning;
    plat::TStringList out;
    out.LoadFromFile(p.dir / "dup.zf3");
    Lines body;
    for (const std::string& line : out.Lines())
        if (line.rfind("Music", 0) == 0) body.push_back(line);
    // The loose page's "Music a" is left as written, since it was not converted. Every page inside
    // a book, the duplicates and the page of "B/P" included, turned its Music into a FileName line
    // and a Loop line.
    EXPECT_EQ(body, (Lines{"Music a", "Music.FileName=one", "Music.Loop=0", "Music.FileName=two", "Music.Loop=0",
                           "Music.FileName=three", "Music.Loop=0", "Music.FileName=four", "Music.Loop=0"}));
}

TEST(PortFiles, OnePassConversionMatchesPageByPageConversion) {
    // The converter walks the document once; converting page by page through the document, as
    // the command conversion does on its own, and stamping the whole document must give the
    // same lines wherever no two pages share a name.
    const Lines pages = {"<Book=\"B\">", "<Page=\"P\">", "Music a,1", "MsgDlg \"x\",\"/IF:%v%==1\"", "<Page End>",
                         "x between pages", "<Page=\"Q\">", "<Page End>", "<Book End>", "<Book=\"C\">", "<Page=\"P\">",
                         "//note", "<Page End>", "<Book End>"};
    // Puts the "/// old" mark first, the given head lines next and the shared books after them.
    const auto with = [&](Lines head) {
        head.insert(head.begin(), "/// old");
        head.insert(head.end(), pages.begin(), pages.end());
        return head;
    };
    struct Case {
        const char* what;
        Lines script;
    };
    // The Zorbel head block is full, partial, empty, absent, after another block, doubled, or
    // after the books. Each placement must be stamped the same way by both paths.
    const Case cases[] = {
        {"every stamp there", with({"<Head=\"Zorbel\">", "LegacyMode=0", "ConvertVersion=1", "CommandVersion=3", "FileType=ZSF",
                                    "<Head End>"})},
        {"stamps missing", with({"<Head=\"Zorbel\">", "Title=t", "<Head End>"})},
        {"an empty block", with({"<Head=\"Zorbel\">", "<Head End>"})},
        {"no block", with({})},
        {"another block first", with({"<Head=\"ValueFlag\">", "v=0", "<Head End>", "<Head=\"Zorbel\">", "Title=t",
                                      "<Head End>"})},
        {"two blocks of the name", with({"<Head=\"Zorbel\">", "Title=first", "<Head End>", "<Head=\"Zorbel\">",
                                         "Title=second", "<Head End>"})},
        {"the block after the books", [&] {
             Lines all = with({});
             all.insert(all.end(), {"<Head=\"Zorbel\">", "FileType=ZSF", "<Head End>"});
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any box shown while it lives is recorded and checked at the end.
        plat::ScriptedDialogs dialogs;
        plat::TStringList lines;
        lines.SetText(Script(c.script));
        // nullptr as the log callback: this path is run without a log.
        TFileConverter converter(nullptr);
        // LoadLines followed by ConvertCommands is the one-pass path under test.
        ASSERT_TRUE(converter.LoadLines(lines));
        ASSERT_TRUE(converter.ConvertCommands());

        core::TZorbelFile reference;
        reference.Lines = lines;
        // The reference path needs the index built before books and pages can be listed.
        ASSERT_TRUE(reference.BuildIndex());
        tools::port::TCommandConvert convert;
        convert.File = &reference;
        plat::TStringList books;
        reference.GetBookList(books);
        for (const std::string& book : books.Lines()) {
            plat::TStringList bookPages;
            reference.GetPageList(book, bookPages);
            // Each page is converted separately by name, which is why these scripts keep names
            // distinct within a book.
            for (const std::string& page : bookPages.Lines()) convert.ConvertPage(book, page);
        }
        // The reference document's header is stamped once, after all pages.
        convert.UpdateHeader();
        // The two documents are compared line for line.
        EXPECT_EQ(converter.ZorbelFile.Lines.Lines(), reference.Lines.Lines());
        // The converted document answers lookups at once.
        EXPECT_EQ(converter.ZorbelFile.ReadString("Zorbel", "FileType", ""), "QY3");
        // The one-pass document answers lookups without a reload, so its index matches the
        // converted lines.
        EXPECT_EQ(converter.ZorbelFile.GetCommandLine("B", "P", 0), "Music.FileName=a");
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

// ================================================================== block repair

TEST(PortRepair, StrayBookEndsGoAndNothingElseChanges) {
    struct Case {
        const char* what;
        Lines in;
        Lines out;
        std::vector<int32_t> numbers;
    };
    // A "<Book End>" is dropped only when it stands alone at the start of its line and no book is
    // open. A start opens a book only at the start of its line and with its quote. Starts do not
    // nest: after two starts, the first end closes the book and the second end is dropped.
    const Case cases[] = {
        {"end before any book", {"<Book End>", "<Book=\"a\">", "<Book End>"}, {"<Book=\"a\">", "<Book End>"}, {2, 3}},
        {"two ends after one book", {"<Book=\"a\">", "<Book End>", "<Book End>", "x"}, {"<Book=\"a\">", "<Book End>", "x"}, {1, 2, 4}},
        {"end with a leading blank is not touched", {" <Book End>", "<Book End>"}, {" <Book End>"}, {1}},
        {"a start needs its quote", {"<Book=a>", "<Book End>"}, {"<Book=a>"}, {1}},
        {"a start with a leading blank opens nothing", {" <Book=\"a\">", "<Book End>"}, {" <Book=\"a\">"}, {1}},
        {"trailing text makes it no end", {"<Book End> ", "<Book End>x"}, {"<Book End> ", "<Book End>x"}, {1, 2}},
        {"two starts, one end", {"<Book=\"a\">", "<Book=\"b\">", "<Book End>", "<Book End>"},
         {"<Book=\"a\">", "<Book=\"b\">", "<Book End>"}, {1, 2, 3}},
        {"nothing", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::TStringList in;
        for (const std::string& line : c.in) in.Add(line);
        std::vector<int32_t> numbers;
        EXPECT_EQ(tools::port::RepairBookBlocks(in, &numbers).Lines(), c.out);
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST(PortRepair, BrokenStructuresAreFoundAtTheirLine) {
    struct Case {
        const char* what;
        Lines lines;
        int32_t broken;
    };
    // broken is the 0-based index of the line at fault, or -1. A block left open at the end is
    // reported at its own start line, and an out-of-place tag at that tag. Blanks around a tag are
    // allowed here, unlike in the repair, and a page outside any book passes.
    const Case cases[] = {
        {"whole", {"///", "<Head=\"Zorbel\">", "a=1", "<Head End>", "<Book=\"B\">", "x", "<Page=\"P\">", "y", "<Page End>", "<Book End>"}, -1},
        {"a page outside any book passes", {"<Page=\"P\">", "<Page End>"}, -1},
        {"tags with blanks around them", {"  <Book=\"B\">", "<Page=\"P\">  ", "<Page End>", "\t<Book End>"}, -1},
        {"an unknown tag", {"<Book=\"B\">", "<Page=\"P\">", "<FAST>hello", "<Page End>", "<Book End>"}, 2},
        {"a page left open", {"<Book=\"B\">", "<Page=\"P\">", "<Book End>"}, 2},
        {"a page left open at the end", {"<Book=\"B\">", "<Page=\"P\">", "x"}, 1},
        {"a book left open at the end", {"<Book=\"B\">", "<Page=\"P\">", "<Page End>"}, 0},
        {"a head left open", {"<Head=\"Zorbel\">", "a=1"}, 0},
        {"a book inside a book", {"<Book=\"B\">", "<Book=\"C\">"}, 1},
        {"a head inside a book", {"<Book=\"B\">", "<Head=\"H\">", "<Head End>", "<Book End>"}, 1},
        {"a page inside a page", {"<Book=\"B\">", "<Page=\"P\">", "<Page=\"Q\">"}, 2},
        {"a page end without its page", {"<Book=\"B\">", "<Page End>"}, 1},
        {"a book end inside a head", {"<Head=\"H\">", "<Book End>"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::TStringList lines;
        for (const std::string& line : c.lines) lines.Add(line);
        EXPECT_EQ(tools::port::FindBrokenBlock(lines), c.broken);
        // What passes here, the document indexes without a word.
        if (c.broken < 0) {
            plat::ScriptedDialogs dialogs;
            core::TZorbelFile doc;
            doc.Lines = lines;
            EXPECT_TRUE(doc.BuildIndex());
            EXPECT_TRUE(dialogs.boxes.empty());
        }
    }
}
