// links: PNG::PNG
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "core/vek_grf.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/streams.h"
#include "testutil.h"

using plat::TColor;

using namespace core;

namespace {

// Pixels as 32-bit words, blue in the lowest byte, the fourth byte on top.
std::vector<uint32_t> Pixels(const TVekGraphic& g) {
    // Walks rows top to bottom and columns left to right, so index y * width + x here matches the
    // order in which SetPixels and SetAlpha read their vectors.
    std::vector<uint32_t> out;
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) out.push_back(g.Image->Row32(y)[x]);
    return out;
}

// Returns an empty vector when the picture has no alpha plane, so comparing the result against a
// non-empty list also checks that a plane exists.
std::vector<uint8_t> AlphaValues(const TVekGraphic& g) {
    std::vector<uint8_t> out;
    if (!g.Alpha) return out;
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) out.push_back(g.Alpha->ScanLine(y)[x]);
    return out;
}

// The vector must hold at least width × height words; it is indexed without a bounds check, in the
// same row-major order as Pixels.
void SetPixels(TVekGraphic& g, const std::vector<uint32_t>& pixels) {
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) g.Image->Row32(y)[x] = pixels[size_t(y * g.GetWidth() + x)];
}

// Needs an alpha plane, which only a non-zero alpha mode gives; Make2x2 calls it only in that
// case.
void SetAlpha(TVekGraphic& g, const std::vector<uint8_t>& alpha) {
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) g.Alpha->ScanLine(y)[x] = alpha[size_t(y * g.GetWidth() + x)];
}

// A 2 x 2 picture with the given pixels, alpha mode and alpha values.
void Make2x2(TVekGraphic& g, const std::vector<uint32_t>& pixels, uint8_t mode = 0, const std::vector<uint8_t>& alpha = {}) {
    // The mode is set before the resize, so a picture with a non-zero mode gets its plane at the
    // new 2 × 2 size before SetAlpha writes into it.
    g.SetAlphaMode(mode);
    ASSERT_TRUE(g.SetSize(2, 2));
    SetPixels(g, pixels);
    if (mode) SetAlpha(g, alpha);
}

}  // namespace

// ---------------------------------------------------------------- alpha modes

TEST(VekBlit, AlphaModesOn2x2Pictures) {
    // Source pixels carry a fourth byte of 0xFF so that the modes that clear it show it.
    const uint32_t s = 0xFFFFFFFF, d = 0xAB204080;
    // Channels of d are blue 0x80, green 0x40, red 0x20 and a fourth byte 0xAB; the half and blend
    // rows below are worked from these and from 0xFF for the source.
    const std::vector<uint32_t> dest(4, d);
    struct Case {
        const char* what;
        uint8_t mode;
        std::vector<uint8_t> alpha;  // a = 0, 1, 128, 255
        std::vector<uint32_t> expected;
    } cases[] = {
        {"copy takes all four bytes", 0, {}, {s, s, s, s}},
        {"mask: 0 keeps, anything else copies", 1, {0, 1, 128, 255}, {d, s, s, s}},
        {"half: any partial alpha averages, fourth byte 0", 2, {0, 1, 128, 255}, {d, 0x008F9FBF, 0x008F9FBF, s}},
        // (d * (255 - a) + s * a) >> 8 per channel: a = 1 keeps d shifted, 255 gives 254 for white.
        {"blend", 3, {0, 1, 128, 255}, {d, 0x0020407F, 0x008F9FBF, 0x00FEFEFE}},
    };
    // Each case blits a white 2 × 2 source carrying the case's mode and alpha onto a fresh copy of
    // dest, so no case sees another's result.
    for (const auto& c : cases) {
        TVekGraphic src, dst;
        Make2x2(src, {s, s, s, s}, c.mode, c.alpha);
        Make2x2(dst, dest);
        src.Blit(dst, 0, 0, 2, 2, 0, 0);
        // For a = 128 in blend, blue is (0x80 × 127 + 0xFF × 128) >> 8 = 191 = 0xBF, green (64 ×
        // 127 + 255 × 128) >> 8 = 0x9F and red 0x8F. The half mode gives that same 0x008F9FBF for
        // both partial values 1 and 128. In blend, a = 1 gives blue (128 × 254 + 255) >> 8 = 127 =
        // 0x7F. Full alpha copies s with its 0xFF fourth byte in half mode, but gives 0x00FEFEFE
        // in blend.
        EXPECT_EQ(Pixels(dst), c.expected) << c.what;
    }
}

TEST(VekBlit, BlendOfBlackAndWhite) {
    TVekGraphic src, dst;
    // White source in blend mode over black, with alpha 1, 128, 254 and 255, isolates the 255 × a
    // >> 8 term of the formula.
    Make2x2(src, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, 3, {1, 128, 254, 255});
    Make2x2(dst, {0, 0, 0, 0});
    src.Blit(dst, 0, 0, 2, 2, 0, 0);
    // 255 × a >> 8 gives 0, 127, 253 and 254 for a = 1, 128, 254 and 255, so even full alpha stops
    // one short of white in blend mode.
    EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0x000000, 0x7F7F7F, 0xFDFDFD, 0xFEFEFE}));
}

