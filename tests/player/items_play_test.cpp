// links: zplayer Qt6::Test
// Overlay items and choices in the player window, driven by real mouse and key events on a
// fake clock: hover focus and its cursor, clicks that move, call and keep-call, clearing by
// id, a timed choice running out through the library's gauge page, keys, and what window 0
// shows at each stop.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;
using namespace player;

namespace {

// The window image size written into every document's head. A choice with no width spans kW, and
// clicks near kW/kH land beside every item.
constexpr int kW = 320, kH = 240;

std::string Page(const std::string& name, const std::string& lines) {
    return "<Page=\"" + name + "\">\r\n" + lines + "<Page End>\r\n";
}
std::string Book(const std::string& name, const std::string& pages) {
    return "<Book=\"" + name + "\">\r\n" + pages + "<Book End>\r\n";
}
// Unlike the flow tests, the head here sets the image size, and the whole text goes through sj at
// once.
std::string Document(const std::string& books) {
    return sj("/// items\r\n<Head=\"Zorbel\">\r\nTitle=items\r\nFileType=QY3\r\nCommandVersion=19\r\nImageWidth=" +
              std::to_string(kW) + "\r\nImageHeight=" + std::to_string(kH) + "\r\n<Head End>\r\n" + books);
}
// The start page of the start book, then the pages of book "B".
std::string Work(const std::string& start, const std::string& pages = "") {
    return Document(Book("スタートブック", Page("スタートページ", start)) + Book("B", pages));
}

// A picture of frames side by side, each one colour, as PNG bytes.
std::string Png(int frameW, int h, const std::vector<QRgb>& frames) {
    QImage image(frameW * int(frames.size()), h, QImage::Format_RGB32);
    for (size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < frameW; ++x) image.setPixel(int(i) * frameW + x, y, frames[i]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255);

// The library's gauge page: a three-frame countdown at 0,0 (red, green, blue), like ours.
const std::string kGauge =
    "DynamicLayer.Type=Image\r\nDynamicLayer.AttrID=2001\r\nDynamicLayer.Area.Left=0\r\nDynamicLayer.Area.Top=0\r\n"
    "DynamicLayer.ActiveMode=Disable\r\nDynamicLayer.Image.FileName=_timer_gauge.png\r\n"
    "DynamicLayer.Image.AnimeCount=3\r\nDynamicLayer.Image.AnimeType=Timer\r\n@DynamicLayer\r\n@Return\r\n";

struct Player {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::SeededRandom random{7};
    std::unique_ptr<TfrmMain> form;

    // Writes the library with this _system book and the gauge picture. It uses EXPECT rather than
    // ASSERT because ASSERT cannot be used in a constructor.
    Player() {
        const std::string system = Document(Book("_system", Page("_init", "@Return\r\n") + Page("_timer", kGauge) +
                                                                Page("_reload", "@Return\r\n")));
        core::SatchelWriter writer;
        core::SFileEx_InitWriter(writer);
        core::SFileEx_SetId(writer, "QY3LIB");
        EXPECT_EQ(core::SFileEx_CreateWriter(writer, folder / "zorbelplay.zml"), 1);
        for (const auto& [name, data] :
             {std::pair<std::string, std::string>{"system.zf3", system}, {"_timer_gauge.png", Png(10, 4, {kRed, kGreen, kBlue})}}) {
            EXPECT_EQ(core::SFileEx_BeginEntry(writer, name), 1);
            core::SFileEx_WriteEntry(data.data(), 1, data.size(), writer);
            EXPECT_EQ(core::SFileEx_EndEntry(writer), 1);
        }
        EXPECT_EQ(core::SFileEx_FileSatchel_End(writer), 1);
    }

    void WriteFile(const std::string& name, const std::string& bytes) {
        testutil::WriteFileBytes((folder / name).string(), bytes);
    }

    // The window as the program shows it, with the interpreter's timer left to the test.
    TfrmMain& Start(const std::string& document) {
        WriteFile("story.zf3", document);
        form = std::make_unique<TfrmMain>(folder / "story.zf3", folder);
        form->show();
        form->FormShow();
        form->AppActivate();
        form->MainTimer->stop();
        return *form;
    }

    void Tick(int count = 1) {
        // The loop stops early once the play has ended, so extra ticks are harmless.
        for (int i = 0; i < count && !pump.terminated; ++i) {
            form->MainTimerTimer();
            clock.Advance(200);
        }
    }

    TZorbelProcess& Process() { return *form->AccessControl->Process; }
    TDynamicLayer& Items() { return *form->ScreenControl->GetDynamicLayer(0); }
    // Walks from GetLast back through Prev. The tests find the first choice at index 0, so the
    // layer's list holds the newest item first.
    std::vector<TDynamicLayerList*> ItemsOldestFirst() {
        std::vector<TDynamicLayerList*> items;
        for (TDynamicLayerList* item = Items().GetLast(); item; item = item->Prev) items.push_back(item);
        return items;
    }
    // The middle of the right end of an item, where a choice's text does not reach.
    static QPoint RightEnd(const TDynamicLayerList& item) {
        const TDLProperty& p = item.Property;
        return QPoint(p.Left + p.Width - 2, p.Top + p.Height / 2);
    }
    QColor Shown(const QPoint& at) const { return form->Shown().pixelColor(at); }
    void Move(const QPoint& at) { QTest::mouseMove(form.get(), at); }
    void Click(const QPoint& at) { QTest::mouseClick(form.get(), Qt::LeftButton, {}, at); }
    void Key(Qt::Key key) { QTest::keyClick(form.get(), key); }
};

// The thresholds accept any strongly blue colour, so the focus highlight is detected without
// depending on its exact shade.
bool Bluish(const QColor& c) { return c.blue() > 150 && c.red() < 160 && c.green() < 160; }

// Choice n shows "choice n" and leads to page "cn". The extra keys are placed before @Select so
// they apply to it.
std::string Choices(int count, const std::string& extra = "") {
    std::string lines;
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        lines += "Select.Text" + number + "=choice " + number + "\r\nSelect.Page" + number + "=c" + number + "\r\n";
    }
    return lines + extra + "@Select\r\n";
}
// Each choice page holds @Effect, which yields, so the play is still running after a choice is
// taken.
const std::string kChoicePages = Page("c1", "@Effect\r\n") + Page("c2", "@Effect\r\n") + Page("c3", "@Effect\r\n");

}  // namespace

