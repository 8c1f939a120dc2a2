// The Satchel archive library: the byte layout, reading back what was written, the prefix,
// appending, the older layout, and damaged files that must fail cleanly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "archive_bytes.h"
#include "testutil.h"

using namespace core;

namespace {

using namespace archive_bytes;
using testutil::ReadFileBytes;
using testutil::TempDir;
using testutil::WriteFileBytes;

// Turns each pair of hex digits into one byte, so "ff" becomes the single byte 0xFF.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A fixed seed gives the same bytes on every run. Each byte is the low eight bits of one draw.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Text with repeats, so compressed entries really shrink.
std::string Compressible(size_t n) {
    std::string s;
    // The line numbers cycle through 97 values, so the text repeats. The result is cut to exactly
    // n bytes.
    for (size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the story\r\n";
    s.resize(n);
    return s;
}

// Reads until a short read. An entry whose length is a multiple of chunk costs one extra call that
// returns 0: 4096 bytes with chunk 2048 read as 2048, 2048, 0.
std::string ReadAll(SatchelReader& r, size_t chunk = 2048) {
    std::string out;
    std::string buf(chunk, '\0');
    for (;;) {
        const size_t n = SFileEx_ReadEntry(buf.data(), 1, chunk, r);
        out.append(buf.data(), n);
        if (n < chunk) break;
    }
    return out;
}

std::string Entry(SatchelReader& r, const std::string& name) {
    // A failed open is recorded as a non-fatal failure, and the read still goes ahead.
    EXPECT_EQ(SFileEx_OpenEntryByName(name, r), 1) << name;
    return ReadAll(r);
}

struct Item {
    std::string name;
    std::string data;
    bool compressed = false;
    bool autoExtract = false;
};

void WriteArchive(const std::string& path, const std::vector<Item>& items, const std::string& id = "QY3PKG") {
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, id);
    ASSERT_EQ(SFileEx_CreateWriter(w, path), 1);
    for (const Item& it : items) {
        // The flags are set before BeginEntry because the record takes the flags in force when the
        // entry begins.
        w.Flags.Compressed = it.compressed;
        w.Flags.AutoExtract = it.autoExtract;
        ASSERT_EQ(SFileEx_BeginEntry(w, it.name), 1);
        // Empty items get no WriteEntry call, so a zero-length entry comes from BeginEntry and
        // EndEntry alone.
        if (!it.data.empty()) {
            const size_t n = SFileEx_WriteEntry(it.data.data(), 1, it.data.size(), w);
            ASSERT_EQ(n, it.data.size());
        }
        ASSERT_EQ(SFileEx_EndEntry(w), 1);
    }
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
}

bool Opens(const std::string& path) {
    SatchelReader r;
    const int ok = SFileEx_OpenReader(path, r);
    // Besides the result, checks that the reader holds a file exactly when the open succeeded.
    EXPECT_EQ(r.File != nullptr, ok == 1);
    return ok == 1;
}

// ---------------------------------------------------------------------------

TEST(ArchiveChecksum, RotatesAndSignExtends) {
    // Each step rotates the sum left by one and XORs in the sign-extended byte. For "abc": 0x61,
    // then 0xC2 ^ 0x62 = 0xA0, then 0x140 ^ 0x63 = 0x123. 0x80 extends to 0xFFFFFF80, and
    // 0x80000000 rotates to 1, which 0x01 then cancels.
    EXPECT_EQ(SFileEx_Checksum(0, "abc", 3), 0x00000123u);
    EXPECT_EQ(SFileEx_Checksum(0, "\x80", 1), 0xFFFFFF80u);
    EXPECT_EQ(SFileEx_Checksum(0x80000000u, "\x01", 1), 0x00000000u);  // the top bit wraps to bit 0
}

// The checksum's definition, one byte at a time, to hold the word-wise one against.
uint32_t ByteChecksum(uint32_t sum, const std::string& bytes) {
    for (const char c : bytes) {
        // Rotates left by one bit.
        sum = (sum << 1) | (sum >> 31);
        // The char goes through int8_t so that bytes from 0x80 up extend with ones, whatever the
        // sign of char on the platform.
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    }
    return sum;
}

TEST(ArchiveChecksum, WordsAtATimeGiveTheByteByByteSum) {
    // Lengths around the 32- and 64-byte periods of the word-wise sum, and random ones up to
    // several blocks, each at every alignment of a word and with any starting value.
    std::vector<size_t> lengths = {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 4096, 4097};
    // A fixed seed makes any failure repeat with the same lengths and start values.
    std::mt19937 gen(1234);
    for (int i = 0; i < 200; ++i) lengths.push_back(gen() % 3000);
    const std::string pool = RandomBytes(5000, 99);
    for (const size_t length : lengths) {
        for (size_t offset = 0; offset < 8; ++offset) {
            const uint32_t start = static_cast<uint32_t>(gen());
            // The start shifts with both offset and length, so pieces begin at many alignments.
            // The largest reach, 7 + 499 + 2999, stays inside the 5000-byte pool.
            const std::string bytes = pool.substr(offset + length % 500, length);
            ASSERT_EQ(SFileEx_Checksum(start, bytes.data(), bytes.size()), ByteChecksum(start, bytes))
                << "length " << length << " offset " << offset;
            // The same bytes at an odd address inside a larger buffer.
            const char* inside = pool.data() + offset + length % 500;
            // Reads straight from the pool without copying, so the word-wise code also meets
            // unaligned addresses.
            ASSERT_EQ(SFileEx_Checksum(start, inside, length), ByteChecksum(start, bytes));
        }
    }
    // Bytes that only differ in their sign bit, and runs of one byte value, in large blocks.
    const std::string patterns[] = {std::string(1000, '\x80'), std::string(1000, '\x7F'), std::string(1000, '\xFF'),
                                    std::string(999, '\x01') + '\x80'};
    for (const std::string& bytes : patterns) EXPECT_EQ(SFileEx_Checksum(7, bytes.data(), bytes.size()), ByteChecksum(7, bytes));
    // A sum continued piece by piece equals the sum over the whole.
    const std::string whole = RandomBytes(777, 5);
    uint32_t pieces = 0;
    // Pieces of 100 bytes with a last piece of 77, each continuing from the previous sum.
    for (size_t at = 0; at < whole.size(); at += 100) pieces = SFileEx_Checksum(pieces, whole.data() + at, std::min<size_t>(100, whole.size() - at));
    EXPECT_EQ(pieces, ByteChecksum(0, whole));
}

// Two entries written from the format table by hand: a stored "a.txt" = "hi" with the
// automatic-extraction bit, and an empty "B" with attribute 5.
const char* const kHandMade =
    "515933504b470000"                // ID "QY3PKG" + 2 NUL
    "%TITLE%"                         // title: 256 zero bytes
    "00000000"                        // older-layout count
    "00000000" "00000000"             // flags word, attribute
    "03ee4000"                        // header checksum
    "%RESERVED%"                      // 256 zero bytes
    "4c49" "96bdedcf" "05" "612e747874"  // "LI", record checksum, name length, "a.txt"
    "00400000" "00000000"             // flags word (bit 22), attribute
    "00000002" "00000000" "000000b9"  // stored size, uncompressed size, data checksum
    "6869"                            // "hi"
    "4c49" "04028000" "01" "42"       // "LI", record checksum, 1, "B"
    "00000000" "00000005"             // flags word, attribute 5
    "00000000" "00000000" "00000000"  // sizes and data checksum
    "4550";                           // "EP"

// Each placeholder stands for 256 zero bytes and is replaced by 512 hex zeros before the
// conversion.
std::string HandMade() {
    std::string hex = kHandMade;
    const std::string zeros(512, '0');
    hex.replace(hex.find("%TITLE%"), 7, zeros);
    hex.replace(hex.find("%RESERVED%"), 10, zeros);
    return FromHex(hex);
}

TEST(ArchiveFormat, WriterMatchesHandMadeBytes) {
    TempDir dir;
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "a.zp3"), 1);
    // The writer's flags and attribute in force at BeginEntry go into that entry's record, so they
    // are changed between the two entries.
    w.Flags.AutoExtract = 1;
    ASSERT_EQ(SFileEx_BeginEntry(w, "a.txt"), 1);
    ASSERT_EQ(SFileEx_WriteEntry("hi", 1, 2, w), 2u);
    ASSERT_EQ(SFileEx_EndEntry(w), 1);
    w.Flags.AutoExtract = 0;
    w.Attribute = 5;
    ASSERT_EQ(SFileEx_BeginEntry(w, "B"), 1);
    ASSERT_EQ(SFileEx_EndEntry(w), 1);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    EXPECT_EQ(ReadFileBytes(dir / "a.zp3"), HandMade());
}

