// Drawing one picture into another, checked against a plain model of the drawing rules that
// works one pixel at a time: every alpha mode and the constant-opacity blend, random pixels
// (fourth byte included), odd widths, every edge of the destination, alpha 0, 255 and the
// values between in runs long and short, destinations with and without an alpha plane, and
// a picture drawing into itself over overlapping rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/vek_grf.h"

using core::TVekGraphic;

namespace {

// ---------------------------------------------------------------- the model

// A picture as plain arrays, row after row; no alpha values in mode 0.
struct Model {
    int w = 0, h = 0;
    uint8_t mode = 0;
    std::vector<uint32_t> px;
    std::vector<uint8_t> alpha;

    // Rows lie one after another with no padding, so (x, y) sits at y * w + x; the size_t casts
    // keep the product from overflowing int.
    size_t At(int x, int y) const { return size_t(y) * size_t(w) + size_t(x); }
    uint32_t& Px(int x, int y) { return px[At(x, y)]; }
    uint32_t Px(int x, int y) const { return px[At(x, y)]; }
    uint8_t& Alpha(int x, int y) { return alpha[At(x, y)]; }
    uint8_t Alpha(int x, int y) const { return alpha[At(x, y)]; }
};

// Mixes the low three bytes of d and s by weight a out of 255 but divides by 256, so a full-weight
// channel loses one: dc = sc = 255, a = 255 gives 65025 >> 8 = 254.
uint32_t BlendChannels(uint32_t d, uint32_t s, uint32_t a) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const uint32_t dc = d >> shift & 0xFF, sc = s >> shift & 0xFF;
        out |= (((dc * (255 - a) + sc * a) >> 8) & 0xFF) << shift;
    }
    return out;  // fourth byte 0
}

// Mode 0 copies the source pixel whole, fourth byte included; mode 1 keeps the destination only
// where alpha is 0; any mode above 2 blends by alpha.
uint32_t DrawnPixel(uint8_t mode, uint32_t d, uint32_t s, uint8_t a) {
    switch (mode) {
        case 0: return s;
        case 1: return a == 0 ? d : s;
        case 2:
            if (a == 0) return d;
            if (a == 255) return s;
            // Halving each channel before adding averages them without a carry between bytes: the
            // mask clears the bit shifted down from the byte above and drops the fourth byte, and
            // 127 + 127 fits in a byte, e.g. 0xFF and 0x01 give 0x7F + 0x00 = 0x7F.
            return ((d >> 1) & 0x7F7F7F) + ((s >> 1) & 0x7F7F7F);
        default: return a == 0 ? d : BlendChannels(d, s, a);
    }
}

// Which destination pixels a placement draws: those inside the clipped edges whose source
// pixel (at the same distance from dx, dy as from sx, sy) lies inside the source.
struct Region {
    // left and top are clamped to 0 while right and bottom are inclusive and may run past the
    // destination; offX and offY turn a destination position into a source position; 64 bits keep
    // dx + w - 1 from overflowing.
    int64_t left, top, right, bottom, offX, offY;
};

Region RegionOf(const Model& dst, int dx, int dy, int w, int h, int sx, int sy) {
    Region r{std::max(dx, 0), std::max(dy, 0), int64_t{dx} + w - 1, int64_t{dy} + h - 1,
             int64_t{sx} - dx, int64_t{sy} - dy};
    // A right edge past the destination, or one not beyond the left edge, becomes the last column,
    // so widths 0 and 1 reach the right edge: dx = 3, w = 1 gives right = 3 <= left = 3, hence
    // dst.w - 1. When dx >= dst.w, left exceeds the new right and no column is drawn.
    if (r.right >= dst.w || r.right <= r.left) r.right = dst.w - 1;
    if (r.bottom >= dst.h || r.bottom <= r.top) r.bottom = dst.h - 1;
    return r;
}

// Calls f(x, y, sourceX, sourceY) for every drawn pixel, top row first, left to right, and
// startRow(sourceY) before the first pixel of each row.
void ForEachDrawn(const Model& src, const Region& r, const std::function<void(int)>& startRow,
                  const std::function<void(int, int, int, int)>& f) {
    // Rows and columns whose source position falls outside the source are skipped; startRow is not
    // called for a skipped row.
    for (int64_t y = r.top; y <= r.bottom; ++y) {
        const int64_t fromY = y + r.offY;
        if (fromY < 0 || fromY >= src.h) continue;
        startRow(int(fromY));
        for (int64_t x = r.left; x <= r.right; ++x) {
            const int64_t fromX = x + r.offX;
            if (fromX >= 0 && fromX < src.w) f(int(x), int(y), int(fromX), int(fromY));
        }
    }
}

