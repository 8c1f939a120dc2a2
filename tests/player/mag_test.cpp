// links: zplayer
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <functional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/streams.h"
#include "platform/testing/doubles.h"
#include "player/Za_ctrl.h"
#include "testutil.h"

using namespace player;
namespace fs = std::filesystem;

namespace {

// The largest single block this program allocates while counting is on.
std::atomic<bool> countingBlocks{false};
std::atomic<size_t> largestBlock{0};

}  // namespace

void* operator new(size_t size) {
    if (countingBlocks && size > largestBlock) largestBlock = size;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

std::string Le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }

void SetLe32(std::string& bytes, size_t pos, uint32_t v) { bytes.replace(pos, 4, Le32(v)); }

// Green, red, blue of palette entry k: distinct in every channel.
struct Rgb {
    uint8_t r, g, b;
};
Rgb Entry(bool colors256, int k) {
    if (colors256) return {uint8_t(255 - k), uint8_t(k), uint8_t(k * 7)};
    return {uint8_t(255 - 16 * k), uint8_t(16 * k), uint8_t(8 * k + 1)};
}
uint32_t EntryPixel(bool colors256, int k) {
    const Rgb c = Entry(colors256, k);
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// A MAG file written field by field: signature, machine code, user name and comment up to
// 0x1A, header, palette, then flag A, flag B and pixel data with offsets counted from the header.
struct MagFile {
    bool colors256 = false;
    uint16_t left = 0, top = 0, right = 7, bottom = 1;
    std::string flagA, flagB, pixels;

    std::string Bytes() const {
        std::string palette;
        for (int k = 0; k < (colors256 ? 256 : 16); ++k) {
            const Rgb c = Entry(colors256, k);
            palette += {char(c.g), char(c.r), char(c.b)};
        }
        const uint32_t flagAAt = uint32_t(32 + palette.size());
        const uint32_t flagBAt = flagAAt + uint32_t(flagA.size());
        const uint32_t pixelsAt = flagBAt + uint32_t(flagB.size());
        std::string header;
        header += {'\0', '\0', '\0', char(colors256 ? 0x80 : 0x00)};
        header += Le16(left) + Le16(top) + Le16(right) + Le16(bottom);
        header += Le32(flagAAt) + Le32(flagBAt) + Le32(uint32_t(flagB.size())) + Le32(pixelsAt) +
                  Le32(uint32_t(pixels.size()));
        return std::string("MAKI02  ") + "PC98" + "TESTER             " + "a comment\x1A" + header + palette +
               flagA + flagB + pixels;
    }
};

size_t HeaderStart(const std::string& file) { return file.find('\x1A') + 1; }

// 16 colours, 8 x 2, every unit read from the pixel data.
MagFile Plain16() {
    MagFile m;
    m.flagA = std::string(2, '\0');  // one byte of flag A a line
    m.pixels = "\x01\x23\x45\x67\x89\xAB\xCD\xEF";
    return m;
}

uint32_t Le32At(const std::vector<uint8_t>& b, size_t pos) {
    return uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24;
}

// The bitmap file image of a MAG file, through the two path operations.
std::vector<uint8_t> Convert(const fs::path& path) {
    const TM2BC decoder;
    std::vector<uint8_t> image(decoder.MMAG_GetBmpSize(path));
    EXPECT_FALSE(image.empty());
    EXPECT_EQ(decoder.MMAG_MagtoBmp(path, image), 0);
    return image;
}

// The pixel bytes of line `line` (top line 0) of a decoded bitmap image.
std::vector<uint8_t> Line(const std::vector<uint8_t>& image, int line) {
    const uint32_t offset = Le32At(image, 10), width = Le32At(image, 18), height = Le32At(image, 22);
    const uint32_t lineBytes = image[28] == 4 ? width / 2 : width;
    const auto start = image.begin() + offset + (height - 1 - uint32_t(line)) * lineBytes;
    return {start, start + lineBytes};
}

// Every test answers boxes through the scripted dialogs and writes into a folder of its own.
class Mag : public testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) const {
        testutil::WriteFileBytes(dir / name, bytes);
        return fs::path(dir / name);
    }

    plat::ScriptedDialogs dialogs;
    testutil::TempDir dir;
};

