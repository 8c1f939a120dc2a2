// links: zplayer
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "platform/bitmap.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/testing/doubles.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"
#include "player/vek_lay.h"
#include "player/vek_scrn.h"
#include "testutil.h"

using core::TVekGraphic;
using namespace player;
using testutil::sj;

namespace {

// Raw pixels (0x00RRGGBB in memory order blue, green, red) and the letters that draw them.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kA = 0x112233;
constexpr uint32_t kB = 0x445566;
constexpr uint32_t kC = 0x778899;
constexpr uint32_t kE = 0xAABBCC;

// Masks off the top byte before matching, so the same letter comes back whatever alpha or padding
// byte the picture holds; any value outside the five constants reads as '?', so an unexpected
// blend shows up plainly in a failed row string.
char Letter(uint32_t pixel) {
    switch (pixel & 0xFFFFFF) {
        case kWhite: return '.';
        case kA: return 'a';
        case kB: return 'b';
        case kC: return 'c';
        case kE: return 'e';
        default: return '?';
    }
}

// Turns a picture into one string per row, top row first, so a whole small screen can be compared
// in one EXPECT_EQ; a 3 x 1 white picture with kA in the middle gives {".a."}.
std::vector<std::string> Rows(const TVekGraphic& g) {
    std::vector<std::string> rows;
    for (int y = 0; y < g.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < g.GetWidth(); ++x) row += Letter(g.Image->Row32(y)[x]);
        rows.push_back(row);
    }
    return rows;
}

// Reads one pixel with the top byte dropped, for checks that need the exact colour value rather
// than a letter, as the blend results do.
uint32_t Pixel(const TVekGraphic& g, int x, int y) { return g.Image->Row32(y)[x] & 0xFFFFFF; }

// ASSERT_TRUE inside a void helper returns only from this helper, not from the calling test; a
// refused size skips the fill and the failure is still recorded.
void Fill(TVekGraphic& g, int w, int h, uint32_t pixel) {
    ASSERT_TRUE(g.SetSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.Image->Row32(y)[x] = pixel;
}

// A picture filled with one pixel value, placed at left, top and drawn at w x h.
void Place(TVekLayer& layer, uint32_t pixel, int left, int top, int w, int h, bool visible = true) {
    // The layer's drawn size is set equal to the picture size; tests that want the layer drawn
    // narrower or offset into its picture change Width or ViewLeft afterwards.
    Fill(*layer.Image, w, h, pixel);
    layer.Left = left;
    layer.Top = top;
    layer.Width = w;
    layer.Height = h;
    layer.Visible = visible;
}

// One presented picture as the canvas saw it, copied so later changes to Final leave it alone;
// pumpsBefore holds the fake pump's count when it was drawn, which shows whether pending messages
// were handled before a frame.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    int pumpsBefore = 0;
    // Pixels are stored row after row, so (x, y) sits at y * width + x; in an 8-wide frame, (2, 1)
    // is index 10.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
    // True only when every pixel matches; an empty frame also counts as all matching.
    bool All(uint32_t pixel) const {
        for (uint32_t p : pixels)
            if ((p & 0xFFFFFF) != pixel) return false;
        return true;
    }
};

// Stands in for the main window: records every picture it was asked to show.
class RecordingCanvas : public TScreenCanvas {
public:
    void DrawPicture(const TVekGraphic& g) override {
        // With no pump attached the count is recorded as 0, so the bare screen tests can use this
        // canvas too.
        Frame f{g.GetWidth(), g.GetHeight(), {}, pump ? pump->pumps : 0};
        // Copies exactly width pixels from each row, so anything past the picture's width never
        // enters the frame.
        for (int y = 0; y < f.height; ++y) f.pixels.insert(f.pixels.end(), g.Image->Row32(y), g.Image->Row32(y) + f.width);
        frames.push_back(std::move(f));
    }
    std::vector<Frame> frames;
    const plat::FakePump* pump = nullptr;
};

// The exact text the not-found dialog is expected to carry, with the looked-up name appended
// unchanged, even when that name is empty or ends in a space.
std::string NotFoundMessage(const std::string& name) { return "debug - error:\n layername not found:" + name; }

// ================================================================ one window's stack

TEST(VekScreen, StartsWithAWhiteVisibleBaseAsLargeAsTheScreen) {
    // A fresh screen holds only its base layer, sized to the screen, and its composite and final
    // pictures are white from the start, so presenting before any compose shows white.
    TVekScreen screen(5, 3);
    EXPECT_EQ(screen.Width, 5);
    EXPECT_EQ(screen.Height, 3);
    EXPECT_EQ(screen.Canvas, nullptr);
    EXPECT_FALSE(screen.EffectRunning);
    ASSERT_EQ(screen.GetLayerCount(), 1);
    const TVekLayer& base = *screen.GetLayer(0);
    EXPECT_EQ(&base, screen.Base.get());
    EXPECT_TRUE(base.Visible);
    EXPECT_EQ(base.Below, nullptr);
    EXPECT_EQ((std::vector<int>{base.Left, base.Top, base.Width, base.Height, base.ViewLeft, base.ViewTop}),
              (std::vector<int>{0, 0, 5, 3, 0, 0}));
    for (const TVekGraphic* g : {base.Image.get(), screen.Composite.get(), screen.Final.get()})
        EXPECT_EQ(Rows(*g), (std::vector<std::string>{".....", ".....", "....."}));
    // Indexes past the last layer or below zero give null.
    EXPECT_EQ(screen.GetLayer(1), nullptr);
    EXPECT_EQ(screen.GetLayer(-1), nullptr);
}

TEST(VekScreen, RefusesASizeNoPictureCanTake) {
    // A side one larger than the platform limit makes the constructor throw, so no screen exists
    // with an unusable picture.
    EXPECT_THROW(TVekScreen(plat::kMaxPictureSide + 1, 10), plat::Exception);
}

TEST(VekScreen, InsertedLayersStartHiddenAndLinkBothWays) {
    TVekScreen screen(4, 1);
    // InsertLayer puts the new layer directly above the given one: low goes above the base, high
    // above low, and middle, inserted above low afterwards, lands between low and high.
    TVekLayer* low = screen.InsertLayer(screen.Base.get());
    TVekLayer* high = screen.InsertLayer(low);
    TVekLayer* middle = screen.InsertLayer(low);
    // A null anchor inserts nothing and returns null.
    EXPECT_EQ(screen.InsertLayer(nullptr), nullptr);

    ASSERT_EQ(screen.GetLayerCount(), 4);
    EXPECT_EQ(screen.GetLayer(1), low);
    EXPECT_EQ(screen.GetLayer(2), middle);
    EXPECT_EQ(screen.GetLayer(3), high);
    EXPECT_EQ(screen.GetTopLayer(), high);
    EXPECT_EQ(middle->Below, low);
    EXPECT_EQ(high->Below, middle);
    // Above is reached through get(), so it is a smart pointer, while Below is a plain pointer;
    // the stack is linked in both directions.
    EXPECT_EQ(low->Above.get(), middle);
    EXPECT_EQ(high->Above, nullptr);

    EXPECT_FALSE(middle->Visible);
    EXPECT_EQ((std::vector<int>{middle->Left, middle->Top, middle->Width, middle->Height, middle->ViewLeft, middle->ViewTop}),
              (std::vector<int>(6, 0)));
    EXPECT_TRUE(middle->Name.empty());
    EXPECT_TRUE(middle->FileName.empty());
    // A new layer has a 10 x 10 picture even though its drawn size is 0 x 0.
    EXPECT_EQ(middle->Image->GetWidth(), 10);
    EXPECT_EQ(middle->Image->GetHeight(), 10);
}