TEST(VekBlit, MergeAlphaIntoDestinationPlane) {
    TVekGraphic opaque, masked, dst;
    Make2x2(opaque, {1, 2, 3, 4});
    // The masked source has alpha 0xF0, 0x00, 0x01 and 0x80 against the destination's 0x0F, 0x00,
    // 0x02 and 0x80, so each pair shows how the two planes combine.
    Make2x2(masked, {1, 2, 3, 4}, 1, {0xF0, 0x00, 0x01, 0x80});
    Make2x2(dst, {0, 0, 0, 0}, 1, {0x0F, 0x00, 0x02, 0x80});
    masked.Blit(dst, 0, 0, 2, 2, 0, 0);
    // The expected values are the bitwise OR of both planes: 0x0F | 0xF0 = 0xFF and 0x02 | 0x01 =
    // 0x03, while 0 and 0x80 stay.
    EXPECT_EQ(AlphaValues(dst), (std::vector<uint8_t>{0xFF, 0x00, 0x03, 0x80}));
    opaque.Blit(dst, 1, 0, 1, 1, 0, 0);  // width 1 reaches to the right edge, height 1 to the bottom
    // An opaque source without a plane sets the covered alpha to 255, here column 1 on both rows,
    // and leaves column 0 as the first blit left it.
    EXPECT_EQ(AlphaValues(dst), (std::vector<uint8_t>{0xFF, 0xFF, 0x03, 0xFF}));
    // A destination without a plane stays without one.
    TVekGraphic plain;
    Make2x2(plain, {0, 0, 0, 0});
    masked.Blit(plain, 0, 0, 2, 2, 0, 0);
    EXPECT_FALSE(plain.Alpha);
}

TEST(VekBlit, BlendBlitUsesOneOpacityAndOnlyOpaqueSources) {
    TVekGraphic src, dst;
    Make2x2(src, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
    Make2x2(dst, {0xAB000000, 0, 0, 0}, 1, {7, 7, 7, 7});
    // With opacity 128 each channel becomes (0 × 127 + 255 × 128) >> 8 = 127, and the first
    // pixel's fourth byte 0xAB is cleared; the destination alpha of 7 is left alone.
    src.BlendBlit(dst, 0, 0, 2, 2, 0, 0, 128);
    EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>(4, 0x7F7F7F)));
    EXPECT_EQ(AlphaValues(dst), (std::vector<uint8_t>(4, 7)));
    // Once the source has a non-zero mode, BlendBlit draws nothing, as the all-zero destination
    // after a full-opacity call shows.
    src.SetAlphaMode(1);
    Make2x2(dst, {0, 0, 0, 0});
    src.BlendBlit(dst, 0, 0, 2, 2, 0, 0, 255);
    EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>(4, 0)));
}

// ---------------------------------------------------------------- clipping

