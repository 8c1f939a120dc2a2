// links: zplayer
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/vek_grf.h"
#include "player/Effects.h"

using core::TVekGraphic;
using namespace player;

namespace {

constexpr uint32_t kOld = 0x112233;  // every pixel of Before
constexpr uint32_t kNew = 0xAABBCC;  // every pixel of Final

// Resizes g to w×h, then sets every pixel from color(x, y). A failed SetSize ends only this
// function, through ASSERT.
void Paint(TVekGraphic& g, int w, int h, const std::function<uint32_t(int, int)>& color) {
    ASSERT_TRUE(g.SetSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.Image->Row32(y)[x] = color(x, y);
}

// Each pixel names its own position: x in the low byte, y in the next byte, and 0x10 or 0x20 in
// the top byte for Before or Final. For example, (3, 2) in Before is 0x100203. Coordinates must
// stay below 256.
uint32_t PatternOld(int x, int y) { return 0x100000u | uint32_t(y) << 8 | uint32_t(x); }
uint32_t PatternNew(int x, int y) { return 0x200000u | uint32_t(y) << 8 | uint32_t(x); }

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

// Records every shown frame and every deadline on a clock that moves only while waiting.
// Each wait returns `lag` ms late, as a busy event loop would.
class RecordingHost : public TEffectHost {
public:
    uint32_t Ticks() override { return now; }
    void WaitUntil(uint32_t deadline) override {
        waits.push_back(deadline);
        // The clock jumps to the deadline plus lag, so the routine's next Ticks() is already late
        // by lag.
        now = deadline + lag;
        // With stopAfter 0 this never fires, because the list holds at least one entry after the
        // push.
        if (waits.size() == stopAfter) terminated = true;
    }
    void ShowFrame(const TVekGraphic& g) override {
        Frame f{g.GetWidth(), g.GetHeight(), {}};
        for (int y = 0; y < f.height; ++y) f.pixels.insert(f.pixels.end(), g.Image->Row32(y), g.Image->Row32(y) + f.width);
        frames.push_back(std::move(f));
    }
    bool Terminated() override { return terminated; }
    uint32_t Random() override { return random; }

    uint32_t now = 1000;
    uint32_t lag = 0;
    size_t stopAfter = 0;  // 0: never
    bool terminated = false;
    uint32_t random = 0;
    std::vector<Frame> frames;
    std::vector<uint32_t> waits;
};

// Before all kOld and Final all kNew, unless a test paints them otherwise.
struct Scene {
    Scene(int w, int h) {
        Paint(before, w, h, [](int, int) { return kOld; });
        Paint(final, w, h, [](int, int) { return kNew; });
    }
    void Run(TEffectRoutine routine, int x, int y, int w, int h) { routine(host, before, final, x, y, w, h); }

    TVekGraphic before, final;
    RecordingHost host;
};

// F stands for a kNew pixel, B for kOld, and ? for anything else, such as a blend.
char Mark(uint32_t pixel) { return pixel == kNew ? 'F' : pixel == kOld ? 'B' : '?'; }

std::string RowMap(const Frame& f, int y) {
    std::string map;
    for (int x = 0; x < f.width; ++x) map += Mark(f.At(x, y));
    return map;
}

std::string ColumnMap(const Frame& f, int x) {
    std::string map;
    for (int y = 0; y < f.height; ++y) map += Mark(f.At(x, y));
    return map;
}

// Runs of marks: Runs({{'B', 18}, {'F', 2}}) is 18 B then 2 F.
std::string Runs(const std::vector<std::pair<char, int>>& runs) {
    std::string map;
    for (const auto& [mark, count] : runs) map.append(size_t(count), mark);
    return map;
}

// n pixels with the 2-pixel strips k (pixels 2k and 2k + 1) marked F.
std::string Strips(int n, const std::vector<int>& strips) {
    std::string map(size_t(n), 'B');
    for (int k : strips)
        for (int p = 2 * k; p < 2 * k + 2 && p < n; ++p) map[size_t(p)] = 'F';
    return map;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; ++k) v.push_back(k);
    return v;
}

// ---------------------------------------------------------------- common frame

TEST(EffectFrames, CountAndBeatOfEachType) {
    // finalShownAfter says whether one more frame, all Final, follows the last wait.
    struct Case {
        int type;
        TEffectRoutine routine;
        size_t waits;
        uint32_t frameTime;
        bool finalShownAfter;
    };
    const Case cases[] = {
        {0, EffectFadein, 8, 150, false}, {1, EffectLeftTo, 11, 40, false}, {2, EffectTopTo, 11, 40, false},
        {3, EffectRndPanel, 12, 30, true}, {4, EffectBlind, 10, 40, false}, {5, EffectSquare, 10, 40, false},
        {6, EffectWave, 20, 100, true},   {7, EffectMosaic, 9, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(EffectRoutine(c.type), c.routine);
        Scene s(40, 24);
        // 0xFFFFFF80 plus 128 is 0, so Fadein's first deadline, start + 150, lands at 22 after the
        // wrap. The expected values wrap the same way in uint32_t.
        const uint32_t start = 0xFFFFFF80u;  // the tick count wraps during the effect
        s.host.now = start;
        // Each wait returns 7 ms late, yet the deadlines stay at start + frameTime · (k + 1). For
        // example, the second Fadein deadline is start + 300 even though the clock read start +
        // 157 after the first wait.
        s.host.lag = 7;
        s.Run(c.routine, 0, 0, 40, 24);
        ASSERT_EQ(s.host.waits.size(), c.waits);
        // Deadlines keep the beat from the start however late each wait returns.
        for (size_t k = 0; k < c.waits; ++k) EXPECT_EQ(s.host.waits[k], start + c.frameTime * uint32_t(k + 1)) << k;
        ASSERT_EQ(s.host.frames.size(), c.waits + (c.finalShownAfter ? 1 : 0));
        if (c.finalShownAfter) {
            for (int y = 0; y < 24; ++y) EXPECT_EQ(RowMap(s.host.frames.back(), y), std::string(40, 'F'));
        }
    }
}

// Worked through the formula: width 21 gives 10 strips and 9 + 1 = 10 waits, width 22 gives 11
// strips and 9 + 2 = 11, and width 42 gives 21 strips and 9 + 3 = 12. The picture stays 60×24.
TEST(EffectFrames, SweepsLastAsLongAsTheirStripsNeed) {
    struct Case {
        TEffectRoutine routine;
        int w, h;
        size_t waits;
    };
    // 9 + ceil((size / 2) / 10) frames.
    const Case cases[] = {
        {EffectLeftTo, 2, 24, 10},  {EffectLeftTo, 20, 24, 10}, {EffectLeftTo, 21, 24, 10},
        {EffectLeftTo, 22, 24, 11}, {EffectLeftTo, 42, 24, 12}, {EffectLeftTo, 60, 24, 12},
        {EffectTopTo, 60, 2, 10},   {EffectTopTo, 60, 22, 11},  {EffectTopTo, 60, 24, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Scene s(60, 24);
        s.Run(c.routine, 0, 0, c.w, c.h);
        EXPECT_EQ(s.host.waits.size(), c.waits);
    }
}

// The third wait sets terminated. Each type then returns without another wait or frame, so exactly
// three frames are recorded.
TEST(EffectFrames, StopOnceThePlayerEnds) {
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        Scene s(40, 24);
        s.host.stopAfter = 3;
        s.Run(EffectRoutine(type), 0, 0, 40, 24);
        EXPECT_EQ(s.host.waits.size(), 3u);
        EXPECT_EQ(s.host.frames.size(), 3u);  // not even Final afterwards
    }
}

TEST(EffectFrames, OnlyTheRectangleChanges) {
    // Odd sizes and a rectangle narrower than the wave, so thin parts and wrapping happen.
    const int rx = 5, ry = 3, rw = 11, rh = 7;
    for (int type : {0, 1, 2, 3, 4, 6, 7}) {
        SCOPED_TRACE(type);
        Scene s(40, 24);
        s.Run(EffectRoutine(type), rx, ry, rw, rh);
        // Only the frames shown before a wait are checked; a closing Final frame is not.
        for (size_t k = 0; k < s.host.waits.size(); ++k) {
            const Frame& f = s.host.frames[k];
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 40; ++x) {
                    // Pixels outside x 5–15 and y 3–9 must keep kOld.
                    const bool inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
                    if (!inside) {
                        ASSERT_EQ(f.At(x, y), kOld) << "frame " << k << " at " << x << "," << y;
                    }
                }
        }
    }
}

TEST(EffectFrames, TypesOutsideZeroToSevenHaveNoRoutine) {
    EXPECT_EQ(EffectRoutine(-1), nullptr);
    EXPECT_EQ(EffectRoutine(8), nullptr);
}

// ---------------------------------------------------------------- each effect

TEST(Fadein, BlendsTowardsFinalAndEndsOneShortOfIt) {
    Scene s(40, 24);
    Paint(s.before, 40, 24, [](int, int) { return 0x000000u; });
    Paint(s.final, 40, 24, [](int, int) { return 0xFFFFFFu; });
    s.Run(EffectFadein, 4, 2, 30, 20);
    // Opacity 31, 63 … 223, then 255: 255 · o >> 8 in each channel.
    const uint32_t grey[] = {30, 62, 94, 126, 158, 190, 222, 254};
    ASSERT_EQ(s.host.frames.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const Frame& f = s.host.frames[k];
        EXPECT_EQ(f.At(4, 2), grey[k] * 0x010101u);
        EXPECT_EQ(f.At(33, 21), grey[k] * 0x010101u);
        // Column 3, column 34 and row 22 lie just outside the rectangle x 4–33, y 2–21.
        EXPECT_EQ(f.At(3, 2), 0u);
        EXPECT_EQ(f.At(34, 21), 0u);
        EXPECT_EQ(f.At(33, 22), 0u);
    }
}

TEST(Fadein, OneRowRectangleStaysInItsRow) {
    Scene s(40, 24);
    s.Run(EffectFadein, 4, 5, 30, 1);
    const Frame& last = s.host.frames.back();
    EXPECT_EQ(RowMap(last, 4), std::string(40, 'B'));
    EXPECT_EQ(RowMap(last, 6), std::string(40, 'B'));
    EXPECT_EQ(last.At(4, 5), 0xA9BACBu);  // (old · 0 + new · 255) >> 8 per channel
    EXPECT_EQ(last.At(34, 5), kOld);
}

// 40 columns make 20 strips of two, in bands of ten. In frame k the first band has filled k + 1
// strips ending at its right end, and the second band runs one frame behind. So frame 10 covers
// all 20 strips.
TEST(LeftTo, BandsFillFromTheirRightEndOneFrameApart) {
    Scene s(40, 24);
    s.Run(EffectLeftTo, 0, 0, 40, 24);
    ASSERT_EQ(s.host.frames.size(), 11u);
    const std::pair<size_t, std::vector<int>> cases[] = {
        {0, {9}},
        {1, {8, 9, 19}},
        {5, {4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19}},
        {10, Range(0, 19)},
    };
    for (const auto& [frame, columns] : cases) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(RowMap(s.host.frames[frame], 0), Strips(40, columns));
        EXPECT_EQ(RowMap(s.host.frames[frame], 23), Strips(40, columns));
    }
}

