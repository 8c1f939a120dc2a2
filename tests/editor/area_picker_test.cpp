// links: zeditor Qt6::Test
// The area picker: how a run prepares the window and the area, drags with the mouse (edges,
// moves, the view offset) with snapping and clamping, the cursors, the frame it paints, its
// pop-up menu, how a run ends, and the background later runs show.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/Oqy_ctrl.h"
#include "editor/Scrn_set.h"
#include "editor/Shared_forms.h"
#include "editor_testing.h"
#include "testutil.h"

namespace fs = std::filesystem;
using editor::TfrmScreenSet;

namespace {

// 0xRRGGBB of a picture's pixel.
uint32_t PixelAt(const core::TVekGraphic& picture, int x, int y) { return picture.Image->Row32(y)[x] & 0xFFFFFFu; }

// Compares the blue, green and red bytes one by one and fails on the first that differs by more
// than the tolerance, so 0xD4D4D4 and 0xD6D3D4 are near while 0xD4D4D4 and 0xD7D4D4 are not; it
// absorbs rounding in half-strength blends.
bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// Fills an RGB32 image pixel by pixel from the callback and saves it as PNG; the ASSERT only
// returns from this helper, so a failed save is reported but the calling test goes on.
void WritePng(const fs::path& path, int width, int height, const std::function<QRgb(int, int)>& color) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, color(x, y));
    ASSERT_TRUE(image.save(QString::fromStdString(path.native()), "PNG"));
}

// A grey dot of the grid (0xAAAAAA) at half strength over white.
constexpr uint32_t kGridDot = 0xD4D4D4;
// The colour away from grid dots and pictures, as on the blank screen and around an applied
// picture.
constexpr uint32_t kWhite = 0xFFFFFF;

// Each test gets a fresh temporary directory, a controller opened on a document written there, and
// the shared forms whose area picker is under test. The members are initialized in declaration
// order: dir must precede ctrl, which is built from dir.path(), and forms must precede picker,
// which is taken from it.
class AreaPicker : public ::testing::Test {
protected:
    // With no extra keys the document's screen is 640 by 480, the size every drag and clamp
    // expectation below is worked against.
    void SetUp() override { OpenDocument({}); }

    // Rewrites work.zf3 on every call and reopens it, so one test can switch head-block keys
    // between cases; the extra keys come after FileType and CommandVersion.
    void OpenDocument(const std::vector<std::string>& zorbelKeys) {
        std::vector<std::string> keys = {"FileType=QY3", "CommandVersion=19"};
        keys.insert(keys.end(), zorbelKeys.begin(), zorbelKeys.end());
        edtest::WriteDocument(dir / "work.zf3", edtest::Document(keys));
        ASSERT_TRUE(ctrl.Open(dir / "work.zf3"));
        // Reattached each time because ExecuteWithoutAControllerShowsNothing clears it.
        picker->ZorbelCtrl = &ctrl;
    }

    // A text area, as the message and choice dialogs ask for it.
    void TextArea(int left, int top, int width, int height) {
        // Mode 2 is the text area: no picture file, no auto size and no view drag, so all four
        // edges can be dragged.
        picker->PictureMode = 2;
        picker->Message.clear();
        picker->AutoSize = 0;
        picker->ViewDrag = 0;
        picker->WindowIndex = 0;
        SetArea(left, top, width, height);
    }

    // A picture area, as the picture dialogs ask for it; the picture "pic.png" is written first.
    void PictureArea(int left, int top, int width, int height, uint8_t autoSize) {
        // Mode 1 is the picture area; Prepare loads FileName from the document's directory, so
        // tests write pic.png there before calling it.
        picker->PictureMode = 1;
        picker->FileName = "pic.png";
        picker->AutoSize = autoSize;
        picker->ViewDrag = 0;
        picker->WindowIndex = 0;
        // Reset so divisions from an earlier case cannot shrink this case's cell.
        picker->DivideX = picker->DivideY = 1;
        SetArea(left, top, width, height);
    }

    void SetArea(int left, int top, int width, int height) {
        picker->AreaLeft = left;
        picker->AreaTop = top;
        picker->AreaWidth = width;
        picker->AreaHeight = height;
        // Every new area starts showing the picture from its top-left pixel.
        picker->ViewLeft = picker->ViewTop = 0;
    }

    // Prepared as a run would be, and shown without a modal loop so a test can drive it.
    void Show() {
        // Prepare builds the screen image and the first frame; processEvents lets the show and
        // first paint be handled before any synthetic mouse event arrives.
        picker->Prepare();
        picker->show();
        QCoreApplication::processEvents();
    }

    // The steps run once the modal run has begun; a picker they leave open is a failure, and is
    // closed so the test ends.
    void WhileRunning(std::function<void()> steps) {
        // A zero-time timer fires only once an event loop runs, which here is the modal loop
        // inside Execute; the picker is the context object. Steps that end the run leave it hidden
        // and the lambda returns; otherwise reject ends the loop so Execute returns.
        QTimer::singleShot(0, picker, [this, steps = std::move(steps)] {
            steps();
            if (!picker->isVisible()) return;
            ADD_FAILURE() << "the picker is still open";
            picker->reject();
        });
    }