TEST(ArchiveFormat, ReaderLoadsHandMadeBytes) {
    TempDir dir;
    WriteFileBytes(dir / "a.zp3", HandMade());
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    // The reader sees the ID without its NUL padding.
    EXPECT_STREQ(r.Header.Id, "QY3PKG");
    ASSERT_EQ(r.Count, 2);
    const SatchelEntry* a = SFileEx_GetEntry(r, 0);
    EXPECT_STREQ(a->Name, "a.txt");
    EXPECT_EQ(a->Flags.AutoExtract, 1);
    EXPECT_EQ(a->Flags.Compressed, 0);
    EXPECT_EQ(a->StoredSize, 2u);
    EXPECT_EQ(a->UncompressedSize, 2u);  // 0 in the record, the stored size once loaded
    // 536 bytes of header, 27 record bytes before the name, and the 5-byte name give 568.
    EXPECT_EQ(a->DataOffset, 536 + 27 + 5);
    EXPECT_EQ(SFileEx_GetEntry(r, 1)->Attribute, 5u);
    EXPECT_EQ(Entry(r, "a.txt"), "hi");
    EXPECT_EQ(Entry(r, "B"), "");
    // Index 2 is one past the two entries, so it and -1 give null, and opening index 2 fails.
    EXPECT_EQ(SFileEx_GetEntry(r, 2), nullptr);
    EXPECT_EQ(SFileEx_GetEntry(r, -1), nullptr);
    EXPECT_EQ(SFileEx_OpenEntry(2, r), 0);
}

// Each flag bit alone or in an uneven pair, so that any two of the four flag bytes swapped
// would change a checksum: bit 20 and an attribute whose four bytes differ in the header, bit 23
// in a stored entry "x" = FF, bits 31 and 20 in a compressed "z" whose zlib stream is one stored
// deflate block holding FF. All written by hand from the format table.
const char* const kFlaggedHead =
    "5159334c49420000"                // ID "QY3LIB" + 2 NUL
    "%TITLE%"
    "00000000"                        // older-layout count
    "00100000" "01020304"             // flags word (bit 20), attribute
    "03f20039"                        // header checksum: flag bytes 00 00 00 01, attribute 04 03 02 01
    "%RESERVED%"
    "4c49" "07a69800" "01" "78"       // "LI", record checksum (flag bytes 00 01 00 00), 1, "x"
    "00800000" "01020304"             // flags word (bit 23), attribute
    "00000001" "00000000" "ffffffff"  // stored size, uncompressed size, data checksum of FF
    "ff";
const char* const kFlaggedPacked =
    "4c49" "f8769dc9" "01" "7a"       // "LI", record checksum (flag bytes 01 00 00 01), 1, "z"
    "80100000" "00000000"             // flags word (bits 31, 20), attribute
    "0000000c" "00000001" "fffc38b5"  // stored size 12, uncompressed size 1, data checksum
    "7801" "01" "0100" "feff" "ff" "01000100";  // zlib header, final stored block, adler-32