TEST(LeftTo, OddWidthLeavesItsLastColumnToTheFinalPicture) {
    Scene s(42, 4);
    s.Run(EffectLeftTo, 0, 0, 41, 4);
    // 20 strips cover columns 0–39. Column 40 is inside the rectangle but stays B in every shown
    // frame, and column 41 is outside it.
    EXPECT_EQ(RowMap(s.host.frames.back(), 3), Runs({{'F', 40}, {'B', 2}}));
}

TEST(LeftTo, ColumnsCountFromTheRectangle) {
    Scene s(40, 24);
    s.Run(EffectLeftTo, 3, 2, 10, 5);  // 5 columns: only counters 4 … 0 ever draw
    ASSERT_EQ(s.host.frames.size(), 10u);
    EXPECT_EQ(RowMap(s.host.frames[4], 2), std::string(40, 'B'));
    // Frame 5 draws strip 4, the rectangle's last, at x 3 + 8 = 11 and 12.
    EXPECT_EQ(RowMap(s.host.frames[5], 2), Runs({{'B', 11}, {'F', 2}, {'B', 27}}));
    const Frame& last = s.host.frames.back();
    EXPECT_EQ(RowMap(last, 1), std::string(40, 'B'));
    EXPECT_EQ(RowMap(last, 2), Runs({{'B', 3}, {'F', 10}, {'B', 27}}));
    EXPECT_EQ(RowMap(last, 6), Runs({{'B', 3}, {'F', 10}, {'B', 27}}));
    EXPECT_EQ(RowMap(last, 7), std::string(40, 'B'));
}

