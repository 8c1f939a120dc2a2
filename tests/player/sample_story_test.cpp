// links: zplayer Qt6::Test
// The bundled sample played as a user plays it, in the real player window on a fake clock:
// once with the keyboard (Space, Enter and the arrow keys) and once with the mouse (hover and
// clicks on choices and on the overlay items). At each stop the test looks at what window 0
// shows where the message, the choices, the gauge and the items are, and at the variables and
// the music; full screen is entered and left; the record menu is offered at the pauses only, so
// that no message loses its text, and a save made from it comes back whole in a player built
// from nothing; and a copy with DebugMode 1 shows the debug window beside the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;
using namespace player;

namespace {

constexpr int kRecordId = 10;    // the sample's ［記録する］ item
constexpr int kStarId = 30;      // its ★ in the night sky
constexpr int kChoiceId = 2001;  // choices (and the gauge that goes with them)
const QRect kMessageArea(24, 372, 592, 100);
const QRect kRecordArea(488, 8, 144, 20);

fs::path SampleFolder() { return fs::path(std::getenv("ZORBEL_SAMPLES")) / "sample"; }

// Pixels of an area that differ from the same area of a picture.
int Differing(const QImage& shown, const QImage& under, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shown.pixel(x, y) != under.pixel(x, y)) ++count;
    return count;
}

QImage Picture(const char* name) {
    return QImage(QString::fromStdString((SampleFolder() / name).string())).convertToFormat(QImage::Format_RGB32);
}

// A copy of the sample in a folder of its own, with its data folder made, so that saves and
// the settings file stay in the test's folder.
struct Story {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    plat::FakeClock clock{5000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::SeededRandom random{11};
    plat::FakeMedia media;
    plat::FixedDateTime date{2024, 5, 1, 9, 5, 3};
    std::unique_ptr<TfrmMain> form;
    bool mouse = false;  // stops on the way are passed with a click instead of Space

    explicit Story(bool debug = false) {
        for (const auto& entry : fs::directory_iterator(SampleFolder()))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
        // The fake channel plays for as long as the player waits for it: a sound that must end
        // before the next one ends when the player sleeps on it.
        clock.onWait = [this](uint32_t) { media.Finish(plat::MediaUse::Sound); };
        fs::create_directory(folder / "sample");
        if (debug) {
            std::string document = testutil::ReadFileBytes((folder / "sample.zf3").string());
            const size_t at = document.find("DebugMode=0\r\n");
            EXPECT_NE(at, std::string::npos);
            document.replace(at, 13, "DebugMode=1\r\n");
            testutil::WriteFileBytes((folder / "sample.zf3").string(), document);
        }
    }

    // The window as the program shows it, with the interpreter's timer left to the test.
    TfrmMain& Start() {
        form = std::make_unique<TfrmMain>(folder / "sample.zf3", fs::path(std::getenv("ZORBEL_BIN")));
        form->show();
        form->FormShow();
        form->AppActivate();
        form->MainTimer->stop();
        return *form;
    }

    void Tick(int count = 1) {
        for (int i = 0; i < count && !pump.terminated; ++i) {
            form->MainTimerTimer();
            clock.Advance(100);
        }
    }

    TZorbelProcess& Process() { return *form->AccessControl->Process; }
    std::string PageName() { return plat::ToUtf8(form->AccessControl->Commands->PageName); }
    int32_t Value(const char* name) { return form->AccessControl->Variables->Get_Value(sj(name)); }
    std::string Text(const char* name) { return plat::ToUtf8(form->AccessControl->Variables->Get_Text(sj(name))); }
    const QImage& Shown() { return form->Shown(); }

    // Until the play stops for input (or a timed stop the user sees); false when it never does.
    bool ToStop(int limit = 600) {
        for (int i = 0; i < limit && !pump.terminated; ++i) {
            const int32_t mode = Process().PlayerMode;
            if (mode == pmMessageWait || mode == pmCommandWait) return true;
            Tick();
        }
        const int32_t mode = Process().PlayerMode;
        return mode == pmMessageWait || mode == pmCommandWait;
    }

