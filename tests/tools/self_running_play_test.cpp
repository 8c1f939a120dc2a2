// links: zbind Qt6::Test
// A self-running package as a reader meets it, on a real X server: the package utility makes one
// of the sample through its window; the file, copied alone into an empty folder and started with
// no argument, extracts the work's music and sounds into that copy's own data folder and shows
// the work's opening, and a save made through the sample's record menu lands there too; a second copy elsewhere, named without an extension, keeps its
// data apart. Runs under xvfb-run (registered in this folder's CMakeLists.txt) and needs xdotool
// to click as a reader would; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include "platform/qtext.h"
#include "platform/testing/doubles.h"
#include "testutil.h"
#include "xdotool.h"
#include "tools/bind/bind_main.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPatience = testutil::kProgramPatience;
using testutil::RunXdotool;
using testutil::Xdotool;

// Pixels of area in which the window shows something else than the picture.
int Differing(const QImage& shown, const QImage& picture, const QRect& area) {
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shown.pixel(x, y) != picture.pixel(x, y)) ++differing;
    return differing;
}

// One started copy of the package and its window.
class Reader {
public:
    Reader(const fs::path& program, const fs::path& workingFolder) {
        process_.setWorkingDirectory(QString::fromStdString(workingFolder.string()));
        process_.start(QString::fromStdString(program.string()), {});
    }
    ~Reader() {
        process_.kill();
        process_.waitForFinished(kPatience);
    }

    bool Started() { return process_.waitForStarted(kPatience); }
    // The window whose title is the work's.
    bool FindWindow(const QString& title) {
        window_ = RunXdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--pid"), QString::number(process_.processId()), QStringLiteral("--name"), title})
                      .section(QLatin1Char('\n'), 0, 0);
        return !window_.isEmpty();
    }
    QString Title() { return RunXdotool({QStringLiteral("getwindowname"), window_}); }
    QImage Shown() const {
        return QGuiApplication::primaryScreen()->grabWindow(window_.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Waits until the window's picture satisfies the condition.
    bool WaitUntilShown(const std::function<bool(const QImage&)>& condition) {
        return QTest::qWaitFor([&] {
            const QImage shown = Shown();
            return shown.width() >= 640 && shown.height() >= 480 && condition(shown);
        }, kPatience);
    }
    void Click(int x, int y) {
        RunXdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window_, QString::number(x), QString::number(y),
                    QStringLiteral("click"), QStringLiteral("1")});
    }
    // Answers the player's question box with its default button (Yes).
    bool AnswerBoxWithReturn() {
        const QString box = RunXdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(process_.processId()),
                                        QStringLiteral("--name"), QStringLiteral("警告")})
                                .section(QLatin1Char('\n'), 0, 0);
        if (box.isEmpty()) return false;
        RunXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        RunXdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return true;
    }
    bool Running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
    QString window_;
};

}  // namespace

TEST(SelfRunningPackage, StartedAloneFromAnEmptyFolderItPlaysAndKeepsItsOwnData) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "runs on an X server (under xvfb-run)";
    if (Xdotool().isEmpty()) GTEST_SKIP() << "xdotool is not installed";

    testutil::TempDir dir;
    const fs::path sample = fs::path(std::getenv("ZORBEL_SAMPLES")) / "sample";
    fs::copy(sample, dir / "work", fs::copy_options::recursive);
    const QImage opening = QImage(QString::fromStdString((sample / "opening.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(opening.size(), QSize(640, 480));

    // The author makes the package of the default kind through the utility's window.
    {
        plat::ScriptedDialogs dialogs;  // a missing-file warning would be recorded, not block
        tools::pack::TfrmMain form(dir / "work/sample.zf3", testutil::BinDir() + "mod_zp3.ssx");
        form.show();
        ASSERT_TRUE(form.rbExecutePackage->isChecked());
        QTest::mouseClick(form.btnMakePackage, Qt::LeftButton);
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    const fs::path package = dir / "work/sample.exe";
    ASSERT_TRUE(fs::exists(package));
    EXPECT_NE(fs::status(package).permissions() & fs::perms::owner_exec, fs::perms::none);

    // Two readers: each gets the one file alone in an empty folder and starts it from elsewhere.
    struct Copy {
        const char* name;
        const char* dataFolder;
    };
    const Copy copies[] = {{"sample.exe", "sample"}, {"sample", "sample_data"}};
    fs::create_directory(dir / "elsewhere");
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / (std::string("reader-") + c.name);
        fs::create_directory(folder);
        const fs::path program = folder / c.name;
        fs::copy_file(package, program);
        Reader reader(program, dir / "elsewhere");
        ASSERT_TRUE(reader.Started());
        // The work extracts its music and sounds: Yes to the folder they and the saves need.
        ASSERT_TRUE(reader.AnswerBoxWithReturn()) << "no question about the data folder";
        const QString title = QStringLiteral("見本作品「丘の上の一日」");
        ASSERT_TRUE(reader.FindWindow(title));
        for (const char* extracted : {"theme.mid", "chime.wav", "step.wav"})
            EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(folder / c.dataFolder / extracted); }, kPatience)) << extracted;

        // The opening picture, with the record button over its top right corner.
        const QRect belowButton(0, 40, 640, 300), button(488, 8, 144, 20);
        ASSERT_TRUE(reader.WaitUntilShown([&](const QImage& shown) {
            return Differing(shown, opening, belowButton) == 0 && Differing(shown, opening, button) > 50;
        })) << "the opening is not shown";
        EXPECT_EQ(reader.Title(), title);

        // Record menu and "セーブする": the folder is there already.
        reader.Click(560, 18);
        const QRect choices(240, 120, 160, 60);
        ASSERT_TRUE(reader.WaitUntilShown([&](const QImage& shown) { return Differing(shown, opening, choices) > 100; }))
            << "the record menu does not open";
        reader.Click(290, 130);
        const fs::path save = folder / c.dataFolder / "save1.sav";
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(save); }, kPatience)) << save;
        EXPECT_TRUE(reader.Running());
        // Only the program and its own data folder: nothing written elsewhere.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            ++entries;
            EXPECT_TRUE(entry.path() == program || entry.path() == folder / c.dataFolder) << entry.path();
        }
        EXPECT_EQ(entries, 2u);
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    }
    // Each copy kept its own save.
    EXPECT_TRUE(fs::exists(dir / "reader-sample.exe/sample/save1.sav"));
    EXPECT_TRUE(fs::exists(dir / "reader-sample/sample_data/save1.sav"));
}