TEST(TopTo, RowsInBandsOfTenFromTheTop) {
    Scene s(40, 24);
    s.Run(EffectTopTo, 0, 0, 40, 24);
    ASSERT_EQ(s.host.frames.size(), 11u);
    // 24 rows make 12 row pairs. Frame 0 fills pair 9, which is rows 18 and 19, across the whole
    // width.
    EXPECT_EQ(ColumnMap(s.host.frames[0], 0), Strips(24, {9}));
    EXPECT_EQ(ColumnMap(s.host.frames[0], 39), Strips(24, {9}));
    EXPECT_EQ(ColumnMap(s.host.frames[1], 20), Strips(24, {8, 9}));  // there is no row pair 19
    EXPECT_EQ(ColumnMap(s.host.frames[10], 0), std::string(24, 'F'));
}

TEST(TopTo, OneColumnRectangleStaysInItsColumn) {
    Scene s(40, 24);
    s.Run(EffectTopTo, 5, 0, 1, 24);
    const Frame& last = s.host.frames.back();
    EXPECT_EQ(RowMap(last, 0), Runs({{'B', 5}, {'F', 1}, {'B', 34}}));
    EXPECT_EQ(RowMap(last, 23), Runs({{'B', 5}, {'F', 1}, {'B', 34}}));
}