    // Until the play stops on the page in the mode; the stops on the way (the pauses of
    // "ひと息" and the like) are passed with Space or a click, timed ones by waiting.
    testing::AssertionResult ToStopOn(const char* page, int32_t mode) {
        for (int ticks = 0; ticks < 3000; ++ticks) {
            if (!ToStop()) return testing::AssertionFailure() << "no stop before " << page;
            if (PageName() == page && Process().PlayerMode == mode) return testing::AssertionSuccess();
            if (Process().IsAnykeyClick())
                mouse ? Click(QPoint(320, 300)) : Key(Qt::Key_Space);
            else if (!Process().Timer)
                return testing::AssertionFailure() << "stopped on " << PageName() << " where no key ends the wait, before " << page;
            Tick();
        }
        return testing::AssertionFailure() << "never reached " << page;
    }

    void Key(Qt::Key key) { QTest::keyClick(form.get(), key); }
    void Click(QPoint at) { QTest::mouseClick(form.get(), Qt::LeftButton, {}, at); }
    void Hover(QPoint at) { QTest::mouseMove(form.get(), at); }

    // Items of window 0 with the id, oldest first.
    std::vector<TDynamicLayerList*> Items(int32_t id) {
        std::vector<TDynamicLayerList*> items;
        for (TDynamicLayerList* item = form->ScreenControl->GetDynamicLayer(0)->GetLast(); item; item = item->Prev)
            if (item->Property.AttrID == id) items.push_back(item);
        return items;
    }
    TDynamicLayerList* Choice(size_t n) {
        std::vector<TDynamicLayerList*> choices;
        for (TDynamicLayerList* item : Items(kChoiceId))
            if (item->Property.Image.FileName.empty()) choices.push_back(item);
        return n < choices.size() ? choices[n] : nullptr;
    }
    size_t ChoiceCount() {
        size_t n = 0;
        while (Choice(n)) ++n;
        return n;
    }
    static QPoint Centre(const TDynamicLayerList* item) {
        const TDLProperty& p = item->Property;
        return QPoint(p.Left + p.Width / 2, p.Top + p.Height / 2);
    }
    bool HasWaitMark() { return !Items(kAttrWaitMark).empty(); }
};

// What a save must bring back.
struct State {
    QImage shown;
    std::vector<std::string> stack, values, texts, items;
    std::string page, music;
    int32_t index = 0, mode = 0, loops = -1;
    bool playing = false;
    QRect mark;  // the blinking wait mark: its place counts, not its phase

    static State Of(TfrmMain& form) {
        State s;
        TZorbelAccessControl& ac = *form.AccessControl;
        s.shown = form.Shown();
        s.stack = ac.Stack->Lines().Lines();
        s.values = ac.Variables->ValueList->Lines();
        s.texts = ac.Variables->TextList->Lines();
        s.items = form.ScreenControl->DescribeOverlayItems();
        s.page = ac.Commands->PageName;
        s.index = ac.CommandIndex;
        s.mode = ac.Process->PlayerMode;
        s.music = form.MusicCtrl->MusicName;
        s.loops = form.MusicCtrl->LoopCount;
        s.playing = form.MusicCtrl->MusicPlaying;
        for (const TDynamicLayerList* item = form.ScreenControl->GetDynamicLayer(0)->GetFirst(); item;
             item = item->Next.get())
            if (item->Property.AttrID == kAttrWaitMark)
                s.mark = QRect(item->Property.Left, item->Property.Top, item->Property.Width, item->Property.Height);
        return s;
    }
};

void ExpectSame(const State& a, const State& b) {
    EXPECT_EQ(a.mark, b.mark);
    QImage shownA = a.shown, shownB = b.shown;
    for (QImage* image : {&shownA, &shownB})
        for (int y = a.mark.top(); y <= a.mark.bottom(); ++y)
            for (int x = a.mark.left(); x <= a.mark.right(); ++x) image->setPixel(x, y, 0);
    EXPECT_TRUE(shownA == shownB) << "the screen differs";
    EXPECT_EQ(a.stack, b.stack);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.texts, b.texts);
    EXPECT_EQ(a.items, b.items);
    EXPECT_EQ(a.page, b.page);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.music, b.music);
    EXPECT_EQ(a.loops, b.loops);
    EXPECT_EQ(a.playing, b.playing);
}

