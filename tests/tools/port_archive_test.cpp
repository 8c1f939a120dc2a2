// links: zport
// The converter's older archive library: what it writes is what the layout says and what both
// readers read; names find their first entry; compressed entries copy as stored but do not
// read; reads stop at the entry's end; an archive opens behind an executable prefix; files and
// a stub go into the output; its private temporary files never appear in any folder, and
// temporary files of given names go when the writer ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/streams.h"
#include "testutil.h"
#include "tools/port/sfile8.h"

namespace fs = std::filesystem;
using namespace tools::port;

namespace {

// Four bytes, least significant first: LE(3) is "\x03\0\0\0".
std::string LE(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// One directory record is 272 bytes: the name padded with NULs to 256, then flags1, flags2, offset
// and size. Offsets count from the start of the data area, not the file.
std::string Record(const std::string& name, uint32_t flags1, uint32_t flags2, uint32_t offset, uint32_t size) {
    std::string field = name;
    field.resize(256, '\0');
    return field + LE(flags1) + LE(flags2) + LE(offset) + LE(size);
}

// The stream is rewound because, as the Ex call below shows, entries are read from the stream's
// current position. The ASSERT inside this void helper only returns from the helper.
void AddText(SFile8Writer& writer, const std::string& name, const std::string& data) {
    plat::TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    stream.SetPosition(0);
    ASSERT_EQ(SFile8_AddEntryFromStream(writer, stream, name), 1);
}

// Sorted, so comparisons do not depend on directory order; folders are listed as well as files.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Reads until ReadEntry returns 0 items; n counts items, so n * itemSize bytes are kept each time.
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
    // The id has to be set before CreateWriter.
    SFile8_SetId(writer.Header, "QY3PKG");
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "out.zp3"), 1);
    AddText(writer, "a.txt", "alpha");
    // DefaultFlags2 applies to the entries added from here on: a.txt keeps 0, while b.txt and
    // c.bin carry kSFile8AutoExtract.
    writer.DefaultFlags2 = kSFile8AutoExtract;
    AddText(writer, "b.txt", "");
    plat::TMemoryStream marked;
    marked.WriteBuffer("xyz", 3);
    // Position 1 of "xyz", so only "yz" is stored, with size 2.
    marked.SetPosition(1);  // from the stream's position on
    // With true the record gets kSFile8Compressed in flags1, yet the bytes are stored as given.
    ASSERT_EQ(SFile8_AddEntryFromStreamEx(writer, marked, "c.bin", true), 1);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);

    std::string comment = "Create by \"Satchel file unit Rev.8f\"";
    comment.resize(256, '\0');
    // The header is 8 + 256 + 4 = 268 bytes. b.txt is empty, so it sits at offset 5 with size 0,
    // and c.bin also starts at 5.
    const std::string expected = std::string("QY3PKG\0\0", 8) + comment + LE(3) +
                                 Record("a.txt", 0, 0, 0, 5) + Record("b.txt", 0, kSFile8AutoExtract, 5, 0) +
                                 Record("c.bin", kSFile8Compressed, kSFile8AutoExtract, 5, 2) + "alpha" + "yz";
    EXPECT_EQ(testutil::ReadFileBytes(dir / "out.zp3"), expected);
    // Only the output remains, so the writer leaves no temporary file behind.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.zp3"});
}

