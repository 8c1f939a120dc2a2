// links: zport
// The converter's older archive library: what it writes is what the layout says and what both
// readers read; names find their first entry; compressed entries copy as stored but do not
// read; reads stop at the entry's end; its temporary files never appear in any folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/streams.h"
#include "testutil.h"
#include "tools/port/sfile8.h"

namespace fs = std::filesystem;
using namespace tools::port;

namespace {

std::string LE(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string Record(const std::string& name, uint32_t flags1, uint32_t flags2, uint32_t offset, uint32_t size) {
    std::string field = name;
    field.resize(256, '\0');
    return field + LE(flags1) + LE(flags2) + LE(offset) + LE(size);
}

void AddText(SFile8Writer& writer, const std::string& name, const std::string& data) {
    plat::TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    stream.SetPosition(0);
    ASSERT_EQ(SFile8_AddEntryFromStream(writer, stream, name), 1);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(SFile8Reader& reader, size_t itemSize, size_t count) {
    std::string out;
    std::vector<char> buffer(itemSize * count);
    for (size_t n; (n = SFile8_ReadEntry(buffer.data(), itemSize, count, reader)) > 0;) out.append(buffer.data(), n * itemSize);
    return out;
}

}  // namespace

TEST(PortOldArchive, WritesTheOlderLayoutByteForByte) {
    testutil::TempDir dir;
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    SFile8_SetId(writer.Header, "QY3PKG");
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "out.zp3"), 1);
    AddText(writer, "a.txt", "alpha");
    writer.DefaultFlags2 = kSFile8AutoExtract;
    AddText(writer, "b.txt", "");
    plat::TMemoryStream marked;
    marked.WriteBuffer("xyz", 3);
    marked.SetPosition(1);  // from the stream's position on
    ASSERT_EQ(SFile8_AddEntryFromStreamEx(writer, marked, "c.bin", true), 1);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);

    std::string comment = "Create by \"Satchel file unit Rev.8f\"";
    comment.resize(256, '\0');
    const std::string expected = std::string("QY3PKG\0\0", 8) + comment + LE(3) +
                                 Record("a.txt", 0, 0, 0, 5) + Record("b.txt", 0, kSFile8AutoExtract, 5, 0) +
                                 Record("c.bin", kSFile8Compressed, kSFile8AutoExtract, 5, 2) + "alpha" + "yz";
    EXPECT_EQ(testutil::ReadFileBytes(dir / "out.zp3"), expected);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.zp3"});
}

TEST(PortOldArchive, IdsArePaddedOrCut) {
    struct Case {
        const char* id;
        std::string field;
    };
    for (const Case& c : {Case{"QY3PKG", std::string("QY3PKG\0\0\0", 9)}, Case{"", std::string(9, '\0')},
                          Case{"LONGER_THAN8", std::string("LONGER_T\0", 9)}}) {
        SatchelOldHeader header;
        SFile8_InitHeader(header);
        EXPECT_EQ(std::string(header.Id), "SATCHEL");
        SFile8_SetId(header, c.id);
        EXPECT_EQ(std::string(header.Id, 9), c.field) << c.id;
    }
}