TEST(VekBlit, Clipping) {
    // srcW to destH size both pictures, dx and dy place the drawing in the destination, w and h
    // are the size asked for, sx and sy the source point it starts from.
    struct Case {
        const char* what;
        int srcW, srcH, destW, destH;
        int dx, dy, w, h, sx, sy;
        // Expected: the destination rectangle drawn and the source pixel at its top left.
        int left, top, width, height, fromX, fromY;
    } cases[] = {
        {"inside", 8, 4, 30, 10, 2, 3, 8, 4, 0, 0, 2, 3, 8, 4, 0, 0},
        {"left of the edge shows columns from sx+10", 20, 5, 30, 10, -10, 0, 20, 5, 0, 0, 0, 0, 10, 5, 10, 0},
        {"above the edge", 20, 5, 30, 10, 0, -2, 20, 5, 0, 0, 0, 0, 20, 3, 0, 2},
        {"wider than the destination is cut", 50, 5, 30, 10, 0, 0, 50, 5, 0, 0, 0, 0, 30, 5, 0, 0},
        {"beyond the right edge draws nothing", 8, 4, 30, 10, 30, 0, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        {"beyond the bottom edge draws nothing", 8, 4, 30, 10, 0, 10, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0},
        {"width 0 reaches the right edge as far as the source holds", 64, 2, 64, 10, 10, 0, 0, 2, 0, 0, 10, 0, 54, 2, 0, 0},
        {"width 1 too", 64, 2, 64, 10, 10, 0, 1, 2, 0, 0, 10, 0, 54, 2, 0, 0},
        {"width 0 with a narrow source", 20, 2, 64, 10, 10, 0, 0, 2, 0, 0, 10, 0, 20, 2, 0, 0},
        {"height 0 reaches the bottom", 4, 20, 30, 10, 0, 4, 4, 0, 0, 0, 0, 4, 4, 6, 0, 0},
        {"source offset", 10, 10, 30, 10, 0, 0, 4, 4, 6, 6, 0, 0, 4, 4, 6, 6},
        {"source offset at the source's end draws nothing", 10, 10, 30, 10, 0, 0, 4, 4, 10, 0, 0, 0, 0, 0, 0, 0},
        {"negative source offset starts at the source's edge", 10, 1, 20, 1, 5, 0, 10, 1, -3, 0, 8, 0, 7, 1, 0, 0},
    };
    for (const auto& c : cases) {
        TVekGraphic src, dst;
        ASSERT_TRUE(src.SetSize(c.srcW, c.srcH));
        ASSERT_TRUE(dst.SetSize(c.destW, c.destH));
        // Each source pixel names its own place.
        for (int y = 0; y < c.srcH; ++y)
            for (int x = 0; x < c.srcW; ++x) src.Image->Row32(y)[x] = 0x01000000u | uint32_t(y << 8 | x);
        // A fresh picture is white (0x00FFFFFF), so the destination is zeroed first or every pixel
        // would count as drawn.
        for (int y = 0; y < c.destH; ++y) std::fill_n(dst.Image->Row32(y), c.destW, 0u);
        src.Blit(dst, c.dx, c.dy, c.w, c.h, c.sx, c.sy);
        // The box of non-zero pixels starts empty, with left and top beyond the far edges and
        // right and bottom at -1.
        int left = c.destW, top = c.destH, right = -1, bottom = -1;
        for (int y = 0; y < c.destH; ++y)
            for (int x = 0; x < c.destW; ++x)
                if (dst.Image->Row32(y)[x]) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        // A case whose expected width is 0 checks only that nothing was drawn.
        if (c.width == 0) {
            EXPECT_EQ(right, -1) << c.what;
            continue;
        }
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_EQ(right - left + 1, c.width) << c.what;
        EXPECT_EQ(bottom - top + 1, c.height) << c.what;
        // With nothing drawn, top would still equal destH, and Row32(top) below would read past
        // the last row.
        if (right < 0) continue;
        const uint32_t first = dst.Image->Row32(top)[left];
        // The first drawn pixel names its source place; in the "left of the edge" case, dx = -10
        // puts source column 10 at destination column 0.
        EXPECT_EQ(int(first & 0xFF), c.fromX) << c.what;
        EXPECT_EQ(int(first >> 8 & 0xFF), c.fromY) << c.what;
    }
}

TEST(VekBlit, WideDestinationWithZeroWidth) {
    TVekGraphic src, dst;
    ASSERT_TRUE(src.SetSize(640, 1));
    ASSERT_TRUE(dst.SetSize(640, 1));
    std::fill_n(src.Image->Row32(0), 640, 0x123456u);
    src.Blit(dst, 100, 0, 0, 0, 0, 0);
    const uint32_t* row = dst.Image->Row32(0);
    // Column 99 keeps the fresh picture's white, while the zero-width blit from dx = 100 filled up
    // to column 639.
    EXPECT_EQ(row[99], 0x00FFFFFFu);
    EXPECT_EQ(row[100], 0x123456u);
    EXPECT_EQ(row[639], 0x123456u);
}

// ---------------------------------------------------------------- planes, fills, masks

TEST(VekPicture, SizeAndAlphaPlanes) {
    TVekGraphic g;
    // A default picture is 10 × 10 white with no alpha plane, a font of size 10 in black and a
    // delay of 60; later tests compare failed loads against these values.
    EXPECT_EQ(g.GetWidth(), 10);
    EXPECT_EQ(g.GetHeight(), 10);
    EXPECT_EQ(g.AlphaMode, 0);
    EXPECT_FALSE(g.Alpha);
    EXPECT_EQ(Pixels(g), std::vector<uint32_t>(100, 0x00FFFFFF));
    EXPECT_EQ(g.Font->Size, 10);
    EXPECT_EQ(g.Font->Color, plat::clBlack);
    EXPECT_EQ(g.Delay, 60);

    // Turning on a mode on a picture without a plane creates one that is fully opaque, all 255.
    g.SetAlphaMode(3);
    EXPECT_EQ(AlphaValues(g), std::vector<uint8_t>(100, 255));
    g.Alpha->ScanLine(0)[0] = 9;
    g.SetAlphaMode(1);  // between non-zero modes the plane stays
    EXPECT_EQ(g.Alpha->ScanLine(0)[0], 9);
    // Resizing while a mode is set replaces the plane with one of the new 3 × 2 size.
    ASSERT_TRUE(g.SetSize(3, 2));
    EXPECT_EQ(AlphaValues(g), std::vector<uint8_t>(6, 0));  // transparent until drawn into
    g.SetAlphaMode(0);
    EXPECT_FALSE(g.Alpha);

    // Sizes beyond the bound are refused and the picture stays.
    EXPECT_FALSE(g.SetSize(100000, 100000));
    // Both refused sizes leave the 3 × 2 picture as it was; 16384 × 16384 is also the size the
    // damaged-PNG test writes into a header.
    EXPECT_FALSE(g.SetSize(16384, 16384));
    EXPECT_EQ(g.GetWidth(), 3);
    // A zero size is accepted and gives an empty picture.
    ASSERT_TRUE(g.SetSize(0, 0));
    EXPECT_EQ(g.GetWidth(), 0);
    EXPECT_EQ(g.GetHeight(), 0);
}

TEST(VekPicture, FillRectIsCutAndMakesTheAreaOpaque) {
    TVekGraphic g;
    g.SetAlphaMode(1);
    ASSERT_TRUE(g.SetSize(4, 3));
    // The rectangle from x = -1, three wide, is cut to columns 0 and 1; from y = 1, five tall, it
    // is cut to rows 1 and 2 of the three.
    g.FillRect(-1, 1, 3, 5, 0xFF0000);  // a colour value: blue
    const uint32_t w = 0x00FFFFFF, b = 0x000000FF;
    // The colour value 0xFF0000 lands as the pixel word 0x000000FF: colour values keep red in the
    // low byte, pixel words keep blue there.
    EXPECT_EQ(Pixels(g), (std::vector<uint32_t>{w, w, w, w, b, b, w, w, b, b, w, w}));
    EXPECT_EQ(AlphaValues(g), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0}));
}