TEST(PlayerItems, HoverFocusesTheChoiceUnderThePointerAndShowsTheSelectionCursor) {
    Player p;
    TfrmMain& form = p.Start(Work("Move.BookName=B\r\nMove.PageName=menu\r\n@Move\r\n",
                                  Page("menu", Choices(3, "Select.Area.Left=20\r\nSelect.Area.Top=30\r\n"
                                                          "Select.Area.Width=200\r\n")) + kChoicePages));
    // The one tick moves to "menu" and runs @Select, which waits for a choice.
    p.Tick();
    ASSERT_EQ(p.Process().PlayerMode, pmCommandWait);
    const std::vector<TDynamicLayerList*> choices = p.ItemsOldestFirst();
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0]->Property.Top, 30);
    // With no height given, each choice sits directly below the one before: choice 2's Top is 30
    // plus choice 1's height.
    EXPECT_EQ(choices[1]->Property.Top, 30 + choices[0]->Property.Height);  // stacked
    EXPECT_EQ(choices[0]->Property.Width, 200);
    for (const TDynamicLayerList* choice : choices) EXPECT_EQ(p.Shown(Player::RightEnd(*choice)), QColor(Qt::white));

    const int framesBefore = form.FramesShown();
    p.Move(Player::RightEnd(*choices[1]));
    EXPECT_TRUE(Bluish(p.Shown(Player::RightEnd(*choices[1]))));
    EXPECT_EQ(p.Shown(Player::RightEnd(*choices[0])), QColor(Qt::white));
    EXPECT_EQ(p.Shown(Player::RightEnd(*choices[2])), QColor(Qt::white));
    // Moving the focus redraws the window exactly once.
    EXPECT_EQ(form.FramesShown(), framesBefore + 1);
    EXPECT_EQ(form.cursor().shape(), Qt::BitmapCursor);
    // What is shown is what the screen composed, also where only a part was redrawn.
    const TVekScreen& screen = *form.ScreenControl->GetWindow(0)->Screen;
    // The widget's image must equal the screen's final composed image even after a partial redraw.
    EXPECT_EQ(form.Shown(), screen.Final->Image->ToQImage());

    p.Move(Player::RightEnd(*choices[2]));
    EXPECT_EQ(p.Shown(Player::RightEnd(*choices[1])), QColor(Qt::white));
    EXPECT_TRUE(Bluish(p.Shown(Player::RightEnd(*choices[2]))));
    // A point below and left of all three choices clears the focus and restores the arrow cursor.
    p.Move(QPoint(5, 200));
    for (const TDynamicLayerList* choice : choices) EXPECT_EQ(p.Shown(Player::RightEnd(*choice)), QColor(Qt::white));
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.Shown(), screen.Final->Image->ToQImage());
}