// Like HandMade, but each placeholder is optional, so it also serves kFlaggedPacked, which has
// none.
std::string Hex(std::string hex) {
    const std::string zeros(512, '0');
    for (const char* field : {"%TITLE%", "%RESERVED%"}) {
        const size_t at = hex.find(field);
        if (at != std::string::npos) hex.replace(at, std::strlen(field), zeros);
    }
    return FromHex(hex);
}

TEST(ArchiveFormat, FlagBytesAndAttributesEnterChecksumsInTheirOrder) {
    TempDir dir;
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3LIB");
    // The header takes the flags and attribute that are set when CreateWriter runs, so these are
    // set first.
    w.Flags.Reserved20 = 1;
    w.Attribute = 0x01020304;
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "w.zml"), 1);  // the header takes the flags in force
    // Changed before BeginEntry, so entry x gets bit 23 only. It keeps the attribute 0x01020304,
    // since that was never reset.
    w.Flags.Reserved20 = 0;
    w.Flags.Reserved23 = 1;
    ASSERT_EQ(SFileEx_BeginEntry(w, "x"), 1);
    ASSERT_EQ(SFileEx_WriteEntry("\xff", 1, 1, w), 1u);
    ASSERT_EQ(SFileEx_EndEntry(w), 1);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    EXPECT_EQ(ReadFileBytes(dir / "w.zml"), Hex(kFlaggedHead) + "EP");

    WriteFileBytes(dir / "r.zml", Hex(kFlaggedHead) + Hex(kFlaggedPacked) + "EP");
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "r.zml", r), 1);
    EXPECT_EQ(r.Header.Flags, 0x00100000u);
    EXPECT_EQ(r.Header.Attribute, 0x01020304u);
    const SatchelEntry* x = SFileEx_GetEntry(r, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->Attribute, 0x01020304u);
    // The fields are listed in the same order as the bits 31, 23, 22, 20 that FlagBytes writes.
    const uint8_t xFlags[4] = {x->Flags.Compressed, x->Flags.Reserved23, x->Flags.AutoExtract, x->Flags.Reserved20};
    EXPECT_EQ(std::string(xFlags, xFlags + 4), std::string("\0\1\0\0", 4));
    EXPECT_EQ(Entry(r, "X"), "\xff");
    const SatchelEntry* z = SFileEx_GetEntry(r, 1);
    ASSERT_NE(z, nullptr);
    const uint8_t zFlags[4] = {z->Flags.Compressed, z->Flags.Reserved23, z->Flags.AutoExtract, z->Flags.Reserved20};
    EXPECT_EQ(std::string(zFlags, zFlags + 4), std::string("\1\0\0\1", 4));
    EXPECT_EQ(Entry(r, "z"), "\xff");
}

// A checked-in archive made by another writer: a stored and a compressed entry.
TEST(ArchiveFormat, ReadsFixtureFile) {
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(testutil::FixturesDir() + "archive/sample.zp3", r), 1);
    ASSERT_EQ(r.Count, 2);
    EXPECT_EQ(Entry(r, "readme.txt"), "stored entry\r\n");
    // Record lookup ignores case too, so "PACKED.TXT" finds "packed.txt".
    const SatchelEntry* z = SFileEx_FindEntryRecord(r, "PACKED.TXT");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Flags.Compressed, 1);
    EXPECT_EQ(z->Flags.AutoExtract, 1);
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "packed line\r\n";
    EXPECT_EQ(z->UncompressedSize, expected.size());
    EXPECT_EQ(Entry(r, "packed.txt"), expected);
}

TEST(ArchiveFormat, SetIdFillsTheEightByteField) {
    struct Case { std::string id; std::string field; };
    // IDs up to eight bytes are padded with NULs. A nine-byte ID leaves the whole field zero.
    const Case cases[] = {{"QY3SAVE", std::string("QY3SAVE\0", 8)},
                          {"QY3LIB", std::string("QY3LIB\0\0", 8)},
                          {"ABCDEFGH", "ABCDEFGH"},
                          {"ABCDEFGHI", Zeros(8)}};
    TempDir dir;
    for (const Case& c : cases) {
        SatchelWriter w;
        SFileEx_InitWriter(w);
        SFileEx_SetId(w, c.id);
        ASSERT_EQ(SFileEx_CreateWriter(w, dir / "x"), 1);
        ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
        EXPECT_EQ(ReadFileBytes(dir / "x").substr(0, 8), c.field) << c.id;
    }
}

// ---------------------------------------------------------------------------

TEST(ArchiveRoundTrip, StoredAndCompressedEntriesOfManySizes) {
    // Sizes sit around 1024 and 2048. Each size has three entries: random bytes stored, repeating
    // text compressed, and random bytes compressed with automatic extraction, which hardly shrink.
    const size_t sizes[] = {0, 1, 1023, 1024, 1025, 2047, 2048, 2049, 5000, 70000};
    std::vector<Item> items;
    for (size_t size : sizes) {
        items.push_back({"s" + std::to_string(size), RandomBytes(size, static_cast<unsigned>(size)), false});
        items.push_back({"z" + std::to_string(size), Compressible(size), true});
        items.push_back({"r" + std::to_string(size), RandomBytes(size, 7), true, true});
    }
    TempDir dir;
    WriteArchive(dir / "a.zp3", items);
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    ASSERT_EQ(r.Count, static_cast<int>(items.size()));
    // Each entry is opened again for every chunk size, so each read starts from the entry's first
    // byte.
    for (const size_t chunk : {size_t{1}, size_t{100}, size_t{2048}, size_t{100000}}) {
        for (const Item& it : items) {
            ASSERT_EQ(SFileEx_OpenEntryByName(it.name, r), 1);
            EXPECT_EQ(r.Current->Flags.Compressed, it.compressed ? 1 : 0);
            EXPECT_EQ(r.Current->Flags.AutoExtract, it.autoExtract ? 1 : 0);
            EXPECT_EQ(r.Current->UncompressedSize, it.data.size());
            EXPECT_EQ(ReadAll(r, chunk), it.data) << it.name << " chunk " << chunk;
            // Once the entry is used up, a zero-count read with a null buffer returns 0.
            EXPECT_EQ(SFileEx_ReadEntry(nullptr, 1, 0, r), 0u);
        }
    }
    // Compressible data really was compressed.
    EXPECT_LT(SFileEx_FindEntryRecord(r, "z70000")->StoredSize, 70000u / 4);
}

