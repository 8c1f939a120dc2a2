// links: zplayer Qt6::Test
// The message display as a user meets it, headless on a fake clock: tagged texts revealed up to
// each stop, what window 0 shows there, the wait marks and their blinking, the input that goes
// on, and how little of the screen a revealed character redraws.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;

namespace {

// The wait marks of the test's own library: two solid frames side by side, so a look at the
// screen tells which mark shows and which of its frames.
constexpr int kMarkWidth = 6;  // one frame
constexpr int kMarkHeight = 8;
const QColor kKeyFrame0(255, 0, 0), kKeyFrame1(0, 0, 255);
const QColor kPageFrame0(0, 160, 0), kPageFrame1(255, 200, 0);

std::string Png(QColor left, QColor right) {
    QImage image(kMarkWidth * 2, kMarkHeight, QImage::Format_RGB32);
    for (int y = 0; y < kMarkHeight; ++y)
        for (int x = 0; x < kMarkWidth * 2; ++x) image.setPixelColor(x, y, x < kMarkWidth ? left : right);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Page(const std::string& name, const std::string& lines) {
    return "<Page=\"" + name + "\">\r\n" + lines + "<Page End>\r\n";
}
std::string Book(const std::string& name, const std::string& pages) {
    return "<Book=\"" + name + "\">\r\n" + pages + "<Book End>\r\n";
}
std::string Document(const std::string& books, const std::string& extraHead = "") {
    return sj("/// test work\r\n<Head=\"Zorbel\">\r\nTitle=message\r\nFileType=QY3\r\nCommandVersion=19\r\n" + extraHead +
              "<Head End>\r\n" + books);
}

void WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    core::SatchelWriter writer;
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, "QY3LIB");
    ASSERT_EQ(core::SFileEx_CreateWriter(writer, path), 1);
    for (const auto& [name, data] : entries) {
        ASSERT_EQ(core::SFileEx_BeginEntry(writer, name), 1);
        core::SFileEx_WriteEntry(data.data(), 1, data.size(), writer);
        ASSERT_EQ(core::SFileEx_EndEntry(writer), 1);
    }
    ASSERT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
}

// The lines of a @MessageDraw (UTF-8); extra holds further keys, such as the area.
std::string MessageLines(const std::string& text, const std::string& effect = "Auto", const std::string& extra = "") {
    return "MessageDraw.Text=" + text + "\r\nMessageDraw.Effect=" + effect + "\r\n" + extra + "@MessageDraw\r\n";
}

// After the message: %done% becomes 1, then a wait that no input ends keeps the play open.
constexpr char kAfter[] = "ValueCtrl.ValueVar=%done%\r\nValueCtrl.LeftValue=1\r\n@ValueCtrl\r\n@Wait\r\n";

// A player on a work of one start page, with the test's library beside it, on a fake clock.
struct Player {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    std::unique_ptr<player::TfrmMain> form;

    explicit Player(const std::string& startPage, const std::string& extraHead = "") {
        const std::string system = Book("_system", Page("_init", "@Return\r\n") + Page("_timer", "@Return\r\n") +
                                                       Page("_reload", "@Return\r\n"));
        WriteArchive(folder / "zorbelplay.zml", {{"system.zf3", Document(system)},
                                                 {"_keywait_char.png", Png(kKeyFrame0, kKeyFrame1)},
                                                 {"_pagewait_char.png", Png(kPageFrame0, kPageFrame1)}});
        testutil::WriteFileBytes((folder / "story.zf3").string(),
                                 Document(Book("スタートブック", Page("スタートページ", startPage)), extraHead));
        form = std::make_unique<player::TfrmMain>(folder / "story.zf3", folder);
        form->FormShow();
    }

    void Tick() { form->MainTimerTimer(); }
    player::TZorbelProcess& Process() { return *form->AccessControl->Process; }
    bool Done() { return form->AccessControl->Variables->EvalValue("%done%") == 1; }
    bool Waiting() { return Process().PlayerMode == player::pmMessageWait; }
};

// What window 0 shows once the text is drawn with Effect "None" into the same area: the
// picture every stop of the reveal must match.
QImage DrawnAtOnce(const std::string& text, const std::string& extra, const std::string& setup = "") {
    Player p(setup + MessageLines(text, "None", extra) + kAfter);
    p.Tick();
    EXPECT_TRUE(p.Done()) << text;
    return p.form->Shown();
}