std::vector<std::string> Boxes(const plat::ScriptedDialogs& dialogs, const char* what) {
    std::vector<std::string> texts;
    for (const auto& box : dialogs.boxes)
        if (box.what == what) texts.push_back(plat::ToUtf8(box.text));
    return texts;
}

}  // namespace

TEST(SampleStory, PlayedWithTheKeyboardShowsEveryFeatureAtItsStop) {
    Story s;
    s.dialogs.Queue(plat::mrOk, sj("ハナコ"));
    TfrmMain& form = s.Start();

    // The opening: its picture, the record item in the corner, the endless theme.
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "スタートページ");
    EXPECT_GT(Differing(s.Shown(), Picture("opening.png"), kRecordArea), 30) << "［記録する］ shows";
    EXPECT_EQ(Differing(s.Shown(), Picture("opening.png"), kMessageArea), 0);
    ASSERT_EQ(s.Items(kRecordId).size(), 1u);
    ASSERT_NE(s.media.Latest(plat::MediaUse::Music), nullptr);
    EXPECT_TRUE(s.media.Latest(plat::MediaUse::Music)->running);
    EXPECT_EQ(s.media.Latest(plat::MediaUse::Music)->path.filename(), "theme.mid");
    EXPECT_EQ(form.MusicCtrl->LoopCount, 0) << "endless";
    EXPECT_EQ(s.Value("遊んだ回数"), 1) << "a first play";
    // The end of one play of the tune starts it again.
    ASSERT_TRUE(s.media.Finish(plat::MediaUse::Music));
    s.Tick();
    EXPECT_TRUE(s.media.Latest(plat::MediaUse::Music)->running);
    EXPECT_TRUE(form.MusicCtrl->MusicPlaying);

    // Morning: a step sounds, the message is revealed character by character up to its key wait.
    // (The character stands left of x 260, over the message's start.)
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("朝の丘", pmMessageWait));
    ASSERT_NE(s.media.Latest(plat::MediaUse::Sound), nullptr);
    EXPECT_EQ(s.media.Latest(plat::MediaUse::Sound)->path.filename(), "step.wav");
    const QImage hill = Picture("bg_hill.png");
    const QRect firstLine(kMessageArea.left(), kMessageArea.top(), kMessageArea.width(), 20);
    const QRect beyondHello(280, kMessageArea.top(), kMessageArea.right() - 280, 20);
    EXPECT_GT(Differing(s.Shown(), hill, firstLine), 40) << "おはよう！ is drawn";
    EXPECT_EQ(Differing(s.Shown(), hill, beyondHello), 0) << "the rest waits for the key";
    EXPECT_TRUE(s.HasWaitMark());
    // The mark blinks while the wait lasts.
    const QImage markOn = s.Shown();
    s.Tick(5);
    EXPECT_FALSE(markOn == s.Shown()) << "a blink";
    EXPECT_EQ(s.Process().PlayerMode, pmMessageWait) << "no time ends a key wait";

    // Space: the text goes on to its timed wait, which ends by itself.
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.Process().PlayerMode, pmMessageWait);
    EXPECT_TRUE(s.Process().Timer);
    EXPECT_FALSE(s.Process().IsAnykeyClick()) << "a timed wait in a message";
    EXPECT_FALSE(s.HasWaitMark());
    EXPECT_GT(Differing(s.Shown(), hill, beyondHello), 40);
    const QImage atTimedWait = s.Shown();
    const QRect secondLine(kMessageArea.left(), kMessageArea.top() + 16, 200, 24);
    s.Tick(12);
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.Process().PlayerMode, pmMessageWait);
    EXPECT_TRUE(s.Process().IsAnykeyClick()) << "the second key wait";
    EXPECT_GT(Differing(s.Shown(), atTimedWait, secondLine), 40) << "the second line";

    // The name is asked in an input box and used in the next message.
    s.Key(Qt::Key_Return);
    ASSERT_TRUE(s.ToStopOn("朝の丘", pmMessageWait));
    EXPECT_EQ(Boxes(s.dialogs, "input"), (std::vector<std::string>{"あなたの名前を教えてください"}));
    EXPECT_EQ(s.Text("名前"), "ハナコ");
    EXPECT_EQ(s.Value("歩数"), 1);

    // A choice of three, made with the arrow keys and Enter; the record item steps aside.
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("何をする", pmCommandWait));
    ASSERT_EQ(s.ChoiceCount(), 3u);
    EXPECT_TRUE(s.Items(kRecordId).empty());
    EXPECT_EQ(plat::ToUtf8(s.Choice(2)->Property.Text.Text), "ひと休みする");
    const QRect choices(220, 150, 200, s.Choice(2)->Property.Top + s.Choice(2)->Property.Height - 150);
    const QImage unfocused = s.Shown().copy(choices);
    EXPECT_FALSE(unfocused == hill.copy(choices)) << "the choices show";
    s.Key(Qt::Key_Space);
    s.Tick();
    EXPECT_EQ(s.PageName(), "何をする") << "Space alone does not choose";
    s.Key(Qt::Key_Down);
    EXPECT_EQ(s.Choice(0)->Property.Status, dsFocused);
    s.Key(Qt::Key_Down);
    EXPECT_EQ(s.Choice(0)->Property.Status, dsIdle);
    EXPECT_EQ(s.Choice(1)->Property.Status, dsFocused);
    EXPECT_FALSE(s.Shown().copy(choices) == unfocused) << "the focus band";
    s.Key(Qt::Key_Return);
    ASSERT_TRUE(s.ToStopOn("読書", pmMessageWait));
    EXPECT_EQ(s.Text("したこと"), "読書");
    EXPECT_EQ(s.ChoiceCount(), 0u);
    EXPECT_EQ(s.media.Latest(plat::MediaUse::Sound)->path.filename(), "chime.wav");
    EXPECT_EQ(s.Items(kRecordId).size(), 1u) << "back after the choice";

    // The room: a long text waits at the end of its page and turns it.
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("ひと息", pmCommandWait));
    const QImage room = s.Shown();  // the room's pause, before its message
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("部屋", pmMessageWait));
    EXPECT_TRUE(s.HasWaitMark()) << "the page-wait mark";
    const QRect lastLine(kMessageArea.left(), kMessageArea.top() + 72, 300, 16);
    const QImage firstPage = s.Shown();
    EXPECT_GT(Differing(firstPage, room, lastLine), 40) << "a full page";
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.Process().PlayerMode, pmMessageWait);
    EXPECT_FALSE(s.Shown().copy(kMessageArea) == firstPage.copy(kMessageArea)) << "the next page";
    EXPECT_EQ(Differing(s.Shown(), room, lastLine), 0) << "the last page is short";

    // Full screen: the window covers the screen and the picture is scaled with its shape kept.
    const QRect screen = QApplication::primaryScreen()->geometry();
    const QSize screenSize = QApplication::primaryScreen()->size();
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("部屋", pmMessageWait));
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStop());
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.FullScreen);
    EXPECT_TRUE(form.isFullScreen());
    EXPECT_EQ(form.geometry(), screen);
    EXPECT_EQ(s.Value("_fullscreen"), 1);
    const QRect scaled = form.PictureArea();
    EXPECT_EQ(scaled.size(), QSize(640, 480).scaled(screen.size(), Qt::KeepAspectRatio));
    EXPECT_GT(scaled.width(), 640);
    EXPECT_EQ(scaled.center(), QRect(QPoint(0, 0), screen.size()).center());
    const QImage grabbed = form.grab().toImage();
    EXPECT_EQ(grabbed.size(), screen.size());
    const QPoint sky(scaled.left() + scaled.width() / 2, scaled.top() + scaled.height() / 8);
    EXPECT_EQ(QColor(grabbed.pixel(sky)), QColor(s.Shown().pixel(320, 60))) << "the picture, scaled";
    EXPECT_EQ(QApplication::primaryScreen()->size(), screenSize) << "the display mode never changes";
    // The effects run in full screen; leaving it restores the window.
    ASSERT_TRUE(s.ToStopOn("部屋", pmMessageWait));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.FullScreen);
    EXPECT_FALSE(form.isFullScreen());
    EXPECT_EQ(form.size(), QSize(640, 480));
    EXPECT_EQ(form.PictureArea(), QRect(0, 0, 640, 480));
    EXPECT_EQ(s.Value("_fullscreen"), 0);

    // Evening and night: the star waits five seconds; Space passes it.
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    while (s.Items(kStarId).empty()) {
        s.Key(Qt::Key_Space);
        ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    }
    EXPECT_EQ(s.Text("時間帯"), "夜");
    EXPECT_TRUE(s.Process().Timer && s.Process().IsAnykeyClick());
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    EXPECT_TRUE(s.Items(kStarId).empty());

    // The timed choice: its gauge counts down, and when the time runs out the play goes on.
    ASSERT_EQ(s.ChoiceCount(), 2u);
    std::vector<TDynamicLayerList*> gauge;
    for (TDynamicLayerList* item : s.Items(kChoiceId))
        if (item->Property.Image.FileName == "_timer_gauge.png") gauge.push_back(item);
    ASSERT_EQ(gauge.size(), 1u);
    const QRect gaugeArea(8, 8, 100, 12);
    const QImage gaugeAtStart = s.Shown().copy(gaugeArea);
    s.Tick(30);
    EXPECT_EQ(s.ChoiceCount(), 2u) << "still time";
    EXPECT_FALSE(s.Shown().copy(gaugeArea) == gaugeAtStart) << "three seconds less";
    ASSERT_TRUE(s.ToStopOn("夜", pmMessageWait));
    EXPECT_EQ(s.ChoiceCount(), 0u);
    EXPECT_EQ(s.Text("願い"), "");
    EXPECT_EQ(Differing(s.Shown(), Picture("bg_night.png"), gaugeArea), 0) << "the gauge went with the choices";

    // The second day goes to the night at once; this time a wish is chosen in time.
    ASSERT_TRUE(s.ToStopOn("何をする", pmCommandWait));
    EXPECT_EQ(s.Value("周回"), 2);
    s.Key(Qt::Key_Up);
    EXPECT_EQ(s.Choice(2)->Property.Status, dsFocused) << "up from nothing is the last";
    s.Key(Qt::Key_Enter);
    ASSERT_TRUE(s.ToStopOn("ひと休み", pmMessageWait));
    EXPECT_EQ(s.Text("したこと"), "ひと休み");
    ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    EXPECT_EQ(s.Value("歩数"), 2) << "the two steps lead past the evening";
    while (s.ChoiceCount() == 0) {
        s.Key(Qt::Key_Space);
        ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    }
    s.Key(Qt::Key_Down);
    s.Key(Qt::Key_Down);
    s.Key(Qt::Key_Return);
    ASSERT_TRUE(s.ToStopOn("願い２", pmMessageWait));
    EXPECT_EQ(s.Text("願い"), "あしたも晴れますように");

    // The end stops the music and ends the play after the last key.
    ASSERT_TRUE(s.ToStopOn("おしまい", pmCommandWait));
    EXPECT_FALSE(form.MusicCtrl->MusicPlaying);
    EXPECT_FALSE(s.media.Latest(plat::MediaUse::Music)->running);
    s.Key(Qt::Key_Space);
    s.Tick(5);
    EXPECT_TRUE(s.pump.terminated);
    EXPECT_TRUE(Boxes(s.dialogs, "message").empty()) << Boxes(s.dialogs, "message")[0];
    EXPECT_TRUE(Boxes(s.dialogs, "show").empty());
}