    // A single move between press and release, so snapping and clamping are judged on the final
    // point only, with no intermediate positions.
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(picker, Qt::LeftButton, {}, from);
        QTest::mouseMove(picker, to);
        QTest::mouseRelease(picker, Qt::LeftButton, {}, to);
    }

    // Left, top, width, height, the order of every expected vector below.
    std::vector<int> Area() const {
        return {picker->AreaLeft, picker->AreaTop, picker->AreaWidth, picker->AreaHeight};
    }

    // Opens the menu with the right button at a blank spot.
    void OpenMenu(QPoint at = QPoint(5, 5)) {
        QTest::mousePress(picker, Qt::RightButton, {}, at);
        QCoreApplication::processEvents();
    }

    void ClickMenuItem(QMenu* menu, QAction* item) {
        ASSERT_TRUE(menu->isVisible());
        // Clicks the centre of the item's rectangle, which requires the menu to be on screen.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QCoreApplication::processEvents();
    }

    // Opens a sub-menu from the keyboard (a click opens it only after a delay) and clicks its item.
    void ClickSubMenuItem(QAction* subMenu, QAction* item) {
        ASSERT_TRUE(picker->PopupMenu->isVisible());
        // Making the sub-menu item active and pressing Right opens its sub-menu at once, so the
        // following click can find it visible.
        picker->PopupMenu->setActiveAction(subMenu);
        QTest::keyClick(picker->PopupMenu, Qt::Key_Right);
        QCoreApplication::processEvents();
        ClickMenuItem(subMenu->menu(), item);
    }

    // These five members are set up in this order for each test; see the fixture comment.
    edtest::Services services;
    testutil::TempDir dir;
    editor::TZorbelCtrl ctrl{dir.path()};
    editor::TSharedForms forms;
    TfrmScreenSet* picker = forms.ScreenSet.get();
};

// The fixture's picker must be the global shared instance, while a separately built one shows the
// constructor's defaults: step 5, one cell, auto size on, blending layer image.
TEST_F(AreaPicker, StartsWithItsDefaultsAndIsTheSharedOne) {
    editor::TfrmScreenSet fresh;
    EXPECT_EQ(editor::frmScreenSet, picker);
    EXPECT_EQ(fresh.ZorbelCtrl, nullptr);
    EXPECT_EQ(fresh.PictureMode, 0);
    EXPECT_EQ(fresh.AutoSize, 1);
    EXPECT_EQ(fresh.ViewDrag, 0);
    EXPECT_EQ(fresh.Step, 5);
    EXPECT_EQ(fresh.DivideX, 1);
    EXPECT_EQ(fresh.DivideY, 1);
    EXPECT_EQ(fresh.Changed, 0);
    EXPECT_EQ(fresh.LayerImage->AlphaMode, core::amBlend);
    EXPECT_EQ(fresh.windowTitle(), QString::fromUtf8("レイヤーの配置設定"));
}

// Without a controller Execute returns false before showing anything, leaving Changed and the area
// as handed over.
TEST_F(AreaPicker, ExecuteWithoutAControllerShowsNothing) {
    picker->ZorbelCtrl = nullptr;
    TextArea(0, 0, 0, 0);
    EXPECT_FALSE(picker->Execute());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->Changed, 0);
    EXPECT_EQ(Area(), (std::vector<int>{0, 0, 0, 0}));
}

// Index 0 takes ImageWidth and ImageHeight from the head block, each falling back to 640 or 480 on
// its own when out of range (99999 by 240 gives 640 by 240); indexes 1, 2 and 5 have fixed sizes;
// index 7 is unknown, is reset to 0 and gets the screen size. The screen image must match the
// window size in every case.
TEST_F(AreaPicker, WindowSizeComesFromTheWindowsHeadBlock) {
    struct Case {
        std::vector<std::string> keys;
        int index;
        QSize size;
    };
    const Case cases[] = {
        {{}, 0, {640, 480}},
        {{"ImageWidth=320", "ImageHeight=240"}, 0, {320, 240}},
        {{"ImageWidth=0", "ImageHeight=-5"}, 0, {640, 480}},           // no picture takes these
        {{"ImageWidth=99999", "ImageHeight=240"}, 0, {640, 240}},
        {{}, 1, {520, 110}},
        {{}, 2, {400, 110}},
        {{}, 5, {100, 100}},
        {{"ImageWidth=320", "ImageHeight=240"}, 7, {320, 240}},         // an unknown window is the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        OpenDocument(c.keys);
        TextArea(0, 0, 10, 10);
        picker->WindowIndex = c.index;
        picker->Prepare();
        EXPECT_EQ(picker->size(), c.size);
        EXPECT_EQ(QSize(picker->ScreenImage->GetWidth(), picker->ScreenImage->GetHeight()), c.size);
        EXPECT_EQ(picker->WindowIndex, c.index == 7 ? 0 : c.index);
    }
}