// The smallest rectangle holding every pixel in which the two pictures differ.
QRect Difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// The smallest rectangle holding the text's ink (any pixel that is not white).
QRect Ink(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white)) box |= QRect(x, y, 1, 1);
    return box;
}

bool Filled(const QImage& image, const QRect& area, const QColor& color) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != color) return false;
    return true;
}

enum class Input { None, Click, Space, Enter };
enum class Mark { None, Key, Page };

void Give(player::TfrmMain& form, Input input) {
    switch (input) {
        case Input::None: break;
        case Input::Click: QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(3, 3)); break;
        case Input::Space: QTest::keyClick(&form, Qt::Key_Space); break;
        case Input::Enter: QTest::keyClick(&form, Qt::Key_Return); break;
    }
}

struct Stop {
    Input input;        // given before the tick
    uint32_t advance;   // ms the clock moves before the tick
    std::string shows;  // the tagged text whose drawing window 0 shows (UTF-8)
    Mark mark;
    bool done;          // the message is over and the next command ran
};

}  // namespace

TEST(MessageDisplay, EachTextStopsWhereItsTagsSayAndShowsWhatWasRevealed) {
    const std::string area = "MessageDraw.Layer.Move=1\r\nMessageDraw.Area.Left=100\r\nMessageDraw.Area.Top=200\r\n"
                             "MessageDraw.Area.Width=200\r\nMessageDraw.Area.Height=50\r\n";
    const std::string skip = "System.Command=MessageSkip\r\n@System\r\n";
    struct Case {
        const char* what;
        std::string setup;  // commands before the message
        std::string text;
        std::string extra;  // further keys of the message
        std::vector<Stop> stops;
    };
    const Case cases[] = {
        {"key wait, click", "", "A<KEY>B", "",
         {{Input::None, 200, "A", Mark::Key, false},
          {Input::None, 5000, "A", Mark::Key, false},
          {Input::Click, 200, "A<KEY>B", Mark::None, true}}},
        {"two key waits, Space then Enter", "", "AB<KEY>CD<KEY>EF", "",
         {{Input::None, 200, "AB", Mark::Key, false},
          {Input::Space, 200, "AB<KEY>CD", Mark::Key, false},
          {Input::Enter, 200, "AB<KEY>CD<KEY>EF", Mark::None, true}}},
        {"timed wait of two seconds", "", "A<W20>B", "",
         {{Input::None, 200, "A", Mark::None, false},
          {Input::None, 1999, "A", Mark::None, false},
          {Input::None, 1, "A<W20>B", Mark::None, true}}},
        {"timed wait of 0 keeps the character's time", "", "A<W0>B", "",
         {{Input::None, 200, "A", Mark::None, false},
          {Input::None, 59, "A", Mark::None, false},
          {Input::None, 1, "A<W0>B", Mark::None, true}}},
        {"fast characters wait less", "", "<FAST>A<W0>B", "",
         {{Input::None, 200, "<FAST>A", Mark::None, false},
          {Input::None, 19, "<FAST>A", Mark::None, false},
          {Input::None, 1, "<FAST>A<W0>B", Mark::None, true}}},
        {"a text longer than its area turns the page", "", "AB#CD#EF#GH", area,
         {{Input::None, 200, "AB#CD", Mark::Page, false},
          {Input::Click, 200, "", Mark::None, false},
          {Input::None, 200, "EF#GH", Mark::None, true}}},
        {"second bytes 0x5C", "", "表示<KEY>ソフト", "",
         {{Input::None, 200, "表示", Mark::Key, false}, {Input::Click, 200, "表示<KEY>ソフト", Mark::None, true}}},
        {"message skip passes every stop", skip, "A<KEY>B<KEY>C", "",
         {{Input::None, 200, "A", Mark::Key, false},
          {Input::None, 200, "A<KEY>B", Mark::Key, false},
          {Input::None, 200, "A<KEY>B<KEY>C", Mark::None, true}}},
        {"a click ends message skip", skip, "A<KEY>B<KEY>C<KEY>D", "",
         {{Input::None, 200, "A", Mark::Key, false},
          {Input::Click, 200, "A<KEY>B", Mark::Key, false},
          {Input::None, 200, "A<KEY>B", Mark::Key, false},
          {Input::Click, 200, "A<KEY>B<KEY>C", Mark::Key, false},
          {Input::Click, 200, "A<KEY>B<KEY>C<KEY>D", Mark::None, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QImage> expected;
        const QImage empty = DrawnAtOnce("", c.extra, c.setup);
        for (const Stop& stop : c.stops) expected.push_back(DrawnAtOnce(stop.shows, c.extra, c.setup));

        Player p(c.setup + MessageLines(c.text, "Auto", c.extra) + kAfter);
        p.Tick();  // the message starts; the screen shows the layer without text
        EXPECT_EQ(p.form->Shown(), empty);
        EXPECT_FALSE(p.Done());
        for (size_t i = 0; i < c.stops.size(); ++i) {
            const Stop& stop = c.stops[i];
            SCOPED_TRACE("stop " + std::to_string(i) + ": " + stop.shows);
            Give(*p.form, stop.input);
            p.clock.Advance(stop.advance);
            p.Tick();
            EXPECT_EQ(p.Done(), stop.done);
            const QImage shown = p.form->Shown();
            const QRect mark = Difference(shown, expected[i]);
            if (stop.mark == Mark::None) {
                EXPECT_TRUE(mark.isEmpty()) << "differs at " << mark.x() << "," << mark.y();
                continue;
            }
            // The mark (either frame: the blinking beat may fall into the same tick), right of the
            // last character with its bottom on the line's bottom.
            ASSERT_EQ(mark.size(), QSize(kMarkWidth, kMarkHeight));
            const bool key = stop.mark == Mark::Key;
            EXPECT_TRUE(Filled(shown, mark, key ? kKeyFrame0 : kPageFrame0) ||
                        Filled(shown, mark, key ? kKeyFrame1 : kPageFrame1));
            const QRect ink = Ink(expected[i]);
            EXPECT_GE(mark.left(), ink.right());
            EXPECT_LE(mark.left(), ink.right() + 3);
            EXPECT_GE(mark.bottom(), ink.bottom());
            EXPECT_LE(mark.bottom(), ink.bottom() + 8);
            EXPECT_TRUE(p.Waiting());
        }
    }
}

TEST(MessageDisplay, TheWaitMarkBlinksWhileTheKeyWaitLasts) {
    Player p(MessageLines("A<KEY>B") + kAfter);
    p.Tick();
    p.clock.Advance(200);
    p.Tick();
    const QImage expected = DrawnAtOnce("A", "");
    QRect mark = Difference(p.form->Shown(), expected);
    ASSERT_EQ(mark.size(), QSize(kMarkWidth, kMarkHeight));
    // The beat comes every 500 ms: the mark's two halves take turns.
    const QColor frames[] = {kKeyFrame1, kKeyFrame0, kKeyFrame1};
    for (const QColor& frame : frames) {
        p.clock.Advance(501);
        p.Tick();
        EXPECT_TRUE(Filled(p.form->Shown(), mark, frame));
    }
    QTest::mouseClick(p.form.get(), Qt::LeftButton);
    p.Tick();
    EXPECT_TRUE(Difference(p.form->Shown(), DrawnAtOnce("A<KEY>B", "")).isEmpty());
}

TEST(MessageDisplay, OnlyAClickSpaceOrEnterGoesOnAtAKeyWait) {
    struct Case {
        const char* what;
        std::function<void(player::TfrmMain&)> input;
        bool goesOn;
    };
    const Case cases[] = {
        {"left click", [](player::TfrmMain& f) { QTest::mouseClick(&f, Qt::LeftButton, {}, QPoint(600, 400)); }, true},
        {"Space", [](player::TfrmMain& f) { QTest::keyClick(&f, Qt::Key_Space); }, true},
        {"Return", [](player::TfrmMain& f) { QTest::keyClick(&f, Qt::Key_Return); }, true},
        {"Enter of the keypad", [](player::TfrmMain& f) { QTest::keyClick(&f, Qt::Key_Enter, Qt::KeypadModifier); }, true},
        {"right click", [](player::TfrmMain& f) { QTest::mouseClick(&f, Qt::RightButton); }, false},
        {"a letter", [](player::TfrmMain& f) { QTest::keyClick(&f, Qt::Key_A); }, false},
        {"Escape", [](player::TfrmMain& f) { QTest::keyClick(&f, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p(MessageLines("A<KEY>B") + kAfter);
        p.Tick();
        p.clock.Advance(200);
        p.Tick();
        ASSERT_TRUE(p.Waiting());
        // Input alone does not draw: the next tick does.
        c.input(*p.form);
        p.clock.Advance(200);
        p.Tick();
        EXPECT_EQ(p.Done(), c.goesOn);
        EXPECT_EQ(p.Waiting(), !c.goesOn);
    }
}

TEST(MessageDisplay, EffectNoneShowsTheTextAndGoesOnInTheSameStep) {
    Player p(MessageLines("AB<KEY>C", "None") + kAfter);
    p.Tick();
    EXPECT_TRUE(p.Done());
    EXPECT_EQ(p.form->Shown(), DrawnAtOnce("AB<KEY>C", ""));
    EXPECT_FALSE(Ink(p.form->Shown()).isEmpty());
}

TEST(MessageDisplay, AMissingLayerIsReportedOnceAndThePlayGoesOn) {
    Player p(MessageLines("A<KEY>B", "Auto", "MessageDraw.Layer=ないレイヤー\r\n") + kAfter);
    p.Tick();
    EXPECT_TRUE(p.Done());
    ASSERT_EQ(p.dialogs.boxes.size(), 1u);
    EXPECT_EQ(p.dialogs.boxes[0].text, "debug - error:\n layername not found:" + sj("ないレイヤー"));
}

TEST(MessageDisplay, ALayerLowerThanALineEndsAfterItsPageWait) {
    // No line fits, so turning the page would show the same nothing again and again.
    const std::string low = "MessageDraw.Layer.Move=1\r\nMessageDraw.Area.Left=10\r\nMessageDraw.Area.Top=10\r\n"
                            "MessageDraw.Area.Width=200\r\nMessageDraw.Area.Height=5\r\n";
    Player p(MessageLines("AB#CD", "Auto", low) + kAfter);
    p.Tick();
    p.clock.Advance(200);
    p.Tick();
    EXPECT_TRUE(p.Waiting());
    for (int i = 0; i < 3 && !p.Done(); ++i) {
        QTest::mouseClick(p.form.get(), Qt::LeftButton);
        p.clock.Advance(200);
        p.Tick();
    }
    EXPECT_TRUE(p.Done());
    EXPECT_TRUE(p.dialogs.boxes.empty());
}

TEST(MessageDisplay, AnAreaFromTheCommandPlacesTheLayerAndAWidthOf0TakesTheWindows) {
    const std::string area = "MessageDraw.Layer.Move=1\r\nMessageDraw.Area.Left=40\r\nMessageDraw.Area.Top=300\r\n"
                             "MessageDraw.Area.Width=0\r\nMessageDraw.Area.Height=-7\r\n";
    Player p(MessageLines("AB", "None", area) + kAfter);
    p.Tick();
    int32_t left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(p.form->ScreenControl->GetLayerArea(0, sj("テキストレイヤー"), left, top, width, height));
    EXPECT_EQ((std::vector<int>{left, top, width, height}), (std::vector<int>{40, 300, 640, 480}));
    const QRect ink = Ink(p.form->Shown());
    EXPECT_GE(ink.left(), 40);
    EXPECT_GE(ink.top(), 300);
}

TEST(MessageDisplay, AnAreaFarOffTheScreenRevealsNothingAndThePlayGoesOn) {
    const std::string far[] = {
        "MessageDraw.Area.Left=2147483640\r\nMessageDraw.Area.Top=2147483640\r\n",
        "MessageDraw.Area.Left=-2147483600\r\nMessageDraw.Area.Top=-2147483600\r\n",
        "MessageDraw.Area.Left=-2147483648\r\nMessageDraw.Area.Top=0\r\n",
    };
    for (const std::string& place : far) {
        SCOPED_TRACE(place);
        Player p(MessageLines("A<KEY>B", "Auto", "MessageDraw.Layer.Move=1\r\n" + place) + kAfter);
        p.Tick();
        p.clock.Advance(200);
        p.Tick();
        EXPECT_TRUE(p.Waiting());
        EXPECT_TRUE(Ink(p.form->Shown()).isEmpty());
        QTest::keyClick(p.form.get(), Qt::Key_Space);
        p.clock.Advance(200);
        p.Tick();
        EXPECT_TRUE(p.Done());
        EXPECT_TRUE(Ink(p.form->Shown()).isEmpty());
        EXPECT_TRUE(p.dialogs.boxes.empty());
    }
}

TEST(MessageDisplay, InLegacyModeAMessageOnTheBackgroundGoesIntoTheBase) {
    const std::string extra = "MessageDraw.Layer=背景レイヤー\r\nMessageDraw.Layer.Move=1\r\n";
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        Player p(MessageLines("AB", "None", extra) + kAfter, legacy ? "LegacyMode=1\r\n" : "");
        p.Tick();
        const core::TVekGraphic& base = *p.form->ScreenControl->GetWindow(0)->Screen->Base->Image;
        EXPECT_EQ(Ink(base.Image->ToQImage()).isEmpty(), !legacy);
    }
}

TEST(MessageDisplay, MessageDirectShowsTheTextOnlyAtItsStops) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct);
        const std::string setup = direct ? "System.Command=MessageDirect\r\n@System\r\n" : "";
        Player p(setup + MessageLines("ABC<W10>D<KEY>E") + kAfter);
        p.Tick();
        const int before = p.form->FramesShown();
        p.clock.Advance(200);
        p.Tick();  // stops at the timed wait
        EXPECT_EQ(p.form->FramesShown() - before, direct ? 0 : 3);
        EXPECT_EQ(p.form->Shown() == DrawnAtOnce("ABC", "", setup), !direct);
        p.clock.Advance(1000);
        p.Tick();  // D and the mark, shown together at the key wait
        EXPECT_EQ(Difference(p.form->Shown(), DrawnAtOnce("ABC<W10>D", "", setup)).size(),
                  QSize(kMarkWidth, kMarkHeight));
    }
}

// ---------------------------------------------------------------- how much is redrawn

namespace {

// Records what the screen hands to its canvas.
class AreaCanvas : public player::TScreenCanvas {
public:
    void DrawPicture(const core::TVekGraphic& picture) override {
        areas.push_back(QRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    }
    void DrawPictureArea(const core::TVekGraphic&, const player::TDLArea& area) override {
        areas.push_back(QRect(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top));
    }
    std::vector<QRect> areas;
};

}  // namespace

TEST(MessageDisplay, ACharacterRedrawsItsOwnCellOnly) {
    Player p(MessageLines("AB<KEY>C") + kAfter);
    AreaCanvas canvas;
    p.Tick();
    p.form->ScreenControl->SetCanvas(&canvas, 0);
    p.clock.Advance(200);
    p.Tick();
    // A, B, then the mark: three small areas, none of them the whole screen.
    ASSERT_EQ(canvas.areas.size(), 3u);
    for (const QRect& area : canvas.areas) {
        EXPECT_LT(area.width(), 40);
        EXPECT_LT(area.height(), 40);
    }
    EXPECT_LT(canvas.areas[0].left(), canvas.areas[1].left());
    // The picture behind the canvas is whole nonetheless: composing the window anew changes nothing.
    player::TVekScreen& screen = *p.form->ScreenControl->GetWindow(0)->Screen;
    const QImage revealed = screen.Final->Image->ToQImage();
    screen.ComposeOverlays();
    EXPECT_EQ(screen.Final->Image->ToQImage(), revealed);
}

TEST(VekScreenAreas, ComposingAnAreaTakesWhatWasDrawnStraightIntoTheLayersAndShowsOnlyThat) {
    player::TVekScreen screen(40, 30);
    AreaCanvas canvas;
    screen.Canvas = &canvas;
    core::TVekGraphic dot;
    dot.SetSize(4, 4);
    dot.FillRect(0, 0, 4, 4, 0x000000);
    screen.BlitToLayerImage(dot, 10, 10, 4, 4, 0, 0);
    screen.BlitToLayerImage(dot, 20, 12, 4, 4, 0, 0);
    // Nothing shown yet: Final has not taken the dots.
    screen.PresentChanges();
    EXPECT_TRUE(canvas.areas.empty());
    EXPECT_EQ(screen.Final->GetPixel(11, 11) & 0xFFFFFF, 0xFFFFFFu);
    screen.ComposeOverlays(QRect(20, 12, 4, 4));
    screen.PresentChanges();
    ASSERT_EQ(canvas.areas.size(), 1u);
    EXPECT_EQ(canvas.areas[0], QRect(10, 10, 14, 6));  // both dots
    EXPECT_EQ(screen.Final->GetPixel(11, 11) & 0xFFFFFF, 0u);
    EXPECT_EQ(screen.Final->GetPixel(21, 13) & 0xFFFFFF, 0u);
    // An area off the screen is cut to it; nothing changed shows nothing.
    screen.ComposeOverlays(QRect(38, 28, 10, 10));
    screen.PresentChanges();
    EXPECT_EQ(canvas.areas.back(), QRect(38, 28, 2, 2));
    screen.PresentChanges();
    EXPECT_EQ(canvas.areas.size(), 2u);
    // A whole composition shows the whole picture.
    screen.Compose();
    screen.PresentChanges();
    EXPECT_EQ(canvas.areas.back(), QRect(0, 0, 40, 30));
}
