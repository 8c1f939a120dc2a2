// BMP pictures from files and archive entries: both row orders, run-length codes, and data
// whose headers lie or whose pixels end early.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/streams.h"
#include "testutil.h"

using plat::TColor;

namespace {

constexpr int kWidth = 3;  // rows of 3, 9 and 12 bytes: padding at 8 and 24 bits
constexpr int kHeight = 4;
// Byte positions from the start of the file: the 14-byte file header puts the info header at 14,
// so width sits at 18, height at 22, the two-byte plane and bit counts at 26 and 28, compression
// at 30 and colours used at 46.
constexpr size_t kOffsetField = 10, kInfoSizeField = 14, kWidthField = 18, kHeightField = 22,
                 kPlanesField = 26, kBitsField = 28, kCompressionField = 30, kColorsUsedField = 46;

// Appends the low bytes of value, least significant first; a negative value gives two's-complement
// bytes, so -3 in four bytes is FD FF FF FF.
void PutLE(std::string& s, int64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Overwrites bytes in place without growing s, so at + bytes must stay within it.
void SetLE(std::string& s, size_t at, int64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// 256 different colours, none black: colour table entry i, and the colour of pixel n is Shade(n + 1).
TColor Shade(int i) {
    // The middle byte 255 - i differs for each i from 0 to 255, which keeps the colours apart; at
    // i = 255, where it is 0, the low byte is 255 * 37 & 0xFF = 219, so none is black.
    return uint32_t(i * 37 & 0xFF) | uint32_t(255 - i) << 8 | uint32_t(i * 11 & 0xFF) << 16;
}

// Counting from 1 leaves entry 0 for pixels that run-length codes skip; pixel (2, 3) of the 3 x 4
// picture is Shade(12).
TColor PixelShade(int x, int y, int width = kWidth) { return Shade(1 + y * width + x); }

// A colour as stored in a file: blue, green, red, least significant byte first.
uint32_t Stored(TColor c) { return (c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16; }

// File header and 40-byte info header; the offset points just past the colour table.
std::string Headers(int bits, int width, int height, uint32_t compression, int colors, int64_t rowBytes) {
    // Rows begin after headers and table: 14 + 40 + 256 * 4 = 1078 with an 8-bit table, 54 with
    // none.
    const int64_t offset = 14 + 40 + int64_t{colors} * 4;
    std::string s = "BM";
    PutLE(s, offset + rowBytes, 4);
    PutLE(s, 0, 4);
    PutLE(s, offset, 4);
    for (const auto& [value, bytes] : std::vector<std::pair<int64_t, int>>{
             {40, 4}, {width, 4}, {height, 4}, {1, 2}, {bits, 2}, {compression, 4}, {rowBytes, 4},
             {2835, 4}, {2835, 4}, {colors, 4}, {0, 4}})
        PutLE(s, value, bytes);
    // Entry i holds Shade(i), so an 8-bit index n shows as Shade(n).
    for (int i = 0; i < colors; ++i) PutLE(s, Stored(Shade(i)), 4);
    return s;
}

// A plain picture of PixelShade colours: 8 bits through the colour table, 24 or 32 directly.
std::string MakeBmp(int bits, bool topDown, int width = kWidth, int height = kHeight) {
    // Rows pad to a multiple of 4 bytes: 3 pixels take (24 + 31) / 32 * 4 = 4 bytes at 8 bits, and
    // 12 at both 24 and 32 bits.
    const int64_t stride = (int64_t{width} * bits + 31) / 32 * 4;
    // A negative height marks top-down rows; only 8 bits get a table.
    std::string s = Headers(bits, width, topDown ? -height : height, 0, bits == 8 ? 256 : 0, stride * height);
    for (int row = 0; row < height; ++row) {
        // Bottom-up files store the last picture row first: with height 4, file row 0 holds y = 3.
        const int y = topDown ? row : height - 1 - row;
        std::string line;
        for (int x = 0; x < width; ++x) {
            // At 8 bits the index reaches PixelShade through the table; 32-bit pixels get a fourth
            // byte of 0, as Stored leaves the high byte clear.
            if (bits == 8) line.push_back(static_cast<char>(1 + y * width + x));
            else PutLE(line, Stored(PixelShade(x, y, width)), bits / 8);
        }
        line.resize(size_t(stride), '\0');
        s += line;
    }
    return s;
}

// Rewinds to 0 so the loader reads from the first byte.
plat::TMemoryStream StreamOf(const std::string& bytes) {
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    return stream;
}

void LoadBytes(plat::TBitmap& bitmap, const std::string& bytes) {
    plat::TMemoryStream stream = StreamOf(bytes);
    bitmap.LoadFromStream(stream);
}

// ASSERT_EQ returns from this helper only: a wrong size skips the pixel checks but the calling
// test goes on.
void ExpectPixelShades(plat::TBitmap& bitmap, const std::string& where) {
    ASSERT_EQ(bitmap.Width(), kWidth) << where;
    ASSERT_EQ(bitmap.Height(), kHeight) << where;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(bitmap.Canvas().Pixel(x, y), PixelShade(x, y)) << where << " at " << x << "," << y;
}

// Stores the same BMP twice, uncompressed as plain.bmp and compressed as packed.bmp, so one
// picture is read back through both paths.
void WriteArchive(const std::string& path, const std::string& bmp) {
    core::SatchelWriter w;
    core::SFileEx_InitWriter(w);
    core::SFileEx_SetId(w, "QY3PKG");
    ASSERT_EQ(core::SFileEx_CreateWriter(w, path), 1);
    for (const bool compressed : {false, true}) {
        w.Flags.Compressed = compressed;
        plat::TMemoryStream s = StreamOf(bmp);
        ASSERT_EQ(core::SFileEx_AddStream(w, s, compressed ? "packed.bmp" : "plain.bmp"), 1);
    }
    ASSERT_EQ(core::SFileEx_FileSatchel_End(w), 1);
}

// ---------------------------------------------------------------- both row orders

struct Layout {
    int bits;
    bool topDown;
};

const Layout kLayouts[] = {{8, false}, {8, true}, {24, false}, {24, true}, {32, false}, {32, true}};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.bits << " bits, " << (layout.topDown ? "top-down" : "bottom-up");
}

class BmpRowOrder : public testing::TestWithParam<Layout> {};

TEST_P(BmpRowOrder, EveryPixelFromFileAndArchiveEntries) {
    const std::string bmp = MakeBmp(GetParam().bits, GetParam().topDown);
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "picture.bmp", bmp);
    plat::TBitmap fromFile;
    fromFile.LoadFromFile(dir / "picture.bmp");
    ExpectPixelShades(fromFile, "file");

    WriteArchive(dir / "pictures.zp3", bmp);
    core::SatchelReader reader;
    ASSERT_EQ(core::SFileEx_OpenReader(dir / "pictures.zp3", reader), 1);
    for (const char* entry : {"plain.bmp", "packed.bmp"}) {
        plat::TBitmap fromEntry;
        ASSERT_TRUE(core::SFileEx_LoadGraphic(entry, fromEntry, reader)) << entry;
        ExpectPixelShades(fromEntry, entry);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpRowOrder, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout>& info) {
                             // Gives names such as 8BitTopDown; googletest needs one unique name
                             // per parameter.
                             return std::to_string(info.param.bits) + (info.param.topDown ? "BitTopDown" : "BitBottomUp");
                         });

TEST(BmpRows, StartWhereTheOffsetSays) {
    const std::string bmp = MakeBmp(8, false);
    // 1078: the 8-bit rows start right after the 256-entry table.
    const size_t rows = 14 + 40 + 256 * 4;
    std::string zeroOffset = bmp;  // 0: the rows follow the colour table
    SetLE(zeroOffset, kOffsetField, 0, 4);
    // Eight 0x7F bytes go in before the rows and the offset moves to 1086; a loader reading rows
    // straight after the table would take those bytes as pixel indexes.
    std::string gap = bmp.substr(0, rows) + std::string(8, '\x7F') + bmp.substr(rows);
    SetLE(gap, kOffsetField, int64_t(rows + 8), 4);
    for (const auto& [what, data] : {std::pair{"offset 0", zeroOffset}, std::pair{"gap before the rows", gap}}) {
        plat::TBitmap bitmap;
        LoadBytes(bitmap, data);
        ExpectPixelShades(bitmap, what);
    }
}

// ---------------------------------------------------------------- data that ends early

TEST(BmpCutShort, RefusedAtEveryCutAndTheBitmapKept) {
    const std::string message = testutil::sj("ビットマップ イメージのデータが途中で切れています");
    testutil::TempDir dir;
    for (const Layout& layout : kLayouts) {
        const std::string bmp = MakeBmp(layout.bits, layout.topDown);
        const size_t rows = 14 + 40 + (layout.bits == 8 ? 256 * 4 : 0);
        // Cuts land in the file header, in the info header's size and compression fields, halfway
        // to the rows, at the rows' start, one byte in, halfway through and one byte short; for 24
        // bits: 10, 16, 30, 54, 54, 55, 78 and 101 of 102.
        const size_t cuts[] = {10, 16, 30, (54 + rows) / 2, rows, rows + 1, (rows + bmp.size()) / 2, bmp.size() - 1};
        for (const size_t cut : cuts) {
            const std::string where = std::to_string(layout.bits) + (layout.topDown ? " top-down" : " bottom-up") +
                                      ", cut at " + std::to_string(cut);
            const std::string path = dir / "cut.bmp";
            testutil::WriteFileBytes(path, bmp.substr(0, cut));
            plat::TBitmap fromStream, fromFile;
            // Both start 1 x 1, so a width still 1 afterwards shows the failed load left the
            // bitmap unchanged.
            ASSERT_TRUE(fromStream.SetSize(1, 1));
            ASSERT_TRUE(fromFile.SetSize(1, 1));
            // try rather than EXPECT_THROW so the message can be compared; the file load below
            // checks only the throw.
            try {
                LoadBytes(fromStream, bmp.substr(0, cut));
                ADD_FAILURE() << where << ": loaded";
            } catch (const plat::Exception& e) {
                EXPECT_EQ(e.Message(), message) << where;
            }
            EXPECT_THROW(fromFile.LoadFromFile(path), plat::Exception) << where;
            EXPECT_EQ(fromStream.Width(), 1) << where;
            EXPECT_EQ(fromFile.Width(), 1) << where;
        }
    }
}

// ---------------------------------------------------------------- headers that lie

struct Patch {
    size_t at;
    int64_t value;
    int bytes = 4;
};

struct LieCase {
    const char* what;
    int bits;
    std::vector<Patch> patches;
};

TEST(BmpHeaderLies, RefusedAndTheBitmapKept) {
    // Each case patches a correct 3 x 4 picture; e.g. offset 14 + 40 + 48 - 1 = 101 leaves one
    // byte for 48 bytes of rows, and 16384 by 16384 asks for 268435456 pixels.
    const LieCase cases[] = {
        {"not BM", 24, {{0, 'X', 1}}},
        {"width 0", 24, {{kWidthField, 0}}},
        {"negative width", 24, {{kWidthField, -3}}},
        {"height 0", 24, {{kHeightField, 0}}},
        {"height -2^31", 24, {{kHeightField, INT32_MIN}}},
        {"huge width", 24, {{kWidthField, 100000}}},
        {"huge height", 24, {{kHeightField, 100000}}},
        {"huge top-down height", 24, {{kHeightField, -100000}}},
        {"sides fine, too many pixels", 24, {{kWidthField, 16384}, {kHeightField, 16384}}},
        {"sane size, rows missing", 24, {{kWidthField, 4096}, {kHeightField, -4096}}},
        {"offset past the end", 24, {{kOffsetField, 5000}}},
        {"offset at the last byte", 24, {{kOffsetField, 14 + 40 + 4 * 12 - 1}}},
        {"offset into the info header", 24, {{kOffsetField, 20}}},
        {"offset into the colour table", 8, {{kOffsetField, 14 + 40 + 16}}},
        {"info header of 20 bytes", 24, {{kInfoSizeField, 20}}},
        {"info header past the end", 24, {{kInfoSizeField, 0xFFFFFFF0}}},
        {"planes 0", 24, {{kPlanesField, 0, 2}}},
        {"0 bits", 24, {{kBitsField, 0, 2}}},
        {"7 bits", 24, {{kBitsField, 7, 2}}},
        {"64 bits", 24, {{kBitsField, 64, 2}}},
        {"JPEG compression", 24, {{kCompressionField, 4}}},
        {"RLE8 with 24 bits", 24, {{kCompressionField, 1}}},
        {"bit fields with 24 bits", 24, {{kCompressionField, 3}}},
        {"RLE8 top-down", 8, {{kCompressionField, 1}, {kHeightField, -kHeight}}},
        {"1000 colours", 8, {{kColorsUsedField, 1000}}},
        {"2^32-1 colours", 8, {{kColorsUsedField, 0xFFFFFFFF}}},
    };
    for (const LieCase& c : cases) {
        std::string bmp = MakeBmp(c.bits, false);
        for (const Patch& p : c.patches) SetLE(bmp, p.at, p.value, p.bytes);
        plat::TBitmap bitmap;
        ASSERT_TRUE(bitmap.SetSize(1, 1));
        EXPECT_THROW(LoadBytes(bitmap, bmp), plat::Exception) << c.what;
        EXPECT_EQ(bitmap.Width(), 1) << c.what;
    }
    plat::TBitmap bitmap;
    EXPECT_THROW(LoadBytes(bitmap, ""), plat::Exception) << "no data";
}

// ---------------------------------------------------------------- run-length codes

struct RleCase {
    const char* what;
    int bits;
    std::string codes;
    std::vector<int> indexes;  // top row first, 4 x 3; empty when refused
};

// Bottom-up 4 x 3 with a 16-entry table, so codes start at 14 + 40 + 64 = 118; compression 1 at 8
// bits, 2 at 4 bits.
std::string MakeRle(int bits, const std::string& codes) {
    return Headers(bits, 4, 3, bits == 8 ? 1 : 2, 16, int64_t(codes.size())) + codes;
}

std::string Codes(std::initializer_list<int> bytes) {
    std::string s;
    for (const int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

TEST(BmpRunLength, SkippedPixelsTakeColourZeroAndCutCodesAreRefused) {
    // Codes fill the bottom row first. First case: 3, 7 gives three 7s, 1, 9 one 9, and 0, 0 ends
    // the line: 7 7 7 9; 0, 3 is a literal 1 2 3 padded by one 0 to even length, then 1, 4; 4, 5
    // fills the top row and 0, 1 ends. In the second, 0, 2, 1, 1 moves right 1 and up 1 before the
    // single 6.
    const RleCase cases[] = {
        {"runs, literal, line ends", 8,
         Codes({3, 7, 1, 9, 0, 0, 0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 4, 5, 0, 1}),
         {5, 5, 5, 5, 1, 2, 3, 4, 7, 7, 7, 9}},
        {"move and early end", 8, Codes({2, 5, 0, 2, 1, 1, 1, 6, 0, 1}), {0, 0, 0, 0, 0, 0, 0, 6, 5, 5, 0, 0}},
        {"run past the row's end", 8, Codes({6, 8, 0, 0, 0, 0, 0, 0}), {0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8}},
        {"move past the row's end", 8, Codes({0, 2, 200, 0, 1, 3, 0, 0, 1, 2, 0, 1}),
         {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"RLE4 run and odd literal", 4, Codes({4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}),
         {0, 0, 0, 0, 3, 4, 5, 0, 1, 2, 1, 2}},
        {"no end", 8, Codes({2, 5}), {}},
        {"literal cut", 8, Codes({0, 4, 1, 2}), {}},
        {"RLE4 literal cut", 4, Codes({0, 5, 0x12, 0x34}), {}},
        {"move cut", 8, Codes({0, 2, 1}), {}},
        {"no codes", 8, "", {}},
    };
    for (const RleCase& c : cases) {
        plat::TBitmap bitmap;
        ASSERT_TRUE(bitmap.SetSize(1, 1));
        // Refused: 2, 5 never ends, literals 0, 4 and 0, 5 promise more bytes than follow (5
        // pixels at 4 bits need 3), and 0, 2, 1 lacks the vertical move.
        if (c.indexes.empty()) {
            EXPECT_THROW(LoadBytes(bitmap, MakeRle(c.bits, c.codes)), plat::Exception) << c.what;
            EXPECT_EQ(bitmap.Width(), 1) << c.what;
            continue;
        }
        // Pixels past a row's end are dropped: the 6-long run fills only 4, and the 3 placed 200
        // to the right never shows; that run case closes all three rows without an end-of-bitmap
        // code.
        LoadBytes(bitmap, MakeRle(c.bits, c.codes));
        ASSERT_EQ(bitmap.Width(), 4) << c.what;
        ASSERT_EQ(bitmap.Height(), 3) << c.what;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bitmap.Canvas().Pixel(x, y), Shade(c.indexes[size_t(y * 4 + x)]))
                    << c.what << " at " << x << "," << y;
    }
}

}  // namespace
