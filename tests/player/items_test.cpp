// links: zplayer
// Overlay items and their container: the chain, drawing by frame and state, hover focus,
// clicks, animation beats, text pictures, and redrawing only what changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/vek_grf.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Dyna_lay.h"
#include "player/Dyna_lst.h"

using core::TVekGraphic;
using namespace player;

namespace {

// A picture of w x h cells, each cell filled with its own colour: cell (c, r) = 0x010000 *
// (r + 1) + 0x000100 * (c + 1) + 0x11, so a pixel tells which frame and row it came from.
uint32_t CellColour(int column, int row) { return 0x010000u * uint32_t(row + 1) + 0x100u * uint32_t(column + 1) + 0x11u; }

// Builds a picture of columns x rows cells, each cellW x cellH pixels, and paints every pixel with
// the colour of the cell it falls in, (x / cellW, y / cellH). For example, Cells(4, 2, 25, 30) is
// 100 x 60, and pixel (80, 40) gets CellColour(3, 1). EXPECT_TRUE reports a failed SetSize but
// lets the test go on.
std::unique_ptr<TVekGraphic> Cells(int columns, int rows, int cellW, int cellH) {
    auto g = std::make_unique<TVekGraphic>();
    EXPECT_TRUE(g->SetSize(columns * cellW, rows * cellH));
    for (int y = 0; y < rows * cellH; ++y)
        for (int x = 0; x < columns * cellW; ++x) g->Image->Row32(y)[x] = CellColour(x / cellW, y / cellH);
    return g;
}

// Resizes the target and fills every pixel with one colour, white unless told otherwise, so any
// pixel an item leaves alone can be spotted.
void Paint(TVekGraphic& g, int w, int h, uint32_t colour = 0xFFFFFF) {
    EXPECT_TRUE(g.SetSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.Image->Row32(y)[x] = colour;
}

// Masks off the top byte, so pixel comparisons ignore whatever sits above the 24 colour bits.
uint32_t At(const TVekGraphic& g, int x, int y) { return g.Image->Row32(y)[x] & 0xFFFFFF; }

// Pictures of different sizes never match; otherwise every pixel is compared through At, so only
// the colour bits count.
bool SamePixels(const TVekGraphic& a, const TVekGraphic& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (At(a, x, y) != At(b, x, y)) return false;
    return true;
}

// A clickable area item (no picture unless given one).
std::unique_ptr<TDynamicLayerList> Area(int32_t id, int left, int top, int w, int h, uint8_t mode = dmWaiting) {
    auto item = std::make_unique<TDynamicLayerList>();
    item->Property.AttrID = id;
    item->Property.Left = left;
    item->Property.Top = top;
    item->Property.Width = w;
    item->Property.Height = h;
    // daAll makes the whole rectangle a hit area, as the Hover cases rely on.
    item->Property.ActiveArea = daAll;
    item->Property.ActiveMode = mode;
    // With no file name and no text set, this call is expected to succeed and leave the item
    // without a picture.
    EXPECT_TRUE(item->SetImage(nullptr));
    return item;
}

// A picture item of one colour at left, top, w x h, with one frame and two rows (idle, focused).
std::unique_ptr<TDynamicLayerList> Tile(int32_t id, int left, int top, int w, int h) {
    // Starts from Area, so a tile keeps the whole-rectangle hit area and the waiting mode.
    auto item = Area(id, left, top, w, h);
    item->Property.Image.FileName = "tile.png";
    item->Property.Image.DivideCount = 2;
    // Row 0 is drawn while idle and row 1 while focused, so a focused tile shows CellColour(0, 1)
    // instead of CellColour(0, 0).
    item->Property.Image.IndexActive = 1;
    const auto picture = Cells(1, 2, w, h);
    EXPECT_TRUE(item->SetImage(picture.get()));
    return item;
}

// Walks from GetFirst along Next, so ids come out newest first, the order Add leaves them in.
std::vector<int32_t> Ids(const TDynamicLayer& items) {
    std::vector<int32_t> ids;
    for (const TDynamicLayerList* item = items.GetFirst(); item; item = item->Next.get()) ids.push_back(item->Property.AttrID);
    return ids;
}

// Same walk as Ids, but it collects Status values as plain ints so whole chains can be compared at
// once.
std::vector<int> Statuses(const TDynamicLayer& items) {
    std::vector<int> s;
    for (const TDynamicLayerList* item = items.GetFirst(); item; item = item->Next.get()) s.push_back(item->Property.Status);
    return s;
}

}  // namespace

TEST(OverlayItem, ANewItemHasItsDefaults) {
    const TDynamicLayerList item;
    const TDLProperty& p = item.Property;
    EXPECT_EQ(item.Picture, nullptr);
    // The seven id and geometry fields all start at zero.
    EXPECT_EQ((std::vector<int>{p.AttrID, p.Left, p.Top, p.Width, p.Height, p.ActiveArea, p.ActiveMode}),
              std::vector<int>(7, 0));
    EXPECT_TRUE(p.Focus.BookName.empty() && p.Clickable.PageName.empty() && p.Image.FileName.empty());
    EXPECT_EQ(p.Clickable.PageChange, pcMove);
    EXPECT_FALSE(p.Clickable.AutoClear);
    EXPECT_TRUE(p.Clickable.Cursor);
    // A new item has one frame and one row, and the rest of the image indexes and type are zero.
    EXPECT_EQ((std::vector<int>{p.Image.AnimeCount, p.Image.DivideCount, p.Image.AnimeType, p.Image.IndexDisable,
                                p.Image.IndexEnable, p.Image.IndexActive, p.Image.IndexClick}),
              (std::vector<int>{1, 1, 0, 0, 0, 0, 0}));
    // The expected font name goes through plat::J before the comparison, so both sides use the
    // same encoding.
    EXPECT_EQ(p.Text.FontName, plat::J("ＭＳ ゴシック"));
    EXPECT_EQ(p.Text.FontSize, 16);
    EXPECT_EQ(p.Text.FontColor, plat::clBlack);
    EXPECT_EQ(p.Text.FontStyle, 0);
    EXPECT_EQ(p.Status, dsIdle);
    EXPECT_EQ(p.AnimeIndex, 0);
    EXPECT_EQ(p.FocusIndex, 0);
    // A new item starts dirty, so the first redraw of changes includes it.
    EXPECT_TRUE(p.Dirty);
}

TEST(OverlayItems, AddPutsTheNewestFirstAndClearByIdRemovesEveryMatch) {
    TDynamicLayer items;
    // Add inserts at the head: adding 5, 7, 5, 9, 5 reads back as 5, 9, 5, 7, 5.
    for (int32_t id : {5, 7, 5, 9, 5}) items.Add(Area(id, 0, 0, 4, 4));
    EXPECT_EQ(Ids(items), (std::vector<int32_t>{5, 9, 5, 7, 5}));
    EXPECT_EQ(items.Count(), 5);
    // ClearByAttrID returns false when no item carries the id.
    EXPECT_FALSE(items.ClearByAttrID(3));
    // All three items with id 5 go in one call, including the head and the tail.
    EXPECT_TRUE(items.ClearByAttrID(5));
    EXPECT_EQ(Ids(items), (std::vector<int32_t>{9, 7}));
    // The links still run both ways.
    ASSERT_EQ(items.GetLast()->Property.AttrID, 7);
    // After removals the Prev links are repaired: the tail points back to the head, and the head
    // has no Prev.
    EXPECT_EQ(items.GetLast()->Prev, items.GetFirst());
    EXPECT_EQ(items.GetFirst()->Prev, nullptr);
    items.Clear();
    EXPECT_EQ(items.GetFirst(), nullptr);
    EXPECT_EQ(items.GetLast(), nullptr);
}

TEST(OverlayItems, ANewerItemIsDrawnOverAnOlderOne) {
    TDynamicLayer items;
    items.Add(Tile(1, 0, 0, 3, 1));
    auto newer = Tile(2, 1, 0, 1, 1);
    // 0x445566 ends in 0x66, and every CellColour ends in 0x11, so this pixel can only come from
    // the newer picture.
    newer->Picture->Image->Row32(0)[0] = 0x445566;
    items.Add(std::move(newer));
    TVekGraphic target;
    Paint(target, 4, 1);
    items.DrawTo(target);
    // Column 1 is covered by both items and shows the newer one. Column 3 is covered by neither
    // and stays white.
    EXPECT_EQ((std::vector<uint32_t>{At(target, 0, 0), At(target, 1, 0), At(target, 2, 0), At(target, 3, 0)}),
              (std::vector<uint32_t>{CellColour(0, 0), 0x445566, CellColour(0, 0), 0xFFFFFF}));
}

TEST(OverlayItem, APictureOfFourFramesAndTwoRowsShowsTheCellOfItsFrameAndState) {
    TDynamicLayerList item;
    item.Property.Image.FileName = "four.png";
    item.Property.Image.AnimeCount = 4;
    item.Property.Image.DivideCount = 2;
    item.Property.Image.IndexActive = 1;
    const auto picture = Cells(4, 2, 25, 30);
    ASSERT_TRUE(item.SetImage(picture.get()));
    // The item takes the size of one cell: 100 / 4 frames = 25 wide, and 60 / 2 rows = 30 high.
    EXPECT_EQ(item.Property.Width, 25);
    EXPECT_EQ(item.Property.Height, 30);
    struct Case {
        uint8_t status;
        int32_t frame;
        uint32_t expected;
    };
    // The frame picks the column and the status picks the row. The last case, frame 4 of 4, is out
    // of range and is expected to show frame 0.
    for (const Case c : {Case{dsIdle, 0, CellColour(0, 0)}, Case{dsFocused, 0, CellColour(0, 1)},
                         Case{dsFocused, 3, CellColour(3, 1)}, Case{dsIdle, 4, CellColour(0, 0)}}) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " frame " << c.frame);
        item.Property.Status = c.status;
        item.Property.AnimeIndex = c.frame;
        TVekGraphic target;
    Paint(target, 40, 40);
        item.DrawTo(target);
        EXPECT_EQ(At(target, 0, 0), c.expected);
        EXPECT_EQ(At(target, 24, 29), c.expected);
        EXPECT_EQ(At(target, 25, 0), 0xFFFFFFu);  // one frame wide
        EXPECT_EQ(At(target, 0, 30), 0xFFFFFFu);  // one row high
        // Drawing an item clears its Dirty flag.
        EXPECT_FALSE(item.Property.Dirty);
    }
}