TEST(PortOldArchive, IdsArePaddedOrCut) {
    struct Case {
        const char* id;
        std::string field;
    };
    // The field is 9 bytes: up to eight id characters and a terminating NUL. "LONGER_THAN8" is cut
    // to "LONGER_T", and an empty id gives nine NULs.
    for (const Case& c : {Case{"QY3PKG", std::string("QY3PKG\0\0\0", 9)}, Case{"", std::string(9, '\0')},
                          Case{"LONGER_THAN8", std::string("LONGER_T\0", 9)}}) {
        SatchelOldHeader header;
        SFile8_InitHeader(header);
        // A freshly initialised header already holds "SATCHEL" as its id.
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
    // Only A–Z and a–z fold: '@'/'`' and '['/'{' differ by 0x20 but are not letters. The second
    // byte of a double-byte pair folds as well, while 0xC1 and 0xE1 stay distinct.
    const Case cases[] = {
        {"a", "A", true},   {"z", "Z", true},   {"a", "a", true},      {"", "", true},
        {"@", "`", false},  {"[", "{", false},  {"Z", "[", false},     {"a", "b", false},
        {"ab", "a", false}, {"a", "", false},   {"\x83" "a", "\x83" "A", true},  // a second byte folds too
        {"\xE0" "z", "\xE0" "Z", true},       {"\x83" "[", "\x83" "{", false},
        {"\xC1", "\xE1", false},                // no folding beyond ASCII
    };
    // Both orders are checked, so the match must be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(SFile8_SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SFile8_SameName(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(PortOldArchive, ReadsStopAtTheEntrysEndAndNamesFindTheirFirstEntry) {
    testutil::TempDir dir;
    // 10 + 6 + 6 + 2 = 24 data bytes. Image.png takes 0–10, IMAGE.PNG 10–16, x 16–22 and the
    // two-byte name 22–24; empty sits at 24 with size 0.
    const std::string data = "0123456789" "second" "third!" "\x83" "a";
    const std::string bytes = std::string("OQY95PKG", 8) + std::string(256, '\0') + LE(5) +
                              Record("Image.png", 0, 0, 0, 10) + Record("IMAGE.PNG", 0, 0, 10, 6) +
                              Record("x", 0, 0, 16, 6) + Record("\x83" "a", 0, 0, 22, 2) + Record("empty", 0, 0, 24, 0) +
                              data;
    testutil::WriteFileBytes(dir / "old.zpf", bytes);
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "old.zpf", reader), 1);
    EXPECT_EQ(reader.Count, 5);
    // 268 + 5 × 272 = 1628, the absolute offset where the data begins.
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
    // Index -1 and index 5, which equals Count, both fall outside the directory.
    EXPECT_EQ(SFile8_GetEntry(reader, -1), nullptr);
    EXPECT_EQ(SFile8_GetEntry(reader, 5), nullptr);
    EXPECT_EQ(SFile8_OpenEntry(5, reader), 0);

    // Items of 4 bytes: two whole items of a 10-byte entry, then what is left counts down.
    ASSERT_EQ(SFile8_OpenEntry(0, reader), 1);
    char buffer[64] = {};
    // Two items of 4 bytes take 8 of the 10 bytes, so 2 is returned.
    EXPECT_EQ(SFile8_ReadEntry(buffer, 4, 2, reader), 2u);
    EXPECT_EQ(SFile8_ReadEntry(buffer, 4, 2, reader), 0u);  // only 2 bytes left: no whole item
    // Reopening the entry starts again from its first byte.
    ASSERT_EQ(SFile8_OpenEntry(0, reader), 1);
    // The entry is 10 bytes, and the read stops there even though "second" follows directly in the
    // file.
    EXPECT_EQ(ReadAll(reader, 1, 64), "0123456789");  // never the next entry's bytes
    ASSERT_EQ(SFile8_OpenEntryByName("x", reader), 1);
    // Two reads of 4 one-byte items give 4 bytes, then 2 bytes.
    EXPECT_EQ(ReadAll(reader, 1, 4), "third!");
    ASSERT_EQ(SFile8_OpenEntryByName("empty", reader), 1);
    EXPECT_EQ(SFile8_ReadEntry(buffer, 1, 64, reader), 0u);
    // An item size of 0 also returns 0 items.
    EXPECT_EQ(SFile8_ReadEntry(buffer, 0, 64, reader), 0u);

    // Into a memory stream sized to the entry and 1024 zero bytes.
    plat::TMemoryStream stream;
    // IMAGE.PNG matches entry 0 first, so the bytes are "0123456789", not "second".
    ASSERT_EQ(SFile8_ExtractEntryToStream(stream, "IMAGE.PNG", reader), 1);
    // The stream holds the entry's 10 bytes and 1024 zero bytes, 1034 in all, with the position
    // left at 10, just past the data.
    EXPECT_EQ(stream.Size(), 10 + 1024);
    EXPECT_EQ(stream.Position(), 10);
    EXPECT_EQ(std::string(stream.Memory(), 10), "0123456789");
    EXPECT_TRUE(std::all_of(stream.Memory() + 10, stream.Memory() + stream.Size(), [](char c) { return c == '\0'; }));

    // Closing empties File and sets Count to 0.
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
    // A compressed entry yields 0 items even though it has stored bytes.
    EXPECT_EQ(SFile8_ReadEntry(buffer, 1, sizeof buffer, reader), 0u);
    plat::TMemoryStream stream;
    EXPECT_EQ(SFile8_CopyEntryToStream(stream, reader), 0);
    EXPECT_EQ(SFile8_ExtractEntryToStream(stream, "packed.txt", reader), 0);
    // Neither copy into a stream wrote anything.
    EXPECT_EQ(stream.Size(), 0);

    SFile8Writer writer;
    SFile8_InitWriter(writer);
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "copy.zp3"), 1);
    // The lookup ignores case, the record takes the new name, and the flags and stored bytes are
    // kept.
    ASSERT_EQ(SFile8_CopyEntry(reader, writer, "PACKED.TXT", "renamed.txt"), 1);
    ASSERT_EQ(SFile8_CopyEntry(reader, writer, "plain.txt", "plain.txt"), 1);
    EXPECT_EQ(SFile8_CopyEntry(reader, writer, "missing", "missing"), 0);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);
    const std::string copy = testutil::ReadFileBytes(dir / "copy.zp3");
    // substr(268) skips the header. Offsets are recomputed for the new output: renamed.txt starts
    // at 0 and plain.txt at 15, the stored size.
    EXPECT_EQ(copy.substr(268), Record("renamed.txt", kSFile8Compressed, kSFile8AutoExtract, 0, uint32_t(stored.size())) +
                                    Record("plain.txt", 0, 0, uint32_t(stored.size()), 5) + stored + "plain");
}