TEST_F(Mag, SixteenColoursBecomeAFourBitBitmapFileImage) {
    const fs::path path = Write("plain.mag", Plain16().Bytes());
    const std::vector<uint8_t> image = Convert(path);
    ASSERT_EQ(image.size(), 54u + 64 + 4 * 2);
    struct Field {
        size_t offset, size;
        uint32_t value;
    };
    const Field fields[] = {{0, 2, 0x4D42}, {2, 4, 126}, {6, 4, 0},  {10, 4, 118}, {14, 4, 40}, {18, 4, 8},
                            {22, 4, 2},     {26, 2, 1},  {28, 2, 4}, {30, 4, 0},   {34, 4, 0},  {46, 4, 0}};
    for (const Field& f : fields) {
        uint32_t value = 0;
        for (size_t i = 0; i < f.size; ++i) value |= uint32_t(image[f.offset + i]) << (8 * i);
        EXPECT_EQ(value, f.value) << "at " << f.offset;
    }
    for (int k = 0; k < 16; ++k) {
        const Rgb c = Entry(false, k);
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + 54 + 4 * k, image.begin() + 58 + 4 * k),
                  (std::vector<uint8_t>{c.b, c.g, c.r, 0}))
            << k;
    }
    // The top line comes last.
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 118, image.end()),
              (std::vector<uint8_t>{0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67}));

    plat::TMemoryStream stream;
    ASSERT_TRUE(TM2BC().LoadToStream(path, stream));
    EXPECT_EQ(std::vector<uint8_t>(stream.Bytes().begin(), stream.Bytes().end()), image);
}

TEST_F(Mag, LoadsIntoABitmapFromAnyHostFolder) {
    const fs::path path = Write("jos\xC3\xA9/\xF0\x9F\x93\x81/pic.mag", Plain16().Bytes());
    plat::TBitmap bitmap;
    ASSERT_TRUE(TM2BC().LoadFromFile(path, bitmap));
    ASSERT_EQ(bitmap.Width(), 8);
    ASSERT_EQ(bitmap.Height(), 2);
    const auto at = [&](int x, int y) { return bitmap.Row32(y)[x] & 0xFFFFFF; };
    EXPECT_EQ(at(0, 0), EntryPixel(false, 0x0));
    EXPECT_EQ(at(1, 0), EntryPixel(false, 0x1));
    EXPECT_EQ(at(7, 0), EntryPixel(false, 0x7));
    EXPECT_EQ(at(0, 1), EntryPixel(false, 0x8));
    EXPECT_EQ(at(7, 1), EntryPixel(false, 0xF));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(Mag, TwoHundredFiftySixColoursAlignToFourPixels) {
    MagFile m;
    m.colors256 = true;
    m.left = 5;
    m.right = 10;  // 4 … 11: 8 pixels, a byte each
    m.bottom = 0;
    m.flagA = std::string(1, '\0');
    m.pixels = std::string("\x00\x01\x7F\x80\xFE\xFF\x10\x20", 8);
    const fs::path path = Write("256.mag", m.Bytes());
    const std::vector<uint8_t> image = Convert(path);
    ASSERT_EQ(image.size(), 54u + 1024 + 8);
    EXPECT_EQ(Le32At(image, 10), 54u + 1024);
    EXPECT_EQ(Le32At(image, 18), 8u);
    EXPECT_EQ(image[28], 8);
    const Rgb c = Entry(true, 200);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 54 + 800, image.begin() + 58 + 800),
              (std::vector<uint8_t>{c.b, c.g, c.r, 0}));

    plat::TBitmap bitmap;
    ASSERT_TRUE(TM2BC().LoadFromFile(path, bitmap));
    ASSERT_EQ(bitmap.Width(), 8);
    const int values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0x20};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bitmap.Row32(0)[x] & 0xFFFFFF, EntryPixel(true, values[x])) << x;
}

TEST_F(Mag, SixteenColoursFromThreeToHundredAreHundredAndFourWide) {
    MagFile m;
    m.left = 3;
    m.right = 100;
    m.flagA = std::string(2 * 2, '\0');  // 13 flag positions: 2 bytes of flag A a line
    for (int i = 0; i < 2 * 52; ++i) m.pixels += char(i);
    const fs::path path = Write("wide.mag", m.Bytes());
    EXPECT_EQ(TM2BC().MMAG_GetBmpSize(path), 54u + 64 + 52 * 2);
    plat::TBitmap bitmap;
    ASSERT_TRUE(TM2BC().LoadFromFile(path, bitmap));
    EXPECT_EQ(bitmap.Width(), 104);
    EXPECT_EQ(bitmap.Height(), 2);
    // The second line's bytes run from 0x34 to 0x67.
    EXPECT_EQ(bitmap.Row32(1)[103] & 0xFFFFFF, EntryPixel(false, 0x7));
    EXPECT_EQ(bitmap.Row32(1)[0] & 0xFFFFFF, EntryPixel(false, 0x3));
    EXPECT_EQ(bitmap.Row32(1)[1] & 0xFFFFFF, EntryPixel(false, 0x4));
}