TEST(ArchiveRoundTrip, EntryOfLengthZeroOpensAndReadsNothing) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {{"empty", ""}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    char buf[16];
    ASSERT_EQ(SFileEx_OpenEntry(0, r), 1);
    // Opens and then reads nothing, without an error.
    EXPECT_EQ(SFileEx_ReadEntry(buf, 1, sizeof buf, r), 0u);
}

TEST(ArchiveRoundTrip, HeaderWithoutEntriesDoesNotOpen) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {});
    // The file is exactly the header plus "EP", 538 bytes, yet the reader refuses it.
    EXPECT_EQ(ReadFileBytes(dir / "a.zp3"), Header() + "EP");
    EXPECT_FALSE(Opens(dir / "a.zp3"));
}

TEST(ArchiveLookup, LaterEqualNameWinsAndLettersFoldOnEveryByte) {
    TempDir dir;
    const std::string kanaA = "\x83\x61";  // a double-byte character whose trail byte is "a"
    const std::string kanaUpper = "\x83\x41";
    WriteArchive(dir / "a.zp3", {{"image.png", "first"},
                                 {"other", "x"},
                                 {"IMAGE.PNG", "second"},
                                 {kanaA, "kana"},
                                 {"\xe0", "e0"}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    // Both "image.png" and "IMAGE.PNG" match, and the later one at index 2 wins.
    EXPECT_EQ(SFileEx_FindEntry(r, "Image.Png"), 2);
    EXPECT_EQ(Entry(r, "image.png"), "second");
    // The trail byte of a double-byte character is folded like any other byte, so "\x83\x61"
    // matches "\x83\x41".
    EXPECT_EQ(SFileEx_FindEntry(r, kanaUpper), 3);
    EXPECT_EQ(SFileEx_FindEntry(r, "\xc0"), -1);  // only a-z fold
    EXPECT_EQ(SFileEx_FindEntry(r, "missing"), -1);
    // An empty name matches nothing.
    EXPECT_EQ(SFileEx_FindEntry(r, ""), -1);
    EXPECT_EQ(SFileEx_FindEntryRecord(r, "missing"), nullptr);
    EXPECT_EQ(SFileEx_OpenEntryByName("missing", r), 0);
}

TEST(ArchiveRead, StoredReadNeverCountsBytesPastTheEntry) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {{"six", "ABCDEF"}, {"next", "0123456789"}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    // A read counts only whole items of the given size. With 6 bytes and items of 3, two come
    // back. Items of 1 come back as 4, then 2, then 0. A single item of 7 is larger than the entry
    // and gives 0.
    struct Case { size_t size, count; std::vector<size_t> results; };
    const Case cases[] = {
        {4, 2, {1, 0}},     // 6 bytes: one whole item of 4, the rest is no item
        {3, 5, {2, 0}},
        {1, 4, {4, 2, 0}},
        {6, 1, {1, 0}},
        {7, 1, {0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SFileEx_OpenEntryByName("six", r), 1);
        for (size_t expected : c.results) {
            // The '#' filler shows whether any bytes of the next record were copied in.
            std::string buf(c.size * c.count, '#');
            const size_t n = SFileEx_ReadEntry(buf.data(), c.size, c.count, r);
            EXPECT_EQ(n, expected) << c.size << "x" << c.count;
            EXPECT_EQ(buf.find("LI"), std::string::npos);  // the next record never lands in the buffer
        }
    }
    EXPECT_EQ(Entry(r, "next"), "0123456789");  // reopening seeks anew
}

TEST(ArchiveRead, OpeningAnotherEntryMidwayRestartsCleanly) {
    TempDir dir;
    const std::string big = Compressible(50000);
    // Opens entry a, reads a little, then opens entries b and c and finally a again. Each later
    // open must start its entry fresh, whatever state the compressed read of a was left in.
    WriteArchive(dir / "a.zp3", {{"a", big, true}, {"b", "plain"}, {"c", Compressible(3000), true}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    char buf[100];
    ASSERT_EQ(SFileEx_OpenEntryByName("a", r), 1);
    ASSERT_EQ(SFileEx_ReadEntry(buf, 1, sizeof buf, r), sizeof buf);
    EXPECT_EQ(Entry(r, "b"), "plain");
    EXPECT_EQ(Entry(r, "c"), Compressible(3000));
    EXPECT_EQ(Entry(r, "a"), big);
}

TEST(ArchiveRead, ReaderCanBeReopenedAndClosedTwice) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {{"a", "1"}});
    WriteArchive(dir / "b.zp3", {{"b", "2"}, {"c", "3"}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    // Opening a second file replaces the first, so "a" is gone.
    ASSERT_EQ(SFileEx_OpenReader(dir / "b.zp3", r), 1);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(SFileEx_FindEntry(r, "a"), -1);
    // A second close does nothing, and a closed reader cannot open entries.
    SFileEx_CloseReader(r);
    SFileEx_CloseReader(r);
    EXPECT_EQ(r.File, nullptr);
    EXPECT_EQ(SFileEx_OpenEntry(0, r), 0);
    EXPECT_EQ(SFileEx_OpenReader(dir / "missing.zp3", r), 0);
}

TEST(ArchiveRead, EntriesCopyToAFileWholeFromWhereReadingStopped) {
    TempDir dir;
    const std::string stored = RandomBytes(300000, 3);
    const std::string text = Compressible(200000);
    WriteArchive(dir / "a.zp3", {{"stored.bin", stored}, {"packed.txt", text, true}, {"empty", ""}});
    struct Case {
        const char* name;
        // Reading the whole stored entry first leaves 0 bytes to copy, and the entry still counts
        // as complete.
        size_t readFirst;  // bytes taken with SFileEx_ReadEntry before the copy
        std::string whole;
    };
    const Case cases[] = {
        {"stored.bin", 0, stored}, {"stored.bin", 1000, stored}, {"stored.bin", 300000, stored},
        {"packed.txt", 0, text},   {"packed.txt", 4096, text},   {"empty", 0, ""},
    };
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.readFirst));
        ASSERT_EQ(SFileEx_OpenEntryByName(c.name, r), 1);
        std::string head(c.readFirst, '\0');
        ASSERT_EQ(SFileEx_ReadEntry(head.data(), 1, head.size(), r), head.size());
        const std::string out = dir / "out.bin";
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const int64_t written = SFileEx_CopyEntryToFd(r, fd);
        close(fd);
        // Returns only the bytes it wrote, which start where the earlier reads stopped.
        EXPECT_EQ(written, static_cast<int64_t>(c.whole.size() - c.readFirst));
        EXPECT_TRUE(SFileEx_EntryComplete(r));
        EXPECT_EQ(head + ReadFileBytes(out), c.whole);
    }
    // A write that fails reports -1 with its cause.
    ASSERT_EQ(SFileEx_OpenEntryByName("stored.bin", r), 1);
    const int full = open("/dev/full", O_WRONLY);
    if (full >= 0) {
        errno = 0;
        // With a full device it returns -1 and leaves ENOSPC in errno. The check is skipped if
        // /dev/full cannot be opened.
        EXPECT_EQ(SFileEx_CopyEntryToFd(r, full), -1);
        EXPECT_EQ(errno, ENOSPC);
        close(full);
    }
    SFileEx_CloseReader(r);

    // Damage inside a compressed stream: what came is written, and the entry is not whole.
    std::string bytes = ReadFileBytes(dir / "a.zp3");
    // Ten name bytes and twenty bytes of record fields put this offset ten bytes into the
    // compressed data. The data checksum is not checked on opening, so the file still opens.
    const size_t at = bytes.find("packed.txt") + 40;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    WriteFileBytes(dir / "damaged.zp3", bytes);
    ASSERT_EQ(SFileEx_OpenReader(dir / "damaged.zp3", r), 1);
    ASSERT_EQ(SFileEx_OpenEntryByName("packed.txt", r), 1);
    const std::string out = dir / "out.bin";
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The count returned does not matter here; only whether the entry was completed does.
    SFileEx_CopyEntryToFd(r, fd);
    close(fd);
    EXPECT_FALSE(SFileEx_EntryComplete(r));
}

TEST(ArchiveRead, FileStartsWith) {
    TempDir dir;
    WriteFileBytes(dir / "doc.zf3", "///Zorbel");
    WriteFileBytes(dir / "short", "M");
    EXPECT_TRUE(SFileEx_FileStartsWith(dir / "doc.zf3", "///"));
    EXPECT_FALSE(SFileEx_FileStartsWith(dir / "doc.zf3", "QY3PKG"));
    // A file shorter than the prefix fails, and so does a missing file.
    EXPECT_FALSE(SFileEx_FileStartsWith(dir / "short", "MZ"));
    EXPECT_FALSE(SFileEx_FileStartsWith(dir / "missing", "MZ"));
}

// ---------------------------------------------------------------------------

std::string Prefix(const std::string& run) { return "MZ stub\x90\x00" + run; }

TEST(ArchivePrefix, SeparatorNeedsMoreThan200Dashes) {
    TempDir dir;
    // The separator has to be a run of more than 200 dashes followed by "+". A "+" after a shorter
    // run does not stop the search, but any other character between the dashes and the "+" breaks
    // the run.
    const std::string archive = Header() + Record("a", "payload") + "EP";
    struct Case { std::string separator; bool opens; };
    const Case cases[] = {
        {std::string(200, '-') + "+", false},
        {std::string(201, '-') + "+", true},
        {std::string(255, '-') + "+", true},
        {std::string(150, '-') + "+" + std::string(100, '-') + "+", false},  // "+" restarts the count
        {"---+" + std::string(201, '-') + "+", true},
        {std::string(201, '-') + "x+", false},
        {"", false},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir / "p.exe", Prefix(c.separator) + archive);
        SatchelReader r;
        EXPECT_EQ(SFileEx_OpenReader(dir / "p.exe", r), c.opens ? 1 : 0) << c.separator.size();
        if (c.opens) {
            EXPECT_EQ(Entry(r, "a"), "payload");
        }
    }
}

TEST(ArchivePrefix, WriterCopiesStubOfAnySize) {
    TempDir dir;
    for (size_t stubSize : {size_t{2}, size_t{2048}, size_t{5000}}) {
        // Stubs of 2, 2048 and 5000 bytes, each starting with "MZ".
        const std::string stub = "MZ" + RandomBytes(stubSize - 2, 3);
        WriteFileBytes(dir / "stub.ssx", stub);
        SatchelWriter w;
        SFileEx_InitWriter(w);
        SFileEx_SetId(w, "QY3PKG");
        ASSERT_EQ(SFileEx_CreateWriterAfterExe(w, dir / "game.exe", dir / "stub.ssx"), 1);
        ASSERT_EQ(SFileEx_AddFile(w, dir / "stub.ssx", "stub"), 1);
        ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
        const std::string bytes = ReadFileBytes(dir / "game.exe");
        EXPECT_EQ(bytes.substr(0, stubSize), stub);
        // The writer puts 255 dashes and "+" after the stub, 256 bytes, followed by the 536-byte
        // header.
        EXPECT_EQ(bytes.substr(stubSize, 256), std::string(255, '-') + "+");
        EXPECT_EQ(bytes.substr(stubSize + 256, 536), Header());
        SatchelReader r;
        ASSERT_EQ(SFileEx_OpenReader(dir / "game.exe", r), 1) << stubSize;
        EXPECT_EQ(Entry(r, "stub"), stub);
    }
}

TEST(ArchivePrefix, MissingStubFailsAndLeavesAnEmptyFile) {
    TempDir dir;
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    EXPECT_EQ(SFileEx_CreateWriterAfterExe(w, dir / "game.exe", dir / "nostub.ssx"), 0);
    // The target file is already created, but left empty. Finishing a writer that never opened
    // returns 0.
    EXPECT_EQ(ReadFileBytes(dir / "game.exe"), "");
    EXPECT_EQ(SFileEx_FileSatchel_End(w), 0);
}

// ---------------------------------------------------------------------------

TEST(ArchiveAppend, AddsAfterTheOldEntriesAlsoBehindAPrefix) {
    TempDir dir;
    // Runs once for a plain archive and once for one behind a stub and separator.
    for (const std::string& prefix : {std::string(), Prefix(std::string(255, '-') + "+")}) {
        WriteFileBytes(dir / "a.zp3", prefix + Header() + Record("old", "1") + Record("same", "old") + "EP");
        SatchelWriter w;
        SFileEx_InitWriter(w);
        ASSERT_EQ(SFileEx_OpenWriterForAppend(w, dir / "a.zp3"), 1);
        w.Flags.Compressed = 1;
        ASSERT_EQ(SFileEx_BeginEntry(w, "same"), 1);
        ASSERT_EQ(SFileEx_WriteEntry("new", 1, 3, w), 3u);
        ASSERT_EQ(SFileEx_EndEntry(w), 1);
        ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
        const std::string bytes = ReadFileBytes(dir / "a.zp3");
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "EP");
        // Only one "EP" is left in the file, at its end. The old end mark gave way to the new
        // record.
        EXPECT_EQ(bytes.find("EP"), bytes.size() - 2);
        SatchelReader r;
        ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
        EXPECT_EQ(r.Count, 3);
        EXPECT_EQ(Entry(r, "old"), "1");
        // The appended "same" is the later of two equal names, so it wins.
        EXPECT_EQ(Entry(r, "same"), "new");
    }
}