TEST(PlayerItems, AClickOnAnItemMovesCallsOrKeepCallsItsPage) {
    struct Case {
        const char* move;
        bool keep;
        const char* page;   // where the click leads
        int frames;         // stack frames right after the click
    };
    // The item calls or moves to "sub"; a wait of 5 s that only items end; then "after".
    for (const Case c : {Case{"Move", false, "sub", 0}, Case{"Call", false, "sub", 1}, Case{"Call", true, "sub", 1}}) {
        SCOPED_TRACE(std::string(c.move) + (c.keep ? " keep" : ""));
        Player p;
        const std::string start =
            "DynamicLayer.Clickable.Mode=All\r\nDynamicLayer.Area.Left=100\r\nDynamicLayer.Area.Top=100\r\n"
            "DynamicLayer.Area.Width=50\r\nDynamicLayer.Area.Height=50\r\nDynamicLayer.Clickable.BookName=B\r\n"
            "DynamicLayer.Clickable.PageName=sub\r\nDynamicLayer.Clickable.Move=" +
            std::string(c.move) + "\r\nDynamicLayer.Clickable.KeepExecuteMode=" + (c.keep ? "1" : "0") +
            "\r\n@DynamicLayer\r\nWait.TimeBreak=1\r\nWait.Time=5000\r\nWait.InputBreak=1\r\nWait.Input=Clickable\r\n"
            "@Wait\r\nMove.BookName=B\r\nMove.PageName=after\r\n@Move\r\n";
        p.Start(Work(start, Page("sub", "@Return\r\n") + Page("after", "@Effect\r\n")));
        p.Tick();
        ASSERT_EQ(p.Process().PlayerMode, pmCommandWait);
        // The wait was set to end on Clickable input only. A click outside the item's 100..149
        // square neither ends it nor changes the page.
        p.Click(QPoint(20, 20));  // beside the item: a wait that only items end goes on
        EXPECT_EQ(p.Process().PlayerMode, pmCommandWait);
        EXPECT_EQ(p.form->AccessControl->PageName(), sj("スタートページ"));

        p.Click(QPoint(120, 120));
        EXPECT_EQ(p.form->AccessControl->PageName(), c.page);
        // Count counts lines, so it is reduced to whether any frame exists.
        EXPECT_EQ(p.form->AccessControl->Stack->Count() > 0 ? 1 : 0, c.frames);
        EXPECT_EQ(p.Process().PlayerMode, pmReady);
        if (c.keep) {
            const std::vector<std::string> lines = p.form->AccessControl->Stack->Lines().Lines();
            // The keep-called frame holds the wait's mode (2), its 5000 ms time, and both ways it
            // may end. Return restores these.
            for (const char* kept : {"Stack.PlayerMode=2", "Stack.WaitTime=5000", "Stack.WaitCancel.Timer=1",
                                     "Stack.WaitCancel.ActiveClick=1"})
                EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << kept;
        }
        p.Tick(3);
        // After the Move, "sub" returns with nothing called, which reports and ends the play on
        // that page.
        if (std::string(c.move) == "Move") {
            // "sub" returns with nothing called: the warning, and the page ends the play.
            EXPECT_TRUE(p.pump.terminated);
        } else if (!c.keep) {
            // A plain Call returns past the wait, so the Move to "after" runs.
            EXPECT_EQ(p.form->AccessControl->PageName(), "after");  // the wait is over
        } else {
            // The wait that was pending goes on until its time is up.
            EXPECT_EQ(p.form->AccessControl->PageName(), sj("スタートページ"));
            EXPECT_EQ(p.Process().PlayerMode, pmCommandWait);
            EXPECT_TRUE(p.Process().Timer);
            // The restored wait still has a timer. Advancing by its full 5000 ms lets the next
            // tick end it.
            p.clock.Advance(5000);
            p.Tick();
            EXPECT_EQ(p.form->AccessControl->PageName(), "after");
        }
    }
}