TEST(VekScreen, ComposesVisibleLayersBottomToTopAndSkipsHiddenOnes) {
    TVekScreen screen(6, 2);
    TVekLayer* low = screen.InsertLayer(screen.Base.get());
    TVekLayer* high = screen.InsertLayer(low);
    TVekLayer* middle = screen.InsertLayer(low);
    TVekLayer* hidden = screen.InsertLayer(high);
    Place(*low, kA, 0, 0, 4, 2);
    Place(*middle, kC, 1, 0, 2, 1);
    Place(*high, kB, 2, 0, 3, 2);
    // This layer covers the whole screen in kE but is not visible, so no 'e' may appear in the
    // result.
    Place(*hidden, kE, 0, 0, 6, 2, false);

    screen.Compose();
    // Traced by column: x0 has only low; at x1, middle's c covers low in row 0 only; x2 to x4 take
    // high's b over both; x5 is reached by no layer and keeps the white base.
    EXPECT_EQ(Rows(*screen.Composite), (std::vector<std::string>{"acbbb.", "aabbb."}));
    // With nothing written into the composite, Final equals Composite after Compose.
    EXPECT_EQ(Rows(*screen.Final), Rows(*screen.Composite));
}

// A top layer over a lower one of kA, both over a 3 x 2 window: what of the lower one shows.
struct CoverCase {
    const char* name;
    // left places the top layer, viewLeft is where drawing starts inside its picture, width is its
    // drawn width and pictureWidth its picture's real width; in expected, 'a' marks where the
    // lower layer still shows.
    int left, viewLeft, width, pictureWidth;
    bool mask;  // the top layer's picture has alpha 0 at its top left
    std::vector<std::string> expected;
};

class CoveringLayer : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoveringLayer, HidesOnlyWhatItsPixelsCover) {
    const CoverCase& c = GetParam();
    TVekScreen screen(3, 2);
    TVekLayer* low = screen.InsertLayer(screen.Base.get());
    Place(*low, kA, 0, 0, 3, 2);
    TVekLayer* top = screen.InsertLayer(low);
    // Place gives the layer its picture width as its drawn width; the next two lines then narrow
    // or offset it for the case.
    Place(*top, kB, c.left, 0, c.pictureWidth, 2);
    top->Width = c.width;
    top->ViewLeft = c.viewLeft;
    if (c.mask) {
        top->Image->SetAlphaMode(core::amMask);
        // Alpha 0 at the picture's top left makes only that pixel transparent; the Masked case
        // expects every other pixel of the top layer still drawn.
        top->Image->Alpha->ScanLine(0)[0] = 0;
    }
    screen.Compose();
    EXPECT_EQ(Rows(*screen.Final), c.expected);
}

// In WidthOneReachesTheEdge the expected rows show a drawn width of 1 still covering all three
// columns; ViewedFromColumnOne draws picture columns 1 and 2 into screen columns 0 and 1, leaving
// column 2 to the lower layer; NarrowPicture has only two picture columns, so the third stays a.
INSTANTIATE_TEST_SUITE_P(
    Layers, CoveringLayer,
    ::testing::Values(CoverCase{"Whole", 0, 0, 3, 3, false, {"bbb", "bbb"}},
                      CoverCase{"WidthOneReachesTheEdge", 0, 0, 1, 3, false, {"bbb", "bbb"}},
                      CoverCase{"Masked", 0, 0, 3, 3, true, {"abb", "bbb"}},
                      CoverCase{"Shifted", 1, 0, 3, 3, false, {"abb", "abb"}},
                      CoverCase{"ViewedFromColumnOne", 0, 1, 3, 3, false, {"bba", "bba"}},
                      CoverCase{"NarrowPicture", 0, 0, 3, 2, false, {"bba", "bba"}}),
    [](const ::testing::TestParamInfo<CoverCase>& info) { return std::string(info.param.name); });

TEST(VekScreen, DrawsALayerFromItsViewOffsetAndOnlyItsSize) {
    TVekScreen screen(5, 1);
    TVekLayer* layer = screen.InsertLayer(screen.Base.get());
    // The picture is four pixels wide but the layer draws only two of them.
    ASSERT_TRUE(layer->Image->SetSize(4, 1));
    const uint32_t pixels[] = {kA, kB, kC, kE};
    for (int x = 0; x < 4; ++x) layer->Image->Image->Row32(0)[x] = pixels[x];
    layer->Visible = true;
    layer->Left = 1;
    layer->Width = 2;
    layer->Height = 1;
    // With Left 1, Width 2 and ViewLeft 1, picture columns 1 and 2 (kB, kC) land on screen columns
    // 1 and 2, while column 0 and columns 3 to 4 stay white: ".bc..".
    layer->ViewLeft = 1;

    screen.Compose();
    EXPECT_EQ(Rows(*screen.Final), (std::vector<std::string>{".bc.."}));
}

// A 1 x 1 layer over a base of kDest; the layer's alpha mode decides the composed pixel.
struct AlphaCase {
    const char* name;
    // mode is one of the core alpha mode constants; alpha goes into the single mask byte only when
    // the mode has an alpha plane.
    uint8_t mode;
    uint8_t alpha;
    uint32_t expected;
};

constexpr uint32_t kDest = 0x204060;
constexpr uint32_t kSource = 0xA0C0E0;
// Worked by channel: 0x20/2 + 0xA0/2 = 0x60, 0x40/2 + 0xC0/2 = 0x80, 0x60/2 + 0xE0/2 = 0xA0.
constexpr uint32_t kAverage = 0x6080A0;  // both halved and added

class AlphaThroughLayers : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaThroughLayers, DecidesTheComposedPixel) {
    const AlphaCase& c = GetParam();
    TVekScreen screen(2, 1);
    // The base is refilled with kDest so that a transparent source pixel shows a value other than
    // white.
    Fill(*screen.Base->Image, 2, 1, kDest);
    TVekLayer* layer = screen.InsertLayer(screen.Base.get());
    Place(*layer, kSource, 0, 0, 1, 1);
    layer->Image->SetAlphaMode(c.mode);
    // With amNone there is no alpha plane to write into, so the byte is left alone.
    if (c.mode != core::amNone) layer->Image->Alpha->ScanLine(0)[0] = c.alpha;

    screen.Compose();
    EXPECT_EQ(Pixel(*screen.Final, 0, 0), c.expected);
    // The second column lies outside the 1 x 1 layer and must keep the base colour in every mode.
    EXPECT_EQ(Pixel(*screen.Final, 1, 0), kDest);
}

// Per the expected values: mask mode draws the source for any alpha above 0; half mode gives the
// even average for every alpha from 1 to 254 and the source only at 255; blend at 128 gives
// 0x5F7F9F, one below kAverage in each channel, and at 255 gives 0x9FBFDF, one below kSource, so
// full blend alpha does not reach the source exactly.
INSTANTIATE_TEST_SUITE_P(
    Modes, AlphaThroughLayers,
    ::testing::Values(AlphaCase{"Copy", core::amNone, 0, kSource},
                      AlphaCase{"MaskClear", core::amMask, 0, kDest},
                      AlphaCase{"MaskFaint", core::amMask, 1, kSource},
                      AlphaCase{"MaskFull", core::amMask, 255, kSource},
                      AlphaCase{"HalfClear", core::amHalf, 0, kDest},
                      AlphaCase{"HalfFaint", core::amHalf, 1, kAverage},
                      AlphaCase{"HalfMiddle", core::amHalf, 128, kAverage},
                      AlphaCase{"HalfAlmost", core::amHalf, 254, kAverage},
                      AlphaCase{"HalfFull", core::amHalf, 255, kSource},
                      AlphaCase{"BlendClear", core::amBlend, 0, kDest},
                      AlphaCase{"BlendMiddle", core::amBlend, 128, 0x5F7F9F},
                      AlphaCase{"BlendFull", core::amBlend, 255, 0x9FBFDF}),
    [](const ::testing::TestParamInfo<AlphaCase>& info) { return std::string(info.param.name); });