TEST(ArchiveAppend, RefusesAFileWithoutEndMarkAndLeavesItUnchanged) {
    TempDir dir;
    const std::string unfinished = Header() + Record("a", "1");
    // An archive without its end mark, a single "E", and an empty file.
    for (const std::string& content : {unfinished, std::string("E"), std::string()}) {
        WriteFileBytes(dir / "a.zp3", content);
        SatchelWriter w;
        SFileEx_InitWriter(w);
        EXPECT_EQ(SFileEx_OpenWriterForAppend(w, dir / "a.zp3"), 0);
        // A refused append keeps no file open and does not touch the file.
        EXPECT_EQ(w.File, nullptr);
        EXPECT_EQ(ReadFileBytes(dir / "a.zp3"), content);
    }
    SatchelWriter w;
    EXPECT_EQ(SFileEx_OpenWriterForAppend(w, dir / "missing.zp3"), 0);
}

// ---------------------------------------------------------------------------

TEST(ArchiveOldLayout, ReadsEntriesAlsoBehindAPrefix) {
    const std::string text = Compressible(4000);
    const std::vector<OldItem> items = {{"Zorbel.zsf", "script"},
                                        {"music.mid", "MThd", false, true},
                                        {"packed.txt", Deflate(text), true},
                                        {"script", "later one wins? no: first is a different name"}};
    TempDir dir;
    for (const std::string& prefix : {std::string(), Prefix(std::string(201, '-') + "+")}) {
        WriteFileBytes(dir / "old.zp3", prefix + OldArchive(items));
        SatchelReader r;
        ASSERT_EQ(SFileEx_OpenReader(dir / "old.zp3", r), 1);
        ASSERT_EQ(r.Count, 4);
        // 268 bytes before the index plus four 272-byte records: data offsets in the index count
        // from this base.
        EXPECT_EQ(r.DataBase, static_cast<int64_t>(prefix.size() + 268 + 4 * 272));
        EXPECT_EQ(Entry(r, "ZORBEL.ZSF"), "script");
        const SatchelEntry* m = SFileEx_FindEntryRecord(r, "music.mid");
        EXPECT_EQ(m->Flags.AutoExtract, 1);
        // A stored entry's uncompressed size is its stored size, here 4 for "MThd".
        EXPECT_EQ(m->UncompressedSize, 4u);
        const SatchelEntry* p = SFileEx_FindEntryRecord(r, "packed.txt");
        EXPECT_EQ(p->Flags.Compressed, 1);
        // The older index has no uncompressed size, so a compressed entry shows 0, yet it still
        // reads in full.
        EXPECT_EQ(p->UncompressedSize, 0u);
        EXPECT_EQ(Entry(r, "packed.txt"), text);
        EXPECT_EQ(Entry(r, "script"), items[3].data);
    }
}