TEST(PortOldArchive, NamesFoldOnlyAsciiLettersOnEveryByte) {
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"a", "A", true},   {"z", "Z", true},   {"a", "a", true},      {"", "", true},
        {"@", "`", false},  {"[", "{", false},  {"Z", "[", false},     {"a", "b", false},
        {"ab", "a", false}, {"a", "", false},   {"\x83" "a", "\x83" "A", true},  // a second byte folds too
        {"\xE0" "z", "\xE0" "Z", true},       {"\x83" "[", "\x83" "{", false},
        {"\xC1", "\xE1", false},                // no folding beyond ASCII
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SFile8_SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SFile8_SameName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(PortOldArchive, ReadsStopAtTheEntrysEndAndNamesFindTheirFirstEntry) {
    testutil::TempDir dir;
    const std::string data = "0123456789" "second" "third!" "\x83" "a";
    const std::string bytes = std::string("OQY95PKG", 8) + std::string(256, '\0') + LE(5) +
                              Record("Image.png", 0, 0, 0, 10) + Record("IMAGE.PNG", 0, 0, 10, 6) +
                              Record("x", 0, 0, 16, 6) + Record("\x83" "a", 0, 0, 22, 2) + Record("empty", 0, 0, 24, 0) +
                              data;
    testutil::WriteFileBytes(dir / "old.zpf", bytes);
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "old.zpf", reader), 1);
    EXPECT_EQ(reader.Count, 5);
    EXPECT_EQ(reader.DataBase, 268 + 5 * 272);
    struct Lookup {
        std::string name;
        int index;
    };
    // Every byte folds, the second byte of a double-byte character too.
    for (const Lookup& l : {Lookup{"image.png", 0}, Lookup{"IMAGE.PNG", 0}, Lookup{"iMaGe.PnG", 0}, Lookup{"X", 2},
                            Lookup{"\x83" "A", 3}, Lookup{"image.pn", -1}, Lookup{"image.pngx", -1}, Lookup{"", -1}})
        EXPECT_EQ(SFile8_FindEntry(reader, l.name), l.index) << l.name;
    EXPECT_EQ(SFile8_FindEntryRecord(reader, "missing"), nullptr);
    EXPECT_EQ(SFile8_GetEntry(reader, -1), nullptr);
    EXPECT_EQ(SFile8_GetEntry(reader, 5), nullptr);
    EXPECT_EQ(SFile8_OpenEntry(5, reader), 0);

    // Items of 4 bytes: two whole items of a 10-byte entry, then what is left counts down.
    ASSERT_EQ(SFile8_OpenEntry(0, reader), 1);
    char buffer[64] = {};
    EXPECT_EQ(SFile8_ReadEntry(buffer, 4, 2, reader), 2u);
    EXPECT_EQ(SFile8_ReadEntry(buffer, 4, 2, reader), 0u);  // only 2 bytes left: no whole item
    ASSERT_EQ(SFile8_OpenEntry(0, reader), 1);
    EXPECT_EQ(ReadAll(reader, 1, 64), "0123456789");  // never the next entry's bytes
    ASSERT_EQ(SFile8_OpenEntryByName("x", reader), 1);
    EXPECT_EQ(ReadAll(reader, 1, 4), "third!");
    ASSERT_EQ(SFile8_OpenEntryByName("empty", reader), 1);
    EXPECT_EQ(SFile8_ReadEntry(buffer, 1, 64, reader), 0u);
    EXPECT_EQ(SFile8_ReadEntry(buffer, 0, 64, reader), 0u);

    // Into a memory stream sized to the entry and 1024 zero bytes.
    plat::TMemoryStream stream;
    ASSERT_EQ(SFile8_ExtractEntryToStream(stream, "IMAGE.PNG", reader), 1);
    EXPECT_EQ(stream.Size(), 10 + 1024);
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(std::string(stream.Memory(), 10), "0123456789");
    EXPECT_TRUE(std::all_of(stream.Memory() + 10, stream.Memory() + stream.Size(), [](char c) { return c == '\0'; }));

    SFile8_CloseReader(reader);
    EXPECT_FALSE(reader.File);
    EXPECT_EQ(reader.Count, 0);
}

TEST(PortOldArchive, CompressedEntriesCopyAsStoredButDoNotRead) {
    testutil::TempDir dir;
    const std::string stored = "not really zlib";
    const std::string bytes = std::string("OQY95PKG", 8) + std::string(256, '\0') + LE(2) +
                              Record("plain.txt", 0, 0, 0, 5) +
                              Record("packed.txt", kSFile8Compressed, kSFile8AutoExtract, 5, uint32_t(stored.size())) +
                              "plain" + stored;
    testutil::WriteFileBytes(dir / "old.zpf", bytes);
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "old.zpf", reader), 1);
    ASSERT_EQ(SFile8_OpenEntryByName("packed.txt", reader), 1);
    char buffer[32];
    EXPECT_EQ(SFile8_ReadEntry(buffer, 1, sizeof buffer, reader), 0u);
    plat::TMemoryStream stream;
    EXPECT_EQ(SFile8_CopyEntryToStream(stream, reader), 0);
    EXPECT_EQ(SFile8_ExtractEntryToStream(stream, "packed.txt", reader), 0);
    EXPECT_EQ(stream.Size(), 0);

    SFile8Writer writer;
    SFile8_InitWriter(writer);
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "copy.zp3"), 1);
    ASSERT_EQ(SFile8_CopyEntry(reader, writer, "PACKED.TXT", "renamed.txt"), 1);
    ASSERT_EQ(SFile8_CopyEntry(reader, writer, "plain.txt", "plain.txt"), 1);
    EXPECT_EQ(SFile8_CopyEntry(reader, writer, "missing", "missing"), 0);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);
    const std::string copy = testutil::ReadFileBytes(dir / "copy.zp3");
    EXPECT_EQ(copy.substr(268), Record("renamed.txt", kSFile8Compressed, kSFile8AutoExtract, 0, uint32_t(stored.size())) +
                                    Record("plain.txt", 0, 0, uint32_t(stored.size()), 5) + stored + "plain");
}