TEST(PlayerItems, ClearingByIdRemovesOnlyThoseItemsFromTheScreen) {
    Player p;
    p.WriteFile("red.png", Png(20, 20, {kRed}));
    p.WriteFile("green.png", Png(20, 20, {kGreen}));
    const auto item = [](int id, const char* file, int left) {
        return "DynamicLayer.Type=Image\r\nDynamicLayer.AttrID=" + std::to_string(id) + "\r\nDynamicLayer.Image.FileName=" +
               file + "\r\nDynamicLayer.Area.Left=" + std::to_string(left) + "\r\nDynamicLayer.Area.Top=10\r\n@DynamicLayer\r\n";
    };
    const std::string wait = "Wait.InputBreak=1\r\n@Wait\r\n";
    // Ids 5, 6 and 5 at x = 10, 50 and 90. Each wait is ended by a key. The first clear names id
    // 5, the second names no id.
    p.Start(Work(item(5, "red.png", 10) + item(6, "green.png", 50) + item(5, "red.png", 90) + wait +
                 "DynamicLayerClear.AttrID=5\r\n@DynamicLayerClear\r\n" + wait + "@DynamicLayerClear\r\n" + wait));
    p.Tick();
    EXPECT_EQ(p.Shown(QPoint(15, 15)), QColor(kRed));
    EXPECT_EQ(p.Shown(QPoint(55, 15)), QColor(kGreen));
    EXPECT_EQ(p.Shown(QPoint(95, 15)), QColor(kRed));
    // Space ends the first wait, and the next tick runs the clear by id 5, which takes both red
    // items and leaves the green one.
    p.Key(Qt::Key_Space);
    p.Tick();
    EXPECT_EQ(p.Shown(QPoint(15, 15)), QColor(Qt::white));
    EXPECT_EQ(p.Shown(QPoint(55, 15)), QColor(kGreen));
    EXPECT_EQ(p.Shown(QPoint(95, 15)), QColor(Qt::white));
    // Without a key the id is 0, which none of them has.
    p.Key(Qt::Key_Return);
    p.Tick();
    EXPECT_EQ(p.Items().Count(), 1);
    EXPECT_EQ(p.Shown(QPoint(55, 15)), QColor(kGreen));
}

TEST(PlayerItems, APictureFoundNowhereShowsItsNameInsteadAndThePlayGoesOn) {
    Player p;
    p.Start(Work("DynamicLayer.Type=Image\r\nDynamicLayer.Image.FileName=gone.png\r\nDynamicLayer.Image.AnimeCount=4\r\n"
                 "DynamicLayer.Area.Left=10\r\nDynamicLayer.Area.Top=10\r\nDynamicLayer.Area.Width=200\r\n"
                 "@DynamicLayer\r\n@Effect\r\n"));
    p.Tick();
    ASSERT_EQ(p.Items().Count(), 1);
    const TDLProperty& item = p.Items().GetFirst()->Property;
    // The picture's name is emptied on the item itself, and its text becomes the load-error
    // message. With AnimeType reset to none, the four frames are no longer used.
    EXPECT_TRUE(item.Image.FileName.empty());  // a save writes no name of a picture it lacks
    EXPECT_EQ(item.Text.Text, "Image load error - \"gone.png\"");
    EXPECT_EQ(item.Image.AnimeType, atNone);
    bool drawn = false;
    // Scans the item's area for any non-white pixel to show the error text was actually drawn.
    for (int y = 10; y < 10 + item.Height && !drawn; ++y)
        for (int x = 10; x < 210 && !drawn; ++x) drawn = p.Shown(QPoint(x, y)) != QColor(Qt::white);
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(p.dialogs.boxes.empty());
    // The play goes on without a box: @Effect yields, and the following tick ends the page.
    p.Tick(2);
    EXPECT_TRUE(p.pump.terminated);  // the page went on to its end
}