TEST(ArchiveOldLayout, RefusesCountsAndRecordsTheFileCannotHold) {
    std::string noNul = OldArchive({{"a", "1"}});
    // Fills the first record's whole 256-byte name with letters, leaving no NUL.
    std::memset(noNul.data() + 268, 'n', 256);
    std::string pastEnd = OldArchive({{"a", "1234"}});
    pastEnd.resize(pastEnd.size() - 1);
    std::string farOffset = OldArchive({{"a", "1"}});
    // 268 + 256 + 8 reaches the offset word of the first index record.
    farOffset.replace(268 + 264, 4, LE(0xFFFFFFF0u));
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"count -1", OldArchive({{"a", "1"}}, -1)},
        {"count larger than the file", OldArchive({{"a", "1"}}, 2)},
        {"huge count", OldArchive({{"a", "1"}}, 0x7FFFFFFF)},
        {"name without NUL", noNul},
        {"data past the end", pastEnd},
        {"offset past the end", farOffset},
        {"index cut short", OldArchive({{"a", "1"}}).substr(0, 268 + 100)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir / "old.zp3", c.bytes);
        EXPECT_FALSE(Opens(dir / "old.zp3")) << c.what;
    }
}

// ---------------------------------------------------------------------------

TEST(ArchiveDamage, EveryTruncationFailsToOpen) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {{"first", "12345"}, {"second", Compressible(3000), true}});
    const std::string whole = ReadFileBytes(dir / "a.zp3");
    ASSERT_TRUE(Opens(dir / "a.zp3"));
    // Every prefix of the file, from 0 bytes up to one byte short of the whole, must be refused.
    for (size_t len = 0; len < whole.size(); ++len) {
        WriteFileBytes(dir / "cut.zp3", whole.substr(0, len));
        ASSERT_FALSE(Opens(dir / "cut.zp3")) << "length " << len;
    }
}