TEST(SampleStory, PlayedWithTheMouseKeepsEveryMessageThroughTheRecordMenuAndItsSaveAndLoad) {
    Story s;
    s.mouse = true;
    s.dialogs.Queue(plat::mrOk, sj("タロウ"));
    TfrmMain& form = s.Start();
    const QPoint elsewhere(320, 300);
    const QImage hill = Picture("bg_hill.png");
    const QRect firstLine(kMessageArea.left(), kMessageArea.top(), kMessageArea.width(), 20);

    ASSERT_TRUE(s.ToStop());
    s.Click(elsewhere);
    s.Tick();
    // The morning's first pause offers ［記録する］: hovered, it takes the focus band and the
    // hand cursor.
    ASSERT_TRUE(s.ToStopOn("ひと息", pmCommandWait));
    const QImage idle = s.Shown().copy(kRecordArea);
    s.Hover(kRecordArea.center());
    EXPECT_EQ(s.Items(kRecordId).at(0)->Property.Status, dsFocused);
    EXPECT_FALSE(s.Shown().copy(kRecordArea) == idle);
    EXPECT_TRUE(form.SelectCursorShown);

    // The pointer stays on it while the pause runs out and 「おはよう！」 is revealed. The
    // message does not offer the item: no band, and a click there is a click that goes on with
    // the text, which keeps what it has shown.
    for (int i = 0; i < 40 && s.PageName() == "ひと息"; ++i) s.Tick();
    ASSERT_TRUE(s.ToStop());
    ASSERT_EQ(s.PageName(), "朝の丘");
    ASSERT_EQ(s.Process().PlayerMode, pmMessageWait);
    ASSERT_TRUE(s.HasWaitMark());
    const QImage hello = s.Shown();
    EXPECT_GT(Differing(hello, hill, firstLine), 40) << "おはよう！ is drawn";
    const int markLeft = s.Items(kAttrWaitMark).at(0)->Property.Left;  // right of the text
    const QRect helloText(kMessageArea.left(), kMessageArea.top(), markLeft - kMessageArea.left(), 20);
    EXPECT_EQ(s.Items(kRecordId).at(0)->Property.Status, dsIdle);
    EXPECT_TRUE(hello.copy(kRecordArea) == idle);
    const std::vector<std::string> stackAtHello = form.AccessControl->Stack->Lines().Lines();
    s.Click(kRecordArea.center());
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "朝の丘") << "no record menu in the middle of a message";
    EXPECT_EQ(form.AccessControl->Stack->Lines().Lines(), stackAtHello);
    EXPECT_EQ(s.ChoiceCount(), 0u);
    EXPECT_EQ(Differing(s.Shown(), hello, helloText), 0) << "おはよう！ stays";
    EXPECT_GT(Differing(s.Shown(), hello, QRect(280, kMessageArea.top(), kMessageArea.right() - 280, 20)), 40)
        << "the text went on";

    // Up to the greeting by name and the pause after it, clicking beside the item.
    for (int guard = 0; guard < 30 && s.Text("名前") != "タロウ"; ++guard) {
        ASSERT_TRUE(s.ToStop());
        s.Click(elsewhere);
        s.Tick();
    }
    ASSERT_EQ(s.Text("名前"), "タロウ");
    ASSERT_TRUE(s.ToStopOn("ひと息", pmCommandWait));
    EXPECT_GT(Differing(s.Shown(), hill, firstLine), 40) << "the greeting stays through the pause";
    // Hovered and left again, the item takes and drops the band and the hand.
    // (Clicks leave the pointer where the last hover put it, on the item: it moves away first.)
    const QImage idleHere = s.Shown().copy(kRecordArea);
    s.Hover(elsewhere);
    s.Hover(kRecordArea.center());
    TDynamicLayerList* record = s.Items(kRecordId).at(0);
    EXPECT_EQ(record->Property.Status, dsFocused);
    EXPECT_FALSE(s.Shown().copy(kRecordArea) == idleHere);
    EXPECT_TRUE(form.SelectCursorShown);
    s.Hover(elsewhere);
    EXPECT_EQ(record->Property.Status, dsIdle);
    EXPECT_TRUE(s.Shown().copy(kRecordArea) == idleHere);
    EXPECT_FALSE(form.SelectCursorShown);
    const QImage atPause = s.Shown();
    const std::vector<std::string> stackAtPause = form.AccessControl->Stack->Lines().Lines();

    // The pause offers the record menu over the greeting, and "もどる" gives the pause back
    // with the greeting as it was.
    s.Click(kRecordArea.center());
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "記録メニュー");
    ASSERT_EQ(s.ChoiceCount(), 3u);
    EXPECT_EQ(plat::ToUtf8(s.Choice(0)->Property.Text.Text), "<clBlack>セーブする") << "in the colour of the hour";
    EXPECT_EQ(Differing(s.Shown(), atPause, kMessageArea), 0) << "the menu leaves the greeting alone";
    s.Click(Story::Centre(s.Choice(2)));
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "ひと息");
    EXPECT_EQ(s.Process().PlayerMode, pmCommandWait);
    EXPECT_EQ(form.AccessControl->Stack->Lines().Lines(), stackAtPause);
    EXPECT_EQ(s.ChoiceCount(), 0u);
    // A compose draws from the layers alone: the greeting is in its layer, not only on the screen.
    form.ScreenControl->Compose(0);
    form.ScreenControl->Present(0);
    EXPECT_TRUE(s.Shown() == atPause) << "the screen is as before the menu";

    // Save: the file is written, the chime sounds and the pause is back with its greeting. (A
    // pause ends by its time; the save loaded back below is made at the untimed wait that ends
    // the day.)
    s.Click(kRecordArea.center());
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    ASSERT_EQ(s.ChoiceCount(), 3u);
    s.Click(Story::Centre(s.Choice(0)));
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    EXPECT_TRUE(fs::is_regular_file(s.folder / "sample" / "save1.sav"));
    EXPECT_EQ(s.media.Latest(plat::MediaUse::Sound)->path.filename(), "chime.wav");
    EXPECT_EQ(s.PageName(), "ひと息");
    EXPECT_EQ(s.Process().PlayerMode, pmCommandWait);
    EXPECT_EQ(form.AccessControl->Stack->Lines().Lines(), stackAtPause);
    form.ScreenControl->Compose(0);
    form.ScreenControl->Present(0);
    EXPECT_TRUE(s.Shown() == atPause) << "the screen is as before the menu";

    // On with the mouse: the third answer, hovered first, is clicked.
    s.Click(elsewhere);
    s.Tick();
    for (int guard = 0; guard < 30 && s.ChoiceCount() == 0; ++guard) {
        ASSERT_TRUE(s.ToStop());
        if (s.ChoiceCount() == 0) s.Click(elsewhere);
        s.Tick();
    }
    ASSERT_EQ(s.ChoiceCount(), 3u);
    s.Hover(Story::Centre(s.Choice(2)));
    EXPECT_EQ(s.Choice(2)->Property.Status, dsFocused);
    EXPECT_EQ(s.Choice(0)->Property.Status, dsIdle);
    s.Click(elsewhere);
    s.Tick();
    EXPECT_EQ(s.PageName(), "何をする") << "a click beside every choice chooses nothing";
    s.Click(Story::Centre(s.Choice(2)));
    ASSERT_TRUE(s.ToStopOn("ひと休み", pmMessageWait));
    EXPECT_EQ(s.Text("したこと"), "ひと休み");

    // At night the star is clicked: the called page speaks and returns after the wait.
    for (int guard = 0; guard < 80 && s.Items(kStarId).empty(); ++guard) {
        ASSERT_TRUE(s.ToStop());
        if (s.Items(kStarId).empty()) s.Click(elsewhere);
        s.Tick();
    }
    ASSERT_FALSE(s.pump.terminated);
    ASSERT_EQ(s.Items(kStarId).size(), 1u);
    s.Click(Story::Centre(s.Items(kStarId)[0]));
    ASSERT_TRUE(s.ToStopOn("流れ星", pmMessageWait));
    EXPECT_TRUE(s.Items(kStarId).empty()) << "the star clears itself";
    s.Click(elsewhere);
    ASSERT_TRUE(s.ToStopOn("夜", pmCommandWait));
    ASSERT_EQ(s.ChoiceCount(), 2u);
    s.Click(Story::Centre(s.Choice(0)));
    ASSERT_TRUE(s.ToStopOn("願い１", pmMessageWait));
    EXPECT_EQ(s.Text("願い"), "また遊べますように");

    // The end of the first day waits for a click under 「一日が終わった。」 with no time: saved
    // there, the wait and its message come back whole.
    ASSERT_TRUE(s.ToStopOn("おしまい", pmCommandWait));
    const QImage night = Picture("bg_night.png");
    const QImage atEnd = s.Shown();
    EXPECT_GT(Differing(atEnd, night, firstLine), 40) << "一日が終わった。 is drawn";
    s.Click(kRecordArea.center());
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    ASSERT_EQ(s.PageName(), "記録メニュー");
    ASSERT_EQ(s.ChoiceCount(), 3u);
    EXPECT_EQ(plat::ToUtf8(s.Choice(0)->Property.Text.Text), "<clWhite>セーブする") << "in the colour of the hour";
    s.Click(Story::Centre(s.Choice(0)));
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "おしまい");
    EXPECT_EQ(s.Process().PlayerMode, pmCommandWait);
    form.ScreenControl->Compose(0);
    form.ScreenControl->Present(0);
    EXPECT_TRUE(s.Shown() == atEnd) << "the screen is as before the menu";
    const State saved = State::Of(form);

    // A player built from nothing on the same copy loads the save from the menu.
    s.form.reset();
    plat::FakeMedia media;
    TfrmMain& again = s.Start();
    ASSERT_TRUE(s.ToStop());
    EXPECT_EQ(s.PageName(), "スタートページ");
    EXPECT_EQ(s.Value("遊んだ回数"), 2) << "the settings file counted the first play";
    s.Click(kRecordArea.center());
    s.Tick();
    ASSERT_TRUE(s.ToStop());
    ASSERT_EQ(s.ChoiceCount(), 3u);
    s.Click(Story::Centre(s.Choice(1)));
    s.Tick(3);
    ASSERT_TRUE(s.ToStop());
    again.ScreenControl->Compose(0);
    again.ScreenControl->Present(0);
    ExpectSame(State::Of(again), saved);
    EXPECT_EQ(s.PageName(), "おしまい");
    EXPECT_GT(Differing(s.Shown(), night, firstLine), 40) << "一日が終わった。 comes back with its wait";
    ASSERT_NE(media.Latest(plat::MediaUse::Music), nullptr);
    EXPECT_TRUE(media.Latest(plat::MediaUse::Music)->running);
    EXPECT_EQ(media.Latest(plat::MediaUse::Music)->path.filename(), "theme.mid");
    // The play goes on from the loaded wait, into the second day.
    s.Click(elsewhere);
    ASSERT_TRUE(s.ToStopOn("何をする", pmCommandWait));
    EXPECT_EQ(s.Value("周回"), 2);
    EXPECT_EQ(s.ChoiceCount(), 3u);
    EXPECT_TRUE(Boxes(s.dialogs, "message").empty()) << Boxes(s.dialogs, "message")[0];
}

