// links: zplayer Qt6::Test xcb
// Where the player's window stands: a position from the settings file is kept so that the whole
// title bar lies on the screen's work area, and leaving full screen puts the window back where
// it stood, which the settings file then keeps. Headless with the display double; once more
// on an X server with a window manager (openbox) when both are at hand.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "player/Savesys.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::sj;

namespace {

// A work whose data folder holds the settings file given (none when empty), and the doubles a
// headless run needs; the display stays the real one unless the test installs its double.
struct Work {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    fs::path data{folder / "story"};
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;

    explicit Work(const std::string& settings) {
        testutil::WriteFileBytes((folder / "story.zf3").string(),
                                 sj("///\r\n<Head=\"Zorbel\">\r\nTitle=t\r\nFileType=QY3\r\n<Head End>\r\n"
                                    "<Book=\"スタートブック\">\r\n<Page=\"スタートページ\">\r\n@rem\r\n<Page End>\r\n<Book End>\r\n"));
        fs::create_directories(data);
        if (!settings.empty()) testutil::WriteFileBytes((data / player::kSettingsFile).string(), settings);
    }
    std::unique_ptr<player::TfrmMain> Start() {
        auto form = std::make_unique<player::TfrmMain>(folder / "story.zf3", folder);
        form->show();
        return form;
    }
    std::string Saved() const { return testutil::ReadFileBytes((data / player::kSettingsFile).string()); }
};

std::string Place(int left, int top) {
    return "System.Left=" + std::to_string(left) + "\r\nSystem.Top=" + std::to_string(top) + "\r\n";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A window manager has announced itself on the root window.
bool WindowManagerRuns() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    xcb_connection_t* connection = x11->connection();
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}

}  // namespace