TEST(VekPicture, HitTestAndPixels) {
    TVekGraphic g;
    Make2x2(g, {0x00102030, 0, 0, 0});
    // Without an alpha plane, any point inside the picture hits and points outside it miss.
    EXPECT_TRUE(g.HitTest(1, 1));
    EXPECT_FALSE(g.HitTest(2, 0));
    EXPECT_FALSE(g.HitTest(-1, 0));
    EXPECT_EQ(g.GetPixel(0, 0), 0x302010u);  // a colour value, red in the lowest byte
    Make2x2(g, {0, 0, 0, 0}, 1, {15, 16, 0, 255});
    // With alpha 15, 16, 0 and 255, only the pixels at 16 and 255 hit, so 15 is below the hit
    // threshold and 16 reaches it.
    EXPECT_FALSE(g.HitTest(0, 0));
    EXPECT_TRUE(g.HitTest(1, 0));
    EXPECT_FALSE(g.HitTest(0, 1));
    EXPECT_TRUE(g.HitTest(1, 1));
}

TEST(VekPicture, ColorKeyTranslucentTransparent) {
    TVekGraphic g;
    // The key is the bottom-left pixel; the fourth byte does not count.
    Make2x2(g, {0xAA123456, 0x00123457, 0x00123456, 0x00000000});
    g.MakeColorKeyTransparent();
    EXPECT_EQ(g.AlphaMode, 1);
    // Pixel 0 differs from the key 0x00123456 only in its fourth byte and turns transparent with
    // the key pixel itself; pixel 1, one off in blue, and the black pixel 3 stay at 255.
    EXPECT_EQ(AlphaValues(g), (std::vector<uint8_t>{0, 255, 0, 255}));

    Make2x2(g, {0, 0, 0, 0}, 2, {0, 128, 129, 255});
    // Values above 128 are lowered to 128, lower ones are kept, and the mode becomes 3.
    g.MakeTranslucent();
    EXPECT_EQ(g.AlphaMode, 3);
    EXPECT_EQ(AlphaValues(g), (std::vector<uint8_t>{0, 128, 128, 128}));
    TVekGraphic fresh;
    // On a picture without a plane, the whole new plane is 128.
    fresh.MakeTranslucent();
    EXPECT_EQ(AlphaValues(fresh), std::vector<uint8_t>(100, 128));

    // fresh is in mode 3 after MakeTranslucent; that mode is kept and every alpha drops to 0.
    fresh.MakeTransparent();
    EXPECT_EQ(fresh.AlphaMode, 3);
    EXPECT_EQ(AlphaValues(fresh), std::vector<uint8_t>(100, 0));
    TVekGraphic opaque;
    // A picture in mode 0 ends in mode 1.
    opaque.MakeTransparent();
    EXPECT_EQ(opaque.AlphaMode, 1);
}

TEST(VekPicture, CopyFromAndAssign) {
    TVekGraphic src, copy;
    Make2x2(src, {1, 2, 3, 0xFF000004}, 2, {5, 6, 7, 8});
    // The copy takes the mode, the pixels including the 0xFF fourth byte of the last one, and the
    // alpha plane.
    copy.CopyFrom(src);
    EXPECT_EQ(copy.AlphaMode, 2);
    EXPECT_EQ(Pixels(copy), Pixels(src));
    EXPECT_EQ(AlphaValues(copy), AlphaValues(src));

    plat::TBitmap bitmap;
    ASSERT_TRUE(bitmap.SetSize(3, 1));
    bitmap.Row32(0)[2] = 0x00ABCDEF;
    // Assigning a bitmap sets mode 0 and drops the plane even though the target had mode 2. The
    // bitmap's unset pixels read as 0.
    copy.Assign(bitmap);
    EXPECT_EQ(copy.AlphaMode, 0);
    EXPECT_FALSE(copy.Alpha);
    EXPECT_EQ(Pixels(copy), (std::vector<uint32_t>{0, 0, 0x00ABCDEF}));
}