// Text cases: a zero width or height stretches the area to the screen's far edges, 640 − 100 = 540
// and 480 − 30 = 450; an area starting beyond the screen keeps 1 by 1; from INT_MIN the width
// saturates at INT_MAX rather than wrapping. Picture cases: in 3 by 2 cells of a 300 by 200
// picture the 50 by 50 area becomes 300/3 by 200/2 = 100 by 100; a zero size or auto size turns
// auto size on and takes the whole picture; divisions below 1 are raised to 1; 300/500 cells would
// round to zero, so a pixel is kept.
TEST_F(AreaPicker, PreparationGivesTheAreaItsFirstSize) {
    WritePng(dir / "pic.png", 300, 200, [](int, int) { return qRgb(0, 0, 255); });
    struct Case {
        const char* what;
        uint8_t mode;
        std::vector<int> area;  // left, top, width, height handed over
        uint8_t autoSize;
        int divideX, divideY;
        std::vector<int> expected;
        uint8_t autoSizeAfter;
    };
    const Case cases[] = {
        {"text, no width", 2, {100, 30, 0, 77}, 0, 1, 1, {100, 30, 540, 450}, 0},
        {"text, no height", 2, {100, 30, 200, 0}, 0, 1, 1, {100, 30, 540, 450}, 0},
        {"text, kept", 2, {100, 30, 200, 60}, 0, 1, 1, {100, 30, 200, 60}, 0},
        {"text beyond the screen keeps a pixel", 2, {700, 500, 0, 0}, 0, 1, 1, {700, 500, 1, 1}, 0},
        {"text from far left", 2, {INT_MIN, 0, 0, 10}, 0, 1, 1, {INT_MIN, 0, INT_MAX, 480}, 0},
        {"picture in 3 x 2 cells", 1, {10, 20, 50, 50}, 0, 3, 2, {10, 20, 100, 100}, 0},
        {"picture, no size: auto size", 1, {10, 20, 0, 0}, 0, 1, 1, {10, 20, 300, 200}, 1},
        {"picture, auto size", 1, {10, 20, 50, 50}, 1, 1, 1, {10, 20, 300, 200}, 1},
        {"picture, own size", 1, {10, 20, 50, 60}, 0, 1, 1, {10, 20, 50, 60}, 0},
        {"picture, divisions below 1", 1, {0, 0, 0, 0}, 0, 0, -3, {0, 0, 300, 200}, 1},
        {"more cells than pixels keep a pixel", 1, {0, 0, 5, 5}, 0, 500, 1000, {0, 0, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode == 1)
            PictureArea(c.area[0], c.area[1], c.area[2], c.area[3], c.autoSize);
        else
            TextArea(c.area[0], c.area[1], c.area[2], c.area[3]);
        picker->DivideX = c.divideX;
        picker->DivideY = c.divideY;
        picker->Prepare();
        EXPECT_EQ(Area(), c.expected);
        EXPECT_EQ(picker->AutoSize, c.autoSizeAfter);
        EXPECT_EQ(picker->PictureMode, c.mode);
        EXPECT_GE(picker->DivideX, 1);
        EXPECT_GE(picker->DivideY, 1);
        // The frame's top-left corner is set from the prepared area.
        EXPECT_EQ(picker->RectTopLeft, QPoint(c.expected[0], c.expected[1]));
    }
}

// A missing file and a non-PNG file are handled alike: the run turns into a text area showing the
// error message, and the divisions are reset to 1.
TEST_F(AreaPicker, APictureThatCannotBeLoadedIsShownAsText) {
    testutil::WriteFileBytes(dir / "broken.png", "not a picture");
    for (const char* name : {"missing.png", "broken.png"}) {
        SCOPED_TRACE(name);
        PictureArea(100, 100, 300, 100, 1);
        picker->FileName = name;
        picker->DivideX = 3;
        picker->Prepare();
        EXPECT_EQ(picker->PictureMode, 2);
        EXPECT_EQ(picker->Message, std::string("Can't open file : ") + name);
        EXPECT_EQ(picker->DivideX, 1);
        EXPECT_EQ(picker->DivideY, 1);
        // The text is drawn in the area: dark pixels there, none elsewhere on the first rows.
        int dark = 0;
        // Counts pixels whose blue byte is below 0x60 in the area's first 30 rows, where the
        // message text is drawn; row 50 lies above the area and must stay light.
        for (int y = 100; y < 130; ++y)
            for (int x = 100; x < 400; ++x) dark += (PixelAt(*picker->ScreenImage, x, y) & 0xFF) < 0x60;
        EXPECT_GT(dark, 20);
        for (int x = 0; x < 640; ++x) EXPECT_GE(PixelAt(*picker->ScreenImage, x, 50) & 0xFF, 0xC0u);
    }
}

// Each picture pixel encodes its own position, red = x and green = y. With view offset (30, 20),
// screen (100, 50) shows picture (30, 20), i.e. 0x1E1407, and screen (159, 89) shows (30 + 59, 20
// + 39) = (89, 59), i.e. 0x593B07. (160, 90) lies just past the 60 by 40 area and shows the grid.
TEST_F(AreaPicker, RedrawShowsThePictureFromTheViewOffsetOverTheGrid) {
    WritePng(dir / "pic.png", 200, 100, [](int x, int y) { return qRgb(x, y, 7); });
    PictureArea(100, 50, 60, 40, 0);
    picker->ViewLeft = 30;
    picker->ViewTop = 20;
    picker->Prepare();
    EXPECT_EQ(PixelAt(*picker->ScreenImage, 100, 50), 0x1E1407u);  // picture pixel 30, 20
    EXPECT_EQ(PixelAt(*picker->ScreenImage, 159, 89), 0x593B07u);   // picture pixel 89, 59
    EXPECT_TRUE(Near(PixelAt(*picker->ScreenImage, 160, 90), kGridDot)) << std::hex << PixelAt(*picker->ScreenImage, 160, 90);
    EXPECT_TRUE(Near(PixelAt(*picker->ScreenImage, 0, 0), kGridDot));
    EXPECT_TRUE(Near(PixelAt(*picker->ScreenImage, 5, 5), kWhite));
}

// The right edge stays at 250, so width is 250 − left. Step 5 floors 13 to 10, step 10 floors 37
// to 30, step 1 keeps 13; negative positions stop at 0; 400 lies past the right edge, so left
// stops at 249 and the width is 1.
TEST_F(AreaPicker, DraggingTheLeftEdgeSnapsAndStopsAtTheScreen) {
    struct Case {
        int step;
        int toX;
        int left;
    };
    const Case cases[] = {
        {5, 13, 10}, {1, 13, 13}, {10, 37, 30}, {5, -3, 0}, {1, -3, 0}, {1, -40, 0},
        {1, 400, 249},  // past the right edge: one pixel stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toX);
        TextArea(50, 50, 200, 100);
        picker->Step = c.step;
        Show();
        Drag({50, 100}, {c.toX, 100});
        EXPECT_EQ(Area(), (std::vector<int>{c.left, 50, 250 - c.left, 100}));
        picker->hide();
    }
}

// Right edge 250 to 403 snaps to 400, giving width 350; grabbed at 251 and dragged off screen it
// stops at 640, giving width 590. Top grabbed at 48 goes to 22, snapped to 20, giving height 130.
// Bottom 478 snaps to 475, giving height 425, and off screen stops at 480. The top-left corner
// grabbed at (51, 51) moves both edges to (10, 30). Pressing exactly on the corner point or 4
// pixels beside an edge neither resizes nor moves.
TEST_F(AreaPicker, DraggingEdgesAndCorners) {
    struct Case {
        const char* what;
        QPoint from, to;
        std::vector<int> area;
    };
    // The area is 50,50 – 250,150 at step 5.
    const Case cases[] = {
        {"right edge", {250, 100}, {403, 100}, {50, 50, 350, 100}},
        {"right edge beyond the screen", {251, 100}, {900, 100}, {50, 50, 590, 100}},
        {"top edge", {100, 48}, {100, 22}, {50, 20, 200, 130}},
        {"bottom edge", {100, 152}, {100, 478}, {50, 50, 200, 425}},
        {"bottom edge beyond the screen", {100, 150}, {100, 999}, {50, 50, 200, 430}},
        {"top-left corner", {51, 51}, {12, 34}, {10, 30, 240, 120}},
        {"bottom-right corner", {249, 149}, {300, 200}, {50, 50, 250, 150}},
        {"corner itself arms nothing", {50, 50}, {10, 10}, {50, 50, 200, 100}},
        {"beside an edge", {46, 100}, {10, 100}, {50, 50, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextArea(50, 50, 200, 100);
        picker->Step = 5;
        Show();
        Drag(c.from, c.to);
        EXPECT_EQ(Area(), c.area);
        picker->hide();
    }
}

// A 120 by 80 picture in one cell: the right edge stops at the picture's width, 120. Dragging the
// left edge out would make the width exceed 120, so the area stays put; the bottom edge stops at
// height 80. With auto size the area is the whole picture, and an edge press does nothing.
TEST_F(AreaPicker, PictureEdgesStayWithinOneCellAndAutoSizeLocksThem) {
    WritePng(dir / "pic.png", 120, 80, [](int, int) { return qRgb(255, 0, 0); });
    PictureArea(100, 100, 60, 40, 0);
    Show();
    Drag({160, 120}, {400, 120});
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 120, 40}));
    Drag({100, 120}, {10, 120});
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 120, 40}));  // the right edge kept the cell
    Drag({150, 140}, {150, 400});
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 120, 80}));
    picker->hide();

    PictureArea(100, 100, 60, 40, 1);
    Show();
    ASSERT_EQ(Area(), (std::vector<int>{100, 100, 120, 80}));
    Drag({220, 150}, {300, 150});  // on the right edge: no drag with auto size
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 120, 80}));
}