// src may be dst itself. A copy then moves each row as one piece; the other modes go pixel by
// pixel, each reading what the pixels before it left.
void ModelBlit(const Model& src, Model& dst, int dx, int dy, int w, int h, int sx, int sy) {
    const Region r = RegionOf(dst, dx, dy, w, h, sx, sy);
    std::vector<uint32_t> row;
    // Copies the source row as it stands before any pixel of that destination row is written, so a
    // mode-0 copy into the same picture reads the row unchanged even where it overlaps what it
    // writes.
    const auto takeRow = [&](int fromY) {
        row.assign(src.px.begin() + ptrdiff_t(src.At(0, fromY)), src.px.begin() + ptrdiff_t(src.At(0, fromY + 1)));
    };
    ForEachDrawn(src, r, takeRow, [&](int x, int y, int fx, int fy) {
        // Modes other than 0 read the source directly, so when src is dst they see pixels already
        // drawn earlier in this call.
        const uint32_t s = src.mode == 0 ? row[size_t(fx)] : src.Px(fx, fy);
        // A source without a plane draws as if every alpha were 255.
        const uint8_t a = src.mode ? src.Alpha(fx, fy) : 255;
        dst.Px(x, y) = DrawnPixel(src.mode, dst.Px(x, y), s, a);
    });
    if (dst.mode == 0) return;
    // Alpha is merged in a second pass after every pixel is drawn, so the pixel pass reads alpha
    // values this call has not yet changed. Each drawn destination alpha is ORed with the
    // source's, or set to 255 from a source without a plane.
    ForEachDrawn(src, r, [](int) {}, [&](int x, int y, int fx, int fy) {
        dst.Alpha(x, y) |= src.mode ? src.Alpha(fx, fy) : uint8_t{255};
    });
}

void ModelBlendBlit(const Model& src, Model& dst, int dx, int dy, int w, int h, int sx, int sy, int opacity) {
    // Only sources without a plane are blended; for any other the destination stays as it was. The
    // alpha plane is never touched, and the caller must pass an opacity already within 0 to 255.
    if (src.mode != 0) return;
    ForEachDrawn(src, RegionOf(dst, dx, dy, w, h, sx, sy), [](int) {}, [&](int x, int y, int fx, int fy) {
        dst.Px(x, y) = BlendChannels(dst.Px(x, y), src.Px(fx, fy), uint32_t(opacity));
    });
}

// ---------------------------------------------------------------- pictures

void Load(TVekGraphic& g, const Model& m) {
    g.SetAlphaMode(m.mode);
    // ASSERT_TRUE inside a void helper returns from Load on failure; the test itself goes on.
    ASSERT_TRUE(g.SetSize(m.w, m.h));
    for (int y = 0; y < m.h; ++y) {
        // Rows are copied one by one through Row32 and ScanLine, since the picture's row storage
        // is reached only through them.
        std::copy_n(m.px.begin() + ptrdiff_t(y) * m.w, m.w, g.Image->Row32(y));
        if (m.mode) std::copy_n(m.alpha.begin() + ptrdiff_t(y) * m.w, m.w, g.Alpha->ScanLine(y));
    }
}

Model ModelOf(const TVekGraphic& g) {
    // The alpha plane is read whenever one exists, whatever the mode, so a plane the blit should
    // not have touched is still compared.
    Model m{g.GetWidth(), g.GetHeight(), g.AlphaMode, {}, {}};
    for (int y = 0; y < m.h; ++y) {
        m.px.insert(m.px.end(), g.Image->Row32(y), g.Image->Row32(y) + m.w);
        if (g.Alpha) m.alpha.insert(m.alpha.end(), g.Alpha->ScanLine(y), g.Alpha->ScanLine(y) + m.w);
    }
    return m;
}