// ---------------------------------------------------------------- PNG

namespace {

// Each case is a 2 × 2 PNG given by colour type and bit depth as in the PNG header, raw row bytes,
// an optional palette and tRNS content, and the picture expected after loading.
struct PngCase {
    const char* what;
    int colorType;
    int bitDepth;
    std::vector<std::string> rows;          // the two rows as the file holds them
    std::vector<png_color> palette;
    std::string trns;                       // tRNS chunk content
    bool interlaced;
    uint8_t mode;                           // alpha mode after the load
    std::vector<uint32_t> expected;         // blue, green, red, alpha (or 255)
};

struct PngWrite {
    std::string out;
};

// libpng's write callback appends each block the encoder emits to the PngWrite that
// png_set_write_fn registered as the I/O pointer.
void WriteData(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngWrite*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), length);
}

// Holds the jump of libpng's writer; nothing here needs a destructor.
bool WritePngRaw(png_structp png, png_infop info, const PngCase* c, png_bytepp rows) {
    // libpng reports write errors by longjmp back to this point, and the function then returns
    // false instead of going on.
    if (setjmp(png_jmpbuf(png))) return false;
    // Width and height are fixed at 2, so each case's row strings must hold two pixels packed at
    // its bit depth.
    png_set_IHDR(png, info, 2, 2, c->bitDepth, c->colorType,
                 c->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!c->palette.empty())
        png_set_PLTE(png, info, const_cast<png_colorp>(c->palette.data()), int(c->palette.size()));
    // For palette images, the tRNS bytes are one alpha per palette entry. For grey and colour
    // images, they are the transparent colour as big-endian 16-bit samples, unpacked into
    // png_color_16.
    if (!c->trns.empty()) {
        png_color_16 colour{};
        const auto* t = reinterpret_cast<const uint8_t*>(c->trns.data());
        // For example, B({0, 0x34}) makes grey 0x34 the transparent grey.
        if (c->colorType == PNG_COLOR_TYPE_GRAY) colour.gray = uint16_t(t[0] << 8 | t[1]);
        if (c->colorType == PNG_COLOR_TYPE_RGB) {
            colour.red = uint16_t(t[0] << 8 | t[1]);
            colour.green = uint16_t(t[2] << 8 | t[3]);
            colour.blue = uint16_t(t[4] << 8 | t[5]);
        }
        png_set_tRNS(png, info, const_cast<png_bytep>(t), int(c->trns.size()), &colour);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

std::string WritePng(const PngCase& c) {
    PngWrite sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &sink, WriteData, nullptr);
    // The rows are copied because libpng takes non-const row pointers; the copies must outlive the
    // write below.
    std::vector<std::string> rows = c.rows;
    png_bytep pointers[2] = {reinterpret_cast<png_bytep>(rows[0].data()), reinterpret_cast<png_bytep>(rows[1].data())};
    const bool ok = WritePngRaw(png, info, &c, pointers);
    // Both structs are freed whether or not the write succeeded; a failure is then reported under
    // the case's name.
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok) << c.what;
    return sink.out;
}

// Builds a byte string from ints, each cut to a char, so zero bytes and values above 0x7F can be
// written inline.
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (const int b : bytes) s += char(b);
    return s;
}

