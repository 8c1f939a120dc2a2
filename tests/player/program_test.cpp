// The real player program: started on the sample (offscreen, and in a real X window under
// Xvfb when xvfb-run is installed) it shows the opening picture, not an empty window, and ends
// with status 0.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testutil.h"

namespace fs = std::filesystem;

namespace {

QString Player() { return QString::fromStdString(testutil::BinDir() + "zorbelplay"); }
QString Sample() {
    return QString::fromStdString((fs::path(std::getenv("ZORBEL_SAMPLES")) / "sample" / "sample.zf3").string());
}

// Distinct colours in a coarse grid: an empty window has one.
int Colours(const QImage& image) {
    QList<QRgb> seen;
    for (int y = 0; y < image.height(); y += 16)
        for (int x = 0; x < image.width(); x += 16)
            if (!seen.contains(image.pixel(x, y))) seen.append(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

TEST(PlayerProgram, ShowsTheSamplesOpeningOnScreen) {
    struct Case {
        const char* how;
        QString program;
        QStringList arguments;
        QString platform;
    };
    std::vector<Case> cases = {{"offscreen", Player(), {Sample()}, QStringLiteral("offscreen")}};
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (!xvfb.isEmpty())
        cases.push_back({"xvfb", xvfb, {QStringLiteral("-a"), Player(), Sample()}, QStringLiteral("xcb")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        testutil::TempDir dir;
        const QString snapshot = QString::fromStdString(dir / "screen.png");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        env.insert(QStringLiteral("ZORBEL_SNAPSHOT"), snapshot);
        process.setProcessEnvironment(env);
        process.start(c.program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QImage screen(snapshot);
        ASSERT_FALSE(screen.isNull()) << "no screenshot";
        EXPECT_EQ(screen.size(), QSize(640, 480));
        EXPECT_GT(Colours(screen), 8) << "the window shows nothing";
    }
}