TEST(PlayerItems, ATimedChoiceCountsDownThroughTheGaugeAndRunsOut) {
    Player p;
    p.Start(Work(Choices(2, "Select.Area.Top=50\r\nSelect.Timeout=1\r\nSelect.Time=3000\r\n") +
                     "Move.BookName=B\r\nMove.PageName=late\r\n@Move\r\n",
                 kChoicePages + Page("late", "@Effect\r\n")));
    // One tick runs @Select and the keep-call of the library's _timer page, which draws the gauge
    // and returns. Three items result: two choices and the gauge.
    p.Tick();
    // The gauge page was keep-called and has returned to the choices' wait.
    EXPECT_EQ(p.Process().PlayerMode, pmCommandWait);
    EXPECT_TRUE(p.Process().Timer);
    EXPECT_EQ(p.form->AccessControl->Stack->Count(), 0);
    ASSERT_EQ(p.Items().Count(), 3);
    const QPoint gauge(5, 2);
    // With Top=50 and no width, the choices span the whole width, so kW − 3 at y 55 lies on the
    // first choice.
    const QPoint choice(kW - 3, 55);
    EXPECT_EQ(p.Shown(gauge), QColor(kGreen));  // a countdown starts at its second frame
    // The select began at 1000 and lasts 3 s; beats fall at 1600, 2700 and 3800 (2, 1 and 0
    // whole seconds left).
    std::vector<QRgb> shown;
    for (const uint32_t now : {1600u, 2700u, 3800u}) {
        // The clock is set to each instant directly rather than advanced, so each call of
        // MainTimerTimer sees exactly one beat.
        p.clock.now = now;
        p.form->MainTimerTimer();
        shown.push_back(p.Shown(gauge).rgb());
        EXPECT_EQ(p.Shown(choice), QColor(Qt::white));
        EXPECT_EQ(p.Process().PlayerMode, pmCommandWait);
    }
    EXPECT_EQ(shown, (std::vector<QRgb>{kGreen, kBlue, kRed}));  // frames 1, 2 and back to 0
    // In the last second every item has become a timed-out one.
    for (TDynamicLayerList* item = p.Items().GetFirst(); item; item = item->Next.get())
        EXPECT_EQ(item->Property.AttrID, kAttrTimedOut);
    // 4100 is past the select's end at 1000 + 3000, so this tick removes all items and runs the
    // Move to "late".
    p.clock.now = 4100;
    p.form->MainTimerTimer();
    EXPECT_EQ(p.Items().Count(), 0);
    EXPECT_EQ(p.Shown(gauge), QColor(Qt::white));
    EXPECT_EQ(p.form->AccessControl->PageName(), "late");
}

TEST(PlayerItems, KeysMoveTheChoiceFocusAndEnterTakesIt) {
    Player p;
    TfrmMain& form = p.Start(Work(Choices(3), kChoicePages));
    p.Tick();
    const std::vector<TDynamicLayerList*> choices = p.ItemsOldestFirst();
    ASSERT_EQ(choices.size(), 3u);
    const auto focused = [&] {
        std::vector<bool> f;
        for (const TDynamicLayerList* c : choices) f.push_back(Bluish(p.Shown(Player::RightEnd(*c))));
        return f;
    };
    // With no focus yet, the first Down focuses the first choice rather than the second.
    p.Key(Qt::Key_Down);
    EXPECT_EQ(focused(), (std::vector<bool>{true, false, false}));
    p.Key(Qt::Key_Down);
    // The third Down focuses the last choice. Up then moves back one.
    p.Key(Qt::Key_Down);
    EXPECT_EQ(focused(), (std::vector<bool>{false, false, true}));
    p.Key(Qt::Key_Up);
    EXPECT_EQ(focused(), (std::vector<bool>{false, true, false}));
    p.Key(Qt::Key_Left);  // not a key that moves the focus
    EXPECT_EQ(focused(), (std::vector<bool>{false, true, false}));
    // Return takes the focused choice as a click would: the page becomes c2, the choices are
    // cleared, and the wait ends.
    p.Key(Qt::Key_Return);
    EXPECT_EQ(form.AccessControl->PageName(), "c2");
    EXPECT_EQ(p.Items().Count(), 0);  // the choices went with the click
    EXPECT_EQ(p.Process().PlayerMode, pmReady);
}