// Built once on first call; SmallPng takes index 12, "colour 8 bits", so reordering the list
// changes it. Worked example: in "grey 2 bits", row 0xD0 holds samples 3 and 1, scaled to 0xFF and
// 0x55, and 0x80 holds 2 and 0, giving 0xAA and 0x00. The 16-bit cases repeat each byte, so they
// expect the same pixels as the 8-bit ones.
const std::vector<PngCase>& PngCases() {
    // In "palette 2 bits", 0x20 picks entries 0 and 2 (red, green) and 0xC0 picks 3 and 0 (grey,
    // red). The palette tRNS gives entry 0 alpha 0 and entry 1 alpha 0x80; the load still ends in
    // mode 1.
    const png_color red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, grey{0x80, 0x80, 0x80};
    static const std::vector<PngCase> cases{
        {"grey 1 bit", 0, 1, {B({0x80}), B({0x40})}, {}, "", false, 0, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        {"grey 2 bits", 0, 2, {B({0xD0}), B({0x80})}, {}, "", false, 0, {0xFFFFFFFF, 0xFF555555, 0xFFAAAAAA, 0xFF000000}},
        {"grey 4 bits", 0, 4, {B({0xF5}), B({0xA0})}, {}, "", false, 0, {0xFFFFFFFF, 0xFF555555, 0xFFAAAAAA, 0xFF000000}},
        {"grey 8 bits", 0, 8, {B({0x12, 0x34}), B({0x56, 0x78})}, {}, "", false, 0, {0xFF121212, 0xFF343434, 0xFF565656, 0xFF787878}},
        {"grey 16 bits", 0, 16, {B({0x12, 0x12, 0x34, 0x34}), B({0x56, 0x56, 0x78, 0x78})}, {}, "", false, 0,
         {0xFF121212, 0xFF343434, 0xFF565656, 0xFF787878}},
        {"grey with tRNS", 0, 8, {B({0x12, 0x34}), B({0x34, 0x78})}, {}, B({0, 0x34}), false, 1,
         {0xFF121212, 0x00343434, 0x00343434, 0xFF787878}},
        {"grey and alpha 8 bits", 4, 8, {B({0x10, 0x00, 0x20, 0x80}), B({0x30, 0xFF, 0x40, 0x01})}, {}, "", false, 3,
         {0x00101010, 0x80202020, 0xFF303030, 0x01404040}},
        {"grey and alpha 16 bits", 4, 16, {B({0x10, 0x10, 0, 0, 0x20, 0x20, 0x80, 0x80}), B({0x30, 0x30, 0xFF, 0xFF, 0x40, 0x40, 1, 1})},
         {}, "", false, 3, {0x00101010, 0x80202020, 0xFF303030, 0x01404040}},
        {"palette 1 bit", 3, 1, {B({0x40}), B({0x80})}, {red, blue}, "", false, 0, {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000}},
        {"palette 2 bits", 3, 2, {B({0x20}), B({0xC0})}, {red, blue, green, grey}, "", false, 0,
         {0xFFFF0000, 0xFF00FF00, 0xFF808080, 0xFFFF0000}},
        {"palette 4 bits", 3, 4, {B({0x01}), B({0x23})}, {red, blue, green, grey}, "", false, 0,
         {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF808080}},
        {"palette 8 bits with tRNS", 3, 8, {B({0, 1}), B({2, 3})}, {red, blue, green, grey}, B({0x00, 0x80}), false, 1,
         {0x00FF0000, 0x800000FF, 0xFF00FF00, 0xFF808080}},
        {"colour 8 bits", 2, 8, {B({1, 2, 3, 4, 5, 6}), B({7, 8, 9, 10, 11, 12})}, {}, "", false, 0,
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}},
        {"colour 16 bits", 2, 16, {B({1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}), B({7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12})}, {}, "",
         false, 0, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}},
        {"colour with tRNS", 2, 8, {B({1, 2, 3, 4, 5, 6}), B({7, 8, 9, 1, 2, 3})}, {}, B({0, 1, 0, 2, 0, 3}), false, 1,
         {0x00010203, 0xFF040506, 0xFF070809, 0x00010203}},
        {"colour and alpha 8 bits", 6, 8, {B({1, 2, 3, 0, 4, 5, 6, 0x80}), B({7, 8, 9, 0xFF, 10, 11, 12, 1})}, {}, "", false, 3,
         {0x00010203, 0x80040506, 0xFF070809, 0x010A0B0C}},
        {"colour and alpha 16 bits", 6, 16,
         {B({1, 1, 2, 2, 3, 3, 0, 0, 4, 4, 5, 5, 6, 6, 0x80, 0x80}), B({7, 7, 8, 8, 9, 9, 0xFF, 0xFF, 10, 10, 11, 11, 12, 12, 1, 1})},
         {}, "", false, 3, {0x00010203, 0x80040506, 0xFF070809, 0x010A0B0C}},
        {"interlaced colour", 2, 8, {B({1, 2, 3, 4, 5, 6}), B({7, 8, 9, 10, 11, 12})}, {}, "", true, 0,
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C}},
    };
    return cases;
}

// Expected alpha is the top byte of each expected word. The plane is compared only when the case
// expects a non-zero mode.
void ExpectPicture(const TVekGraphic& g, const PngCase& c, const std::string& where) {
    EXPECT_EQ(g.AlphaMode, c.mode) << c.what << where;
    EXPECT_EQ(Pixels(g), c.expected) << c.what << where;
    if (c.mode == 0) return;
    std::vector<uint8_t> alpha;
    for (const uint32_t p : c.expected) alpha.push_back(uint8_t(p >> 24));
    EXPECT_EQ(AlphaValues(g), alpha) << c.what << where;
}

// A 2 x 2 colour picture.
std::string SmallPng() { return WritePng(PngCases()[12]); }

// A PNG chunk is a four-byte big-endian length, the type, the data, then zlib's CRC-32 over type
// and data in big-endian order, so chunks built here pass libpng's CRC check.
std::string Chunk(const char* type, const std::string& data) {
    std::string out;
    const uint32_t n = uint32_t(data.size());
    out += B({int(n >> 24), int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)});
    out += type;
    out += data;
    const std::string crcInput = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()), uInt(crcInput.size()));
    out += B({int(crc >> 24 & 0xFF), int(crc >> 16 & 0xFF), int(crc >> 8 & 0xFF), int(crc & 0xFF)});
    return out;
}