TEST(RndPanel, ShuffledPanelsTwelveAFrameWithAWiderLastColumn) {
    // 650 / 12 gives panels 54 wide, and the last column takes 650 − 11 · 54 = 56. 24 rows make 12
    // rows of 2, so there are 144 panels, drawn 12 per frame over 12 frames before the closing
    // Final frame.
    Scene s(650, 24);  // panels 54 x 2, the last column 56 wide
    // 200 is 57 modulo 143, so each position swaps with position 57: the order becomes
    // 57, 0 … 55, 143, 56, 58 … 142.
    s.host.random = 200;
    s.Run(EffectRndPanel, 0, 0, 650, 24);
    ASSERT_EQ(s.host.frames.size(), 13u);
    const Frame& first = s.host.frames[0];  // panels 57 (row 4, column 9) and 0 … 10
    // Panel n sits in row n / 12 and column n % 12. So panels 0 … 10 fill y 0–1 up to x 594, and
    // panel 57 covers y 8–9, x 486–539.
    EXPECT_EQ(RowMap(first, 0), Runs({{'F', 594}, {'B', 56}}));
    EXPECT_EQ(RowMap(first, 1), Runs({{'F', 594}, {'B', 56}}));
    EXPECT_EQ(RowMap(first, 2), std::string(650, 'B'));
    EXPECT_EQ(RowMap(first, 8), Runs({{'B', 486}, {'F', 54}, {'B', 110}}));
    const Frame& second = s.host.frames[1];  // panels 11 … 22
    // Panel 11, the wide panel of row 0, is drawn in frame 1.
    EXPECT_EQ(RowMap(second, 0), std::string(650, 'F'));
    EXPECT_EQ(RowMap(second, 3), Runs({{'F', 594}, {'B', 56}}));
    const Frame& fifth = s.host.frames[4];  // panels 47 … 55, 143, 56, 58
    // Panel 143 is the wide last-column panel of y 22–23.
    EXPECT_EQ(RowMap(fifth, 22), Runs({{'B', 594}, {'F', 56}}));
    EXPECT_EQ(RowMap(fifth, 23), Runs({{'B', 594}, {'F', 56}}));
    // Row 9 belongs to panel row 4. Its columns 0–10 are drawn by now, but column 11 (panel 59) is
    // not.
    EXPECT_EQ(RowMap(fifth, 9), Runs({{'F', 594}, {'B', 56}}));
    EXPECT_EQ(RowMap(s.host.frames[11], 21), std::string(650, 'F'));
}