TEST(PortOldArchive, NamesThatDoNotFitTheFieldAreRefused) {
    testutil::TempDir dir;
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "names.zp3"), 1);
    // 256 bytes would leave no room for the terminating NUL; 255 is the longest name that fits.
    EXPECT_EQ(SFile8_BeginEntry(writer, std::string(256, 'n')), 0);
    // A name with an embedded NUL is refused, as it would be cut short in the field.
    EXPECT_EQ(SFile8_BeginEntry(writer, std::string("a\0b", 3)), 0);
    ASSERT_EQ(SFile8_BeginEntry(writer, std::string(255, 'n')), 1);
    EXPECT_EQ(SFile8_BeginEntry(writer, "nested"), 0);  // one entry at a time
    // Returns the number of items written: 4 items of 1 byte.
    EXPECT_EQ(SFile8_WriteEntry("data", 1, 4, writer), 4u);
    ASSERT_EQ(SFile8_EndEntry(writer), 1);
    // With no entry open, EndEntry and WriteEntry both fail.
    EXPECT_EQ(SFile8_EndEntry(writer), 0);
    EXPECT_EQ(SFile8_WriteEntry("late", 1, 4, writer), 0u);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "names.zp3", reader), 1);
    // The refused names left no records behind.
    EXPECT_EQ(reader.Count, 1);
    EXPECT_EQ(std::string(reader.Directory[0].Name), std::string(255, 'n'));
}

TEST(PortOldArchive, TemporaryFilesAreNeverSeenAndTwoWritersShareAFolder) {
    testutil::TempDir dir;
    const fs::path before = fs::current_path();
    // The current folder is the output folder, so temporary files made in the current folder would
    // show up in FolderNames as well.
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
    // Put back before the reads, which use full paths.
    fs::current_path(before);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"one.zp3", "two.zp3"}));
    for (const auto& [file, text] : {std::pair{"one.zp3", "first writer"}, std::pair{"two.zp3", "second writer"}}) {
        // Read with the newer reader, so what this writer produces must open there too.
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
    // Destroying the abandoned writer at the end of the block leaves its begun output, three.zp3,
    // and nothing else.
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"one.zp3", "three.zp3", "two.zp3"}));
}