TEST(VekScreen, PresentsFinalOnlyWithACanvasAndNoEffect) {
    TVekScreen screen(2, 1);
    screen.Present();  // no canvas: nothing to draw on
    RecordingCanvas canvas;
    screen.Canvas = &canvas;
    // While an effect is marked running, Present draws nothing, so a paint during a transition
    // cannot overwrite the effect's frames.
    screen.EffectRunning = true;
    screen.Present();
    EXPECT_TRUE(canvas.frames.empty());
    screen.EffectRunning = false;
    screen.Present();
    ASSERT_EQ(canvas.frames.size(), 1u);
    // Nothing was composed, so the frame shows the white Final the screen started with.
    EXPECT_TRUE(canvas.frames[0].All(kWhite));
}

// The message display writes characters straight into the layer composite: a refresh keeps
// them, a compose draws the layers over them.
TEST(VekScreen, RefreshKeepsWhatWasBlittedIntoTheCompositeAndComposeDoesNot) {
    TVekScreen screen(3, 1);
    TVekGraphic character;
    Fill(character, 1, 1, kA);
    // Writes kA straight into the composite at column 1, outside the layer stack.
    screen.BlitToLayerImage(character, 1, 0, 1, 1, 0, 0);
    // ComposeOverlays builds Final from the composite as it stands, so the written pixel survives.
    screen.ComposeOverlays();
    EXPECT_EQ(Rows(*screen.Final), (std::vector<std::string>{".a."}));
    // Compose rebuilds the composite from the layers, and no layer holds kA, so the written pixel
    // is gone.
    screen.Compose();
    EXPECT_EQ(Rows(*screen.Final), (std::vector<std::string>{"..."}));
}

// ================================================================ the screen controller

class ScreenControlTest : public ::testing::Test {
protected:
    ScreenControlTest() {
        // New() starts an empty document, so every key read during Build comes only from what the
        // test wrote with Head.
        ac.ZorbelFile->New();
        screen.AccessControl = &ac;
        // Linking the pump lets each recorded frame note how many message pumps came before it.
        canvas.pump = &pump;
    }
    // Writes one key into a named head block of the document; it has to run before Build, since
    // the windows read the document when they are built.
    void Head(const char* head, const std::string& key, const std::string& value) {
        ac.ZorbelFile->WriteString(head, key, value);
    }
    // Window 0 small enough to compare every pixel.
    void Build(int width = 8, int height = 4) {
        // Window 0's size comes from the Zorbel block; the layer definitions are loaded before the
        // windows are built, the same order the defaults test uses.
        Head("Zorbel", "ImageWidth", plat::IntToStr(width));
        Head("Zorbel", "ImageHeight", plat::IntToStr(height));
        ac.Layers->Load();
        screen.InitWindows();
    }
    // Window 0's screen; its layer 1, used by Background below, is the first layer above the base,
    // which the stacking test shows is the background layer.
    TVekScreen& Main() { return *screen.Windows[0].Screen; }
    TVekLayer& Background() { return *Main().GetLayer(1); }
    std::vector<std::string> LayerNames(int index) {
        std::vector<std::string> names;
        // The loop ends at the first null from GetLayer; index 0, the base, has an empty name,
        // which is why every expected name list begins with "".
        for (int i = 0; TVekLayer* layer = screen.GetWindow(index)->Screen->GetLayer(i); ++i) names.push_back(layer->Name);
        return names;
    }
    // Counts dialogs by the fake's kind string, such as "show" or "message".
    size_t BoxCount(const std::string& what) const {
        size_t n = 0;
        for (const auto& box : dialogs.boxes) n += box.what == what;
        return n;
    }

    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::SeededRandom random{7};
    TZorbelAccessControl ac;
    TScreenControl screen;
    RecordingCanvas canvas;
    // Both layer names pass through sj, as every name compared against the layer stack does.
    const std::string background = sj("背景レイヤー");
    const std::string message = sj("テキストレイヤー");
};

struct WindowDefaults {
    int x, y, width, height;
};

TEST_F(ScreenControlTest, WindowsWithoutHeadBlocksTakeTheirDefaults) {
    ac.Layers->Load();
    screen.InitWindows();
    // Windows 3 to 5 share 100 x 100 at the origin; the values are listed by window index.
    const WindowDefaults expected[kWindowCount] = {{0, 0, 640, 480}, {60, 350, 520, 110}, {80, 220, 400, 110},
                                                   {0, 0, 100, 100},  {0, 0, 100, 100},    {0, 0, 100, 100}};
    for (int i = 0; i < kWindowCount; ++i) {
        SCOPED_TRACE(i);
        const TZorbelWindow& w = *screen.GetWindow(i);
        EXPECT_EQ(w.RelativeToMainX, expected[i].x);
        EXPECT_EQ(w.RelativeToMainY, expected[i].y);
        EXPECT_EQ(w.ImageWidth, expected[i].width);
        EXPECT_EQ(w.ImageHeight, expected[i].height);
        ASSERT_NE(w.Screen, nullptr);
        EXPECT_EQ(w.Screen->Final->GetWidth(), expected[i].width);
        EXPECT_EQ(w.Screen->Final->GetHeight(), expected[i].height);
        // With no block setting them, every window gets the same default font name, no style, no
        // shadow and a silver shadow colour.
        EXPECT_EQ(w.FontName, sj("ＭＳ ゴシック"));
        EXPECT_EQ(w.FontStyle, 0);
        EXPECT_FALSE(w.FontTypeShadow);
        EXPECT_EQ(w.ShadowColor, plat::clSilver);
        EXPECT_EQ(w.Screen->Canvas, nullptr);
    }
    // MessageMode begins as MessageEffect.
    EXPECT_EQ(screen.MessageMode, MessageEffect);
    EXPECT_EQ(screen.GetWindow(-1), nullptr);
    EXPECT_EQ(screen.GetWindow(kWindowCount), nullptr);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ScreenControlTest, ReadsEachWindowFromItsOwnHeadBlock) {
    // MessageWindow keys reach window 1 only, as the checks on window 2 below show.
    Head("MessageWindow", "RelativeToMainX", "7");
    Head("MessageWindow", "RelativeToMainY", "-3");
    Head("MessageWindow", "ImageWidth", "30");
    Head("MessageWindow", "ImageHeight", "20");
    // The value 2 under FontTypeItalic is expected to give exactly fsItalic.
    Head("MessageWindow", "FontTypeItalic", "2");
    Head("MessageWindow", "FontTypeShadow", "1");
    Head("MessageWindow", "FontTypeShadowColor", "clRed");
    // UserWindow3 feeds window 5, as the check below shows: 0x00FF00 reads as clLime, while the
    // unparsable colour in SelectWindow leaves window 2 at clSilver.
    Head("UserWindow3", "FontTypeShadowColor", "0x00FF00");
    Head("SelectWindow", "FontTypeShadowColor", "nonsense");
    // FontTypeBold in the Zorbel block applies to window 0.
    Head("Zorbel", "FontTypeBold", "1");
    Build();

    const TZorbelWindow& message = *screen.GetWindow(1);
    EXPECT_EQ(message.RelativeToMainX, 7);
    EXPECT_EQ(message.RelativeToMainY, -3);
    EXPECT_EQ(message.Screen->Width, 30);
    EXPECT_EQ(message.Screen->Height, 20);
    EXPECT_EQ(message.FontStyle, plat::fsItalic);
    EXPECT_TRUE(message.FontTypeShadow);
    EXPECT_EQ(message.ShadowColor, plat::clRed);
    EXPECT_EQ(screen.GetWindow(5)->ShadowColor, plat::clLime);
    EXPECT_EQ(screen.GetWindow(2)->ShadowColor, plat::clSilver);
    EXPECT_EQ(screen.Windows[0].FontStyle, plat::fsBold);
    // Build's Zorbel ImageWidth of 8 reaches window 0.
    EXPECT_EQ(screen.Windows[0].ImageWidth, 8);
    // Window 1's keys stay in their block.
    EXPECT_EQ(screen.GetWindow(2)->RelativeToMainX, 80);
    EXPECT_EQ(screen.GetWindow(2)->FontStyle, 0);
}

