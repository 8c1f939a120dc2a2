// links: zeditor Qt6::Test
// The built editor on an X server, answered from the keyboard as a user would: Return on the box
// that asks to stop loading a file that is no document, and F1 where nothing can show the help.
// Runs under xvfb-run (registered in this folder's CMakeLists.txt) and needs xdotool; elsewhere
// it is skipped.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "testutil.h"
#include "xdotool.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPatience = testutil::kProgramPatience;
using testutil::RunXdotool;
using testutil::Xdotool;

// The editor started with its own settings folder and the given search path for programs.
class Editor {
public:
    Editor(const testutil::TempDir& home, const QStringList& arguments, const QString& path) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), plat::ShownPath(home.path()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), plat::ShownPath(home / "config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), plat::ShownPath(home / "data"));
        env.insert(QStringLiteral("PATH"), path);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(plat::ShownPath(fs::path(testutil::BinDir()) / "quillery"), arguments);
    }
    ~Editor() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kPatience);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool Started() { return process_.waitForStarted(kPatience); }
    // The first visible window of the editor whose name matches; empty when none comes.
    QString WaitForWindow(const QString& name) {
        return RunXdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(process_.processId()),
                           QStringLiteral("--name"), name})
            .section(QLatin1Char('\n'), 0, 0);
    }
    // The same, without waiting.
    QString FindWindow(const QString& name) {
        return RunXdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), QString::number(process_.processId()), QStringLiteral("--name"), name})
            .section(QLatin1Char('\n'), 0, 0);
    }
    static void Keys(const QString& window, const QStringList& keys) {
        RunXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        for (const QString& key : keys) RunXdotool({QStringLiteral("key"), key});
    }
    // "終了(&X)" from the file menu: with a box still open the keys reach the box instead, and
    // the editor stays.
    bool ExitFromTheMenu(const QString& window) {
        Keys(window, {QStringLiteral("alt+f"), QStringLiteral("x")});
        return process_.waitForFinished(kPatience) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

private:
    QProcess process_;
};

bool OnX11() {
    return qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

const QString kNewDocument = QStringLiteral("\\[NewFile\\]$");

}  // namespace

TEST(ProgramKeys, ReturnOnTheHeaderBoxStopsAndLeavesTheFileAlone) {
    if (!OnX11()) GTEST_SKIP() << "runs on an X server (under xvfb-run)";
    if (Xdotool().isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    testutil::TempDir dir;
    const fs::path picture = dir / "pic.zf3";
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(QString::fromStdString(picture.native()), "PNG"));
    const std::string bytes = testutil::ReadFileBytes(picture);

    Editor editor(dir, {plat::ShownPath(picture)}, qEnvironmentVariable("PATH"));
    ASSERT_TRUE(editor.Started());
    const QString box = editor.WaitForWindow(QStringLiteral("^エラー$"));
    ASSERT_FALSE(box.isEmpty());
    Editor::Keys(box, {QStringLiteral("Return")});
    // Stopped: the editor goes on with a new document, and no other box follows.
    const QString window = editor.WaitForWindow(kNewDocument);
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(editor.FindWindow(QStringLiteral("^エラー$")).isEmpty());
    EXPECT_TRUE(editor.ExitFromTheMenu(window));
    EXPECT_EQ(testutil::ReadFileBytes(picture), bytes);
    EXPECT_FALSE(fs::exists(dir / "pic.bak"));
    QSettings settings(plat::ShownPath(dir / "config/tavor/Quillery3.conf"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("filehistory1")).toString(), QString());
}

TEST(ProgramKeys, F1WhereNothingCanShowTheHelpSaysSo) {
    if (!OnX11()) GTEST_SKIP() << "runs on an X server (under xvfb-run)";
    if (Xdotool().isEmpty()) GTEST_SKIP() << "xdotool is not installed";
    // The opener keeps the address it was given beside itself.
    const std::string keep = "printf '%s' \"$1\" > \"${0%/*}/opened\"\n";
    const struct {
        const char* what;
        const char* opener;  // the body of the "xdg-open" on the search path; null: none there
        bool warned;
    } cases[] = {
        {"an opener with no browser to hand the page to", "exit 3\n", true},
        {"no opener", nullptr, true},
        {"an opener that shows the page", "exit 0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        const fs::path programs = dir / "programs";
        fs::create_directories(programs);
        if (c.opener) {
            testutil::WriteFileBytes(programs / "xdg-open", "#!/bin/sh\n" + keep + c.opener);
            fs::permissions(programs / "xdg-open", fs::perms::owner_all);
        }
        Editor editor(dir, {}, plat::ShownPath(programs));
        ASSERT_TRUE(editor.Started());
        const QString window = editor.WaitForWindow(kNewDocument);
        ASSERT_FALSE(window.isEmpty());
        Editor::Keys(window, {QStringLiteral("F1")});
        if (c.opener) {
            // The shipped contents page was handed to the opener.
            const fs::path opened = programs / "opened";
            ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(opened) && fs::file_size(opened) > 0; }, kPatience));
            EXPECT_NE(testutil::ReadFileBytes(opened).find("help_contents.htm"), std::string::npos);
        }
        if (c.warned) {
            const QString box = editor.WaitForWindow(QStringLiteral("^警告$"));
            ASSERT_FALSE(box.isEmpty());
            Editor::Keys(box, {QStringLiteral("Return")});
        }
        EXPECT_TRUE(editor.ExitFromTheMenu(window));
    }
}