// From (150, 125) to (183, 141) is a move of (33, 16): step 5 floors it to (30, 15), step 1 keeps
// it. Moves stop where the area still fits: 640 − 100 = 540, 480 − 50 = 430 and the top-left
// corner (0, 0). An area wider than the screen is placed at 0 and cut to 640.
TEST_F(AreaPicker, MovingSnapsAndStaysOnTheScreen) {
    struct Case {
        const char* what;
        std::vector<int> start;
        int step;
        QPoint from, to;
        std::vector<int> area;
    };
    const Case cases[] = {
        {"snapped", {100, 100, 100, 50}, 5, {150, 125}, {183, 141}, {130, 115, 100, 50}},
        {"one pixel", {100, 100, 100, 50}, 1, {150, 125}, {183, 141}, {133, 116, 100, 50}},
        {"past the right edge keeps the width", {500, 100, 100, 50}, 5, {550, 125}, {630, 125}, {540, 100, 100, 50}},
        {"past the top-left corner", {100, 100, 100, 50}, 5, {150, 125}, {10, 5}, {0, 0, 100, 50}},
        {"past the bottom", {100, 400, 100, 50}, 5, {150, 425}, {150, 475}, {100, 430, 100, 50}},
        {"wider than the screen starts at 0", {50, 100, 800, 50}, 5, {150, 125}, {160, 125}, {0, 100, 640, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextArea(c.start[0], c.start[1], c.start[2], c.start[3]);
        picker->Step = c.step;
        Show();
        Drag(c.from, c.to);
        EXPECT_EQ(Area(), c.area);
        picker->hide();
    }
}

// A click at (320, 5) misses every area but its release still clamps it. An area starting at
// INT_MAX − 10 ends at 630, 470 cut to 10 by 10; one starting at INT_MIN ends at 0, 0 with its
// size kept.
TEST_F(AreaPicker, AReleaseClampsAnAreaThatBeganOffTheScreen) {
    struct Case {
        const char* what;
        std::vector<int> start;
        std::vector<int> area;
    };
    const Case cases[] = {
        {"wider than the screen", {50, 100, 800, 50}, {0, 100, 640, 50}},
        {"beyond the right edge", {700, 100, 100, 50}, {540, 100, 100, 50}},
        {"far beyond", {INT_MAX - 10, INT_MAX - 10, 100, 100}, {630, 470, 10, 10}},
        {"far before", {INT_MIN, INT_MIN, 100, 100}, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextArea(c.start[0], c.start[1], c.start[2], c.start[3]);
        Show();
        QTest::mouseClick(picker, Qt::LeftButton, {}, {320, 5});
        EXPECT_EQ(Area(), c.area);
        EXPECT_EQ(picker->RectTopLeft, QPoint(c.area[0], c.area[1]));
        picker->hide();
    }
}

// In view mode a drag moves the offset against the mouse: (150, 125) to (112, 107) is (−38, −18),
// floored by step 5 to an offset of (35, 15). Screen (100, 100) then shows picture (35, 15), i.e.
// 0x230F07. Dragging on to (1, 1) stops at 200 − 100 and 100 − 50, and screen (199, 149) shows
// picture (199, 99), i.e. 0xC76307.
TEST_F(AreaPicker, ViewDragMovesTheShownPartWithinTheCell) {
    WritePng(dir / "pic.png", 200, 100, [](int x, int y) { return qRgb(x, y, 7); });
    PictureArea(100, 100, 100, 50, 0);
    picker->ViewDrag = 1;
    Show();
    QTest::mousePress(picker, Qt::LeftButton, {}, {150, 125});
    QTest::mouseMove(picker, {112, 107});
    // The picture follows while the button is held.
    EXPECT_EQ(picker->ViewLeft, 35);
    EXPECT_EQ(picker->ViewTop, 15);
    EXPECT_EQ(PixelAt(*picker->ScreenImage, 100, 100), 0x230F07u);
    QTest::mouseMove(picker, {1, 1});
    QTest::mouseRelease(picker, Qt::LeftButton, {}, {1, 1});
    // Held inside the picture: 200 - 100 and 100 - 50.
    EXPECT_EQ(picker->ViewLeft, 100);
    EXPECT_EQ(picker->ViewTop, 50);
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 100, 50}));
    EXPECT_EQ(PixelAt(*picker->ScreenImage, 199, 149), 0xC76307u);
}

