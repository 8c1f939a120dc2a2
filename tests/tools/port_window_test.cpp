// links: zportwin zport
// The converter's window: its start-up state, one dropped file at a time (also through a real
// drop event), a drop that arrives while a conversion pumps events, the first argument, and the
// program itself under the offscreen platform.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/testing/doubles.h"
#include "testutil.h"
#include "tools/port/port_main.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The log in UTF-8, so a failure shows readable text.
Lines LogLines(const tools::TToolForm& form) {
    Lines lines;
    for (const QString& line : form.memLog->toPlainText().split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
    return lines;
}

long Count(const Lines& lines, const std::string& line) { return std::count(lines.begin(), lines.end(), line); }

struct Work {
    testutil::TempDir dir;
    fs::path script;
    Work() {
        fs::copy(testutil::FixturesDir() + "old/sample.zsf", dir / "作品 josé.zsf");
        script = fs::path(dir.path()) / "作品 josé.zsf";
    }
    fs::path Output() const { return fs::path(dir.path()) / "作品 josé.zf3"; }
};

}  // namespace

TEST(PortWindow, StartsWithTheBannerLineAndOnlyTheLog) {
    tools::port::TfrmMain form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Zorbelファイルコンバータ");
    EXPECT_EQ(form.imgBanner->size(), QSize(400, 130));
    EXPECT_EQ(LogLines(form), Lines{"Zorbel file Converter Ver.1.02"});
    EXPECT_EQ(form.findChild<QTabWidget*>(), nullptr);
    EXPECT_TRUE(form.acceptDrops());
}

TEST(PortWindow, TakesOneDroppedFileAtATime) {
    plat::ScriptedDialogs dialogs;
    Work work;
    tools::port::TfrmMain form;
    form.DropConvertFile({});
    EXPECT_EQ(LogLines(form).back(), "ファイルがドロップされていません");
    form.DropConvertFile({work.script, work.script});
    EXPECT_EQ(LogLines(form).back(), "複数ファイルのドロップには対応していません");
    EXPECT_FALSE(fs::exists(work.Output()));

    // A real drop of a local file whose name code page 932 cannot spell.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(plat::ShownPath(work.script))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    const Lines log = LogLines(form);
    EXPECT_EQ(Count(log, "作品 josé.zsf をコンバートします"), 1);
    // The sample has two lines to warn about; their count closes the log, after the save.
    EXPECT_EQ((Lines{log.end() - 2, log.end()}), (Lines{"保存完了しました", "警告のあった行：2行"}));
    EXPECT_EQ(testutil::ReadFileBytes(work.Output()), testutil::ReadFileBytes(testutil::FixturesDir() + "old/sample.zf3"));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(form.acceptDrops());
}

TEST(PortWindow, ADropDuringAConversionIsRefused) {
    plat::ScriptedDialogs dialogs;
    Work work;
    testutil::WriteFileBytes(work.dir / "other.zsf", "///\r\n");
    tools::port::TfrmMain form;
    bool acceptedDuringRun = true;
    // Runs while the first conversion's log lets events through.
    QMetaObject::invokeMethod(
        &form,
        [&] {
            acceptedDuringRun = form.acceptDrops();
            form.DropConvertFile({fs::path(work.dir / "other.zsf")});
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(form.ConvertFile(work.script));
    const Lines log = LogLines(form);
    EXPECT_FALSE(acceptedDuringRun);
    EXPECT_EQ(Count(log, "コンバート中のため、ドロップされたファイルは受け付けません"), 1);
    EXPECT_EQ(Count(log, "other.zsf をコンバートします"), 0);
    EXPECT_FALSE(fs::exists(work.dir / "other.zf3"));
    // The sample has two lines to warn about; their count closes the log, after the save.
    EXPECT_EQ((Lines{log.end() - 2, log.end()}), (Lines{"保存完了しました", "警告のあった行：2行"}));
    EXPECT_TRUE(form.acceptDrops());
}

TEST(PortWindow, TheFirstArgumentIsConvertedOnceTheEventLoopRuns) {
    plat::ScriptedDialogs dialogs;
    Work work;
    tools::port::TfrmMain form(work.script);
    EXPECT_FALSE(fs::exists(work.Output()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fs::exists(work.Output()));
    EXPECT_EQ(LogLines(form).back(), "警告のあった行：2行");
}

TEST(PortProgram, ConvertsTheFileGivenAsItsArgument) {
    for (const char* fixture : {"sample.zsf", "sample.zpf"}) {
        SCOPED_TRACE(fixture);
        testutil::TempDir dir;
        const std::string source = dir / fixture;
        fs::copy(testutil::FixturesDir() + "old/" + fixture, source);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZORBEL_QUIT_AFTER_SHOW"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(testutil::BinDir() + "zorbelport"), {QString::fromStdString(source)});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        const std::string out = process.readAllStandardOutput().toStdString();
        EXPECT_NE(out.find("shown=1 title=Zorbelファイルコンバータ"), std::string::npos) << out;
        const fs::path output = fs::path(source).replace_extension(std::string(fixture) == "sample.zsf" ? ".zf3" : ".zp3");
        EXPECT_TRUE(fs::exists(output));
    }
}