// Collects entries, then writes them as one archive at a fixed path in the temporary directory.
// reader_ is a member, so the reference Open returns stays valid while the fixture lives.
class SatchelFixture {
public:
    explicit SatchelFixture(const testutil::TempDir& dir) : path_(dir / "pictures.zp3") {}

    void Add(const std::string& name, const std::string& data, bool compressed = false) {
        entries_.push_back({name, data, compressed});
    }
    // Writes the archive and opens it for reading.
    SatchelReader& Open() {
        SatchelWriter writer;
        SFileEx_InitWriter(writer);
        SFileEx_SetId(writer, "QY3PKG");
        EXPECT_EQ(SFileEx_CreateWriter(writer, path_), 1);
        for (const auto& e : entries_) {
            // Compression is chosen per entry, by setting the flag before that entry begins.
            writer.Flags.Compressed = e.compressed ? 1 : 0;
            EXPECT_EQ(SFileEx_BeginEntry(writer, e.name), 1);
            SFileEx_WriteEntry(e.data.data(), 1, e.data.size(), writer);
            EXPECT_EQ(SFileEx_EndEntry(writer), 1);
        }
        // The archive is finished before the reader opens the same path.
        EXPECT_EQ(SFileEx_FileSatchel_End(writer), 1);
        EXPECT_EQ(SFileEx_OpenReader(path_, reader_), 1);
        return reader_;
    }

private:
    struct Entry {
        std::string name, data;
        bool compressed;
    };
    std::string path_;
    std::vector<Entry> entries_;
    SatchelReader reader_;
};

}  // namespace

// Each case is loaded three ways, from a file, a stored entry and a compressed entry, and each
// result must match the same expected picture.
TEST(VekPng, EveryColourTypeFromFileAndArchiveEntry) {
    testutil::TempDir dir;
    SatchelFixture archive(dir);
    for (const auto& c : PngCases()) {
        const std::string png = WritePng(c);
        testutil::WriteFileBytes(dir / (std::string(c.what) + ".png"), png);
        archive.Add(std::string(c.what) + ".png", png);
        // The ".z" suffix keeps the compressed copy's name apart from the stored one.
        archive.Add(std::string(c.what) + ".z", png, true);
    }
    SatchelReader& reader = archive.Open();
    for (const auto& c : PngCases()) {
        TVekGraphic file, entry, packed;
        ASSERT_TRUE(file.LoadFromFile(dir / (std::string(c.what) + ".png"))) << c.what;
        ExpectPicture(file, c, " (file)");
        ASSERT_TRUE(entry.LoadFromSatchel(std::string(c.what) + ".png", reader)) << c.what;
        ExpectPicture(entry, c, " (entry)");
        ASSERT_TRUE(packed.LoadFromSatchel(std::string(c.what) + ".z", reader)) << c.what;
        ExpectPicture(packed, c, " (compressed entry)");
    }
}

TEST(VekPng, OnlyPngNamesAreRead) {
    testutil::TempDir dir;
    const std::string png = SmallPng();
    // The same PNG bytes are saved under two names. The upper-case ".PNG" loads while ".bmp" is
    // refused, so the name decides, without regard to letter case.
    testutil::WriteFileBytes(dir / "picture.PNG", png);
    testutil::WriteFileBytes(dir / "picture.bmp", png);
    TVekGraphic g;
    EXPECT_TRUE(g.LoadFromFile(dir / "picture.PNG"));
    EXPECT_EQ(g.GetWidth(), 2);
    TVekGraphic other;
    EXPECT_FALSE(other.LoadFromFile(dir / "picture.bmp"));
    EXPECT_FALSE(other.LoadFromFile(dir / "missing.png"));
    // The failed loads leave the picture at its default width of 10.
    EXPECT_EQ(other.GetWidth(), 10);
}

TEST(VekPng, AlphaModeOfAnOpaquePngKeepsThePicturesMode) {
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "rgb.png", SmallPng());
    TVekGraphic g;
    g.SetAlphaMode(3);
    ASSERT_TRUE(g.LoadFromFile(dir / "rgb.png"));
    // Loading an opaque PNG keeps the earlier mode 3 and fills its plane with 255.
    EXPECT_EQ(g.AlphaMode, 3);
    EXPECT_EQ(AlphaValues(g), std::vector<uint8_t>(4, 255));
}