TEST(PortOldArchive, NamesThatDoNotFitTheFieldAreRefused) {
    testutil::TempDir dir;
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "names.zp3"), 1);
    EXPECT_EQ(SFile8_BeginEntry(writer, std::string(256, 'n')), 0);
    EXPECT_EQ(SFile8_BeginEntry(writer, std::string("a\0b", 3)), 0);
    ASSERT_EQ(SFile8_BeginEntry(writer, std::string(255, 'n')), 1);
    EXPECT_EQ(SFile8_BeginEntry(writer, "nested"), 0);  // one entry at a time
    EXPECT_EQ(SFile8_WriteEntry("data", 1, 4, writer), 4u);
    ASSERT_EQ(SFile8_EndEntry(writer), 1);
    EXPECT_EQ(SFile8_EndEntry(writer), 0);
    EXPECT_EQ(SFile8_WriteEntry("late", 1, 4, writer), 0u);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "names.zp3", reader), 1);
    EXPECT_EQ(reader.Count, 1);
    EXPECT_EQ(std::string(reader.Directory[0].Name), std::string(255, 'n'));
}

TEST(PortOldArchive, TemporaryFilesAreNeverSeenAndTwoWritersShareAFolder) {
    testutil::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    SFile8Writer first;
    SFile8Writer second;
    SFile8_InitWriter(first);
    SFile8_InitWriter(second);
    ASSERT_EQ(SFile8_CreateWriter(first, dir / "one.zp3"), 1);
    ASSERT_EQ(SFile8_CreateWriter(second, dir / "two.zp3"), 1);
    AddText(first, "a.txt", "first writer");
    AddText(second, "a.txt", "second writer");
    ASSERT_EQ(SFile8_BeginEntry(first, "open.txt"), 1);
    SFile8_WriteEntry("in the middle", 1, 13, first);
    // Mid-way, the folder (which is also the current folder) holds only the outputs.
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"one.zp3", "two.zp3"}));
    ASSERT_EQ(SFile8_EndEntry(first), 1);
    ASSERT_EQ(SFile8_FinishWriter(first), 1);
    ASSERT_EQ(SFile8_FinishWriter(second), 1);
    fs::current_path(before);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"one.zp3", "two.zp3"}));
    for (const auto& [file, text] : {std::pair{"one.zp3", "first writer"}, std::pair{"two.zp3", "second writer"}}) {
        core::SatchelReader reader;
        ASSERT_EQ(core::SFileEx_OpenReader(dir / file, reader), 1) << file;
        plat::TMemoryStream stream;
        ASSERT_EQ(core::SFileEx_ReadToMemoryStream(stream, "a.txt", reader), 1);
        EXPECT_EQ(std::string(stream.Memory()), text);
    }

    // A writer given up half-way leaves only the output it had begun, for its caller to drop.
    {
        SFile8Writer abandoned;
        SFile8_InitWriter(abandoned);
        ASSERT_EQ(SFile8_CreateWriter(abandoned, dir / "three.zp3"), 1);
        AddText(abandoned, "x.txt", "x");
    }
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"one.zp3", "three.zp3", "two.zp3"}));
}

TEST(PortOldArchive, AWriterThatCannotCreateItsOutputSaysSo) {
    testutil::TempDir dir;
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    EXPECT_EQ(SFile8_CreateWriter(writer, dir / "missing/folder/out.zp3"), 0);
    EXPECT_EQ(SFile8_BeginEntry(writer, "a"), 0);
    EXPECT_EQ(SFile8_FinishWriter(writer), 0);
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{});
}