TEST(PlayerItems, KeysAndClicksEndOnlyTheWaitsTheyMayEnd) {
    struct Case {
        const char* what;
        std::string wait;
        bool key, click;  // Space ends it, a click beside every item ends it
    };
    // Space and a click at the far corner, beside every item, both end a Keypress wait. A
    // Clickable wait needs a click on an item, and a choice needs a choice, so neither ends those.
    const Case cases[] = {
        {"keypress", "Wait.InputBreak=1\r\nWait.Input=Keypress\r\n", true, true},
        {"clickable", "Wait.InputBreak=1\r\nWait.Input=Clickable\r\n", false, false},
        {"select", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool byKey : {true, false}) {
            Player p;
            const std::string waits = c.wait.empty() ? Choices(2) : c.wait + "@Wait\r\n";
            p.Start(Work(waits + "Move.BookName=B\r\nMove.PageName=c3\r\n@Move\r\n", kChoicePages));
            p.Tick();
            ASSERT_EQ(p.Process().PlayerMode, pmCommandWait);
            if (byKey)
                p.Key(Qt::Key_Space);
            else
                p.Click(QPoint(kW - 5, kH - 5));
            EXPECT_EQ(p.Process().PlayerMode, (byKey ? c.key : c.click) ? pmReady : pmCommandWait) << byKey;
        }
    }
}

TEST(PlayerItems, AreasFromCommandsAndLayersAreBoundedAndNeverLeftUnset) {
    struct Case {
        const char* what;
        std::string keys;  // of @Select
        int left, top, width;
        size_t boxes;
    };
    // A width at or below zero, or far beyond the window, becomes kW. An imported layer supplies
    // left 30, top 40 and width 150. A missing import layer shows one box and keeps the command's
    // own Left of 3, with Top 0 and width kW.
    const Case cases[] = {
        {"own keys", "Select.Area.Left=7\r\nSelect.Area.Top=9\r\nSelect.Area.Width=100\r\n", 7, 9, 100, 0},
        {"no keys", "", 0, 0, kW, 0},
        {"negative width", "Select.Area.Width=-4\r\n", 0, 0, kW, 0},
        {"absurd width", "Select.Area.Width=99999999\r\n", 0, 0, kW, 0},
        {"from a layer", "Select.Area.Import=1\r\nSelect.Area.ImportLayer=テキストレイヤー\r\n", 30, 40, 150, 0},
        {"from a missing layer", "Select.Area.Left=3\r\nSelect.Area.Import=1\r\nSelect.Area.ImportLayer=none\r\n", 3, 0, kW,
         1},
    };
    // Documents are written as UTF-8 here and converted whole.
    const std::string layer = "Layer.Name=テキストレイヤー"
                              "\r\nLayer.Pos.Change=1\r\nLayer.Pos.Left=30\r\nLayer.Pos.Top=40\r\nLayer.Size.Change=1\r\n"
                              "Layer.Size.Width=150\r\nLayer.Size.Height=60\r\n@LayerCtrl\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player p;
        p.Start(Work(layer + "Select.Text1=one\r\nSelect.Page1=c1\r\n" + c.keys + "@Select\r\n", kChoicePages));
        p.Tick();
        ASSERT_EQ(p.Items().Count(), 1);
        const TDLProperty& item = p.Items().GetFirst()->Property;
        EXPECT_EQ((std::vector<int>{item.Left, item.Top, item.Width}), (std::vector<int>{c.left, c.top, c.width}));
        EXPECT_EQ(p.dialogs.boxes.size(), c.boxes) << (p.dialogs.boxes.empty() ? "" : p.dialogs.boxes[0].text);
    }
}

TEST(PlayerItems, AnItemsAreaTakesVariablesAndTheWindowsSizeForNoSize) {
    Player p;
    // %x% is set to 25 and expanded in Area.Left. Top −3 is kept as given. Width 0 and a height
    // beyond the window both become the window's size, kW × kH.
    p.Start(Work("ValueCtrl.ValueVar=%x%\r\nValueCtrl.LeftValue=25\r\n@ValueCtrl\r\n"
                 "DynamicLayer.Clickable.Mode=All\r\nDynamicLayer.Area.Left=%x%\r\nDynamicLayer.Area.Top=-3\r\n"
                 "DynamicLayer.Area.Width=0\r\nDynamicLayer.Area.Height=99999999\r\n@DynamicLayer\r\n@Effect\r\n"));
    p.Tick();
    ASSERT_EQ(p.Items().Count(), 1);
    const TDLProperty& item = p.Items().GetFirst()->Property;
    EXPECT_EQ((std::vector<int>{item.Left, item.Top, item.Width, item.Height}), (std::vector<int>{25, -3, kW, kH}));
    // With a clickable area the item waits for input, and no box is shown.
    EXPECT_EQ(item.ActiveMode, dmWaiting);  // "Auto" with a clickable area
    EXPECT_TRUE(p.dialogs.boxes.empty());
}
