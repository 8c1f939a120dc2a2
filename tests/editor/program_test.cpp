// links: zeditor
// The program itself: started with a document under the offscreen platform it opens it, shows
// its window, and at the end writes its settings into the user's config folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <filesystem>

#include <sys/resource.h>

#include "editor_testing.h"
#include "platform/files.h"
#include "testutil.h"

namespace fs = std::filesystem;

// The folder and file names mix Japanese, an accented letter and an emoji; the filehistory1 check
// at the end compares the stored entry with plat::ShownPath of this same path, so any change to
// the name on its way through the program's argument and its settings shows up there.
TEST(Program, StartsWithADocumentShowsItsWindowAndKeepsItsSettings) {
    testutil::TempDir dir;
    const fs::path document = dir / "作品 josé 📁/第一話.zf3";
    edtest::WriteDocument(document, edtest::Document({"FileType=QY3"}));
    const fs::path config = dir / "config";
    const fs::path snapshot = dir / "window.png";
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), plat::ShownPath(dir.path()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), plat::ShownPath(config));
    // With this variable set, the test expects an image at the given path once the program has
    // ended on its own, with no key or click sent; the width check below reads it.
    env.insert(QStringLiteral("ZORBEL_SNAPSHOT"), plat::ShownPath(snapshot));
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(plat::ShownPath(fs::path(testutil::BinDir()) / "quillery"), {plat::ShownPath(document)});
    // The program must end without being told to; sixty seconds is the bound, after which it is
    // killed so the test cannot hang, and its merged output is attached to the failure.
    const bool ended = editor.waitForFinished(60000);
    if (!ended) editor.kill();
    ASSERT_TRUE(ended) << editor.readAll().toStdString();
    EXPECT_EQ(editor.exitCode(), 0) << editor.readAll().toStdString();
    const QImage picture(plat::ShownPath(snapshot));
    ASSERT_FALSE(picture.isNull());
    // 543 is only a lower bound on the snapshot's width in pixels, not an exact size.
    EXPECT_GE(picture.width(), 543);
    // XDG_CONFIG_HOME points at config, so the settings the program wrote at its end are read from
    // tavor/Quillery3.conf below that folder.
    QSettings settings(plat::ShownPath(config / "tavor/Quillery3.conf"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("filehistory1")).toString(), plat::ShownPath(document));
    EXPECT_EQ(settings.value(QStringLiteral("username")).toString(), QStringLiteral("Quillery User"));
}

TEST(Program, AFileSizeLimitFailsItsWritesInsteadOfEndingIt) {
    // Under "ulimit -f" the screenshot outgrows the limit: its write fails, and the program
    // still ends by itself.
    testutil::TempDir dir;
    const fs::path document = dir / "doc.zf3";
    edtest::WriteDocument(document, edtest::Document({"FileType=QY3"}));
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), plat::ShownPath(dir.path()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), plat::ShownPath(dir / "config"));
    env.insert(QStringLiteral("ZORBEL_SNAPSHOT"), plat::ShownPath(dir / "window.png"));
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::MergedChannels);
    // The modifier runs in the child before the program starts, so only the editor gets the
    // 1024-byte RLIMIT_FSIZE soft limit; the hard limit that getrlimit read is passed back
    // unchanged.
    editor.setChildProcessModifier([] {
        rlimit limited{};
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
    });
    editor.start(plat::ShownPath(fs::path(testutil::BinDir()) / "quillery"), {plat::ShownPath(document)});
    const bool ended = editor.waitForFinished(60000);
    if (!ended) editor.kill();
    ASSERT_TRUE(ended) << editor.readAll().toStdString();
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit) << editor.readAll().toStdString();
    EXPECT_EQ(editor.exitCode(), 0);
    // The snapshot may exist but holds at most the limit; the two checks above show that the
    // program ended normally with code 0 and not on a signal.
    EXPECT_LE(fs::file_size(dir / "window.png"), 1024u);
}