// A release in area mode zeroes the view offset even when the area itself does not change, so
// screen (100, 100) shows picture (0, 0), i.e. 0x000007.
TEST_F(AreaPicker, AReleaseInTheAreaModeResetsTheViewOffset) {
    WritePng(dir / "pic.png", 200, 100, [](int x, int y) { return qRgb(x, y, 7); });
    PictureArea(100, 100, 100, 50, 0);
    picker->ViewLeft = 20;
    picker->ViewTop = 10;
    Show();
    EXPECT_EQ(picker->ViewLeft, 20);
    QTest::mouseClick(picker, Qt::LeftButton, {}, {400, 400});
    EXPECT_EQ(picker->ViewLeft, 0);
    EXPECT_EQ(picker->ViewTop, 0);
    EXPECT_EQ(PixelAt(*picker->ScreenImage, 100, 100), 0x000007u);
}

// Text column: the left edge at 100 reacts from 100 to 102 but not at 97 or 103, and moving starts
// at 104; the corner point (100, 100) is an arrow. Locked column: with auto size no edge gives a
// resize cursor, but the inside still moves.
TEST_F(AreaPicker, CursorFollowsTheEdgesAndTheInside) {
    WritePng(dir / "pic.png", 200, 100, [](int, int) { return qRgb(0, 0, 0); });
    struct Case {
        QPoint at;
        Qt::CursorShape text;     // text area, edges free
        Qt::CursorShape locked;   // picture with auto size
    };
    // Both areas are 100,100 – 300,200.
    const Case cases[] = {
        {{100, 150}, Qt::SizeHorCursor, Qt::ArrowCursor},
        {{97, 150}, Qt::ArrowCursor, Qt::ArrowCursor},
        {{102, 150}, Qt::SizeHorCursor, Qt::ArrowCursor},
        {{103, 150}, Qt::ArrowCursor, Qt::ArrowCursor},
        {{104, 150}, Qt::SizeAllCursor, Qt::SizeAllCursor},
        {{302, 150}, Qt::SizeHorCursor, Qt::ArrowCursor},
        {{100, 100}, Qt::ArrowCursor, Qt::ArrowCursor},
        {{200, 101}, Qt::SizeVerCursor, Qt::ArrowCursor},
        {{200, 198}, Qt::SizeVerCursor, Qt::ArrowCursor},
        {{200, 150}, Qt::SizeAllCursor, Qt::SizeAllCursor},
        {{400, 400}, Qt::ArrowCursor, Qt::ArrowCursor},
    };
    // The same points are checked first on a text area, then on an auto-sized picture at the same
    // place.
    for (const bool locked : {false, true}) {
        if (locked)
            PictureArea(100, 100, 200, 100, 1);
        else
            TextArea(100, 100, 200, 100);
        Show();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << (locked ? " locked" : " text"));
            QTest::mouseMove(picker, c.at);
            EXPECT_EQ(picker->cursor().shape(), locked ? c.locked : c.text);
        }
        picker->hide();
    }
}