TEST(VekPng, DamagedPicturesFailCleanlyAndChangeNothing) {
    testutil::TempDir dir;
    const std::string png = SmallPng();
    std::string badCrc = png;
    badCrc[30] = char(badCrc[30] ^ 0x55);  // inside IHDR: its CRC no longer matches
    // The 13 IHDR bytes follow PNG order: big-endian width and height, bit depth 8, colour type 2,
    // then compression, filter and interlace 0.
    const std::string ihdr = B({0, 0, 0x40, 0, 0, 0, 0x40, 0, 8, 2, 0, 0, 0});  // 16384 x 16384
    // The good file's signature, a header with a correct CRC and IEND, so the size alone must make
    // the load fail.
    const std::string huge = png.substr(0, 8) + Chunk("IHDR", ihdr) + Chunk("IEND", "");
    struct Case {
        const char* what;
        std::string data;
        const char* message;  // libpng's message, when one is expected
    } cases[] = {
        {"cut inside the image data", png.substr(0, png.size() - 20), "Read Error"},
        {"cut after the signature", png.substr(0, 12), "Read Error"},
        {"only half a signature", png.substr(0, 4), nullptr},
        {"not a PNG", "GIF89a and more bytes", nullptr},
        {"bad CRC", badCrc, nullptr},
        {"too big to hold", huge, nullptr},
    };
    SatchelFixture archive(dir);
    for (const auto& c : cases) archive.Add(c.what, c.data);
    SatchelReader& reader = archive.Open();
    for (const auto& c : cases) {
        const std::string path = dir / (std::string(c.what) + ".png");
        testutil::WriteFileBytes(path, c.data);
        TVekGraphic g;
        // Stderr is captured around both loads, so libpng's messages can be matched for the cut
        // files.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(g.LoadFromFile(path)) << c.what;
        EXPECT_FALSE(g.LoadFromSatchel(c.what, reader)) << c.what;
        const std::string errors = testing::internal::GetCapturedStderr();
        if (c.message) {
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << ": " << errors;
        }
        // After each failure the picture keeps its default size and white pixels.
        EXPECT_EQ(g.GetWidth(), 10) << c.what;
        EXPECT_EQ(Pixels(g), std::vector<uint32_t>(100, 0x00FFFFFF)) << c.what;
    }
    TVekGraphic g;
    // A name absent from the archive also fails.
    EXPECT_FALSE(g.LoadFromSatchel("no such entry", reader));
}

// ---------------------------------------------------------------- BMP

namespace {

// Encodes with Qt's BMP writer into memory, through a QBuffer over the byte array.
std::string BmpBytes(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data.toStdString();
}

}  // namespace

TEST(VekBmp, FromFileAndArchiveEntryThroughABitmap) {
    QImage image(3, 2, QImage::Format_RGB32);
    // QColor takes red, green and blue, so GetPixel below returns 0x302010, with red in the lowest
    // byte.
    image.fill(QColor(0x10, 0x20, 0x30));
    image.setPixelColor(2, 1, QColor(0xFF, 0, 0));
    const std::string bmp = BmpBytes(image);
    testutil::TempDir dir;
    testutil::WriteFileBytes(dir / "picture.bmp", bmp);

    plat::TBitmap fromFile;
    // The load's result is not checked here; the size checks below show whether it worked.
    fromFile.LoadFromFile(dir / "picture.bmp");
    TVekGraphic g;
    g.Assign(fromFile);
    EXPECT_EQ(g.GetWidth(), 3);
    EXPECT_EQ(g.GetHeight(), 2);
    EXPECT_EQ(g.GetPixel(0, 0), 0x302010u);
    EXPECT_EQ(g.GetPixel(2, 1), 0x0000FFu);

    SatchelFixture archive(dir);
    archive.Add("picture.bmp", bmp);
    SatchelReader& reader = archive.Open();
    plat::TBitmap fromEntry;
    // An archive entry goes through SFileEx_LoadGraphic into a bitmap, then through Assign as the
    // file did.
    ASSERT_TRUE(SFileEx_LoadGraphic("picture.bmp", fromEntry, reader));
    g.Assign(fromEntry);
    EXPECT_EQ(g.GetPixel(2, 1), 0x0000FFu);
}

TEST(VekBmp, DamagedOrHugeBitmapsRaiseAndLeaveTheBitmap) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string bmp = BmpBytes(image);
    std::string huge = bmp;
    // Width and height in the info header: 60000 x 60000.
    for (int offset : {18, 22}) {
        // Writes 0x0000EA60 little-endian at offsets 18 and 22, where the BMP info header keeps
        // width and height.
        huge[size_t(offset)] = char(0x60), huge[size_t(offset + 1)] = char(0xEA);
        huge[size_t(offset + 2)] = 0, huge[size_t(offset + 3)] = 0;
    }
    // Three inputs: the first 10 bytes of a real file, plain text, and the file with the enlarged
    // header.
    for (const std::string& data : {bmp.substr(0, 10), std::string("not a bitmap"), huge}) {
        plat::TBitmap bitmap;
        // Starting from 1 × 1 shows that a failed load leaves the old size.
        ASSERT_TRUE(bitmap.SetSize(1, 1));
        plat::TMemoryStream stream;
        stream.WriteBuffer(data.data(), int64_t(data.size()));
        // Rewinds so the load reads from the first byte written.
        stream.SetPosition(0);
        EXPECT_THROW(bitmap.LoadFromStream(stream), plat::Exception);
        EXPECT_EQ(bitmap.Width(), 1);
    }
}