struct SizeCase {
    const char* width;
    const char* height;
    int expectedWidth, expectedHeight;
};

class WindowSizes : public ScreenControlTest, public ::testing::WithParamInterface<SizeCase> {};

// Each side is checked by itself: a refused width falls back to 520 while a valid height of 40 is
// kept, and the reverse for height.
TEST_P(WindowSizes, OutOfRangeValuesFallBackBeforeAnythingIsAllocated) {
    const SizeCase& c = GetParam();
    Head("MessageWindow", "ImageWidth", c.width);
    Head("MessageWindow", "ImageHeight", c.height);
    Build();
    const TZorbelWindow& w = *screen.GetWindow(1);
    EXPECT_EQ(w.ImageWidth, c.expectedWidth);
    EXPECT_EQ(w.ImageHeight, c.expectedHeight);
    EXPECT_EQ(w.Screen->Width, c.expectedWidth);
    EXPECT_EQ(w.Screen->Height, c.expectedHeight);
    // The composite and the base picture carry the checked size, so a refused value never reaches
    // an allocation.
    EXPECT_EQ(w.Screen->Composite->GetWidth(), c.expectedWidth);
    EXPECT_EQ(w.Screen->Base->Image->GetHeight(), c.expectedHeight);
}

// Zero, negative, non-numeric and empty values all fall back to the default; 16385 is refused for
// one side, and 16384 x 16384, where each side passes, still falls back on both sides because the
// pixel count is too large.
INSTANTIATE_TEST_SUITE_P(Document, WindowSizes,
                         ::testing::Values(SizeCase{"30", "20", 30, 20}, SizeCase{"0", "0", 520, 110},
                                           SizeCase{"-5", "40", 520, 40}, SizeCase{"abc", "40", 520, 40},
                                           SizeCase{"", "40", 520, 40}, SizeCase{"30", "2147483647", 30, 110},
                                           SizeCase{"16385", "40", 520, 40}, SizeCase{"30", "-2147483648", 30, 110},
                                           // Each side fits, the two together are too many pixels.
                                           SizeCase{"16384", "16384", 520, 110}));

struct FontCase {
    const char* name;       // UTF-8; nullptr: no FontName key
    const char* expected;   // UTF-8
};