TEST_F(Mag, FlagBChangesTheFlagLineWhichCarriesOverToTheNextLines) {
    MagFile m;
    m.bottom = 3;                          // 4 lines of one flag position
    m.flagA = std::string("\x50\0\0\0", 4);  // bits 0, 1, 0, 1: flag B on lines 1 and 3
    m.flagB = "\x44\x44";                  // 0x44: both units from the line above; again: back to 0
    m.pixels = "\x12\x34\x56\x78\x9A\xBC\xDE\xF0";
    const std::vector<uint8_t> image = Convert(Write("xor.mag", m.Bytes()));
    const std::vector<uint8_t> first{0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(Line(image, 0), first);
    EXPECT_EQ(Line(image, 1), first);
    EXPECT_EQ(Line(image, 2), first);
    EXPECT_EQ(Line(image, 3), (std::vector<uint8_t>{0x9A, 0xBC, 0xDE, 0xF0}));
}

TEST_F(Mag, EachFlagNibbleCopiesFromItsPlace) {
    struct Case {
        int n, dx, dy;  // dx in bytes to the left, dy lines above
    };
    const Case cases[] = {{1, 2, 0},  {2, 4, 0},  {3, 8, 0},  {4, 0, 1},  {5, 2, 1},
                          {6, 0, 2},  {7, 2, 2},  {8, 4, 2},  {9, 0, 4},  {10, 2, 4},
                          {11, 4, 4}, {12, 0, 8}, {13, 2, 8}, {14, 4, 8}, {15, 0, 16}};
    // 256 colours, 16 x 17: every unit holds its line and byte offset, read from the pixel
    // data, except the unit at offset 8 of the last line, which copies with nibble n.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        MagFile m;
        m.colors256 = true;
        m.right = 15;
        m.bottom = 16;
        m.flagA = std::string(17, '\0');
        m.flagA[8] = '\x20';  // bit 66: line 16, flag position 2
        m.flagB = std::string(1, char(c.n << 4));
        for (int line = 0; line < 17; ++line)
            for (int offset = 0; offset < 16; offset += 2)
                if (line != 16 || offset != 8) m.pixels += {char(line), char(offset)};
        const std::vector<uint8_t> last = Line(Convert(Write("copy.mag", m.Bytes())), 16);
        EXPECT_EQ(last[8], 16 - c.dy);
        EXPECT_EQ(last[9], 8 - c.dx);
        EXPECT_EQ(last[10], 16);  // the low nibble 0 reads on in the pixel data
        EXPECT_EQ(last[11], 10);
    }
}

TEST_F(Mag, CopyFromLeftOfALineStartTakesTheEndOfTheLineAbove) {
    MagFile m;
    m.colors256 = true;
    m.right = 3;                            // 4 bytes a line: one flag position
    m.flagA = std::string("\x40\0", 2);     // line 1 reads flag B
    m.flagB = "\x10";                       // its first unit from 2 bytes to the left
    m.pixels = "\xAA\xBB\xCC\xDD\xEE\xFF";
    const std::vector<uint8_t> image = Convert(Write("wrap.mag", m.Bytes()));
    EXPECT_EQ(Line(image, 1), (std::vector<uint8_t>{0xCC, 0xDD, 0xEE, 0xFF}));
}