// "" when equal, else where and how they first differ.
std::string Difference(const Model& got, const Model& want) {
    std::ostringstream out;
    // Both models must have the same size. The first differing index is split into a column and a
    // row, e.g. i = 37 with w = 16 reports pixel 5,2. Alpha planes are compared only as a whole.
    for (size_t i = 0; i < want.px.size(); ++i)
        if (got.px[i] != want.px[i]) {
            out << "pixel " << i % size_t(want.w) << "," << i / size_t(want.w) << ": 0x" << std::hex << got.px[i]
                << ", expected 0x" << want.px[i];
            return out.str();
        }
    if (got.alpha != want.alpha) return "alpha plane differs";
    return "";
}

// runs mixes stretches of the other three kinds; any draws each value from 0 to 255.
enum class AlphaKind { clear, solid, between, runs, any };

struct AlphaCase {
    const char* what;
    AlphaKind kind;
};

const AlphaCase kAlphaCases[] = {
    {"alpha 0", AlphaKind::clear},
    {"alpha 255", AlphaKind::solid},
    {"alpha 1 to 254", AlphaKind::between},
    {"runs of 0, of 255 and of values between", AlphaKind::runs},
    {"any alpha", AlphaKind::any},
};

std::vector<uint8_t> AlphaValues(AlphaKind kind, size_t n, std::mt19937& rng) {
    // runKind is drawn once and, unless it is 0, once more, so a run is clear with chance 1/3,
    // solid with 2/9 and between with 4/9.
    std::uniform_int_distribution<int> any(0, 255), between(1, 254), runLength(1, 40), runKind(0, 2);
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n;) {
        AlphaKind k = kind;
        size_t length = n - i;
        if (kind == AlphaKind::runs) {
            k = runKind(rng) == 0 ? AlphaKind::clear : runKind(rng) == 0 ? AlphaKind::solid : AlphaKind::between;
            // Run lengths from 1 to 40 are cut at the end of the plane; kinds other than runs fill
            // the whole plane in one pass.
            length = std::min(length, size_t(runLength(rng)));
        }
        for (size_t j = 0; j < length; ++j, ++i)
            out[i] = k == AlphaKind::clear ? 0 : k == AlphaKind::solid ? 255 : k == AlphaKind::between ? between(rng) : any(rng);
    }
    return out;
}

Model RandomModel(int w, int h, uint8_t mode, AlphaKind kind, std::mt19937& rng) {
    Model m{w, h, mode, std::vector<uint32_t>(size_t(w) * size_t(h)), {}};
    // Every pixel gets all 32 random bits, so a drawing that mishandles the fourth byte shows up.
    for (uint32_t& p : m.px) p = rng();
    // Only pictures with a nonzero mode get a plane; the order of draws from rng makes each case
    // follow from the seed.
    if (mode) m.alpha = AlphaValues(kind, m.px.size(), rng);
    return m;
}

struct Placement {
    std::string what;
    int dx, dy, w, h, sx, sy;
};

// Places a sw x sh source into a dw x dh destination at each edge and beyond.
std::vector<Placement> Placements(int sw, int sh, int dw, int dh) {
    // The odd width is forced odd and at least 3: sw = 1 gives max(2, 1) | 1 = 3, sw = 15 gives 8
    // | 1 = 9. Widths and heights of 0 and 1 test the stretch to the edge in RegionOf, and an
    // offset of sw starts the source past its own end, so nothing is drawn.
    return {
        {"inside", 1, 1, sw, sh, 0, 0},
        {"at the top left", 0, 0, sw, sh, 0, 0},
        {"odd width inside", 1, 0, std::max(2, sw / 2 + 1) | 1, sh, 1, 0},
        {"across the left edge", -5, 0, sw, sh, 0, 0},
        {"across the top edge", 0, -1, sw, sh, 0, 0},
        {"across the right edge", dw - sw / 2 - 1, 0, sw, sh, 0, 0},
        {"across the bottom edge", 0, dh - 2, sw, sh, 0, 0},
        {"across every edge", -7, -2, dw + 20, dh + 9, 0, 0},
        {"on the last column", dw - 1, 0, sw, sh, 0, 0},
        {"beyond the right edge", dw, 0, sw, sh, 0, 0},
        {"beyond the bottom edge", 0, dh, sw, sh, 0, 0},
        {"wholly left of the destination", -sw - 3, 0, sw, sh, 0, 0},
        {"wholly above the destination", 0, -sh - 2, sw, sh, 0, 0},
        {"width 0 reaches the right edge", 3, 1, 0, sh, 0, 0},
        {"width 1 reaches the right edge", 3, 1, 1, sh, 0, 0},
        {"height 0 reaches the bottom", 2, 1, sw, 0, 0, 0},
        {"height 1 reaches the bottom", 2, 1, sw, 1, 0, 0},
        {"source offset", 0, 0, sw, sh, sw / 3, sh / 2},
        {"source offset across the left and top edges", -4, -1, sw, sh, 5, 1},
        {"negative source offset", 2, 1, sw, sh, -3, -2},
        {"source offset at the source's end", 0, 0, sw, sh, sw, 0},
    };
}