// The area 100,60 by 50 by 30 has corners (100, 60) and (149, 89). On the frame the shown pixel is
// the complement of the screen image; dashes are four pixels long, so 100 to 103 are drawn and 104
// and 105 are not. Inside, outside and just beyond the outline, the screen image shows unchanged.
TEST_F(AreaPicker, FrameIsADashedInvertedOutlineOfTheArea) {
    TextArea(100, 60, 50, 30);
    Show();
    const QImage shown = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(640, 480));
    const auto screen = [this](int x, int y) { return PixelAt(*picker->ScreenImage, x, y); };
    const auto onScreen = [&shown](int x, int y) { return shown.pixel(x, y) & 0xFFFFFFu; };
    // Dashes of four along the outline, clockwise from the top-left corner, all four corners on.
    for (const QPoint p : {QPoint(100, 60), QPoint(103, 60), QPoint(149, 60), QPoint(149, 89), QPoint(100, 89),
                           QPoint(149, 61)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_EQ(onScreen(p.x(), p.y()), ~screen(p.x(), p.y()) & 0xFFFFFFu);
    }
    for (const QPoint p : {QPoint(104, 60), QPoint(105, 60), QPoint(120, 75), QPoint(99, 60), QPoint(150, 75),
                           QPoint(400, 300)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_EQ(onScreen(p.x(), p.y()), screen(p.x(), p.y()));
    }

    // Drawing the frame twice leaves the picture as it was, also for an area partly off the client.
    for (const std::vector<int>& rect : {std::vector<int>{100, 60, 150, 90}, {-20, 400, 700, 500}, {5, 5, 6, 6}}) {
        // Corners are set directly, including one rectangle reaching past the 640 by 480 image on
        // three sides.
        picker->RectTopLeft = QPoint(rect[0], rect[1]);
        picker->RectBottomRight = QPoint(rect[2], rect[3]);
        QImage image = picker->ScreenImage->Image->ToQImage();
        const QImage before = image.copy();
        {
            QPainter painter(&image);
            picker->DrawFrame(painter);
        }
        // The first draw must change the image; the second must invert the same pixels back,
        // restoring it exactly.
        EXPECT_NE(image, before);
        {
            QPainter painter(&image);
            picker->DrawFrame(painter);
        }
        EXPECT_EQ(image, before);
    }
}

// While the button is held the frame is drawn at the moved place, (100, 100) + (20, 10) at step 1,
// over an unchanged screen image, so the old corner shows no frame; the area fields change only on
// release.
TEST_F(AreaPicker, FrameFollowsAMoveBeforeThePictureDoes) {
    TextArea(100, 100, 100, 50);
    picker->Step = 1;
    Show();
    QTest::mousePress(picker, Qt::LeftButton, {}, {150, 125});
    QTest::mouseMove(picker, {170, 135});
    const QImage shown = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(120, 110) & 0xFFFFFFu, ~PixelAt(*picker->ScreenImage, 120, 110) & 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(100, 100) & 0xFFFFFFu, PixelAt(*picker->ScreenImage, 100, 100));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, {170, 135});
    EXPECT_EQ(Area(), (std::vector<int>{120, 110, 100, 50}));
}

