/*
 * Checks two things: the DIB-to-bitmap conversion in plat::SetDIBits, and the TSusiePlugIn loader,
 * which finds plug-in libraries by wildcard, lists their formats in a filter string and decodes
 * pictures through them. The DIB tests build a header and colour table by hand with MakeDib,
 * convert them, and compare the pixels that Rgb reads back against 2 x 2 expectations. The loader
 * tests copy built plug-ins from the application's spi folder into a temporary folder under chosen
 * names. Those names set the order in which plug-ins are asked to decode. Each loader test opens
 * plug-ins before it loads anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/Tsplug.h"
#include "core/vek_grf.h"
#include "platform/bitmap.h"
#include "platform/files.h"
#include "platform/spi.h"
#include "testutil.h"

namespace fs = std::filesystem;

using namespace core;

namespace {

// Pixels as colour-free words: red in the third byte, blue in the lowest (fourth byte dropped).
std::vector<uint32_t> Rgb(const plat::TBitmap& b) {
    // Walks rows from y = 0, which the tests treat as the top row, so each expectation is written
    // in reading order.
    std::vector<uint32_t> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) out.push_back(b.Row32(y)[x] & 0xFFFFFF);
    return out;
}

// ---------------------------------------------------------------- DIBs

struct Dib {
    // The header followed by its colour table or bit-field masks: the block SetDIBits takes as its
    // info argument.
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

// Each table entry is copied as a 4-byte word right after the header. A bit-field case therefore
// passes its three masks as the table. clrUsed is written as given, so a test can announce more
// entries than it supplies.
Dib MakeDib(int width, int height, int bitCount, uint32_t compression, std::vector<uint32_t> table,
            std::vector<uint8_t> bits, uint32_t clrUsed = 0) {
    spi::BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = compression;
    h.biClrUsed = clrUsed;
    Dib dib;
    // The info block is exactly header plus table, and conversion sees this size, so a header that
    // promises more than follows can be detected.
    dib.info.resize(sizeof h + table.size() * 4);
    std::memcpy(dib.info.data(), &h, sizeof h);
    if (!table.empty()) std::memcpy(dib.info.data() + sizeof h, table.data(), table.size() * 4);
    dib.bits = std::move(bits);
    return dib;
}

// Both buffer sizes are passed so the conversion can refuse input that is too short for what the
// header claims.
bool Convert(const Dib& dib, plat::TBitmap& bitmap) {
    return plat::SetDIBits(bitmap, dib.info.data(), dib.info.size(), dib.bits.data(), dib.bits.size());
}

}  // namespace

TEST(DibConversion, DepthsPalettesAndRowOrder) {
    // Worked case, "1 bit bottom-up": each 1-bit row of 2 pixels pads to 4 bytes. The first stored
    // row is the bottom one; its byte 0x40 gives indices 0, 1, which are k, w. The second stored
    // row, 0x80, gives w, k. Read top row first, that makes w, k, k, w.
    const uint32_t k = 0x000000, w = 0xFFFFFF, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    // Palette entries and 24/32-bit pixels are blue, green, red (, reserved) in memory.
    struct Case {
        const char* what;
        Dib dib;
        std::vector<uint32_t> expected;  // 2 x 2, top row first
    } cases[] = {
        {"1 bit bottom-up", MakeDib(2, 2, 1, spi::BI_RGB, {k, w}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}), {w, k, k, w}},
        {"4 bits top-down", MakeDib(2, -2, 4, spi::BI_RGB, {k, r, g, b}, {0x12, 0, 0, 0, 0x30, 0, 0, 0}, 4), {r, g, b, k}},
        {"8 bits, short table: missing entries are black", MakeDib(2, -2, 8, spi::BI_RGB, {r, g}, {0, 1, 0, 0, 5, 1, 0, 0}, 2),
         {r, g, k, g}},
        {"16 bits 5-5-5", MakeDib(2, -2, 16, spi::BI_RGB, {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}), {r, g, b, w}},
        {"16 bits 5-6-5 bit fields", MakeDib(2, -2, 16, spi::BI_BITFIELDS, {0xF800, 0x07E0, 0x001F},
                                             {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00}),
         {r, g, b, k}},
        {"24 bits bottom-up with padded rows",
         MakeDib(2, 2, 24, spi::BI_RGB, {}, {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}),
         {b, w, r, g}},
        {"32 bits top-down", MakeDib(2, -2, 32, spi::BI_RGB, {}, {0, 0, 0xFF, 9, 0, 0xFF, 0, 9, 0xFF, 0, 0, 9, 1, 2, 3, 9}),
         {r, g, b, 0x030201}},
    };
    // In the 24-bit case each row holds 6 bytes padded to 8. Stored bytes 0,0,FF are blue, green,
    // red, so the bottom row reads red then green, and the top row reads blue then white.
    for (const auto& c : cases) {
        plat::TBitmap bitmap;
        // ASSERT stops at the first case that fails to convert, because the size and pixel checks
        // would be meaningless after it.
        ASSERT_TRUE(Convert(c.dib, bitmap)) << c.what;
        EXPECT_EQ(bitmap.Width(), 2) << c.what;
        EXPECT_EQ(bitmap.Height(), 2) << c.what;
        EXPECT_EQ(Rgb(bitmap), c.expected) << c.what;
    }
}

TEST(DibConversion, RefusesWhatDoesNotAddUp) {
    // A 2 x 2 24-bit DIB needs two rows of 8 bytes, 16 in all; 15 is one short.
    auto tooShort = MakeDib(2, 2, 24, spi::BI_RGB, {}, std::vector<uint8_t>(15));
    // The header announces 200 colours but only one entry follows it.
    auto paletteOutside = MakeDib(2, 2, 8, spi::BI_RGB, {0}, std::vector<uint8_t>(8), 200);
    // A compression value that is neither of the two the first test accepts.
    auto rle = MakeDib(2, 2, 8, 1, {0, 0}, std::vector<uint8_t>(8));
    auto twoBits = MakeDib(2, 2, 2, spi::BI_RGB, {0, 0, 0, 0}, std::vector<uint8_t>(8));
    auto noWidth = MakeDib(0, 2, 24, spi::BI_RGB, {}, std::vector<uint8_t>(8));
    auto huge = MakeDib(100000, 100000, 1, spi::BI_RGB, {0, 0}, std::vector<uint8_t>(8));
    // Bit fields are requested, but no masks follow the header.
    auto fieldsMissing = MakeDib(2, 2, 16, spi::BI_BITFIELDS, {}, std::vector<uint8_t>(8));
    auto headerTooLong = MakeDib(2, 2, 24, spi::BI_RGB, {}, std::vector<uint8_t>(16));
    // Sets the lowest byte of biSize to 60 while the info block holds only the 40-byte header.
    headerTooLong.info[0] = 60;
    for (const Dib* dib : {&tooShort, &paletteOutside, &rle, &twoBits, &noWidth, &huge, &fieldsMissing, &headerTooLong}) {
        plat::TBitmap bitmap;
        // The target is sized first, so each refusal can be seen to leave it as it was: still 1
        // pixel wide.
        ASSERT_TRUE(bitmap.SetSize(1, 1));
        EXPECT_FALSE(Convert(*dib, bitmap));
        EXPECT_EQ(bitmap.Width(), 1);
    }
}

// ---------------------------------------------------------------- the loader

namespace {

fs::path BuiltPlugIn(const std::string& name) { return plat::ApplicationDir() / "spi" / (name + ".spi"); }

// A folder holding the given built plug-ins under new names, in the order the names sort.
void Install(const testutil::TempDir& dir, std::initializer_list<std::pair<const char*, const char*>> plugins) {
    // Renaming lets one built plug-in appear under several names, and lets a test choose which
    // plug-in sorts first.
    for (const auto& [built, as] : plugins) fs::copy_file(BuiltPlugIn(built), dir / as);
}

// P6 3 x 2: red, green, blue / black, white, grey.
std::string ColourPixmap() {
    // Binary PPM: a header with a comment line, then 3 bytes per pixel in red, green, blue order,
    // rows top first.
    std::string s = "P6\n# made for the test\n3 2\n255\n";
    for (const int v : {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 128, 128, 128}) s += char(v);
    return s;
}

// P5 2 x 2 grey, handed back top-down with a palette.
std::string GreyPixmap() { return std::string("P5 2 2 255\n") + char(0x10) + char(0x20) + char(0x30) + char(0x40); }

}  // namespace

TEST(SusiePlugIn, OpensOnlyProperPlugInsAndListsTheirFormats) {
    testutil::TempDir dir;
    Install(dir, {{"ppm", "ppm.spi"}, {"oldversion", "old.spi"}, {"noinfo", "noinfo.spi"}});
    testutil::WriteFileBytes(dir / "notalib.spi", "this is no shared object");
    testutil::WriteFileBytes(dir / "readme.txt", "not a plug-in either");
    fs::create_directory(dir / "folder.spi");

    TSusiePlugIn loader;
    // Before any plug-in is open, the filter holds only the catch-all entry.
    EXPECT_EQ(loader.Filter(), "AllType   [*.*]|*.*|");
    // The upper-case pattern still matches the lower-case files. The result counts plug-ins added:
    // only ppm qualifies. The old-version and no-info builds, a file that is no library and a
    // folder named like a plug-in are all passed over, and readme.txt never matches.
    EXPECT_EQ(loader.OpenPlugIn(dir / "*.SPI"), 1);
    ASSERT_EQ(loader.GetPlugNum(), 1);
    const TPlug* plug = loader.GetPlugInInfo(0);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(plug->path, dir / "ppm.spi");
    EXPECT_EQ(plug->version, "00IN");
    EXPECT_EQ(plug->about, "Portable pixmap test plug-in");
    EXPECT_EQ(plug->formatName, "Portable pixmap");
    EXPECT_EQ(plug->mask, "*.PPM;*.PGM");
    // Info numbers 0, 1, 3, 2 in that order, each into 256 bytes announced as 255.
    using InfoCalls = const char* (*)();
    // A function the test plug-in exports to report the info requests it received.
    const auto calls = reinterpret_cast<InfoCalls>(plug->module.Symbol("TestInfoCalls"));
    ASSERT_NE(calls, nullptr);
    // Each record is "number/size".
    EXPECT_STREQ(calls(), "0/255 1/255 3/255 2/255 ");
    EXPECT_NE(plug->GetPictureInfo, nullptr);
    EXPECT_EQ(plug->preview, nullptr);
    // Each format adds "name   [mask]|mask|" after the catch-all entry.
    const std::string filter = "AllType   [*.*]|*.*|Portable pixmap   [*.PPM;*.PGM]|*.PPM;*.PGM|";
    EXPECT_EQ(loader.Filter(), filter);

    // The same plug-ins again add nothing.
    EXPECT_EQ(loader.OpenPlugIn(dir / "*.spi"), 0);
    EXPECT_EQ(loader.GetPlugNum(), 1);
    EXPECT_EQ(loader.Filter(), filter);
    EXPECT_EQ(loader.CheckPlug(dir / "ppm.spi"), 0);
    // CheckPlug gives the index of a loaded path. A path differing only in letter case gives -1.
    EXPECT_EQ(loader.CheckPlug(dir / "PPM.spi"), -1);
    EXPECT_EQ(loader.GetPlugInInfo(-1), nullptr);
    // Indexes outside 0 to GetPlugNum() - 1 give nullptr.
    EXPECT_EQ(loader.GetPlugInInfo(1), nullptr);
    EXPECT_EQ(loader.OpenPlugIn(dir / "nothing*.spi"), 0);
}

TEST(SusiePlugIn, ReadsPicturesThroughThePlugIn) {
    testutil::TempDir dir;
    Install(dir, {{"ppm", "ppm.spi"}});
    testutil::WriteFileBytes(dir / "colour.ppm", ColourPixmap());
    TSusiePlugIn loader;
    ASSERT_EQ(loader.OpenPlugIn(dir / "*.spi"), 1);
    std::vector<std::pair<int, int>> progress;
    // The handler gets the loader itself as sender, with a progress fraction num/denom.
    loader.OnWorking = [&](TSusiePlugIn* sender, int num, int denom) {
        EXPECT_EQ(sender, &loader);
        progress.emplace_back(num, denom);
    };

    plat::TBitmap bitmap;
    ASSERT_TRUE(loader.LoadFromFile(dir / "colour.ppm", bitmap));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(Rgb(bitmap), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0, 0xFFFFFF, 0x808080}));
    // Only the final report is checked: 2 of 2.
    EXPECT_EQ(progress.back(), std::make_pair(2, 2));

    // The picture types take it as it is.
    TVekGraphic g;
    g.Assign(bitmap);
    EXPECT_EQ(g.GetPixel(0, 0), plat::clRed);

    const std::string grey = GreyPixmap();  // far shorter than the 2 KiB a plug-in may look at
    plat::TBitmap fromMemory;
    // The length is passed explicitly, as int64_t.
    ASSERT_TRUE(loader.LoadFromMemory(grey.data(), int64_t(grey.size()), fromMemory));
    EXPECT_EQ(Rgb(fromMemory), (std::vector<uint32_t>{0x101010, 0x202020, 0x303030, 0x404040}));

    plat::TMemoryStream stream;
    const std::string colour = ColourPixmap();
    stream.WriteBuffer(colour.data(), int64_t(colour.size()));
    plat::TBitmap fromStream;
    ASSERT_TRUE(loader.LoadFromStream(stream, 1 << 20, fromStream));  // never more than the stream holds
    EXPECT_EQ(fromStream.Width(), 3);

    const std::string other = "GIF89a";
    plat::TBitmap untouched;
    // Data no plug-in accepts fails, and a null buffer fails. Neither touches the target, which
    // stays empty.
    EXPECT_FALSE(loader.LoadFromMemory(other.data(), int64_t(other.size()), untouched));
    EXPECT_FALSE(loader.LoadFromMemory(nullptr, 10, untouched));
    EXPECT_TRUE(untouched.Empty());
    const std::string cut = colour.substr(0, colour.size() - 1);
    // Input cut one byte short of the last pixel is refused.
    EXPECT_FALSE(loader.LoadFromMemory(cut.data(), int64_t(cut.size()), untouched));

    EXPECT_TRUE(loader.ClosePlugIn());
    EXPECT_EQ(loader.GetPlugNum(), 0);
    EXPECT_FALSE(loader.LoadFromMemory(colour.data(), int64_t(colour.size()), untouched));
    // Closing empties the plug-in list, so nothing decodes afterwards, but the filter string keeps
    // the formats already added.
    EXPECT_NE(loader.Filter().find("Portable pixmap"), std::string::npos);
}

TEST(SusiePlugIn, FirstAcceptingPlugInThatDecodesWins) {
    const std::string colour = ColourPixmap();
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> plugins;
        int width;
    } cases[] = {
        {"loaded first decodes", {{"marker", "a.spi"}, {"ppm", "b.spi"}}, 1},
        {"loaded second waits", {{"ppm", "a.spi"}, {"marker", "b.spi"}}, 3},
        {"one that fails to decode is skipped", {{"broken", "a.spi"}, {"ppm", "b.spi"}}, 3},
        // Load order ignores letter case, as the file system the works come from lists names.
        {"names sort without regard to case", {{"ppm", "a.spi"}, {"marker", "B.spi"}}, 3},
    };
    for (const auto& c : cases) {
        testutil::TempDir dir;
        Install(dir, c.plugins);
        TSusiePlugIn loader;
        // Both plug-ins must load in every case, so only their order differs.
        ASSERT_EQ(loader.OpenPlugIn(dir / "*.spi"), 2) << c.what;
        plat::TBitmap bitmap;
        ASSERT_TRUE(loader.LoadFromMemory(colour.data(), int64_t(colour.size()), bitmap)) << c.what;
        EXPECT_EQ(bitmap.Width(), c.width) << c.what;
    }
}

TEST(SusiePlugIn, ProgressHandlerErrorsReachTheCaller) {
    testutil::TempDir dir;
    Install(dir, {{"ppm", "ppm.spi"}});
    TSusiePlugIn loader;
    ASSERT_EQ(loader.OpenPlugIn(dir / "*.spi"), 1);
    // The handler throws on the first progress report it receives.
    loader.OnWorking = [](TSusiePlugIn*, int, int) { throw std::runtime_error("stop"); };
    const std::string colour = ColourPixmap();
    plat::TBitmap bitmap;
    // The exception reaches the caller instead of being turned into a false result.
    EXPECT_THROW(loader.LoadFromMemory(colour.data(), int64_t(colour.size()), bitmap), std::runtime_error);
}