TEST(ArchiveDamage, ChangedHeaderOrRecordBytesFailButDataBytesDoNot) {
    TempDir dir;
    WriteArchive(dir / "a.zp3", {{"name.txt", "data bytes"}});
    const std::string whole = ReadFileBytes(dir / "a.zp3");
    const size_t rec = 536;
    // The header is 536 bytes, and the record has 27 bytes besides the name plus the 8-byte name,
    // so the data starts 35 bytes into the record.
    const size_t data = rec + 27 + 8;
    struct Case { const char* what; size_t offset; bool opens; };
    const Case cases[] = {
        {"id", 0, false},
        {"title", 8 + 100, false},
        {"header checksum", 276, false},
        {"reserved block", 280 + 10, true},  // not covered by any checksum
        {"mark", rec, false},
        {"record checksum", rec + 3, false},
        {"name", rec + 7, false},
        {"attribute", rec + 7 + 8 + 7, false},
        {"stored size", rec + 7 + 8 + 11, false},
        {"uncompressed size", rec + 7 + 8 + 15, false},
        {"data checksum", rec + 7 + 8 + 19, false},
        {"data", data + 3, true},
        {"end mark", whole.size() - 1, false},
    };
    for (const Case& c : cases) {
        std::string bytes = whole;
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ 0x01);
        WriteFileBytes(dir / "bad.zp3", bytes);
        EXPECT_EQ(Opens(dir / "bad.zp3"), c.opens) << c.what;
    }
    // The flag bits that reach the checksum.
    for (const uint32_t bit : {kCompressed, kAutoExtract, 1u << 23, 1u << 20}) {
        std::string bytes = whole;
        bytes.replace(rec + 7 + 8, 4, BE(bit));
        WriteFileBytes(dir / "bad.zp3", bytes);
        EXPECT_FALSE(Opens(dir / "bad.zp3")) << std::hex << bit;
    }
}

TEST(ArchiveDamage, HugeSizesAndCountsFailWithoutAllocating) {
    std::string hugeStored = Header() + Record("a", "x") + "EP";
    // 536 + 7 + 1-byte name + 8 lands on the stored size.
    hugeStored.replace(536 + 7 + 1 + 8, 4, BE(0xFFFFFFFFu));
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"stored size past the end", hugeStored},
        {"bad mark", Header() + Record("a", "x") + "XX"},
        {"garbage instead of record", Header() + RandomBytes(5000, 1)},
        {"no end mark", Header() + Record("a", "x")},
        {"new layout with huge old count", Header().replace(264, 4, LE(0x7FFFFFFF)) + Record("a", "x") + "EP"},
        {"MZ without separator", "MZ" + std::string(300, '-')},
        {"empty file", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFileBytes(dir / "bad.zp3", c.bytes);
        EXPECT_FALSE(Opens(dir / "bad.zp3")) << c.what;
    }
}

TEST(ArchiveDamage, DamagedZlibStreamFailsReadsAndLaterCompressedOpens) {
    const std::string text = Compressible(20000);
    std::string damaged = Deflate(text);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    const std::string truncated = Deflate(text).substr(0, 100);
    const std::string garbage = RandomBytes(300, 9);
    // Damaged, cut short, and random data, each stored as a compressed entry.
    for (const std::string& bad : {damaged, truncated, garbage}) {
        TempDir dir;
        WriteFileBytes(dir / "a.zp3", Header() +
                                          Record("bad", bad, kCompressed, static_cast<uint32_t>(text.size())) +
                                          Record("good", Deflate("fine"), kCompressed, 4) + Record("plain", "p") +
                                          "EP");
        SatchelReader r;
        ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
        const std::string got = Entry(r, "bad");
        EXPECT_LT(got.size(), text.size());
        // After a failed inflate the reader stays failed, so compressed entries cannot be opened,
        // while stored ones still read. Only opening the reader again clears this.
        EXPECT_EQ(r.InflateState, kSatchelZFailed);
        EXPECT_EQ(SFileEx_OpenEntryByName("good", r), 0);  // failed until the reader is opened again
        EXPECT_EQ(Entry(r, "plain"), "p");
        ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
        EXPECT_EQ(Entry(r, "good"), "fine");
    }
}

TEST(ArchiveDamage, InflatingStopsAtTheDeclaredSize) {
    const std::string text(100000, 'a');
    TempDir dir;
    WriteFileBytes(dir / "a.zp3",
                   Header() + Record("liar", Deflate(text), kCompressed, 1000) + Record("ok", "1") + "EP");
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    EXPECT_LE(Entry(r, "liar").size(), 1000u);
    // Hitting the declared size before the stream ends counts as a failure too.
    EXPECT_EQ(r.InflateState, kSatchelZFailed);
}

// ---------------------------------------------------------------------------