TEST(SampleStory, WithDebugModeOneTheDebugWindowOpensBesideAndFollows) {
    Story s(true);
    TfrmMain& form = s.Start();
    ASSERT_TRUE(s.ToStop());
    ASSERT_TRUE(form.DebugInfo);
    EXPECT_TRUE(form.DebugInfo->isVisible());
    EXPECT_EQ(form.DebugInfo->x(), form.x() + 640 + 32);
    EXPECT_EQ(form.DebugInfo->y(), form.y());
    const auto rows = [&] {
        std::vector<std::string> all;
        for (int i = 0; i < form.DebugInfo->lstDebugInfo->count(); ++i)
            all.push_back(form.DebugInfo->lstDebugInfo->item(i)->text().toStdString());
        return all;
    };
    const auto has = [&](const std::string& row) {
        const std::vector<std::string> all = rows();
        return std::find(all.begin(), all.end(), row) != all.end();
    };
    EXPECT_TRUE(has("Stack.PageName=スタートページ"));
    s.Key(Qt::Key_Space);
    ASSERT_TRUE(s.ToStopOn("朝の丘", pmMessageWait));
    s.Tick();
    EXPECT_TRUE(has("Stack.PageName=朝の丘")) << "the window follows the play";
    EXPECT_FALSE(has("Stack.PageName=スタートページ"));
}