TEST_F(Mag, DamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(MagFile&)> mag;           // changes before writing
        std::function<void(std::string&)> bytes;  // changes of the written bytes
        bool quiet;                               // refused by the size query, without a box
    };
    const auto none = [](auto&) {};
    const Case cases[] = {
        {"no 0x1A", none, [](std::string& b) { b = "MAKI02  " + std::string(200, 'x'); }, true},
        {"wrong signature", none, [](std::string& b) { b[5] = '1'; }, true},
        {"header ends early", none, [](std::string& b) { b.resize(HeaderStart(b) + 32); }, true},
        {"header start not 0", none, [](std::string& b) { b[HeaderStart(b)] = 1; }, true},
        {"left beyond right", [](MagFile& m) {
             m.left = 16;
             m.right = 3;
         }, none, true},
        {"bottom above top", [](MagFile& m) {
             m.top = 5;
             m.bottom = 2;
         }, none, true},
        {"larger than any picture", [](MagFile& m) {
             m.colors256 = true;
             m.right = 65535;
         }, none, true},
        {"palette cut short",
         none,
         [](std::string& b) {
             // Every offset and size 0, so only the palette is missing.
             const size_t h = HeaderStart(b);
             for (size_t field = 12; field < 32; field += 4) SetLe32(b, h + field, 0);
             b.resize(h + 40);
         },
         false},
        {"flag A past the end", none, [](std::string& b) { SetLe32(b, HeaderStart(b) + 12, 0xFFFFFFF0u); }, false},
        {"flag B past the end", none, [](std::string& b) { SetLe32(b, HeaderStart(b) + 16, 0xFFFFFF00u); }, false},
        {"pixel data past the end", none, [](std::string& b) { SetLe32(b, HeaderStart(b) + 28, 9); }, false},
        {"pixel data run out",
         [](MagFile& m) { m.pixels.resize(6); },  // the header's size says 6, the flags need 8
         none,
         false},
        {"copy from above the first line",
         [](MagFile& m) {
             m.flagA = std::string("\x80\0", 2);
             m.flagB = "\x40";
         },
         none,
         false},
        {"copy from before the first unit",
         [](MagFile& m) {
             m.flagA = std::string("\x80\0", 2);
             m.flagB = "\x10";
         },
         none,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MagFile m = Plain16();
        c.mag(m);
        std::string bytes = m.Bytes();
        c.bytes(bytes);
        const fs::path path = Write("damaged.mag", bytes);
        dialogs.boxes.clear();
        const TM2BC decoder;
        EXPECT_EQ(decoder.MMAG_GetBmpSize(path) == 0, c.quiet);
        std::vector<uint8_t> image(1 << 16);
        EXPECT_EQ(decoder.MMAG_MagtoBmp(path, image), -1);
        plat::TBitmap bitmap;
        EXPECT_FALSE(decoder.LoadFromFile(path, bitmap));
        if (c.quiet) {
            EXPECT_TRUE(dialogs.boxes.empty());
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, "Failed by MMAG_MagtoBmp");
            EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Warning);
            EXPECT_EQ(dialogs.boxes[0].buttons, plat::mbOK);
        }
    }
}

TEST_F(Mag, ConversionNeedsABufferOfTheWholeImage) {
    const fs::path path = Write("plain.mag", Plain16().Bytes());
    const TM2BC decoder;
    std::vector<uint8_t> image(decoder.MMAG_GetBmpSize(path) - 1);
    EXPECT_EQ(decoder.MMAG_MagtoBmp(path, image), -1);
}

TEST_F(Mag, MissingFileIsNotLoadedWithoutABox) {
    const TM2BC decoder;
    const fs::path path = fs::path(dir / "missing.mag");
    EXPECT_EQ(decoder.MMAG_GetBmpSize(path), 0u);
    std::vector<uint8_t> image(1024);
    EXPECT_EQ(decoder.MMAG_MagtoBmp(path, image), -1);
    plat::TBitmap bitmap;
    EXPECT_FALSE(decoder.LoadFromFile(path, bitmap));
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace

TEST_F(Mag, AShortFileIsRefusedBeforeThePictureItClaimsIsAllocated) {
    // 8192 x 8192 in 256 colours wants 64 MiB; its flag A alone needs 2 MiB of file. The file
    // has a few hundred bytes.
    MagFile m = Plain16();
    m.colors256 = true;
    m.right = 8191;
    m.bottom = 8191;
    const fs::path path = Write("short.mag", m.Bytes());
    ASSERT_LT(fs::file_size(path), 1024u);
    ASSERT_EQ(TM2BC().MMAG_GetBmpSize(path), 54u + 4 * 256 + 8192u * 8192u);
    plat::TBitmap bitmap;
    largestBlock = 0;
    countingBlocks = true;
    const bool loaded = TM2BC().LoadFromFile(path, bitmap);
    countingBlocks = false;
    EXPECT_FALSE(loaded);
    EXPECT_LT(largestBlock.load(), size_t{1} << 20);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Failed by MMAG_MagtoBmp");
}