TEST(RndPanel, RectangleNarrowerThanTwelveDrawsOnlyItsLastColumn) {
    Scene s(40, 24);
    s.Run(EffectRndPanel, 0, 0, 10, 24);  // panels of width 0 and a last column 10 wide
    // Frames 0–11 are the ones shown before each wait, and none of them touches x 10 or beyond.
    for (size_t k = 0; k < 12; ++k)
        for (int y = 0; y < 24; ++y) ASSERT_EQ(RowMap(s.host.frames[k], y).substr(10), std::string(30, 'B')) << k;
    EXPECT_EQ(RowMap(s.host.frames[11], 0), Runs({{'F', 10}, {'B', 30}}));
}

// Frame k has filled rows 0 to 2k + 1, so frame 9 ends at row 19. Rows 20–23 stay B in every shown
// frame.
TEST(Blind, TwoMoreRowsOfEveryFullBandEachFrame) {
    Scene s(40, 24);
    s.Run(EffectBlind, 0, 0, 40, 24);
    ASSERT_EQ(s.host.frames.size(), 10u);
    EXPECT_EQ(ColumnMap(s.host.frames[0], 0), Strips(24, {0}));
    EXPECT_EQ(RowMap(s.host.frames[0], 1), std::string(40, 'F'));
    EXPECT_EQ(ColumnMap(s.host.frames[4], 39), Strips(24, Range(0, 4)));
    // The last band of 4 rows is not a full band.
    EXPECT_EQ(ColumnMap(s.host.frames[9], 0), Runs({{'F', 20}, {'B', 4}}));
}

TEST(Square, ColumnsAndRowsOfEveryBandIncludingAPartialOne) {
    Scene s(40, 24);
    s.Run(EffectSquare, 0, 0, 40, 24);
    ASSERT_EQ(s.host.frames.size(), 10u);
    // Frame 0 fills column pair 0 and row pair 0 of each 20-pixel band. So row 5 has x 0–1 and
    // 20–21 filled, and the 4-row band at y 20 gets rows 20–21.
    EXPECT_EQ(RowMap(s.host.frames[0], 5), Strips(40, {0, 10}));
    EXPECT_EQ(ColumnMap(s.host.frames[0], 5), Strips(24, {0, 10}));
    EXPECT_EQ(RowMap(s.host.frames[0], 0), std::string(40, 'F'));
    // By frame 2 the partial band has both of its pairs, 10 and 11, while the full band has pairs
    // 0–2.
    EXPECT_EQ(ColumnMap(s.host.frames[2], 15), Strips(24, {0, 1, 2, 10, 11}));
    EXPECT_EQ(RowMap(s.host.frames[4], 11), Strips(40, {0, 1, 2, 3, 4, 10, 11, 12, 13, 14}));
    // After ten frames every pair of the full bands is done, so the last frame is all F.
    for (int y = 0; y < 24; ++y) EXPECT_EQ(RowMap(s.host.frames[9], y), std::string(40, 'F'));
}

