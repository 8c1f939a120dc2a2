/*
 * Checks how TVekGraphic renders tagged text. A render fills a list of (code, value) steps, wraps
 * lines within a width, stops at a height limit and leaves the unrendered rest in Text behind a
 * size and colour prefix. The expected step lists are built from font cells measured on a
 * plat::TBitmap canvas, so the first test pins those cells before the tables rely on them. Further
 * tests cover the caps on lines and steps, playback through NextDrawStep and PopStep, glyph
 * colours and the alpha mask, style tags, rendering into an existing size, and huge sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/vek_grf.h"
#include "platform/bitmap.h"
#include "testutil.h"

using testutil::sj;

using namespace core;

namespace {

using Steps = std::vector<std::pair<int, int>>;

// Cell width of a half-width character and line height of the test font at a size.
struct Metrics {
    int width;
    int height;
};

// Measures "A" on a 1 × 1 bitmap's canvas at the given point size; the expected step values come
// from these numbers, not from fixed pixels.
Metrics MetricsAt(int points) {
    plat::TBitmap bitmap;
    bitmap.SetSize(1, 1);
    bitmap.Canvas().Font.Size = points;
    return {bitmap.Canvas().TextWidth("A"), bitmap.Canvas().TextHeight("A")};
}

// 12 points on IPAGothic: 16 pixels, 8 for a half-width character.
constexpr int kSize = 12;

// Every test text starts at kSize, the 12 that carried-over texts name in their "<*12>" prefix.
void Prepare(TVekGraphic& g, const std::string& text) {
    g.Font->Size = kSize;
    g.Text = text;
}

// Copies the first StepCount steps as (code, value) pairs, so they compare directly with the
// tables.
Steps Taken(const TVekGraphic& g) {
    Steps out;
    for (int i = 0; i < g.StepCount; ++i) out.emplace_back(g.Steps[size_t(i)].code, g.Steps[size_t(i)].value);
    return out;
}

// The four steps that open each line in the expected lists; the last two carry the line's top and
// its height.
Steps Line(int top, int height) { return {{2, 0}, {3, 0}, {1, top}, {4, height}}; }

Steps Cat(std::initializer_list<Steps> parts) {
    Steps out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives count steps of code 5 whose values rise by width from from; Chars(0, 2, 8) gives (5, 8)
// and (5, 16).
Steps Chars(int from, int count, int width) {
    Steps out;
    for (int i = 1; i <= count; ++i) out.emplace_back(5, from + i * width);
    return out;
}

// The five steps a render writes when it stops at the given limit, ending in the (0, 0) step that
// also closes complete renders.
const Steps kPageEnd(int limit) { return {{12, 0}, {15, 0}, {13, 0}, {17, limit}, {0, 0}}; }

}  // namespace

TEST(VekText, TestFontHasTheExpectedCells) {
    // The tables below count on these cells; the font substitution makes them stable.
    const Metrics m = MetricsAt(kSize);
    // The half-width cell is 8 pixels at kSize, and the two font names map to IPA families.
    EXPECT_EQ(m.width, 8);
    EXPECT_EQ(plat::FontFamilyFor(sj("ＭＳ ゴシック")), "IPAGothic");
    EXPECT_EQ(plat::FontFamilyFor(sj("ＭＳ Ｐ明朝")), "IPAPMincho");
}

TEST(VekText, DrawingStepsOfTaggedTexts) {
    const Metrics m = MetricsAt(kSize);
    const int w = m.width, h = m.height;
    // Cells at kSize ± 6 give the expectations for the "<+6>", "<*18>" and "<-6>" tags.
    const Metrics big = MetricsAt(kSize + 6), small = MetricsAt(kSize - 6);
    struct Case {
        const char* what;
        std::string text;
        // width is the picture width the text wraps in. limit is the height past which lines carry
        // over; the cases with 0 draw all their text.
        int width;
        int limit;
        Steps steps;
        int height;
        std::string rest;  // Text after the render
    } cases[] = {
        {"line break", "AB#CD", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 2, w), Line(h, h), Chars(0, 2, w), {{0, 0}}}), 2 * h, ""},
        {"empty lines keep the font's height", "A##B", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 1, w), Line(h, h), Line(2 * h, h), Chars(0, 1, w), {{0, 0}}}), 3 * h, ""},
        {"style tags write no step", "A<B>B<I>C<N>D", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 4, w), {{0, 0}}}), h, ""},
        {"unknown and lower-case tags are ignored", "<b>A<Bold>B<>C", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 3, w), {{0, 0}}}), h, ""},
        {"speed tags", "<FAST>A<SLOW>B<NORMAL>", 200, 0,
         Cat({{{7, 0}}, Line(0, h), {{8, 0}, {5, w}, {9, 0}, {5, 2 * w}, {7, 0}, {0, 0}}}), h, ""},
        {"key wait", "A<KEY>B", 200, 0,
         Cat({{{7, 0}}, Line(0, h), {{5, w}, {10, 0}, {14, 0}, {11, 0}, {5, 2 * w}, {0, 0}}}), h, ""},
        {"timed waits", "<W15>A<Wx><W5><W123>", 200, 0,
         Cat({{{7, 0}}, Line(0, h), {{16, 1500}, {5, w}, {16, 0}, {16, 500}, {16, 1200}, {0, 0}}}), h, ""},
        {"size up: runs share the line's bottom", "A<+6>B", 200, 0,
         Cat({{{7, 0}}, Line(0, std::max(h, big.height)), {{5, w}, {5, w + big.width}, {0, 0}}}), std::max(h, big.height), ""},
        {"size set, three digits read as two", "<*123><*18>A", 200, 0,
         Cat({{{7, 0}}, Line(0, std::max(h, big.height)), {{5, big.width}, {0, 0}}}), std::max(h, big.height), ""},
        {"size down", "<-6>A", 200, 0, Cat({{{7, 0}}, Line(0, h), {{5, small.width}, {0, 0}}}), h, ""},
        {"a '<' without '>' drops itself and one character", "A<BC", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 2, w), {{0, 0}}}), h, ""},
        {"... a double-byte character whole", "A<" + sj("ソ") + "C", 200, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 2, w), {{0, 0}}}), h, ""},
        {"words wrap one character before they overflow", "ABCDE", 2 * w + 4, 0,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 2, w), Line(h, h), Chars(0, 2, w), Line(2 * h, h), Chars(0, 1, w), {{0, 0}}}),
         3 * h, ""},
        {"a character wider than the line is drawn cut, one a line", "AB", w - 1, 2 * h,
         Cat({{{7, 0}}, Line(0, h), {{5, w}}, Line(h, h), {{5, w}}, {{0, 0}}}), 2 * h, ""},
        {"... and the rest of the text goes on to the next page", "<*12>ABC", w - 1, 2 * h,
         Cat({{{7, 0}}, Line(0, h), {{5, w}}, Line(h, h), {{5, w}}, kPageEnd(2 * h)}), 2 * h, "<*12><clBlack>C"},
        {"the fourth line overflows the limit", "A#B#C#D#E", 200, 3 * h + 5,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 1, w), Line(h, h), Chars(0, 1, w), Line(2 * h, h), Chars(0, 1, w),
              kPageEnd(3 * h + 5)}),
         3 * h, "<*12><clBlack>D#E"},
        {"the running style carries over", "<clRed><I><B>A#B", 200, h,
         Cat({{{7, 0}}, Line(0, h), Chars(0, 1, w), kPageEnd(h)}), h, "<*12><clRed><B><I>B"},
        {"a colour outside the table carries over as a number", "<0x123456><+2>A#B", 200, h + 5,
         Cat({{{7, 0}}, Line(0, MetricsAt(kSize + 2).height), {{5, MetricsAt(kSize + 2).width}}, kPageEnd(h + 5)}),
         MetricsAt(kSize + 2).height, "<*14><0x123456>B"},
    };
    // Each render checks the returned height, the steps, what Text keeps, that LastText holds the
    // whole input, and that the picture ends as width × returned height. In "timed waits", "<W15>"
    // gives 1500 and "<W123>" gives 1200, while "<Wx>" gives 0.
    for (const auto& c : cases) {
        TVekGraphic g;
        Prepare(g, c.text);
        EXPECT_EQ(g.RenderTextFit(c.width, c.limit), c.height) << c.what;
        EXPECT_EQ(Taken(g), c.steps) << c.what;
        EXPECT_EQ(g.Text, c.rest) << c.what;
        EXPECT_EQ(g.LastText, c.text) << c.what;
        EXPECT_EQ(g.GetWidth(), c.width) << c.what;
        EXPECT_EQ(g.GetHeight(), c.height) << c.what;
    }
}

TEST(VekText, ColourOfAnEarlierRenderDoesNotLeak) {
    TVekGraphic g;
    Prepare(g, "<clRed>A");
    g.RenderTextFit(200, 0);
    // The second render starts without the first one's red, so its carried rest names clBlack.
    g.Text = "X#Y";
    g.RenderTextFit(200, MetricsAt(kSize).height);
    EXPECT_EQ(g.Text, "<*12><clBlack>Y");
}

TEST(VekText, ThreeHundredLinesAtMost) {
    std::string text;
    // 301 lines with no limit: the render stops after 300, ends with the limit-0 steps and carries
    // "Z".
    for (int i = 0; i < 300; ++i) text += "A#";
    text += "Z";
    TVekGraphic g;
    Prepare(g, text);
    const int h = MetricsAt(kSize).height;
    EXPECT_EQ(g.RenderTextFit(100, 0), 300 * h);
    const Steps steps = Taken(g);
    ASSERT_GE(steps.size(), 5u);
    EXPECT_EQ(Steps(steps.end() - 5, steps.end()), kPageEnd(0));
    EXPECT_EQ(g.Text, "<*12><clBlack>Z");
}

TEST(VekText, StepsStopAt4096AndReadingEndsThere) {
    std::string line(100, 'A');
    std::string text;
    for (int i = 0; i < 50; ++i) text += line + "#";
    TVekGraphic g;
    Prepare(g, text);
    // 50 lines of 100 characters need more steps than the 4096 that fit, so the list is full
    // before the end step.
    g.RenderTextFit(100 * MetricsAt(kSize).width, 0);
    EXPECT_EQ(g.StepCount, 4096);
    EXPECT_EQ(g.Steps[4095].code, 5);  // the end step did not fit
    int read = 0;
    while (g.PopStep().code != 0) ++read;
    // PopStep returns each stored step once, then code 0 at the end of the list without moving
    // past it.
    EXPECT_EQ(read, 4096);
    EXPECT_EQ(g.PopStep().code, 0);
    EXPECT_EQ(g.StepRead, 4096);
    g.PushStep(1, 1);  // dropped
    EXPECT_EQ(g.StepCount, 4096);
}

TEST(VekText, DoubleByteCharactersWithTrailBytesThatLookLikeSigns) {
    const Metrics m = MetricsAt(kSize);
    // ソ 83 5C ("\"), ァ 83 40 ("@"), ポ 83 7C ("|"), 表 95 5C, ゼ 83 5B ("[")
    const std::string text = sj("ソァポ表ゼ");
    ASSERT_EQ(text, "\x83\x5C\x83\x40\x83\x7C\x95\x5C\x83\x5B");
    TVekGraphic g;
    Prepare(g, text);
    g.RenderTextFit(200, 0);
    // Each double-byte character advances two half-width cells, and no trail byte is read as a tag
    // or a line break.
    EXPECT_EQ(Taken(g), Cat({{{7, 0}}, Line(0, m.height), Chars(0, 5, 2 * m.width), {{0, 0}}}));

    // Lines break between whole characters, and what did not fit goes on whole.
    const int full = 2 * m.width;
    TVekGraphic wrapped;
    Prepare(wrapped, text);
    // A width of two full characters plus one fits two characters a line; the limit allows two
    // lines.
    EXPECT_EQ(wrapped.RenderTextFit(2 * full + 1, 2 * m.height), 2 * m.height);
    EXPECT_EQ(Taken(wrapped), Cat({{{7, 0}}, Line(0, m.height), Chars(0, 2, full), Line(m.height, m.height),
                                   Chars(0, 2, full), kPageEnd(2 * m.height)}));
    EXPECT_EQ(wrapped.Text, "<*12><clBlack>" + sj("ゼ"));

    // The glyphs drawn are the four characters, as the canvas draws them in one go.
    plat::TBitmap expected;
    expected.SetSize(g.GetWidth(), g.GetHeight());
    expected.Canvas().Font.Size = kSize;
    expected.Canvas().Brush.Color = plat::clWhite;
    expected.Canvas().FillRect({0, 0, g.GetWidth(), g.GetHeight()});
    expected.Canvas().TextOut(0, 0, text);
    // Requiring over 20 glyph pixels keeps the comparison from passing on an empty plane.
    int ink = 0;
    for (int y = 0; y < g.GetHeight(); ++y)
        for (int x = 0; x < g.GetWidth(); ++x) {
            // A pixel counts as glyph where the reference drawing on white is black.
            const bool glyph = (expected.Row32(y)[x] & 0xFFFFFF) == 0;
            EXPECT_EQ(g.Alpha->ScanLine(y)[x], glyph ? 255 : 0) << x << "," << y;
            ink += glyph;
        }
    EXPECT_GT(ink, 20);
}

TEST(VekText, NextDrawStepReadsBackPositionsAndDelays) {
    const Metrics m = MetricsAt(kSize);
    TVekGraphic g;
    Prepare(g, "A<FAST>B#C<KEY>");
    g.RenderTextFit(200, 0);
    struct Expect {
        int code, value, x, y, width, delay;
    } expected[] = {
        {5, m.width, 0, 0, m.width, 60},
        {5, 2 * m.width, m.width, 0, m.width, 20},
        {5, m.width, 0, m.height, m.width, 20},
        {10, 0, 0, m.height, m.width, 20},
        {14, 0, 0, m.height, m.width, 20},
        {11, 0, 0, m.height, m.width, 20},
        {0, 0, 0, m.height, m.width, 20},
        {0, 0, 0, m.height, m.width, 20},  // the end repeats
    };
    for (const auto& e : expected) {
        // Only the listed codes come back, while X and Y follow the characters and the line break
        // between them. The delay is 60 until "<FAST>" makes it 20, and the last state repeats at
        // the end.
        const VekDrawState s = g.NextDrawStep();
        EXPECT_EQ(s.code, e.code);
        EXPECT_EQ(s.value, e.value);
        EXPECT_EQ(s.X, e.x);
        EXPECT_EQ(s.Y, e.y);
        EXPECT_EQ(s.Width, e.width);
        EXPECT_EQ(s.LineHeight, m.height);
        EXPECT_EQ(s.Delay, e.delay);
    }
    // ResetSteps brings the delay back to 60, and PopStep then gives code 0.
    g.ResetSteps();
    EXPECT_EQ(g.Delay, 60);
    EXPECT_EQ(g.PopStep().code, 0);
}

TEST(VekText, ColoursAndTheGlyphMask) {
    struct Case {
        const char* text;
        uint32_t ink;  // pixel value under the glyph, fourth byte left out
    } cases[] = {
        {"<clRed>A", 0xFF0000},
        {"<0xFF0000>A", 0x0000FF},  // blue, green, red order: blue
        {"<clNoSuchColour>A", 0x000000},  // does not parse: nothing changes
        {"<0xZZ>A", 0x000000},
        {"<0x123456789>A", 0x000000},
    };
    for (const auto& c : cases) {
        TVekGraphic g;
        Prepare(g, c.text);
        ASSERT_NO_THROW(g.RenderTextFit(50, 0)) << c.text;
        int ink = 0;
        for (int y = 0; y < g.GetHeight(); ++y)
            for (int x = 0; x < g.GetWidth(); ++x) {
                const uint8_t a = g.Alpha->ScanLine(y)[x];
                const uint32_t p = g.Image->Row32(y)[x] & 0xFFFFFF;
                // The plane holds only 0 and 255; pixels outside the glyphs stay white.
                ASSERT_TRUE(a == 0 || a == 255);
                if (a) {
                    EXPECT_EQ(p, c.ink) << c.text;
                    ++ink;
                } else {
                    EXPECT_EQ(p, 0xFFFFFFu) << c.text;  // white cells and background
                }
            }
        // More than 10 ink pixels ensure the colour check saw real glyphs; each render ends in
        // mode 1.
        EXPECT_GT(ink, 10) << c.text;
        EXPECT_EQ(g.AlphaMode, 1);
    }
}

TEST(VekText, StyleTagsChangeTheGlyphs) {
    // The glyph mask of one character, as a string of 0 and 1 rows.
    const auto mask = [](const std::string& text) {
        TVekGraphic g;
        Prepare(g, text);
        g.RenderTextFit(50, 0);
        std::string out;
        for (int y = 0; y < g.GetHeight(); ++y)
            for (int x = 0; x < g.GetWidth(); ++x) out += g.Alpha->ScanLine(y)[x] ? '1' : '0';
        return out;
    };
    const std::string plain = mask("H"), bold = mask("<B>H"), italic = mask("<I>H");
    EXPECT_NE(bold, plain);
    EXPECT_NE(italic, plain);
    EXPECT_NE(italic, bold);
    // Bold and italic combine regardless of order, "<N>" clears both, and a lower-case tag changes
    // nothing.
    EXPECT_EQ(mask("<B><I>H"), mask("<I><B>H"));
    EXPECT_NE(mask("<B><I>H"), bold);
    EXPECT_EQ(mask("<B><I><N>H"), plain);
    EXPECT_EQ(mask("<b>H"), plain);
}

TEST(VekText, RenderInPlaceUsesThePicturesSize) {
    const Metrics m = MetricsAt(kSize);
    TVekGraphic g;
    // Mode 3 and a red fill beforehand show what the render resets: the mode becomes 1 and the
    // fill is cleared.
    g.SetAlphaMode(3);
    ASSERT_TRUE(g.SetSize(100, 2 * m.height + 3));
    g.FillRect(0, 0, 100, 100, plat::clRed);
    Prepare(g, "A#B#C");
    // Only two lines fit within the picture's height of 2h + 3, which serves as the limit, so "C"
    // carries over.
    EXPECT_EQ(g.RenderTextInPlace(), 2 * m.height);
    EXPECT_EQ(g.GetWidth(), 100);
    EXPECT_EQ(g.GetHeight(), 2 * m.height + 3);
    EXPECT_EQ(g.AlphaMode, 1);
    const Steps steps = Taken(g);
    EXPECT_EQ(Steps(steps.end() - 5, steps.end()), kPageEnd(2 * m.height + 3));
    // Cleared before drawing: the red fill is gone and the plane holds only the glyphs.
    EXPECT_EQ(g.Image->Row32(2 * m.height + 2)[99] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(g.Alpha->ScanLine(2 * m.height + 2)[99], 0);
    EXPECT_EQ(g.Text, "<*12><clBlack>C");
}

TEST(VekText, HugeSizesAreDrawnWithinBounds) {
    // Texts can come from what a reader types: sizes that add up must not break the picture.
    std::string text;
    // 200 tags of "+99" ask for a size far above the base; the rendered height must stay within
    // kMaxPictureSide.
    for (int i = 0; i < 200; ++i) text += "<+99>";
    TVekGraphic g;
    Prepare(g, text + "A#A#A");
    const int height = g.RenderTextFit(2000, 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(g.GetHeight(), height);
    EXPECT_LE(g.GetHeight(), plat::kMaxPictureSide);
}