struct Sizes {
    int sw, sh, dw, dh;
};

// Odd widths, widths of whole blocks of 16 and widths with a few pixels over.
const Sizes kSizes[] = {
    {1, 1, 5, 3}, {15, 2, 16, 2}, {17, 3, 33, 4}, {37, 5, 29, 6}, {48, 3, 48, 3}, {67, 4, 101, 5}, {100, 3, 64, 7},
};

std::string Describe(const Sizes& s, const Placement& p, int mode, const char* alpha, bool destPlane) {
    std::ostringstream out;
    out << s.sw << "x" << s.sh << " into " << s.dw << "x" << s.dh << ", " << p.what << ", mode " << mode << ", "
        << alpha << (destPlane ? ", destination with a plane" : "");
    return out.str();
}

}  // namespace

TEST(BlitAgainstModel, EveryModeEdgeAndAlpha) {
    // A fixed seed makes any failing case repeat exactly.
    std::mt19937 rng(1106);
    for (const Sizes& s : kSizes)
        for (const Placement& p : Placements(s.sw, s.sh, s.dw, s.dh))
            for (uint8_t mode = 0; mode <= 3; ++mode)
                for (const AlphaCase& a : kAlphaCases)
                    for (const bool destPlane : {false, true}) {
                        // A picture in mode 0 has no alpha values, so only one alpha case is run
                        // for it.
                        if (mode == 0 && a.kind != AlphaKind::clear) continue;  // no plane to vary
                        Model src = RandomModel(s.sw, s.sh, mode, a.kind, rng);
                        // The destination either has no plane or one filled with any alpha, so the
                        // ORed alpha of the second pass is checked against values already set.
                        Model want = RandomModel(s.dw, s.dh, destPlane ? 1 : 0, AlphaKind::any, rng);
                        TVekGraphic source, dest;
                        Load(source, src);
                        Load(dest, want);
                        source.Blit(dest, p.dx, p.dy, p.w, p.h, p.sx, p.sy);
                        ModelBlit(src, want, p.dx, p.dy, p.w, p.h, p.sx, p.sy);
                        EXPECT_EQ(Difference(ModelOf(dest), want), "") << Describe(s, p, mode, a.what, destPlane);
                    }
}

TEST(BlitAgainstModel, AlphaRunsInEveryBlockPosition) {
    // Rows of 70 pixels drawn at offsets 0 to 3, so runs start and end at every place of a block.
    struct Case {
        const char* what;
        std::function<uint8_t(int x, int y)> alpha;
    } cases[] = {
        {"alpha 1", [](int, int) { return uint8_t{1}; }},
        {"alpha 254", [](int, int) { return uint8_t{254}; }},
        {"one 0 among 128s, moving along the rows", [](int x, int y) { return uint8_t(x == y * 3 ? 0 : 128); }},
        {"one 255 among 0s, moving along the rows", [](int x, int y) { return uint8_t(x == y * 3 ? 255 : 0); }},
        {"one 128 among 255s, moving along the rows", [](int x, int y) { return uint8_t(x == y * 3 ? 128 : 255); }},
        {"0 and 255 by turns", [](int x, int) { return uint8_t(x % 2 ? 255 : 0); }},
        {"0 and 128 by turns", [](int x, int) { return uint8_t(x % 2 ? 128 : 0); }},
        {"16 clear, 16 solid, 16 half, then a ramp", [](int x, int) {
             // The ramp from x = 48 rises by 12 a pixel and reaches 21 * 12 = 252 at the last
             // column, 69.
             return uint8_t(x < 16 ? 0 : x < 32 ? 255 : x < 48 ? 128 : (x - 48) * 12);
         }},
        {"a ramp through every value", [](int x, int y) { return uint8_t(x * 4 + y); }},
    };
    std::mt19937 rng(70);
    for (const auto& c : cases)
        for (uint8_t mode = 1; mode <= 3; ++mode)
            for (int offset = 0; offset < 4; ++offset) {
                // The random alpha is replaced at once by the case's own values; only the pixels
                // stay random.
                Model src = RandomModel(70, 24, mode, AlphaKind::clear, rng);
                for (int y = 0; y < src.h; ++y)
                    for (int x = 0; x < src.w; ++x) src.Alpha(x, y) = c.alpha(x, y);
                // An 80-wide destination holds the 70-wide source at every offset from 0 to 3
                // without clipping.
                Model want = RandomModel(80, 24, 0, AlphaKind::clear, rng);
                TVekGraphic source, dest;
                Load(source, src);
                Load(dest, want);
                // With no plane in the destination, only the drawn pixels are compared in this
                // test.
                source.Blit(dest, offset, 0, 70, 24, 0, 0);
                ModelBlit(src, want, offset, 0, 70, 24, 0, 0);
                EXPECT_EQ(Difference(ModelOf(dest), want), "")
                    << c.what << ", mode " << int(mode) << ", offset " << offset;
            }
}