TEST(PortOldArchive, AWriterThatCannotCreateItsOutputSaysSo) {
    testutil::TempDir dir;
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    // The output cannot be created in a folder that does not exist.
    EXPECT_EQ(SFile8_CreateWriter(writer, dir / "missing/folder/out.zp3"), 0);
    EXPECT_EQ(SFile8_BeginEntry(writer, "a"), 0);
    EXPECT_EQ(SFile8_FinishWriter(writer), 0);
    // The failed writer left nothing behind, not even a temporary file.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{});
}

namespace {

// A hand-made archive of the older layout: one entry per pair, data in that order.
std::string OldArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                       const std::string& id = "OQY95PKG", const std::string& comment = "made by hand") {
    std::string index;
    std::string data;
    for (const auto& [name, bytes] : entries) {
        // Each offset is the data size so far; the flags are zero.
        index += Record(name, 0, 0, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(bytes.size()));
        data += bytes;
    }
    // The id is padded with NULs or cut to eight bytes.
    std::string head = id;
    head.resize(8, '\0');
    std::string text = comment;
    text.resize(256, '\0');
    return head + text + LE(static_cast<uint32_t>(entries.size())) + index + data;
}

// The comment the writer puts in the header when none is set, padded to 256 bytes.
std::string DefaultComment() {
    std::string comment = "Create by \"Satchel file unit Rev.8f\"";
    comment.resize(256, '\0');
    return comment;
}

}  // namespace

