// links: zplayer Qt6::Test
// The player's Abort/Ignore boxes only warn: Return on the real box ignores, and the play goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "box_keys.h"
#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "player/Scrnctrl.h"
#include "player/Za_ctrl.h"
#include "testutil.h"

using namespace player;

TEST(WarningBoxes, ReturnIgnoresAndThePlayGoesOn) {
    testutil::TempDir dir;
    // Each case: what labels the trace, head edits the new document before the screen is made, run
    // makes the call that raises the box, result is what that call must return once the box is
    // ignored, box is its exact text.
    const struct {
        const char* what;
        std::function<void(TZorbelAccessControl&)> head;
        std::function<bool(TZorbelAccessControl&, TScreenControl&)> run;
        bool result;
        QString box;
    } cases[] = {
        {"a picture that cannot be read", [](TZorbelAccessControl&) {},
         [](TZorbelAccessControl&, TScreenControl& screen) {
             core::TVekGraphic picture;
             // The file does not exist, so loading fails and the call still reports false after
             // Ignore.
             return screen.LoadImageFile(picture, "none.bmp", false, false);
         },
         false,
         QStringLiteral("画像ファイル「none.bmp」の読み込みに失敗しました\n"
                        "このファイルが存在しないか、このファイルを読み込むためのSusieプラグインが必要です。")},
        {"no file type", [](TZorbelAccessControl&) {},
         [](TZorbelAccessControl& ac, TScreenControl&) { return ac.CheckFileVersion(); }, true,
         QStringLiteral("ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません")},
        {"a newer command version",
         [](TZorbelAccessControl& ac) {
             // With the file type set, only the command version check is left to raise a box.
             ac.ZorbelFile->WriteString("Zorbel", "FileType", "QY3");
             ac.ZorbelFile->WriteString("Zorbel", "CommandVersion", "20");
         },
         [](TZorbelAccessControl& ac, TScreenControl&) { return ac.CheckFileVersion(); }, true,
         QStringLiteral("このファイルには現バージョンで対応していない\nコマンドが含まれている可能性があります\n"
                        "最新版のQuilleryを入手することをおすすめします")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The pump double records whether the play was ended, checked at the loop's end.
        plat::FakeClock clock{1000};
        plat::FakePump pump;
        TZorbelAccessControl ac;
        // New gives a fresh empty document, so each case's head writes into a clean state.
        ac.ZorbelFile->New();
        ac.BaseFolder = dir.path();
        c.head(ac);
        TScreenControl screen;
        screen.AccessControl = &ac;
        // Seeded with the opposite of the expected value, so a run that never assigns fails the
        // check below.
        bool result = !c.result;
        const auto seen = testutil::PressOnBoxes([&] { result = c.run(ac, screen); });
        // Exactly one box per case; a second box would mean another warning fired.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text.toStdString(), c.box.toStdString());
        EXPECT_EQ(seen[0].defaultButton, QMessageBox::Ignore);
        EXPECT_TRUE(seen[0].closedByKey);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(pump.terminated);
    }
}