class WindowFonts : public ScreenControlTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(WindowFonts, ANameThatIsNotInstalledTakesThePlayersFont) {
    // ac.FontName stands as the player's font, taken when a window's named font is not installed.
    ac.FontName = sj("ＭＳ 明朝");
    if (GetParam().name) Head("MessageWindow", "FontName", sj(GetParam().name));
    Build();
    // Per the cases, a missing key gives the default font, a name differing only in case is kept
    // as written, and an empty name or one with an extra character falls back to the player's
    // font.
    EXPECT_EQ(screen.GetWindow(1)->FontName, sj(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Names, WindowFonts,
                         ::testing::Values(FontCase{nullptr, "ＭＳ ゴシック"}, FontCase{"ＭＳ Ｐ明朝", "ＭＳ Ｐ明朝"},
                                           FontCase{"IPAGothic", "IPAGothic"}, FontCase{"ipagothic", "ipagothic"},
                                           FontCase{"No Such Font", "ＭＳ 明朝"}, FontCase{"", "ＭＳ 明朝"},
                                           FontCase{"ＭＳ ゴシック体", "ＭＳ 明朝"}));

TEST_F(ScreenControlTest, WindowsBuiltOnFirstUseHaveTheStateOfTheStart) {
    // The Zorbel and MessageWindow blocks name an uninstalled font while ac.FontName is still
    // unset, so both windows take the default; UserWindow3's width shows a late-built window still
    // reads its own block.
    Head("Zorbel", "FontName", "No Such Font");
    Head("MessageWindow", "FontName", "No Such Font");
    Head("UserWindow3", "ImageWidth", "30");
    Build();
    // The settings file is read after the windows are built; its font must not reach them,
    // however late they are built.
    ac.FontName = sj("ＭＳ 明朝");
    // The first frame needs window 0 only.
    for (size_t i = 1; i < kWindowCount; ++i) EXPECT_EQ(screen.Windows[i].Screen, nullptr) << i;

    // A layer operation is a first use too, and the window it builds keeps what it did.
    EXPECT_TRUE(screen.SetLayerVisible(5, background, true));
    // The window 5 built by this call holds its base and a background layer, and the visibility
    // the call set stays in place.
    EXPECT_EQ(LayerNames(5), (std::vector<std::string>{"", background}));
    EXPECT_TRUE(screen.IsLayerVisible(5, background));
    // Width 30 comes from the UserWindow3 block.
    EXPECT_EQ(screen.GetWindow(5)->ImageWidth, 30);
    EXPECT_EQ(screen.GetWindow(5)->Screen->Final->GetWidth(), 30);
    // Still the default, even though ac.FontName changed after Build.
    EXPECT_EQ(screen.GetWindow(1)->FontName, sj("ＭＳ ゴシック"));
    EXPECT_EQ(screen.GetWindow(0)->FontName, sj("ＭＳ ゴシック"));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ScreenControlTest, FallbackWithoutSettingsIsTheGothicFont) {
    Head("Zorbel", "FontName", "No Such Font");
    Build();
    // With no player font set, an uninstalled name falls back to the default font.
    EXPECT_EQ(screen.GetWindow(0)->FontName, sj("ＭＳ ゴシック"));
}

TEST_F(ScreenControlTest, StacksTheDocumentsLayersBetweenBackgroundAndMessageLayer) {
    // Only Layer.1 and Layer.2 names are written; the expected stack holds exactly those two
    // between the background and the message layer.
    Head("LayerList", "LayerCount", "3");
    Head("LayerList", "Layer.1.LayerName", sj("人物"));
    Head("LayerList", "Layer.2.LayerName", sj("前景"));
    Build();
    const std::vector<std::string> window0{"", background, sj("人物"), sj("前景"), message};
    EXPECT_EQ(LayerNames(0), window0);
    // Windows 1 to 5 get only the base and a background layer; the document's layers and the
    // message layer go to window 0 alone.
    for (int i = 1; i < kWindowCount; ++i) EXPECT_EQ(LayerNames(i), (std::vector<std::string>{"", background})) << i;
    // Every layer above the base starts hidden.
    for (int i = 1; i < Main().GetLayerCount(); ++i) EXPECT_FALSE(Main().GetLayer(i)->Visible) << i;

    // Built again, the stack is the same, not doubled.
    screen.InitLayers();
    // Calling InitLayers again replaces the stack, so its names match the first build.
    EXPECT_EQ(LayerNames(0), window0);
}

TEST_F(ScreenControlTest, WithoutLayerDefinitionsWindowZeroHasBackgroundAndMessageLayer) {
    Build();
    EXPECT_EQ(LayerNames(0), (std::vector<std::string>{"", background, message}));
}

TEST_F(ScreenControlTest, FindsLayersAboveTheBaseByExactName) {
    Head("LayerList", "LayerCount", "2");
    Head("LayerList", "Layer.1.LayerName", "Chara");
    Build();
    // In window 0, background is layer 1 and "Chara" is layer 2, straight after it.
    EXPECT_EQ(screen.FindLayer(0, background), Main().GetLayer(1));
    EXPECT_EQ(screen.FindLayer(0, "Chara"), Main().GetLayer(2));
    EXPECT_EQ(screen.FindLayer(1, background), screen.GetWindow(1)->Screen->GetLayer(1));
    EXPECT_TRUE(dialogs.boxes.empty());

    // Matching is exact: an empty name, a change of case and a trailing space each miss.
    for (const std::string& name : {std::string(), std::string("chara"), std::string("Chara ")}) {
        // Cleared for each name so every miss is counted as exactly one dialog.
        dialogs.boxes.clear();
        EXPECT_EQ(screen.FindLayer(0, name), nullptr) << name;
        ASSERT_EQ(dialogs.boxes.size(), 1u) << name;
        EXPECT_EQ(dialogs.boxes[0].what, "show");
        EXPECT_EQ(dialogs.boxes[0].text, NotFoundMessage(name));
    }
}

TEST_F(ScreenControlTest, AWindowIndexOutsideTheSixDoesNothingQuietly) {
    Build();
    RecordingCanvas other;
    // -1, kWindowCount (one past the last) and 1000 all fail quietly: no dialog, no frame, and no
    // canvas bound to any window.
    for (const int index : {-1, kWindowCount, 1000}) {
        EXPECT_EQ(screen.FindLayer(index, background), nullptr);
        EXPECT_FALSE(screen.SetLayerVisible(index, background, true));
        EXPECT_FALSE(screen.IsLayerVisible(index, background));
        EXPECT_EQ(screen.DrawText(index, background, "A"), 0);
        // A bad index must not bind the canvas to any window, as the last check confirms.
        screen.SetCanvas(&other, index);
        screen.Compose(index);
        screen.Refresh(index);
        screen.Present(index);
        screen.RunEffect(index, 0, 0, 0, 0, 0);
        screen.MergeIntoBase(index);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(other.frames.empty());
    for (int i = 0; i < kWindowCount; ++i) EXPECT_EQ(screen.GetWindow(i)->Screen->Canvas, nullptr);
}

// Before InitWindows there is no screen to draw on; the main window may still paint.
TEST_F(ScreenControlTest, OperationsBeforeTheWindowsAreBuiltDoNothing) {
    screen.Present(0);
    screen.Compose(0);
    screen.Refresh(0);
    screen.RunEffect(0, 0, 0, 0, 0, 0);
    screen.MergeIntoBase(0);
    // Binding a canvas before any window exists leads to no frame.
    screen.SetCanvas(&canvas, 0);
    // With no windows built, a lookup returns null and, unlike a missing name in a built window,
    // shows no dialog.
    EXPECT_EQ(screen.FindLayer(0, background), nullptr);
    EXPECT_FALSE(screen.SetLayerPos(0, background, 1, 1));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(canvas.frames.empty());
}

// Every operation on a name that is found nowhere: one message, a failed result.
struct MissingLayerCase {
    const char* name;
    // run returns the operation's result as an int, so bool results, DrawText's height and the
    // GetLayerArea check all read 0 on failure.
    std::function<int(TScreenControl&, const std::string&)> run;
};

class MissingLayer : public ScreenControlTest, public ::testing::WithParamInterface<MissingLayerCase> {};

TEST_P(MissingLayer, ShowsTheMessageOnceAndFails) {
    Build();
    // Captured so the test can check the failed operation added or removed no layer.
    const std::vector<std::string> before = LayerNames(0);
    EXPECT_EQ(GetParam().run(screen, "nothing"), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].what, "show");
    EXPECT_EQ(dialogs.boxes[0].text, NotFoundMessage("nothing"));
    EXPECT_EQ(LayerNames(0), before);
    // A missing layer only shows its message; it does not end the player, as aborting a failed
    // picture load does.
    EXPECT_FALSE(pump.terminated);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MissingLayer,
    ::testing::Values(
        MissingLayerCase{"LoadLayerImage", [](TScreenControl& s, const std::string& n) {
                             // Only the not-found message is expected, so the picture name never
                             // leads to a load error here.
                             return int(s.LoadLayerImage(0, n, "pic.bmp", false, false)); }},
        MissingLayerCase{"ClearLayerImage", [](TScreenControl& s, const std::string& n) { return int(s.ClearLayerImage(0, n)); }},
        MissingLayerCase{"ResizeLayerImage", [](TScreenControl& s, const std::string& n) {
                             return int(s.ResizeLayerImage(0, n, 0, 0, 4, 4)); }},
        MissingLayerCase{"DrawText", [](TScreenControl& s, const std::string& n) { return s.DrawText(0, n, "A"); }},
        MissingLayerCase{"SetLayerVisible", [](TScreenControl& s, const std::string& n) { return int(s.SetLayerVisible(0, n, true)); }},
        MissingLayerCase{"SetLayerPos", [](TScreenControl& s, const std::string& n) { return int(s.SetLayerPos(0, n, 1, 1)); }},
        MissingLayerCase{"SetLayerSize", [](TScreenControl& s, const std::string& n) { return int(s.SetLayerSize(0, n, 1, 1)); }},
        MissingLayerCase{"SetLayerViewPos", [](TScreenControl& s, const std::string& n) { return int(s.SetLayerViewPos(0, n, 1, 1)); }},
        MissingLayerCase{"IsLayerVisible", [](TScreenControl& s, const std::string& n) { return int(s.IsLayerVisible(0, n)); }},
        MissingLayerCase{"GetLayerArea", [](TScreenControl& s, const std::string& n) {
                             // Sentinel values show whether the outputs were touched.
                             int32_t left = 11, top = 12, width = 13, height = 14;
                             // The returned sum is 0 only when the layer was not found and all
                             // four outputs kept their sentinels.
                             const bool found = s.GetLayerArea(0, n, left, top, width, height);
                             // The outputs stay as they were.
                             return int(found) + (left != 11) + (top != 12) + (width != 13) + (height != 14); }}),
    [](const ::testing::TestParamInfo<MissingLayerCase>& info) { return std::string(info.param.name); });

TEST_F(ScreenControlTest, LayerPlacementIsStoredAndReadBack) {
    Build();
    // Negative positions are stored as given.
    EXPECT_TRUE(screen.SetLayerPos(0, background, 3, -2));
    EXPECT_TRUE(screen.SetLayerSize(0, background, 5, 6));
    EXPECT_TRUE(screen.SetLayerVisible(0, background, true));
    EXPECT_TRUE(screen.IsLayerVisible(0, background));
    int32_t left = 0, top = 0, width = 0, height = 0;
    EXPECT_TRUE(screen.GetLayerArea(0, background, left, top, width, height));
    EXPECT_EQ((std::vector<int>{left, top, width, height}), (std::vector<int>{3, -2, 5, 6}));
    EXPECT_TRUE(screen.SetLayerVisible(0, background, false));
    EXPECT_FALSE(screen.IsLayerVisible(0, background));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ScreenControlTest, ViewOffsetsAreNeverNegative) {
    Build();
    struct {
        int x, y, left, top;
    } const cases[] = {{-5, 3, 0, 3}, {4, -1, 4, 0}, {-1, -7, 0, 0}, {2, 2, 2, 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(screen.SetLayerViewPos(0, background, c.x, c.y));
        EXPECT_EQ(Background().ViewLeft, c.left) << c.x << "," << c.y;
        EXPECT_EQ(Background().ViewTop, c.top) << c.x << "," << c.y;
    }
}

// A negative offset must not shift the picture: its first column stays at the layer's left.
TEST_F(ScreenControlTest, ANegativeViewOffsetDrawsFromThePicturesCorner) {
    Build(4, 1);
    TVekLayer& layer = Background();
    // The background picture is three pixels wide and is drawn at left 1 of a 4 x 1 window.
    ASSERT_TRUE(layer.Image->SetSize(3, 1));
    const uint32_t pixels[] = {kA, kB, kC};
    for (int x = 0; x < 3; ++x) layer.Image->Image->Row32(0)[x] = pixels[x];
    screen.SetLayerPos(0, background, 1, 0);
    screen.SetLayerSize(0, background, 3, 1);
    screen.SetLayerVisible(0, background, true);
    // Both offsets clamp to 0, so drawing starts at picture column 0 and gives ".abc".
    screen.SetLayerViewPos(0, background, -2, -2);
    screen.Compose(0);
    EXPECT_EQ(Rows(*Main().Final), (std::vector<std::string>{".abc"}));
}

TEST_F(ScreenControlTest, MergeIntoBaseDrawsTheHiddenBackgroundLayerThatComposeSkips) {
    Build(4, 3);
    // The background is hidden, so Compose leaves it out.
    Place(Background(), kA, 1, 1, 2, 2, false);
    screen.Compose(0);
    EXPECT_EQ(Rows(*Main().Final), (std::vector<std::string>{"....", "....", "...."}));

    // MergeIntoBase draws the background into the base picture even though it is hidden and leaves
    // it hidden; from then on Compose shows it through the base.
    screen.MergeIntoBase(0);
    EXPECT_FALSE(Background().Visible);
    EXPECT_EQ(Rows(*Main().Base->Image), (std::vector<std::string>{"....", ".aa.", ".aa."}));
    screen.Compose(0);
    EXPECT_EQ(Rows(*Main().Final), (std::vector<std::string>{"....", ".aa.", ".aa."}));
}

// Only the layer directly above the base goes into it, by its own alpha mode.
TEST_F(ScreenControlTest, MergeIntoBaseTakesOnlyTheLayerAboveTheBase) {
    Build(3, 1);
    // The background covers columns 0 and 1, and the mask below makes column 1 transparent.
    Place(Background(), kA, 0, 0, 2, 1, false);
    Background().Image->SetAlphaMode(core::amMask);
    Background().Image->Alpha->ScanLine(0)[1] = 0;
    TVekLayer& text = *Main().GetTopLayer();
    // The top layer, the message layer in this stack, is filled with kB across all three columns
    // but is not merged, so no 'b' appears; "a.." shows column 1's transparency and column 2
    // outside the background.
    Place(text, kB, 0, 0, 3, 1, false);
    screen.MergeIntoBase(0);
    EXPECT_EQ(Rows(*Main().Base->Image), (std::vector<std::string>{"a.."}));
}

TEST_F(ScreenControlTest, ComposeRefreshAndPresentReachTheBoundCanvas) {
    Build(3, 1);
    // Present before a canvas is bound shows nothing.
    screen.Present(0);
    EXPECT_TRUE(canvas.frames.empty());
    screen.SetCanvas(&canvas, 0);
    EXPECT_EQ(Main().Canvas, &canvas);
    EXPECT_EQ(screen.GetWindow(1)->Screen->Canvas, nullptr);

    // Place also makes the background visible.
    Place(Background(), kA, 0, 0, 1, 1);
    screen.Compose(0);
    EXPECT_TRUE(canvas.frames.empty());  // composing alone shows nothing
    screen.Present(0);
    ASSERT_EQ(canvas.frames.size(), 1u);
    EXPECT_EQ(canvas.frames[0].At(0, 0), kA);

    // Refresh shows the composite as it stands, characters written into it included.
    TVekGraphic character;
    Fill(character, 1, 1, kB);
    // Writes kB straight into window 0's composite at column 2.
    Main().BlitToLayerImage(character, 2, 0, 1, 1, 0, 0);
    // Refresh presents the composite as it stands, so one more frame appears holding both kA and
    // the written kB.
    screen.Refresh(0);
    ASSERT_EQ(canvas.frames.size(), 2u);
    EXPECT_EQ(canvas.frames[1].At(0, 0), kA);
    EXPECT_EQ(canvas.frames[1].At(2, 0), kB);
}

struct TextSizeCase {
    int width, height;              // the layer's size before the text
    int layerWidth, layerHeight;    // after
    int pictureWidth, pictureHeight;
    // fits is true when a line of 16-point text fits the picture; the picture and layer sizes are
    // those after DrawText.
    bool fits;  // a line of 16-point text fits the picture
};

class TextIntoLayer : public ScreenControlTest, public ::testing::WithParamInterface<TextSizeCase> {};

TEST_P(TextIntoLayer, SizesThePictureFromTheLayerOrWindowZero) {
    const TextSizeCase& c = GetParam();
    // FontTypeBold in the Zorbel block is expected to reach the text font's style.
    Head("Zorbel", "FontTypeBold", "1");
    Build(64, 32);
    // A file name set beforehand, so the test can check DrawText clears it.
    Background().FileName = "old.bmp";
    screen.SetLayerSize(0, background, c.width, c.height);

    // DrawText returns a height; a positive value means a line was laid out.
    const int32_t height = screen.DrawText(0, background, "AB");
    EXPECT_EQ(height > 0, c.fits);
    const TVekLayer& layer = Background();
    EXPECT_EQ(layer.Width, c.layerWidth);
    EXPECT_EQ(layer.Height, c.layerHeight);
    EXPECT_EQ(layer.Image->GetWidth(), c.pictureWidth);
    EXPECT_EQ(layer.Image->GetHeight(), c.pictureHeight);
    EXPECT_TRUE(layer.FileName.empty());
    // After DrawText the picture is in mask mode, and its font is 16-point black, bold, named
    // after window 0's font.
    EXPECT_EQ(layer.Image->AlphaMode, core::amMask);
    EXPECT_EQ(layer.Image->Font->Name, screen.Windows[0].FontName);
    EXPECT_EQ(layer.Image->Font->Size, 16);
    EXPECT_EQ(layer.Image->Font->Color, plat::clBlack);
    EXPECT_EQ(layer.Image->Font->Style, plat::fsBold);
    // Any pixel other than white counts as ink; a picture where no line fits must stay all white.
    bool inked = false;
    for (int y = 0; y < layer.Image->GetHeight(); ++y)
        for (int x = 0; x < layer.Image->GetWidth(); ++x) inked |= Pixel(*layer.Image, x, y) != kWhite;
    EXPECT_EQ(inked, c.fits);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Each side resolves on its own: 0 x 0 takes window 0's 64 x 32, width -3 takes 64 and keeps
// height 30, 40 x 0 keeps 40 and takes 32; the 20000 case keeps the layer's size while the picture
// stays 10 x 10.
INSTANTIATE_TEST_SUITE_P(Sizes, TextIntoLayer,
                         ::testing::Values(TextSizeCase{0, 0, 64, 32, 64, 32, true},
                                           TextSizeCase{40, 30, 40, 30, 40, 30, true},
                                           TextSizeCase{-3, 30, 64, 30, 64, 30, true},
                                           TextSizeCase{40, 0, 40, 32, 40, 32, true},
                                           // A size no picture can take: the text goes into the 10 x 10
                                           // picture the layer has, where no line fits.
                                           TextSizeCase{20000, 20000, 20000, 20000, 10, 10, false}));

// A picture emptied by a resize to 0 x 0 keeps no pixels when the layer's size is refused.
TEST_F(ScreenControlTest, TextIntoAPictureWithoutPixelsLaysOutNothing) {
    Build();
    // Resizing to 0 x 0 is accepted and leaves a picture without pixels.
    EXPECT_TRUE(screen.ResizeLayerImage(0, background, 0, 0, 0, 0));
    // The refused size leaves that picture empty rather than giving it pixels again.
    screen.SetLayerSize(0, background, 20000, 20000);
    EXPECT_EQ(screen.DrawText(0, background, "AB"), 0);
    // The picture's first draw step is its end marker, so nothing was laid out.
    EXPECT_EQ(Background().Image->NextDrawStep().code, core::vsEnd);
    screen.SetLayerVisible(0, background, true);
    screen.Compose(0);
    // Visible but empty, the layer adds nothing, so window 0's 8 x 4 stays white.
    EXPECT_EQ(Rows(*Main().Final), (std::vector<std::string>(4, "........")));
}

TEST_F(ScreenControlTest, ClearAndResizeForgetTheFileAndSizeThePicture) {
    Build();
    TVekLayer& layer = Background();
    layer.FileName = "a.bmp";
    layer.Left = 5;
    layer.Top = 6;
    // The arguments 1 and 2 are left and top; the new picture is 7 x 3 and all white.
    EXPECT_TRUE(screen.ResizeLayerImage(0, background, 1, 2, 7, 3));
    EXPECT_TRUE(layer.FileName.empty());
    EXPECT_EQ(layer.Image->GetWidth(), 7);
    EXPECT_EQ(layer.Image->GetHeight(), 3);
    EXPECT_EQ(layer.Left, 5);  // left and top of the call are not used
    EXPECT_EQ(layer.Top, 6);
    EXPECT_EQ(Rows(*layer.Image), (std::vector<std::string>(3, ".......")));

    layer.FileName = "b.bmp";
    EXPECT_TRUE(screen.ClearLayerImage(0, background));
    EXPECT_TRUE(layer.FileName.empty());
    // Clearing returns the picture to the 10 x 10 a new layer starts with.
    EXPECT_EQ(layer.Image->GetWidth(), 10);
    EXPECT_EQ(layer.Image->GetHeight(), 10);

    // A size no picture can take is refused and leaves the picture as it was.
    EXPECT_FALSE(screen.ResizeLayerImage(0, background, 0, 0, 100000, 100000));
    // The refused resize keeps width 10 and raises no dialog.
    EXPECT_EQ(layer.Image->GetWidth(), 10);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// ================================================================ pictures into layers

class LayerPictures : public ScreenControlTest {
protected:
    LayerPictures() {
        // Picture names are looked up from this folder, so names such as pic.bmp load from the
        // temporary folder.
        ac.BaseFolder = folder.path();
        // The bottom-left pixel is the colour key.
        QImage image(2, 2, QImage::Format_RGB32);
        // kA everywhere except kB at column 0, row 1, the bottom-left pixel used as the colour
        // key.
        image.fill(QColor::fromRgb(kA));
        image.setPixel(0, 1, kB);
        // The same pixels go into a BMP and a PNG so the flags' effect can be compared between
        // formats.
        EXPECT_TRUE(image.save(QString::fromStdString(folder / "pic.bmp"), "BMP"));
        EXPECT_TRUE(image.save(QString::fromStdString(folder / "pic.png"), "PNG"));
        Build();
    }
    // Reads one byte of the background picture's alpha plane; only meaningful when that plane
    // exists.
    uint8_t AlphaAt(int x, int y) { return Background().Image->Alpha->ScanLine(y)[x]; }
    testutil::TempDir folder;
};

TEST_F(LayerPictures, AMissingPictureAsksAbortOrIgnore) {
    // The message names the file exactly as passed.
    const std::string expected = sj("画像ファイル「") + "none.bmp" +
                                 sj("」の読み込みに失敗しました\nこのファイルが存在しないか、このファイルを読み込むためのSusieプラグインが必要です。");
    // Ignore is answered first, then Abort, each from the one answer queued for it.
    for (const int answer : {plat::mrIgnore, plat::mrAbort}) {
        dialogs.boxes.clear();
        dialogs.Queue(answer);
        // Reset so each answer's effect on termination is checked by itself.
        pump.terminated = false;
        EXPECT_FALSE(screen.LoadLayerImage(0, background, "none.bmp", false, false));
        // The file name is stored even though loading failed.
        EXPECT_EQ(Background().FileName, "none.bmp");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Error);
        EXPECT_EQ(dialogs.boxes[0].buttons, unsigned(plat::mbAbortIgnore));
        EXPECT_EQ(dialogs.boxes[0].text, expected);
        // Only Abort ends the player.
        EXPECT_EQ(pump.terminated, answer == plat::mrAbort);
    }
}

TEST_F(LayerPictures, WithoutAnAccessControllerNothingLoads) {
    // With the controller removed, the load fails and one "message" dialog is shown, answered by
    // the queued Ignore.
    screen.AccessControl = nullptr;
    dialogs.Queue(plat::mrIgnore);
    TVekGraphic picture;
    EXPECT_FALSE(screen.LoadImageFile(picture, "pic.bmp", false, false));
    EXPECT_EQ(BoxCount("message"), 1u);
}

struct PictureCase {
    const char* file;
    bool colorKey, translucent;
    uint8_t mode;
    // -1 in either field means the picture must have no alpha plane at all.
    int keyAlpha, otherAlpha;  // -1: no alpha plane
};

class PictureFlags : public LayerPictures, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureFlags, ApplyToPicturesOtherThanPng) {
    const PictureCase& c = GetParam();
    EXPECT_TRUE(screen.LoadLayerImage(0, background, c.file, c.colorKey, c.translucent));
    const TVekLayer& layer = Background();
    EXPECT_EQ(layer.FileName, c.file);
    // The pixels load unchanged whatever the flags; only the mode and alpha plane differ.
    EXPECT_EQ(Rows(*layer.Image), (std::vector<std::string>{"aa", "ba"}));
    EXPECT_EQ(layer.Image->AlphaMode, c.mode);
    if (c.keyAlpha < 0) {
        EXPECT_EQ(layer.Image->Alpha, nullptr);
    } else {
        EXPECT_EQ(AlphaAt(0, 1), c.keyAlpha);
        EXPECT_EQ(AlphaAt(1, 0), c.otherAlpha);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Per the cases: the colour key alone gives mask mode with the key pixel at 0 and the rest at 255;
// translucency gives blend mode at 128; both together keep the key at 0 and the rest at 128; PNG
// files ignore both flags, whatever the case of the extension.
INSTANTIATE_TEST_SUITE_P(Files, PictureFlags,
                         ::testing::Values(PictureCase{"pic.bmp", false, false, core::amNone, -1, -1},
                                           PictureCase{"pic.bmp", true, false, core::amMask, 0, 255},
                                           PictureCase{"pic.bmp", false, true, core::amBlend, 128, 128},
                                           PictureCase{"pic.bmp", true, true, core::amBlend, 0, 128},
                                           PictureCase{"pic.png", true, true, core::amNone, -1, -1},
                                           PictureCase{"PIC.PNG", true, false, core::amNone, -1, -1}));

// ================================================================ transition effects

class ScreenEffects : public ScreenControlTest {
protected:
    // Window 0 shows white; then the background layer is filled with kA all over.
    void Prepare(int width = 8, int height = 4) {
        // Build, bind, compose and present, so the canvas has already seen a white window.
        Build(width, height);
        screen.SetCanvas(&canvas, 0);
        screen.Compose(0);
        screen.Present(0);
        // Cleared here so each test sees only frames made after preparation.
        canvas.frames.clear();
        // The kA fill is placed but not composed; the effect itself has to bring it in.
        Place(Background(), kA, 0, 0, width, height);
    }
};

TEST_F(ScreenEffects, RunOverTheWholeWindowWhenTheSizeIsNotPositive) {
    struct {
        int w, h;
    } const sizes[] = {{0, 0}, {-3, 0}, {0, -1}, {-1, -1}};
    for (const auto& s : sizes) {
        Prepare();
        screen.RunEffect(0, 0 /* Fadein */, 0, 0, s.w, s.h);
        // Effect type 0 shows 8 frames.
        ASSERT_EQ(canvas.frames.size(), 8u) << s.w << "," << s.h;
        const Frame& first = canvas.frames.front();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_NE(first.At(x, y), kWhite) << x << "," << y;
    }
}

TEST_F(ScreenEffects, LeaveEverythingOutsideTheirRectangle) {
    Prepare();
    // The rectangle starts at (2, 1) and spans 3 x 2, covering x 2 to 4 and y 1 to 2.
    screen.RunEffect(0, 0, 2, 1, 3, 2);
    ASSERT_FALSE(canvas.frames.empty());
    for (const Frame& f : canvas.frames)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                EXPECT_EQ(f.At(x, y) != kWhite, inside) << x << "," << y;
            }
}

TEST_F(ScreenEffects, BlockPresentWhileTheyRunAndTheCallerPresentsTheEnd) {
    Prepare();
    std::vector<bool> running;
    // Runs at every clock wait, recording the running flag and trying to paint as a window would.
    clock.onWait = [&](uint32_t) {
        running.push_back(Main().EffectRunning);
        screen.Present(0);  // a paint event during the effect
    };
    screen.RunEffect(0, 0, 0, 0, 0, 0);
    // The Present calls from the hook drew nothing, since the effect was running.
    ASSERT_EQ(canvas.frames.size(), 8u);  // the effect's frames only
    EXPECT_EQ(running, std::vector<bool>(8, true));
    EXPECT_FALSE(Main().EffectRunning);
    // Pending messages were handled once the new state was composed, before the first frame.
    EXPECT_EQ(canvas.frames.front().pumpsBefore, 1);
    // The frames waited on the clock: 150 ms apart from the effect's start.
    ASSERT_EQ(clock.waits.size(), 8u);
    // The clock starts at 1000; the first wait is 1150 and eight waits 150 apart end at 1150 + 7 *
    // 150 = 2200.
    EXPECT_EQ(clock.waits.front(), 1150u);
    EXPECT_EQ(clock.waits.back(), 2200u);
    EXPECT_FALSE(canvas.frames.back().All(kA));  // fading ends one short of the new picture

    // Once the effect is over, Present draws the finished picture.
    screen.Present(0);
    ASSERT_EQ(canvas.frames.size(), 9u);
    EXPECT_TRUE(canvas.frames.back().All(kA));
}

TEST_F(ScreenEffects, StopWhenThePlayerEnds) {
    Prepare();
    // Ending the player at the first wait stops the effect after its first frame, and the running
    // flag is cleared on the way out.
    clock.onWait = [&](uint32_t) { pump.Terminate(); };
    screen.RunEffect(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(canvas.frames.size(), 1u);
    EXPECT_FALSE(Main().EffectRunning);
}

TEST_F(ScreenEffects, WithoutACanvasNothingHappens) {
    Prepare();
    // With no canvas bound, RunEffect neither waits nor pumps, and Final keeps the white picture
    // from Prepare, so nothing was composed either.
    screen.SetCanvas(nullptr, 0);
    screen.RunEffect(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(clock.waits.empty());
    EXPECT_EQ(pump.pumps, 0);
    EXPECT_TRUE(Main().Final->Image && Rows(*Main().Final)[0] == "........");
}

TEST_F(ScreenEffects, AnUnknownTypeOnlyComposes) {
    // -1, 8 and 100 lie outside the known types 0 to 7.
    for (const int type : {-1, 8, 100}) {
        Prepare();
        // An unknown type composes the new state but shows no frame and waits on nothing; the
        // Present that follows shows kA.
        screen.RunEffect(0, type, 0, 0, 0, 0);
        EXPECT_TRUE(canvas.frames.empty()) << type;
        EXPECT_TRUE(clock.waits.empty()) << type;
        EXPECT_FALSE(Main().EffectRunning);
        screen.Present(0);
        ASSERT_EQ(canvas.frames.size(), 1u);
        EXPECT_TRUE(canvas.frames[0].All(kA)) << type;
    }
}

TEST_F(ScreenEffects, EveryTypeShowsItsFramesThroughTheCanvas) {
    for (int type = 0; type <= 7; ++type) {
        SCOPED_TRACE(type);
        // Prepare rebuilds the windows each round, so every type starts from white.
        Prepare(24, 24);
        clock.waits.clear();
        screen.RunEffect(0, type, 0, 0, 0, 0);
        ASSERT_FALSE(canvas.frames.empty());
        // Frames wait on the clock (some effects show Final once more at their end).
        EXPECT_FALSE(clock.waits.empty());
        EXPECT_LE(clock.waits.size(), canvas.frames.size());
        bool changed = false;
        for (const Frame& f : canvas.frames) {
            EXPECT_EQ(f.width, 24);
            EXPECT_EQ(f.height, 24);
            // At least one frame must differ from the starting white.
            changed |= !f.All(kWhite);
        }
        EXPECT_TRUE(changed);
        screen.Present(0);
        // Whatever the last effect frame showed, a Present afterwards shows the full kA picture.
        EXPECT_TRUE(canvas.frames.back().All(kA));
    }
}

// The panels' order comes from the installed random source.
TEST_F(ScreenEffects, RandomPanelsFollowTheInstalledRandomSource) {
    // Each call makes a fresh seeded source and rebuilds the windows, so the seed is the only
    // thing that differs between calls.
    auto firstFrame = [&](uint32_t seed) {
        plat::SeededRandom seeded(seed);
        Prepare(48, 48);
        screen.RunEffect(0, 3 /* RndPanel */, 0, 0, 0, 0);
        return canvas.frames.at(0).pixels;
    };
    EXPECT_EQ(firstFrame(1), firstFrame(1));
    // A different seed gives a different first frame.
    EXPECT_NE(firstFrame(1), firstFrame(2));
}

}  // namespace