TEST(PortOldArchive, AnArchiveIsReadBehindAnExecutablePrefix) {
    testutil::TempDir dir;
    const std::string archive = OldArchive({{"Zorbel.zsf", "///script"}, {"a.bmp", "BMxx"}});
    // The stub already holds a run of 150 dashes and a '+', which must not count as the separator.
    const std::string stub = "MZ\x90\0stub-+" + std::string(150, '-') + "+code";
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    // The rows show the separator needs at least 201 dashes before a '+'. In the plus case the
    // count restarts at the plus, leaving a run of 60. The last row keeps only one record although
    // the count says 2.
    const Case cases[] = {
        {"255 dashes", stub + std::string(255, '-') + "+" + archive, true},
        {"201 dashes", stub + std::string(201, '-') + "+" + archive, true},
        {"an ELF stub", "\x7f" "ELF" + std::string(201, '-') + "+" + archive, true},
        {"200 dashes", stub + std::string(200, '-') + "+" + archive, false},
        {"a plus inside a shorter run starts the count again",
         stub + std::string(150, '-') + "+" + std::string(60, '-') + "+" + archive, false},
        {"no separator", stub + archive, false},
        {"a plain archive", archive, false},
        {"a separator and nothing behind it", stub + std::string(255, '-') + "+", false},
        {"a count the file cannot hold", stub + std::string(255, '-') + "+" + archive.substr(0, 268 + 272), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::WriteFileBytes(dir / "game.exe", c.bytes);
        SFile8Reader reader;
        ASSERT_EQ(SFile8_OpenReaderAfterExe(dir / "game.exe", reader), c.opens ? 1 : 0);
        if (!c.opens) {
            // A failed open leaves File empty.
            EXPECT_FALSE(reader.File);
            continue;
        }
        // The archive begins right after the separator, i.e. the file size minus the archive's
        // size.
        const int64_t start = static_cast<int64_t>(c.bytes.size() - archive.size());
        EXPECT_EQ(reader.Start, start);
        // DataBase is absolute: the start plus 268 plus 2 × 272.
        EXPECT_EQ(reader.DataBase, start + 268 + 2 * 272);
        EXPECT_EQ(std::string(reader.Header.Id), "OQY95PKG");
        EXPECT_EQ(std::string(reader.Header.Comment), "made by hand");
        ASSERT_EQ(reader.Count, 2);
        plat::TMemoryStream stream;
        ASSERT_EQ(SFile8_ExtractEntryToStream(stream, "a.bmp", reader), 1);
        EXPECT_EQ(std::string(stream.Memory(), 4), "BMxx");
        // The lookup ignores case, so "zorbel.zsf" finds "Zorbel.zsf".
        ASSERT_EQ(SFile8_OpenEntryByName("zorbel.zsf", reader), 1);
        EXPECT_EQ(ReadAll(reader, 1, 64), "///script");
    }
    SFile8Reader reader;
    EXPECT_EQ(SFile8_OpenReaderAfterExe(dir / "missing.exe", reader), 0);
}

TEST(PortOldArchive, TheHeaderIsReadFromTheStartOrFromWhereTheFileStands) {
    testutil::TempDir dir;
    const std::string archive = OldArchive({{"a", "1"}}, "QY3PKG", "note");
    testutil::WriteFileBytes(dir / "two.bin", archive + OldArchive({}, "SECOND", "other"));
    SFile8Reader reader;
    ASSERT_EQ(SFile8_OpenReader(dir / "two.bin", reader), 1);
    SatchelOldHeader header;
    // Places the file at the second archive's header.
    ASSERT_EQ(fseeko(reader.File.get(), static_cast<off_t>(archive.size()), SEEK_SET), 0);
    // ReadHeaderBody reads wherever the file currently stands, which here is the second header.
    ASSERT_EQ(SFile8_ReadHeaderBody(header, reader), 1);
    EXPECT_EQ(std::string(header.Id), "SECOND");
    EXPECT_EQ(std::string(header.Comment), "other");
    EXPECT_EQ(header.Count, 0);
    // At the end of the file nothing is left to read, so it returns 0.
    EXPECT_EQ(SFile8_ReadHeaderBody(header, reader), 0);  // nothing left to read
    // ReadHeader reads from the archive's start, so it gets the first header again.
    ASSERT_EQ(SFile8_ReadHeader(header, reader), 1);
    EXPECT_EQ(std::string(header.Id), "QY3PKG");
    EXPECT_EQ(std::string(header.Comment), "note");
    EXPECT_EQ(header.Count, 1);
    SFile8_CloseReader(reader);
    // After closing there is no file to read from.
    EXPECT_EQ(SFile8_ReadHeaderBody(header, reader), 0);
}

TEST(PortOldArchive, IdsAgreeOnTheirFirstEightCharactersUpToTheSecondsEnd) {
    struct Case {
        std::string id;
        std::string other;
        int sign;  // of the result
    };
    // Only the first eight characters count, and the comparison stops at the second id's end:
    // "OQY95PKG" against "OQY95" gives 0. It is case-sensitive ('q' > 'Q') and compares bytes as
    // unsigned (0x40 < 0x41).
    const Case cases[] = {
        {"OQY95PKG", "OQY95", 0},     {"OQY95PKG", "OQY95PKG", 0}, {"OQY95", "OQY95PKG", -1},
        {"OQY95PKG", "OQY96", -1},    {"QY3PKG", "OQY95", 1},      {"anything", "", 0},
        {"SATCHELX1", "SATCHELXY", 0}, // only eight characters count
        {std::string("QY3\0ABC", 7), std::string("QY3\0XYZ", 7), 0},  // the second ends at its NUL
        {"qy3pkg", "QY3PKG", 1},      // with case
        {"\x83\x40", "\x83\x41", -1}, // as unsigned bytes
    };
    for (const Case& c : cases) {
        const int result = SFile8_CompareId(c.id, c.other);
        // Only the sign of the result is checked.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.id << " / " << c.other;
    }
    SatchelOldHeader header;
    SFile8_SetId(header, "OQY95PKG");
    // A header's char array works as well as a string.
    EXPECT_EQ(SFile8_CompareId(header.Id, "OQY95"), 0);
}

TEST(PortOldArchive, TemporaryFilesOfGivenNamesLiveUntilTheWriterEnds) {
    testutil::TempDir dir;
    const fs::path directoryTemp = dir / "$LHTEMP$.TMP";
    const fs::path dataTemp = dir / "$LDTEMP$.TMP";
    // A leftover file with the data file's name is replaced: it holds only the new data below.
    testutil::WriteFileBytes(dataTemp, "an old leftover");
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    ASSERT_EQ(SFile8_CreateWriterWithTempNames(writer, dir / "out.zpf", directoryTemp, dataTemp), 1);
    AddText(writer, "a.txt", "alpha");
    AddText(writer, "b.txt", "beta");
    // Mid-way the two files hold the directory and the data so far.
    std::fflush(writer.DirectoryFile.get());
    std::fflush(writer.DataFile.get());
    // The directory file holds records only, with no header; the data file holds the entry bytes
    // in order.
    EXPECT_EQ(testutil::ReadFileBytes(directoryTemp), Record("a.txt", 0, 0, 0, 5) + Record("b.txt", 0, 0, 5, 4));
    EXPECT_EQ(testutil::ReadFileBytes(dataTemp), "alphabeta");
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);
    EXPECT_EQ(testutil::ReadFileBytes(dir / "out.zpf"),
              std::string("SATCHEL\0", 8) + DefaultComment() + LE(2) + Record("a.txt", 0, 0, 0, 5) +
                  Record("b.txt", 0, 0, 5, 4) + "alphabeta");
    // Finishing removes both named files.
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"out.zpf"});

    // A name that cannot be made: nothing of the two stays, and a writer given up mid-way
    // removes its named files too.
    EXPECT_EQ(SFile8_CreateWriterWithTempNames(writer, dir / "x.zpf", directoryTemp, dir / "missing/data.tmp"), 0);
    EXPECT_FALSE(fs::exists(directoryTemp));
    {
        SFile8Writer abandoned;
        SFile8_InitWriter(abandoned);
        ASSERT_EQ(SFile8_CreateWriterWithTempNames(abandoned, dir / "y.zpf", directoryTemp, dataTemp), 1);
        AddText(abandoned, "a.txt", "alpha");
    }
    // Destroying the abandoned writer removes both named files.
    EXPECT_FALSE(fs::exists(directoryTemp) || fs::exists(dataTemp));
}