TEST(BlitAgainstModel, BlendBlitAtEveryOpacity) {
    std::mt19937 rng(255);
    for (const Sizes& s : kSizes)
        for (const Placement& p : Placements(s.sw, s.sh, s.dw, s.dh))
            for (const int opacity : {-5, 0, 1, 127, 128, 254, 255, 300})
                for (const bool destPlane : {false, true}) {
                    Model src = RandomModel(s.sw, s.sh, 0, AlphaKind::clear, rng);
                    Model want = RandomModel(s.dw, s.dh, destPlane ? 1 : 0, AlphaKind::any, rng);
                    TVekGraphic source, dest;
                    Load(source, src);
                    Load(dest, want);
                    source.BlendBlit(dest, p.dx, p.dy, p.w, p.h, p.sx, p.sy, opacity);
                    ModelBlendBlit(src, want, p.dx, p.dy, p.w, p.h, p.sx, p.sy, std::clamp(opacity, 0, 255));
                    EXPECT_EQ(Difference(ModelOf(dest), want), "")
                        << Describe(s, p, 0, "", destPlane) << ", opacity " << opacity;
                }
}

TEST(BlitAgainstModel, PictureIntoItself) {
    // Shifted by less than, exactly and more than a block of pixels, both ways, and not at all;
    // a pixel drawn early is read again where the rows overlap.
    std::mt19937 rng(4);
    for (uint8_t mode = 0; mode <= 3; ++mode)
        for (const AlphaCase& a : kAlphaCases)
            for (const int shiftX : {-17, -16, -5, -4, -3, -1, 0, 1, 3, 4, 5, 16, 17})
                for (const int shiftY : {-1, 0, 1}) {
                    if (mode == 0 && a.kind != AlphaKind::clear) continue;
                    Model want = RandomModel(75, 6, mode, a.kind, rng);
                    TVekGraphic g;
                    Load(g, want);
                    // Three rows of 35 pixels from column 20, row 2 are drawn back into the same
                    // picture shifted by shiftX and shiftY; the model is given the same model as
                    // source and destination, so it reads what it has just written in the same
                    // way.
                    g.Blit(g, 20 + shiftX, 2 + shiftY, 35, 3, 20, 2);
                    ModelBlit(want, want, 20 + shiftX, 2 + shiftY, 35, 3, 20, 2);
                    EXPECT_EQ(Difference(ModelOf(g), want), "")
                        << "mode " << int(mode) << ", " << a.what << ", shift " << shiftX << "," << shiftY;
                }
    // The blend into itself is tried at one opacity only, and only in mode 0, the sole mode
    // ModelBlendBlit draws.
    for (const int shiftX : {-5, -1, 0, 1, 5, 17}) {
        Model want = RandomModel(75, 4, 0, AlphaKind::clear, rng);
        TVekGraphic g;
        Load(g, want);
        g.BlendBlit(g, 20 + shiftX, 1, 35, 2, 20, 1, 100);
        ModelBlendBlit(want, want, 20 + shiftX, 1, 35, 2, 20, 1, 100);
        EXPECT_EQ(Difference(ModelOf(g), want), "") << "blend at one opacity, shift " << shiftX;
    }
}
