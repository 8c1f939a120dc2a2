// links: zeditor zplayer Qt6::Test xcb
// The titles the window manager shows: on an X server (Xvfb) the name each window carries
// (_NET_WM_NAME) is exactly its caption, for the player's window, the editor's window after
// Save As and Open, a command dialog and the boxes. Offscreen only the application's title is
// checked: it never becomes Qt's display name, which Qt on X11 appends to every title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <xcb/xcb.h>

#include "core/cmd_obj.h"
#include "editor/Oqy3main.h"
#include "editor_testing.h"
#include "platform/dialogs.h"
#include "platform/program.h"
#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

bool OnX11() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                          &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The name the window manager reads from the window, through Qt's own connection, so every
// title Qt has set before is in place.
QString WmName(const QWidget& window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return QStringLiteral("<no X11>");
    xcb_connection_t* connection = x11->connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()), Atom(connection, "_NET_WM_NAME"),
                         Atom(connection, "UTF8_STRING"), 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) return QStringLiteral("<no reply>");
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// Runs open(), which shows a modal window, and reads that window's name and caption while it
// is open; then closes it.
struct Seen {
    QString name;
    QString caption;
};
Seen WhileModal(const std::function<void()>& open) {
    Seen seen;
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (QTest::qWaitForWindowExposed(modal)) seen = {WmName(*modal), modal->windowTitle()};
        modal->close();
    });
    open();
    return seen;
}

// The application's title has no display name behind it: the display name follows the name.
bool DisplayNameFollowsTheApplicationName() {
    const QString kept = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    const bool follows = QGuiApplication::applicationDisplayName() == QStringLiteral("probe");
    QCoreApplication::setApplicationName(kept);
    return follows;
}

}  // namespace

TEST(WindowTitles, ThePlayersWindowCarriesTheWorksTitle) {
    plat::SetApplicationTitle(QStringLiteral("Quillery 3 Runtime"));
    EXPECT_TRUE(DisplayNameFollowsTheApplicationName());
    if (!OnX11()) GTEST_SKIP() << "the window's name is read from an X server";
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    testutil::TempDir dir;
    const fs::path work = dir / "story.zf3";
    testutil::WriteFileBytes(work.string(), testutil::sj("///\r\n<Head=\"Zorbel\">\r\nTitle=開幕 テスト\r\nFileType=QY3\r\n<Head End>\r\n"
                                                "<Book=\"スタートブック\">\r\n<Page=\"スタートページ\">\r\n"
                                                "@rem\r\n<Page End>\r\n<Book End>\r\n"));
    player::TfrmMain form(work, dir.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.FirstActivation; }));
    EXPECT_EQ(form.windowTitle().toStdString(), "開幕 テスト");
    EXPECT_EQ(WmName(form).toStdString(), "開幕 テスト");
}

TEST(WindowTitles, TheEditorsWindowShowsItsDocumentAlone) {
    edtest::Services services;
    testutil::TempDir dir;
    edtest::WriteDocument(dir / "second.zf3", edtest::Document({"FileType=QY3"}));
    editor::TfrmMain form({}, dir / "program");
    if (OnX11()) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    const struct {
        const char* what;
        std::function<void()> act;
        QString caption;
    } steps[] = {
        {"new", [] {}, QStringLiteral("Quillery３ - [NewFile]")},
        {"save as",
         [&] {
             services.dialogs.Queue(plat::mrOk, dir / "first.zf3");
             form.actFileSaveAsExecute();
         },
         QStringLiteral("Quillery３ - [first.zf3]")},
        {"open", [&] { form.OpenDocument(dir / "second.zf3"); }, QStringLiteral("Quillery３ - [second.zf3]")},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(form.windowTitle().toStdString(), step.caption.toStdString());
        // The application's title follows the caption, as plain boxes carry it.
        EXPECT_EQ(plat::ApplicationTitle().toStdString(), step.caption.toStdString());
        EXPECT_TRUE(DisplayNameFollowsTheApplicationName());
        if (OnX11()) {
            EXPECT_EQ(WmName(form).toStdString(), step.caption.toStdString());
        }
    }
    if (!OnX11()) return;
    // A command dialog run by the dispatcher carries its own caption only.
    core::TZorbelCommand command;
    command.Type = core::ctWait;
    const Seen dialog = WhileModal([&] { form.Palette->EditCommand(&form, command); });
    EXPECT_FALSE(dialog.caption.isEmpty());
    EXPECT_EQ(dialog.name.toStdString(), dialog.caption.toStdString());
}

TEST(WindowTitles, BoxesCarryTheirOwnTitles) {
    if (!OnX11()) GTEST_SKIP() << "the boxes' names are read from an X server";
    plat::SetApplicationTitle(QStringLiteral("Quillery 3 Runtime"));
    plat::QtDialogs boxes;
    const struct {
        const char* what;
        std::function<void()> open;
        QString title;
    } cases[] = {
        {"warning", [&] { boxes.MessageBox(QStringLiteral("x"), plat::MsgKind::Warning, plat::mbOK); },
         QStringLiteral("警告")},
        {"error", [&] { boxes.MessageBox(QStringLiteral("x"), plat::MsgKind::Error, plat::mbYesNo); },
         QStringLiteral("エラー")},
        {"plain", [&] { boxes.ShowMessageBox(QStringLiteral("x")); }, QStringLiteral("Quillery 3 Runtime")},
        {"input",
         [&] {
             std::string value;
             boxes.InputQuery(testutil::sj("名前の入力"), testutil::sj("名前"), value);
         },
         QStringLiteral("名前の入力")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = WhileModal(c.open);
        EXPECT_EQ(seen.caption.toStdString(), c.title.toStdString());
        EXPECT_EQ(seen.name.toStdString(), c.title.toStdString());
    }
}
