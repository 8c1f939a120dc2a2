// links: zplayer Qt6::Test
// The bundled sample played through as a user would, headless on a fake clock: clicks end its
// waits and take the first answer of each choice, every transition effect shows its frames,
// and the play ends with no box but the name's input box.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/doubles.h"
#include "player/Dyna_lay.h"
#include "player/Rtm_main.h"

namespace fs = std::filesystem;

namespace {

fs::path SampleWork() { return fs::path(std::getenv("ZORBEL_SAMPLES")) / "sample" / "sample.zf3"; }
fs::path BinDir() { return fs::path(std::getenv("ZORBEL_BIN")); }

// The first choice on offer (the oldest text item of the choices' id), or null.
const player::TDynamicLayerList* FirstChoice(player::TfrmMain& form) {
    const player::TDynamicLayerList* first = nullptr;
    for (const player::TDynamicLayerList* item = form.ScreenControl->GetDynamicLayer(0)->GetFirst(); item;
         item = item->Next.get())
        if (item->Property.AttrID == 2001 && item->Property.Image.FileName.empty()) first = item;
    return first;
}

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
    int chosen = 0;
    while (!pump.terminated && ticks < 3000) {
        form.MainTimerTimer();
        clock.Advance(200);
        ++ticks;
        if (ticks % 5 != 0) continue;
        // A wait that input may end: click, as a user would after a look.
        if (form.AccessControl->Process->IsAnykeyClick()) {
            QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(320, 240));
            ++clicks;
        } else if (const player::TDynamicLayerList* choice = FirstChoice(form)) {
            const player::TDLProperty& p = choice->Property;
            QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(p.Left + p.Width / 2, p.Top + p.Height / 2));
            ++chosen;
        }
    }
    EXPECT_TRUE(pump.terminated) << "the sample never ended";
    EXPECT_GE(clicks, 3);
    EXPECT_EQ(chosen, 4) << "two days, each with a choice of three and a timed one";
    // The name was asked for (the double cancels, so the default name stays); nothing else.
    ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.boxes.back().text;
    EXPECT_EQ(dialogs.boxes[0].what, "input");
    EXPECT_GT(form.FramesShown(), 40);  // the transition effects showed their frames
}