TEST(OverlayItem, APictureFoundNowhereLeavesNeitherPictureNorName) {
    TDynamicLayerList item;
    item.Property.Image.FileName = "gone.png";
    item.Property.Image.AnimeCount = 3;
    item.Property.Width = item.Property.Height = 20;
    // A named picture that is neither passed in nor found makes SetImage fail. The name is
    // cleared, the frame count falls back to 1, and drawing leaves the target untouched.
    EXPECT_FALSE(item.SetImage(nullptr));
    EXPECT_EQ(item.Picture, nullptr);
    EXPECT_TRUE(item.Property.Image.FileName.empty());
    EXPECT_EQ(item.Property.Image.AnimeCount, 1);
    TVekGraphic target;
    Paint(target, 30, 30);
    item.DrawTo(target);
    TVekGraphic white;
    Paint(white, 30, 30);
    EXPECT_TRUE(SamePixels(target, white));
}

TEST(OverlayItem, FrameCountsThePictureCannotHoldMakeOneFrame) {
    struct Case {
        int32_t frames, rows;
        int32_t width, height;
    };
    // Worked cases on an 8 x 6 picture: (0, 0) keeps the whole 8 x 6. (-3, 2) drops the bad frame
    // count but keeps two rows, giving 8 x 3. (9, 7) asks for more frames and rows than there are
    // pixels, so it stays 8 x 6. (4, 3) gives 8 / 4 = 2 by 6 / 3 = 2.
    for (const Case c : {Case{0, 0, 8, 6}, Case{-3, 2, 8, 3}, Case{9, 7, 8, 6}, Case{4, 3, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.rows);
        TDynamicLayerList item;
        item.Property.Image.FileName = "p.png";
        item.Property.Image.AnimeCount = c.frames;
        item.Property.Image.DivideCount = c.rows;
        const auto picture = Cells(1, 1, 8, 6);
        ASSERT_TRUE(item.SetImage(picture.get()));
        EXPECT_EQ(item.Property.Width, c.width);
        EXPECT_EQ(item.Property.Height, c.height);
    }
}

TEST(OverlayItem, ATextShowsPlainWhenIdleAndOnATranslucentBlueBandWhenFocused) {
    TDynamicLayerList item;
    item.Property.Width = 60;
    item.Property.Text.Text = "MM";
    // A text item builds its own picture. Its height is set from the font, and the picture holds
    // two rows of that height: row 0 for idle, row 1 for focused.
    ASSERT_TRUE(item.SetImage(nullptr));
    const TDLProperty& p = item.Property;
    ASSERT_GT(p.Height, 0);
    EXPECT_EQ(item.Picture->GetHeight(), 2 * p.Height);
    EXPECT_EQ((std::vector<int>{p.Image.AnimeCount, p.Image.DivideCount, p.Image.IndexEnable, p.Image.IndexActive}),
              (std::vector<int>{1, 2, 0, 1}));
    const uint32_t grey = 0x808080;
    // Where the text is not, the idle item lets the window show; focused, blue at 128 over it.
    TVekGraphic idle;
    Paint(idle, 60, p.Height, grey);
    item.DrawTo(idle);
    EXPECT_EQ(At(idle, 59, p.Height - 1), grey);
    item.Property.Status = dsFocused;
    TVekGraphic focused;
    Paint(focused, 60, p.Height, grey);
    item.DrawTo(focused);
    const uint32_t band = At(focused, 59, p.Height - 1);
    // Taking the band as full blue at alpha 128 of 255 over grey 0x80, blue comes out near 0xC0
    // and red and green near 0x40. The bounds leave room for rounding.
    EXPECT_GE(band & 0xFF, 0xB0u);  // blue at about half over the grey
    EXPECT_LE((band >> 8) & 0xFF, 0x48u);
    EXPECT_LE(band >> 16, 0x48u);
    // Some glyph pixel is black in both looks.
    bool glyph = false;
    // Both loops stop at the first pixel that is black in both pictures.
    for (int y = 0; y < p.Height && !glyph; ++y)
        for (int x = 0; x < 60 && !glyph; ++x) glyph = At(idle, x, y) == 0 && At(focused, x, y) == 0;
    EXPECT_TRUE(glyph);
}

TEST(OverlayItem, ATextWithoutRoomHasNoPicture) {
    TDynamicLayerList item;
    item.Property.Text.Text = "A";
    // Zero width, negative width and width beyond kMaxPictureSide each make SetImage fail with no
    // picture. The same item is reused, so a failure must not leave an earlier picture behind.
    for (int32_t width : {0, -5, plat::kMaxPictureSide + 1}) {
        item.Property.Width = width;
        EXPECT_FALSE(item.SetImage(nullptr)) << width;
        EXPECT_EQ(item.Picture, nullptr);
    }
}

// Two overlapping clickable items, the older at 0..9, the newer at 5..14 (one row high).
struct HoverCase {
    const char* name;
    int x;
    bool click;
    uint8_t olderMode, newerMode;
    uint8_t newerArea;
    // Index 0 is the newer item (id 2) and index 1 the older (id 1). In these cases 2 marks the
    // focused item and 1 an unfocused one.
    std::vector<int> before, after;  // statuses newest first
    // The value UpdateHover is expected to return, true when any status changed.
    bool changed;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }

class Hover : public ::testing::TestWithParam<HoverCase> {};

TEST_P(Hover, FocusFollowsTheNewestItemHit) {
    const HoverCase& c = GetParam();
    TDynamicLayer items;
    items.Add(Area(1, 0, 0, 10, 1, c.olderMode));
    auto newer = Area(2, 5, 0, 10, 1, c.newerMode);
    newer->Property.ActiveArea = c.newerArea;
    items.Add(std::move(newer));
    // GetFirst is the newer item and GetLast the older one, matching the order of before.
    items.GetFirst()->Property.Status = uint8_t(c.before[0]);
    items.GetLast()->Property.Status = uint8_t(c.before[1]);
    EXPECT_EQ(items.UpdateHover(c.x, 0, c.click), c.changed);
    EXPECT_EQ(Statuses(items), c.after);
}

// x = 7 lies in both items, x = 2 only in the older one, and x = 20 in neither. A focused item hit
// again reports no change. Without the click flag, a waiting item loses focus. A disabled-mode
// item hit while clicks are allowed takes focus like a waiting one. A hit item with status 0 stays
// as it is yet still takes the hit from the older item. With daNone, or with daOpaque and no
// picture, the hit falls through to the older item.
INSTANTIATE_TEST_SUITE_P(
    Items, Hover,
    ::testing::Values(
        HoverCase{"OverlapTheNewerWins", 7, true, dmWaiting, dmWaiting, daAll, {1, 2}, {2, 1}, true},
        HoverCase{"OnlyTheOlder", 2, true, dmWaiting, dmWaiting, daAll, {2, 1}, {1, 2}, true},
        HoverCase{"Outside", 20, true, dmWaiting, dmWaiting, daAll, {2, 1}, {1, 1}, true},
        HoverCase{"StaysFocused", 7, true, dmWaiting, dmWaiting, daAll, {2, 1}, {2, 1}, false},
        HoverCase{"WaitingNeedsClicks", 7, false, dmWaiting, dmWaiting, daAll, {1, 2}, {1, 1}, true},
        HoverCase{"DisableActsAsWaiting", 7, true, dmWaiting, dmDisable, daAll, {1, 1}, {2, 1}, true},
        HoverCase{"AlwaysWithoutClicks", 7, false, dmWaiting, dmAlways, daAll, {1, 1}, {2, 1}, true},
        HoverCase{"DisabledHitShieldsBelow", 7, true, dmWaiting, dmWaiting, daAll, {0, 2}, {0, 1}, true},
        HoverCase{"UnclickableIsSeenThrough", 7, true, dmWaiting, dmWaiting, daNone, {1, 1}, {1, 2}, true},
        HoverCase{"OpaqueWithoutPictureMisses", 7, true, dmWaiting, dmWaiting, daOpaque, {1, 1}, {1, 2}, true}),
    [](const ::testing::TestParamInfo<HoverCase>& info) { return std::string(info.param.name); });

// The item sits at (10, 10), so column = x - 10. Columns 0-1 have alpha 16 and columns 2-3 alpha
// 15, over both picture rows. A hit at x = 11 focuses the item and x = 12 misses, which puts the
// opaque threshold between 15 and 16.
TEST(OverlayItems, AnOpaqueItemIsHitWhereItsPictureIsOpaque) {
    TDynamicLayer items;
    auto item = Tile(1, 10, 10, 4, 4);
    item->Property.ActiveArea = daOpaque;
    item->Picture->SetAlphaMode(core::amBlend);
    for (int y = 0; y < item->Picture->GetHeight(); ++y)
        for (int x = 0; x < 4; ++x) item->Picture->Alpha->ScanLine(y)[x] = x < 2 ? 16 : 15;
    items.Add(std::move(item));
    EXPECT_TRUE(items.UpdateHover(11, 11, true));
    EXPECT_EQ(Statuses(items), std::vector<int>{2});
    EXPECT_TRUE(items.UpdateHover(12, 11, true));
    EXPECT_EQ(Statuses(items), std::vector<int>{1});
}

TEST(OverlayItems, AClickTakesTheFocusedTargetClearsItsIdAndDropsEveryFocus) {
    TDynamicLayer items;
    auto choice = [](int top, const char* page) {
        auto item = Area(kAttrSelect, 0, top, 10, 5);
        // Both choices go to one book with pcCall. The checks below show the effect of the last
        // two flags: a click removes the choices, and HasFocus stays false while one is focused.
        item->Property.Clickable = TDLProperty_Clickable{"book", page, pcCall, true, false};
        return item;
    };
    // An item with id 0 lies under both choices, so it must survive the click.
    items.Add(Area(0, 0, 0, 10, 20));
    items.Add(choice(0, "one"));
    items.Add(choice(5, "two"));
    std::string book = "x", page = "y";
    uint8_t change = 9;
    // With nothing focused, TakeClick returns false and leaves all three outputs as they were.
    EXPECT_FALSE(items.TakeClick(book, page, change));
    EXPECT_EQ(book, "x");
    // Point (3, 6) lies in the background and in choice "two" (rows 5 to 9), and the newest item
    // hit wins.
    ASSERT_TRUE(items.UpdateHover(3, 6, true));
    EXPECT_FALSE(items.HasFocus());  // its Cursor flag is off
    ASSERT_TRUE(items.TakeClick(book, page, change));
    EXPECT_EQ(book, "book");
    EXPECT_EQ(page, "two");
    EXPECT_EQ(change, pcCall);
    // Both kAttrSelect items are removed, not only the clicked one, and the remaining item ends
    // unfocused.
    EXPECT_EQ(Ids(items), std::vector<int32_t>{0});
    EXPECT_EQ(Statuses(items), std::vector<int>{1});
}

TEST(OverlayItems, HasFocusTellsTheNewestFocusedItemsCursorFlag) {
    TDynamicLayer items;
    items.Add(Area(1, 0, 0, 10, 10));
    EXPECT_FALSE(items.HasFocus());
    items.UpdateHover(1, 1, true);
    EXPECT_TRUE(items.HasFocus());
    // ResetFocus returns true only when it unfocused something, so a second call returns false.
    EXPECT_TRUE(items.ResetFocus());
    EXPECT_FALSE(items.ResetFocus());
    EXPECT_FALSE(items.HasFocus());
}

TEST(OverlayItems, AOnceItemHoveredRunsItsFramesOnceAndStopsAtZero) {
    TDynamicLayer items;
    auto item = Area(1, 0, 0, 5, 5);
    item->Property.Image.AnimeType = atOnce;
    item->Property.Image.AnimeCount = 5;
    items.Add(std::move(item));
    EXPECT_FALSE(items.StepAnimation());  // not started
    ASSERT_TRUE(items.UpdateHover(1, 1, true));
    // The hover itself already moves a once item to frame 1.
    std::vector<int32_t> frames{items.GetFirst()->Property.AnimeIndex};
    for (int beat = 0; beat < 5; ++beat) {
        items.StepAnimation();
        frames.push_back(items.GetFirst()->Property.AnimeIndex);
    }
    // Frames run 1 to 4, then back to 0, and stay at 0 on later beats.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 0, 0}));
}

TEST(OverlayItems, ARepeatItemWrapsAndAOneFrameItemNeverChanges) {
    TDynamicLayer items;
    auto item = Area(1, 0, 0, 5, 5);
    item->Property.Image.AnimeType = atRepeat;
    item->Property.Image.AnimeCount = 2;
    items.Add(std::move(item));
    // A repeat item runs without any hover: frame 0 to 1, then wraps from 1 back to 0. Each step
    // reports a change.
    EXPECT_TRUE(items.StepAnimation());
    EXPECT_EQ(items.GetFirst()->Property.AnimeIndex, 1);
    EXPECT_TRUE(items.StepAnimation());
    EXPECT_EQ(items.GetFirst()->Property.AnimeIndex, 0);
    items.GetFirst()->Property.Image.AnimeCount = 1;
    // With one frame there is nothing to advance, so the step reports no change.
    EXPECT_FALSE(items.StepAnimation());
}

TEST(OverlayItems, ATimerItemCountsDownAndTurnsIntoATimedOutItem) {
    TDynamicLayer items;
    auto item = Area(kAttrSelect, 0, 0, 5, 5);
    item->Property.Image.AnimeType = atTimer;
    item->Property.Image.AnimeCount = 10;
    items.Add(std::move(item));
    std::vector<int32_t> frames;
    for (int32_t seconds = 10; seconds >= 1; --seconds) {
        // The frame is AnimeCount minus the seconds left: 10 seconds gives frame 0, and 1 second
        // gives frame 9.
        items.StepTimerAnimation(seconds);
        frames.push_back(items.GetFirst()->Property.AnimeIndex);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(items.GetFirst()->Property.AttrID, kAttrSelect);
    // At zero seconds the step reports a change, and the item turns into a kAttrTimedOut item with
    // no animation and frame 0.
    EXPECT_TRUE(items.StepTimerAnimation(0));
    EXPECT_EQ(items.GetFirst()->Property.AttrID, kAttrTimedOut);
    EXPECT_EQ(items.GetFirst()->Property.Image.AnimeType, atNone);
    EXPECT_EQ(items.GetFirst()->Property.AnimeIndex, 0);
    // A huge count of seconds (a beat after the time ran out) shows the first frame.
    auto late = Area(1, 0, 0, 5, 5);
    late->Property.Image.AnimeType = atTimer;
    late->Property.Image.AnimeCount = 10;
    late->Property.AnimeIndex = 4;
    items.Add(std::move(late));
    // A count far above AnimeCount would give a negative frame, and the step is expected to clamp
    // it to 0.
    items.StepTimerAnimation(4294967);
    EXPECT_EQ(items.GetFirst()->Property.AnimeIndex, 0);
}

TEST(OverlayItems, KeysMoveTheFocusInReadingOrder) {
    TDynamicLayer items;
    items.Add(Area(1, 0, 20, 10, 5));
    items.Add(Area(2, 0, 0, 10, 5));
    items.Add(Area(3, 0, 10, 10, 5));
    items.Add(Area(4, 0, 30, 10, 5, dmDisable));
    items.Add(Area(5, 0, 40, 10, 5, dmAlways));
    const auto focused = [&] {
        for (const TDynamicLayerList* item = items.GetFirst(); item; item = item->Next.get())
            if (item->Property.Status == dsFocused) return item->Property.AttrID;
        return -1;
    };
    // Only "Always" items may take the focus while items cannot be clicked.
    EXPECT_TRUE(items.MoveFocus(1, false));
    EXPECT_EQ(focused(), 5);
    // The Always item already holds focus and there is no other candidate, so the second move
    // reports no change.
    EXPECT_FALSE(items.MoveFocus(1, false));
    std::vector<int32_t> order;
    for (int i = 0; i < 6; ++i) {
        items.MoveFocus(1, true);
        order.push_back(focused());
    }
    // Reading order follows Top: 2 (0), 3 (10), 1 (20), 4 (30), 5 (40), then it wraps to 2. When
    // clicks are allowed, the disabled-mode item 4 is included.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1, 4, 5, 2}));
    // Moving back from item 2 wraps to the end of the order, item 5.
    items.MoveFocus(-1, true);
    EXPECT_EQ(focused(), 5);
    items.ResetFocus();
    // With nothing focused, moving backward starts from the last item in reading order.
    items.MoveFocus(-1, true);
    EXPECT_EQ(focused(), 5);
}

// ================================================================ redrawing what changed

TEST(OverlayItems, RedrawingTheChangesGivesTheFullPictureAndTouchesOnlyTheirArea) {
    TVekGraphic composite;
    Paint(composite, 40, 30, 0x202020);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) composite.Image->Row32(y)[x] = uint32_t(x * 5 + y * 700);
    TDynamicLayer items;
    items.Add(Tile(1, 2, 2, 10, 4));
    auto blended = Tile(2, 8, 3, 12, 6);  // overlaps the first and the third
    // The blended tile's alpha changes from pixel to pixel, so redrawing it needs the exact
    // composite beneath.
    blended->Picture->SetAlphaMode(core::amBlend);
    for (int y = 0; y < blended->Picture->GetHeight(); ++y)
        for (int x = 0; x < 12; ++x) blended->Picture->Alpha->ScanLine(y)[x] = uint8_t(x * 20 + y * 9);
    items.Add(std::move(blended));
    items.Add(Tile(3, 15, 5, 6, 1));  // one row high: its drawing runs to the bottom
    items.Add(Tile(4, 30, 20, 1, 5));  // one column wide: its drawing runs to the edge
    TVekGraphic shown;
    shown.CopyFrom(composite);
    // shown starts as the full picture, and each later step only patches it.
    items.DrawTo(shown);

    // The plain way: the composite, then every item whole, oldest first.
    const auto full = [&] {
        auto g = std::make_unique<TVekGraphic>();
        g->CopyFrom(composite);
        // Walks from the tail (oldest) along Prev, so newer items land on top, as DrawTo on the
        // chain does.
        for (TDynamicLayerList* item = items.GetLast(); item; item = item->Prev) item->DrawTo(*g);
        return g;
    };
    struct Step {
        const char* what;
        int x, y;  // hover point
        std::vector<int> area;  // left, top, right, bottom redrawn
    };
    // Areas are left, top, right, bottom, with right and bottom exclusive, and each covers the
    // items whose status changed. Focusing item 1 gives 2, 2, 12, 6. Moving to the blended tile
    // adds 8, 3, 20, 9, so the union is 2, 2, 20, 9. The thin item spans 15 to 21 and 5 to 30, and
    // its union with the blended tile is 8, 3, 21, 30. A point over no item only unfocuses item 4,
    // giving 30, 20, 40, 25. Hovering there again changes nothing and yields an empty area.
    for (const Step& s : {Step{"first", 3, 3, {2, 2, 12, 6}}, Step{"blended over both", 10, 7, {2, 2, 20, 9}},
                          Step{"thin", 17, 5, {8, 3, 21, 30}}, Step{"edge item", 30, 22, {15, 5, 40, 30}},
                          Step{"nothing", 39, 0, {30, 20, 40, 25}}, Step{"still nothing", 39, 0, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(s.what);
        items.UpdateHover(s.x, s.y, true);
        const TDLArea redrawn = items.DrawChangesTo(shown, composite);
        // After every step the patched picture must match a redraw from scratch, pixel for pixel.
        EXPECT_TRUE(SamePixels(shown, *full()));
        EXPECT_EQ((std::vector<int>{redrawn.Left, redrawn.Top, redrawn.Right, redrawn.Bottom}), s.area);
    }
    // Countdowns and removals redraw just as exactly.
    items.GetFirst()->Property.Image.AnimeType = atTimer;
    items.StepTimerAnimation(0);
    items.DrawChangesTo(shown, composite);
    EXPECT_TRUE(SamePixels(shown, *full()));
    // Removing items uncovers the composite beneath them, and each removal must be restored
    // exactly.
    for (int32_t id : {2, 4, 1}) {
        items.ClearByAttrID(id);
        items.DrawChangesTo(shown, composite);
        EXPECT_TRUE(SamePixels(shown, *full())) << id;
    }
}
