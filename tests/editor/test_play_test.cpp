// links: zeditor
// Test play end to end: the editor saves a document and hands it to the real player, which
// plays it under the offscreen platform and ends by itself. A box opened by the player (a
// missing library, a refused document) would keep it from ending, so the time limit catches
// those too.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "editor/Oqy3main.h"
#include "editor_testing.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "testutil.h"

namespace fs = std::filesystem;

TEST(TestPlay, TheRealPlayerPlaysTheSavedDocumentAndEnds) {
    edtest::Services services;
    testutil::TempDir dir;
    const fs::path bin = testutil::BinDir();
    ASSERT_TRUE(plat::FileExists(bin / "zorbelplay"));
    ASSERT_TRUE(plat::FileExists(bin / "zorbelplay.zml"));
    editor::TfrmMain form({}, bin);
    // The start page holds a comment only: the player runs past it and ends.
    form.ZorbelCtrl->File->AppendCommandLine(plat::J("スタートブック"), plat::J("スタートページ"), "@rem");
    const fs::path document = dir / "作品 josé 📁/テスト プレイ.zf3";
    fs::create_directories(document.parent_path());
    ASSERT_TRUE(form.SaveDocument(document));
    form.actRuntimeExec->trigger();
    ASSERT_EQ(services.processes.started.size(), 1u);
    const auto& started = services.processes.started[0];
    EXPECT_EQ(started.program, bin / "zorbelplay");
    ASSERT_EQ(started.arguments, std::vector<std::string>{document.native()});

    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(plat::ShownPath(started.program), {plat::ShownPath(started.arguments[0])});
    ASSERT_TRUE(player.waitForStarted(30000));
    const bool ended = player.waitForFinished(60000);
    if (!ended) player.kill();
    ASSERT_TRUE(ended) << "the player did not end; output: " << player.readAll().toStdString();
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0) << player.readAll().toStdString();
}