TEST(PortOldArchive, FilesAndAnExecutableStubGoIntoTheOutput) {
    testutil::TempDir dir;
    // Each byte is (i * 7) mod 256, so a block copied out of place would change the bytes.
    std::string big(5000, '\0');  // more than two copy blocks
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    testutil::WriteFileBytes(dir / "big.bin", big);
    testutil::WriteFileBytes(dir / "empty.txt", "");
    const std::string stub = "\x7f" "ELF stub bytes";
    testutil::WriteFileBytes(dir / "stub", stub);

    SFile8Writer writer;
    SFile8_InitWriter(writer);
    SFile8_SetId(writer.Header, "OQY95EXE");
    ASSERT_EQ(SFile8_CreateWriter(writer, dir / "game.exe"), 1);
    // A missing stub fails, and the writer stays usable for the real stub.
    EXPECT_EQ(SFile8_WriteExeStub(writer, dir / "missing stub"), 0);
    ASSERT_EQ(SFile8_WriteExeStub(writer, dir / "stub"), 1);
    writer.DefaultFlags2 = kSFile8AutoExtract;
    ASSERT_EQ(SFile8_AddFile(writer, dir / "big.bin", "big.bin"), 1);
    // A missing file fails and adds no record, so Count stays 2.
    EXPECT_EQ(SFile8_AddFile(writer, dir / "missing.bin", "missing.bin"), 0);  // no entry for it
    ASSERT_EQ(SFile8_AddFile(writer, dir / "empty.txt", "e"), 1);
    ASSERT_EQ(SFile8_FinishWriter(writer), 1);

    // The stub, then 255 dashes and a '+', then the archive; offsets count from its data area.
    const std::string expected = stub + std::string(255, '-') + "+" + std::string("OQY95EXE", 8) + DefaultComment() +
                                 LE(2) + Record("big.bin", 0, kSFile8AutoExtract, 0, 5000) +
                                 Record("e", 0, kSFile8AutoExtract, 5000, 0) + big;
    EXPECT_EQ(testutil::ReadFileBytes(dir / "game.exe"), expected);
    // The self-running package opens behind its stub, and only there.
    SFile8Reader reader;
    // The plain open fails because the file starts with the stub, not an archive header.
    EXPECT_EQ(SFile8_OpenReader(dir / "game.exe", reader), 0);
    ASSERT_EQ(SFile8_OpenReaderAfterExe(dir / "game.exe", reader), 1);
    ASSERT_EQ(SFile8_OpenEntryByName("big.bin", reader), 1);
    // Reads 1-byte items in chunks of 4096 across all 5000 bytes.
    EXPECT_EQ(ReadAll(reader, 1, 4096), big);
}
