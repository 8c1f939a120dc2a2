// links: zplayer Qt6::Test
// The bundled sample played through as a user would, headless on a fake clock: clicks end its
// waits, every transition effect shows its frames, and the play ends without a box.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/doubles.h"
#include "player/Rtm_main.h"

namespace fs = std::filesystem;

namespace {

fs::path SampleWork() { return fs::path(std::getenv("ZORBEL_SAMPLES")) / "sample" / "sample.zf3"; }
fs::path BinDir() { return fs::path(std::getenv("ZORBEL_BIN")); }

}  // namespace

TEST(SamplePlay, OpensOnItsPictureAndPlaysToItsEndWithClicks) {
    plat::FakeClock clock(5000);
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::SeededRandom random(11);
    player::TfrmMain form(SampleWork(), BinDir());
    form.FormShow();
    form.AppActivate();
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    // The opening fills the screen: not the white of an empty window.
    const QImage opening = form.Shown();
    ASSERT_EQ(opening.size(), QSize(640, 480));
    EXPECT_NE(opening.pixelColor(320, 100), QColor(Qt::white));
    int ticks = 0;
    int clicks = 0;
    while (!pump.terminated && ticks < 2000) {
        form.MainTimerTimer();
        clock.Advance(200);
        ++ticks;
        // A wait that input may end: click, as a user would after a look.
        if (form.AccessControl->Process->IsAnykeyClick() && ticks % 5 == 0) {
            QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(320, 240));
            ++clicks;
        }
    }
    EXPECT_TRUE(pump.terminated) << "the sample never ended";
    EXPECT_GE(clicks, 3);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes[0].text;
    EXPECT_GT(form.FramesShown(), 40);  // the transition effects showed their frames
}