// Picture-only items are hidden for a text area, and the drag-mode sub-menu is also disabled there
// and under auto size. Exactly one drag mode and one step item are checked, matching ViewDrag and
// Step. The menu must open at the clicked point, within 2 pixels.
TEST_F(AreaPicker, MenuShowsTheStatesOfTheRun) {
    WritePng(dir / "pic.png", 200, 100, [](int, int) { return qRgb(0, 0, 0); });
    struct Case {
        const char* what;
        uint8_t mode, autoSize, viewDrag;
        int step;
        bool pictureItems, dragModeEnabled;
    };
    const Case cases[] = {
        {"text", 2, 0, 0, 5, false, false},  // hidden items are disabled too
        {"picture, auto size", 1, 1, 0, 1, true, false},
        {"picture, view mode", 1, 0, 1, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode == 1)
            PictureArea(100, 100, 50, 50, c.autoSize);
        else
            TextArea(100, 100, 50, 50);
        picker->ViewDrag = c.viewDrag;
        picker->Step = c.step;
        Show();
        EXPECT_FALSE(picker->PopupMenu->isVisible());  // it opens only on the right button
        OpenMenu({300, 300});
        ASSERT_TRUE(picker->PopupMenu->isVisible());
        EXPECT_EQ(picker->popDragMode->isVisible(), c.pictureItems);
        EXPECT_EQ(picker->popDragMode->isEnabled(), c.dragModeEnabled);
        EXPECT_EQ(picker->popDragMode_ImageArea->isChecked(), c.viewDrag == 0);
        EXPECT_EQ(picker->popDragMode_ViewArea->isChecked(), c.viewDrag == 1);
        EXPECT_EQ(picker->popAutoSize->isVisible(), c.pictureItems);
        EXPECT_EQ(picker->popAutoSize->isChecked(), c.autoSize == 1);
        EXPECT_EQ(picker->popMovePoint1->isChecked(), c.step == 1);
        EXPECT_EQ(picker->popMovePoint5->isChecked(), c.step == 5);
        EXPECT_EQ(picker->popMovePoint10->isChecked(), c.step == 10);
        for (QAction* item : {picker->popMouseMovePoint, picker->popDirectInput, picker->popHelp, picker->popExit})
            EXPECT_TRUE(item->isVisible());
        // Opened at the mouse.
        EXPECT_LE((picker->PopupMenu->pos() - picker->mapToGlobal(QPoint(300, 300))).manhattanLength(), 2);
        picker->PopupMenu->hide();
        picker->hide();
    }

    // Captions and separators in the menu's order.
    QStringList captions;
    // Separators are written as "-", so the joined string fixes both the captions and where the
    // separators sit.
    for (QAction* item : picker->PopupMenu->actions()) captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(captions.join(QLatin1Char('|')),
              QString::fromUtf8("表示位置設定モード|画像サイズに合わせる|-|マウスの移動ポイント数|座標を数値入力する|ヘルプ|-|設定終了"));
    for (QAction* item : {picker->popDragMode_ImageArea, picker->popDragMode_ViewArea, picker->popMovePoint1,
                          picker->popMovePoint5, picker->popMovePoint10})
        EXPECT_FALSE(item->text().isEmpty());
    EXPECT_EQ(picker->popMovePoint10->text(), QString::fromUtf8("１０ドット単位"));
    EXPECT_EQ(picker->popDragMode_ViewArea->text(), QString::fromUtf8("画像内の表示部分を表示する"));
    EXPECT_EQ(picker->findChild<QAction*>(QStringLiteral("popDragMode")), picker->popDragMode);
}