TEST(PlayerWindow, TitleBarIsKeptInsideTheWorkArea) {
    const plat::ScreenArea panelOnTop{0, 24, 1024, 744};
    const struct {
        const char* what;
        QRect frame;
        plat::ScreenArea area;
        QPoint expected;
    } cases[] = {
        {"inside", {100, 100, 642, 502}, panelOnTop, {100, 100}},
        {"at the area's corners", {382, 24, 642, 502}, panelOnTop, {382, 24}},
        {"title bar above the screen", {-1, -20, 642, 502}, panelOnTop, {0, 24}},
        {"under the panel", {50, 10, 642, 502}, panelOnTop, {50, 24}},
        {"past the right edge", {900, 50, 642, 502}, panelOnTop, {382, 50}},
        {"title bar past the bottom", {10, 760, 642, 502}, panelOnTop, {10, 747}},
        {"the body may hang below", {10, 700, 642, 502}, panelOnTop, {10, 700}},
        {"far away", {-5000, 9000, 642, 502}, panelOnTop, {0, 747}},
        {"wider than the area", {-300, 100, 2000, 502}, panelOnTop, {0, 100}},
        {"a second screen", {900, 10, 642, 502}, {1024, 0, 800, 600}, {1024, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(player::KeepTitleBarInside(c.frame, 21, c.area), c.expected);
    }
}

TEST(PlayerWindow, StartsAtTheSavedPlaceWithItsTitleBarOnTheScreen) {
    const struct {
        const char* what;
        std::string settings;
        QPoint expected;
    } cases[] = {
        {"inside", Place(300, 200), {300, 200}},
        {"title bar above the screen", Place(-1, -20), {0, 24}},
        {"past the right edge", Place(2000, 100), {-1, 100}},  // the frame's right edge on the area's
        {"no settings", "", {0, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::FakeDisplay display;
        Work work(c.settings);
        auto form = work.Start();
        const QPoint expected(c.expected.x() < 0 ? 1024 - form->frameGeometry().width() : c.expected.x(), c.expected.y());
        EXPECT_EQ(form->pos(), expected);
        EXPECT_TRUE(work.dialogs.boxes.size() <= 1u) << "only the library's box";
    }
}

TEST(PlayerWindow, LeavingFullScreenPutsTheWindowBackWhereItStood) {
    for (const bool endInFullScreen : {false, true}) {
        SCOPED_TRACE(endInFullScreen ? "ends in full screen" : "back to the window");
        plat::FakeDisplay display;
        Work work(Place(300, 200));
        auto form = work.Start();
        ASSERT_EQ(form->pos(), QPoint(300, 200));
        form->EnterFullScreen();
        ASSERT_TRUE(form->FullScreen);
        // Without a window manager an X server leaves the window as it is.
        QCoreApplication::processEvents();
        if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            EXPECT_EQ(form->geometry(), form->screen()->geometry());
        }
        if (!endInFullScreen) {
            form->LeaveFullScreen();
            EXPECT_EQ(form->pos(), QPoint(300, 200));
            EXPECT_EQ(form->size(), QSize(640, 480));
        }
        form.reset();
        EXPECT_TRUE(Has(work.Saved(), Place(300, 200))) << work.Saved();
    }
}

TEST(PlayerWindow, UnderAWindowManagerTheFrameKeepsItsPlace) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    if (!qEnvironmentVariableIsSet("ZORBEL_UNDER_WM")) {
        // Qt reads what the window manager supports when it connects: the checks run in a
        // second run of this program, started once openbox has taken the screen.
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty()) GTEST_SKIP() << "openbox is not installed";
        QProcess manager;
        manager.start(openbox, {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(manager.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor(WindowManagerRuns, 10000)) << "openbox takes the screen";
        // openbox announces itself before it is ready, and a window mapped in between is never
        // framed: a probe window is mapped until one is.
        bool managing = false;
        for (int attempt = 0; attempt < 10 && !managing; ++attempt) {
            QWidget probe;
            probe.resize(100, 100);
            probe.show();
            managing = QTest::qWaitFor([&] { return probe.windowHandle()->frameMargins().top() > 0; }, 3000);
        }
        ASSERT_TRUE(managing) << "openbox frames a window";
        QProcess checks;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORBEL_UNDER_WM"), QStringLiteral("1"));
        checks.setProcessEnvironment(env);
        checks.setProcessChannelMode(QProcess::MergedChannels);
        checks.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=PlayerWindow.UnderAWindowManagerTheFrameKeepsItsPlace")});
        ASSERT_TRUE(checks.waitForFinished(120000));
        EXPECT_EQ(checks.exitCode(), 0) << checks.readAll().toStdString();
        manager.terminate();
        manager.waitForFinished();
        return;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto framed = [](player::TfrmMain& form) {
        return QTest::qWaitFor([&form] { return form.windowHandle()->frameMargins().top() > 0; }, 10000);
    };
    const struct {
        const char* what;
        std::string settings;
        QPoint frame;
        bool innerAreaPlaced;  // the manager first puts the inner area where the frame belongs
    } cases[] = {
        {"saved inside", Place(150, 100), {150, 100}, false},
        {"saved with the title bar above the screen", Place(-1, -20), available.topLeft(), false},
        {"the inner area put at the frame's place on leaving", Place(150, 100), {150, 100}, true},
        {"the inner area put at the frame's place on leaving, at the screen's corner", Place(-1, -20), available.topLeft(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Work work(c.settings);
        auto form = work.Start();
        ASSERT_TRUE(framed(*form)) << "the window manager frames the window";
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().topLeft() == c.frame; }, 5000))
            << form->frameGeometry().x() << "," << form->frameGeometry().y();
        const QRect before = form->frameGeometry();
        form->EnterFullScreen();
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->geometry() == form->screen()->geometry(); }, 5000));
        form->LeaveFullScreen();
        if (c.innerAreaPlaced) {
            // What a busy window manager may do while it frames the window again. The frame then
            // stands where the inner area should, and asking for the frame's place again is no
            // move to the manager.
            form->windowHandle()->setPosition(before.topLeft());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry() == before; }, 5000))
            << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width()
            << "x" << form->frameGeometry().height();
        form.reset();
        EXPECT_TRUE(Has(work.Saved(), Place(c.frame.x(), c.frame.y()))) << work.Saved();
    }
}