// In frame 0 the amplitude is 38, and pairs 0–7 shift by −22, −11, 0, 11, 22, 30, 36 and 38. By
// frame 19 the amplitude is 0 and nothing moves; frame 20 is the closing Final frame.
TEST(Wave, RowPairsShiftedByADyingSineWrapWithinTheRectangle) {
    struct Case {
        int w;        // rectangle width from x 0
        size_t frame; // frame k has amplitude 2 · (19 − k)
        int pair;
        int shift;
    };
    const Case cases[] = {
        {40, 0, 0, -22}, {40, 0, 1, -11}, {40, 0, 2, 0},  {40, 0, 3, 11}, {40, 0, 4, 22},  {40, 0, 5, 30},
        {40, 0, 6, 36},  {40, 0, 7, 38},  {40, 0, 10, 22}, {40, 9, 0, 0},  {40, 9, 3, 16},  {40, 9, 5, 20},
        {40, 9, 8, 11},  {40, 9, 11, -6}, {40, 19, 0, 0},  {40, 19, 7, 0}, {40, 19, 11, 0},
        {10, 0, 7, 38},  {10, 0, 0, -22}, {10, 9, 3, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w " << c.w << " frame " << c.frame << " pair " << c.pair);
        Scene s(40, 24);
        Paint(s.final, 40, 24, PatternNew);
        s.Run(EffectWave, 0, 0, c.w, 24);
        ASSERT_EQ(s.host.frames.size(), 21u);
        const Frame& f = s.host.frames[c.frame];
        for (int row = 2 * c.pair; row < 2 * c.pair + 2; ++row)
            for (int x = 0; x < c.w; ++x) {
                // Pixel x shows the Final pixel shift columns to its left, wrapped within the
                // rectangle. With w 10 and shift 38, x 0 gives (0 − 38) % 10 = −8, plus 10, so
                // column 2.
                const int from = ((x - c.shift) % c.w + c.w) % c.w;
                ASSERT_EQ(f.At(x, row), PatternNew(from, row)) << "x " << x << " row " << row;
            }
    }
}

// Each cell takes the colour of the pixel half a cell in from its top-left corner, pulled back
// inside the rectangle. 2-pixel cells in frame 0 map (3, 2) to (3, 3). 32-pixel cells in frames 4
// and 5 map (0, 0) to (16, 16) and (35, 5) to (48, 16), pulled back to (39, 16). 4-pixel cells in
// frame 8 map (5, 6) to (6, 6).
TEST(Mosaic, BeforeInGrowingCellsThenFinalInShrinkingOnes) {
    Scene s(40, 24);
    Paint(s.before, 40, 24, PatternOld);
    Paint(s.final, 40, 24, PatternNew);
    s.Run(EffectMosaic, 0, 0, 40, 24);
    // Nine frames, one per wait, with no closing Final frame.
    ASSERT_EQ(s.host.frames.size(), 9u);
    struct Case {
        size_t frame;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, PatternOld(1, 1)},   {0, 3, 2, PatternOld(3, 3)},    {0, 39, 23, PatternOld(39, 23)},
        {4, 0, 0, PatternOld(16, 16)}, {4, 31, 23, PatternOld(16, 16)},
        // A cell cut by the picture's edge takes its colour from inside the picture.
        {4, 35, 5, PatternOld(39, 16)}, {5, 35, 5, PatternNew(39, 16)},
        {8, 0, 0, PatternNew(2, 2)},   {8, 5, 6, PatternNew(6, 6)},    {8, 39, 23, PatternNew(38, 22)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.host.frames[c.frame].At(c.x, c.y), c.expected) << c.frame << " at " << c.x << "," << c.y;
}

// Cells start at the rectangle's corner (8, 4). In frame 4, the 32-pixel cell's point (24, 20) is
// pulled back to (23, 11), the rectangle's last pixel.
TEST(Mosaic, SmallerRectangleHasCellsFromItsCornerAndKeepsTheRest) {
    Scene s(40, 24);
    Paint(s.before, 40, 24, PatternOld);
    Paint(s.final, 40, 24, PatternNew);
    s.Run(EffectMosaic, 8, 4, 16, 8);
    ASSERT_EQ(s.host.frames.size(), 9u);
    EXPECT_EQ(s.host.frames[0].At(8, 4), PatternOld(9, 5));
    EXPECT_EQ(s.host.frames[4].At(8, 4), PatternOld(23, 11));
    EXPECT_EQ(s.host.frames[8].At(8, 4), PatternNew(10, 6));
    EXPECT_EQ(s.host.frames[8].At(23, 11), PatternNew(22, 10));
    // Every frame leaves the pixels around the rectangle, and the picture's corners, as they were
    // in Before.
    for (const Frame& f : s.host.frames)
        for (const auto& [x, y] : {std::pair{7, 4}, {24, 11}, {8, 3}, {23, 12}, {0, 0}, {39, 23}})
            EXPECT_EQ(f.At(x, y), PatternOld(x, y)) << x << "," << y;
}

}  // namespace