// Step 10 chosen from its sub-menu closes the menu; a view drag of −27 then floors to an offset of
// 20 without moving the area.
TEST_F(AreaPicker, MenuItemsChangeTheStepTheModeAndTheAutoSize) {
    WritePng(dir / "pic.png", 200, 100, [](int x, int y) { return qRgb(x, y, 7); });
    PictureArea(100, 100, 100, 50, 0);
    Show();

    // The step, through its sub-menu.
    OpenMenu();
    ClickSubMenuItem(picker->popMouseMovePoint, picker->popMovePoint10);
    EXPECT_EQ(picker->Step, 10);
    EXPECT_FALSE(picker->PopupMenu->isVisible());

    // The view mode, then a view drag snapped by 10.
    OpenMenu();
    ClickSubMenuItem(picker->popDragMode, picker->popDragMode_ViewArea);
    EXPECT_EQ(picker->ViewDrag, 1);
    Drag({150, 125}, {123, 125});
    EXPECT_EQ(picker->ViewLeft, 20);
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 100, 50}));

    // Auto size on in the view mode: back to the area mode, the frame one cell.
    OpenMenu();
    // Turning auto size on leaves view mode; the area fields read 640 by 480 while the frame
    // already spans the 200 by 100 picture from (100, 100), and the next release copies the frame
    // into the area and resets the view offset.
    ClickMenuItem(picker->PopupMenu, picker->popAutoSize);
    EXPECT_EQ(picker->AutoSize, 1);
    EXPECT_EQ(picker->ViewDrag, 0);
    EXPECT_EQ(picker->AreaWidth, 640);
    EXPECT_EQ(picker->AreaHeight, 480);
    EXPECT_EQ(picker->RectBottomRight, QPoint(300, 200));
    QTest::mouseClick(picker, Qt::LeftButton, {}, {500, 400});
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 200, 100}));
    EXPECT_EQ(picker->ViewLeft, 0);

    // And off again: the edges can be dragged.
    OpenMenu();
    // Auto size off again frees the edges: the right edge 300 dragged to 250 gives width 150.
    ClickMenuItem(picker->PopupMenu, picker->popAutoSize);
    EXPECT_EQ(picker->AutoSize, 0);
    Drag({300, 150}, {250, 150});
    EXPECT_EQ(Area(), (std::vector<int>{100, 100, 150, 100}));

    // The view mode items do nothing for a text area.
    picker->hide();
    TextArea(10, 10, 50, 50);
    Show();
    // Triggered directly because the item is hidden for a text area; ViewDrag stays 0.
    picker->popDragMode_ViewArea->trigger();
    EXPECT_EQ(picker->ViewDrag, 0);

    // Numeric entry and help leave everything as it was.
    OpenMenu();
    ClickMenuItem(picker->PopupMenu, picker->popHelp);
    OpenMenu();
    ClickMenuItem(picker->PopupMenu, picker->popDirectInput);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(Area(), (std::vector<int>{10, 10, 50, 50}));
}

// Only the exit item ends the modal run with true and marks the area changed. Step 1 keeps the
// drag exact: (20, 10) moves the area to (120, 110).
TEST_F(AreaPicker, ExecuteEndsWithOkOnlyThroughTheMenu) {
    TextArea(100, 100, 100, 50);
    picker->Step = 1;
    WhileRunning([this] {
        Drag({150, 125}, {170, 135});
        OpenMenu();
        ClickMenuItem(picker->PopupMenu, picker->popExit);
    });
    EXPECT_TRUE(picker->Execute());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->Changed, 1);
    EXPECT_EQ(Area(), (std::vector<int>{120, 110, 100, 50}));

    // The close box is a cancel, and the area stays as dragged.
    picker->ClearChanged();
    EXPECT_EQ(picker->Changed, 0);
    TextArea(100, 100, 100, 50);
    WhileRunning([this] {
        Drag({150, 125}, {160, 125});
        picker->close();
    });
    EXPECT_FALSE(picker->Execute());
    EXPECT_EQ(picker->Changed, 1);
    EXPECT_EQ(Area(), (std::vector<int>{110, 100, 100, 50}));
}

// Each run is rejected at once. background prepares a small text area at (400, 300), away from the
// points read, and returns a screen pixel as a later run would show it.
TEST_F(AreaPicker, AppliedPicturesShowAtHalfStrengthInLaterRuns) {
    WritePng(dir / "pic.png", 40, 30, [](int, int) { return qRgb(255, 0, 0); });
    const auto run = [this] {
        WhileRunning([this] { picker->reject(); });
        picker->Execute();
    };
    const auto background = [this](int x, int y) {
        TextArea(400, 300, 20, 20);
        picker->Prepare();
        return PixelAt(*picker->ScreenImage, x, y);
    };

    // Not applied: cleared before the dialog's OK.
    PictureArea(100, 50, 0, 0, 1);
    // Clearing Changed before ApplyChanges keeps the red picture off later screens.
    run();
    picker->ClearChanged();
    picker->ApplyChanges();
    EXPECT_TRUE(Near(background(115, 55), kWhite));

    PictureArea(100, 50, 0, 0, 1);
    run();
    // Applying a changed run draws the 40 by 30 red picture at half strength over white, 0xFF7F7F,
    // from (100, 50) to (139, 79), and resets Changed; (140, 55) is just past it.
    picker->ApplyChanges();
    EXPECT_EQ(picker->Changed, 0);
    EXPECT_TRUE(Near(background(115, 55), 0xFF7F7F)) << std::hex << background(115, 55);
    EXPECT_TRUE(Near(background(138, 78), 0xFF7F7F));
    EXPECT_TRUE(Near(background(140, 55), kWhite));
    // The grid is drawn again, over the picture too.
    EXPECT_TRUE(Near(background(99, 59), kGridDot));
    EXPECT_TRUE(Near(background(109, 59), kGridDot));

    // A second apply without a run adds nothing.
    PictureArea(300, 50, 0, 0, 1);
    // Prepare alone does not set Changed, which is still 0 from the last apply, so nothing is
    // drawn at (300, 50).
    picker->Prepare();
    picker->ApplyChanges();
    EXPECT_TRUE(Near(background(315, 55), kWhite));
}

}  // namespace