TEST(ArchiveWrite, CopyEntryCarriesFlagsAndRecompresses) {
    TempDir dir;
    const std::string text = Compressible(10000);
    WriteArchive(dir / "src.zp3", {{"packed", text, true, true}, {"plain", "abc"}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "src.zp3", r), 1);
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "dst.zp3"), 1);
    // Compressed entries are decompressed on reading, and the data and automatic-extraction flag
    // reach the copy.
    EXPECT_EQ(SFileEx_CopyEntry(r, w, "PACKED", "copy1"), 1);
    EXPECT_EQ(w.Flags.Compressed, 1);  // stays in force
    // "plain" is stored again without compression even though the writer's Compressed flag is now
    // 1, so the copy takes the source entry's compression.
    EXPECT_EQ(SFileEx_CopyEntry(r, w, "plain", "copy2"), 1);
    EXPECT_EQ(SFileEx_CopyEntry(r, w, "missing", "copy3"), 0);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    SatchelReader d;
    ASSERT_EQ(SFileEx_OpenReader(dir / "dst.zp3", d), 1);
    EXPECT_EQ(d.Count, 2);
    EXPECT_EQ(Entry(d, "copy1"), text);
    EXPECT_EQ(SFileEx_FindEntryRecord(d, "copy1")->Flags.AutoExtract, 1);
    EXPECT_EQ(Entry(d, "copy2"), "abc");
    EXPECT_EQ(SFileEx_FindEntryRecord(d, "copy2")->Flags.Compressed, 0);
}

TEST(ArchiveWrite, AddFileCopiesWholeFiles) {
    TempDir dir;
    // Exactly three blocks of 2048 bytes.
    const std::string content = RandomBytes(2048 * 3, 5);
    WriteFileBytes(dir / "data.bin", content);
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "a.zp3"), 1);
    EXPECT_EQ(SFileEx_AddFile(w, dir / "data.bin", "data.bin"), 1);
    EXPECT_EQ(SFileEx_AddFile(w, dir / "missing.bin", "missing.bin"), 0);
    // A file that cannot be opened adds no record and leaves no entry open.
    EXPECT_FALSE(w.InEntry);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(Entry(r, "data.bin"), content);
}

TEST(ArchiveWrite, NamesLongerThan255BytesAreRefused) {
    TempDir dir;
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "a.zp3"), 1);
    // A 256-byte name is refused. The following write and end find no open entry, so they fail as
    // well.
    EXPECT_EQ(SFileEx_BeginEntry(w, std::string(256, 'n')), 0);
    EXPECT_EQ(SFileEx_WriteEntry("x", 1, 1, w), 0u);
    EXPECT_EQ(SFileEx_EndEntry(w), 0);
    ASSERT_EQ(SFileEx_BeginEntry(w, std::string(255, 'n')), 1);
    ASSERT_EQ(SFileEx_EndEntry(w), 1);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", r), 1);
    // The 255-byte name is kept whole and found without regard to case.
    EXPECT_EQ(SFileEx_FindEntry(r, std::string(255, 'N')), 0);
}

TEST(ArchiveWrite, NothingMixesIntoAnEntryStillOpen) {
    TempDir dir;
    WriteFileBytes(dir / "data.bin", "file");
    WriteArchive(dir / "src.zp3", {{"src", "source"}});
    SatchelReader r;
    ASSERT_EQ(SFileEx_OpenReader(dir / "src.zp3", r), 1);
    SatchelWriter w;
    SFileEx_InitWriter(w);
    SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(SFileEx_CreateWriter(w, dir / "a.zp3"), 1);
    ASSERT_EQ(SFileEx_BeginEntry(w, "open"), 1);
    ASSERT_EQ(SFileEx_WriteEntry("12", 1, 2, w), 2u);
    // While an entry is open, BeginEntry, AddFile and CopyEntry all return 0 and add nothing.
    EXPECT_EQ(SFileEx_BeginEntry(w, "second"), 0);
    EXPECT_EQ(SFileEx_AddFile(w, dir / "data.bin", "data"), 0);
    EXPECT_EQ(SFileEx_CopyEntry(r, w, "src", "copy"), 0);
    ASSERT_EQ(SFileEx_WriteEntry("3", 1, 1, w), 1u);
    ASSERT_EQ(SFileEx_EndEntry(w), 1);
    ASSERT_EQ(SFileEx_FileSatchel_End(w), 1);
    SatchelReader back;
    ASSERT_EQ(SFileEx_OpenReader(dir / "a.zp3", back), 1);
    EXPECT_EQ(back.Count, 1);
    // The open entry went on undisturbed, so its data is "12" followed by "3".
    EXPECT_EQ(Entry(back, "open"), "123");
}

// /dev/full takes the open and buffered writes, then fails every flush.
TEST(ArchiveWrite, WriteFailuresAreReported) {
    if (!SFileEx_FileStartsWith("/dev/full", "")) GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    WriteFileBytes(dir / "data.bin", RandomBytes(100000, 2));
    for (int compressed = 0; compressed < 2; ++compressed) {
        SatchelWriter w;
        SFileEx_InitWriter(w);
        SFileEx_SetId(w, "QY3PKG");
        ASSERT_EQ(SFileEx_CreateWriter(w, "/dev/full"), 1);
        w.Flags.Compressed = static_cast<uint8_t>(compressed);
        // 100000 bytes is more than the writer buffers, so the failed flush shows up inside
        // AddFile, both stored and compressed.
        EXPECT_EQ(SFileEx_AddFile(w, dir / "data.bin", "data.bin"), 0);
        // The results of Begin and Write are left unchecked. Only the end of the entry and of the
        // archive must report the failure.
        SFileEx_BeginEntry(w, "small");
        SFileEx_WriteEntry("x", 1, 1, w);
        EXPECT_EQ(SFileEx_EndEntry(w), 0);
        EXPECT_EQ(SFileEx_FileSatchel_End(w), 0);
    }
}

TEST(ArchiveWrite, CreateFailsInAMissingFolder) {
    TempDir dir;
    SatchelWriter w;
    SFileEx_InitWriter(w);
    // A missing folder fails the create, and every later call on that writer returns 0.
    EXPECT_EQ(SFileEx_CreateWriter(w, dir / "no/such/a.zp3"), 0);
    EXPECT_EQ(SFileEx_BeginEntry(w, "a"), 0);
    EXPECT_EQ(SFileEx_FileSatchel_End(w), 0);
}

}  // namespace
