// The transition effects of window 0: frame by frame from what the window showed (Before)
// to its newly composed state (Final) over a rectangle. Each routine draws its frames into a
// picture and hands them to the host, which shows them and waits for each frame's deadline.
#ifndef PLAYER_EFFECTS_H
#define PLAYER_EFFECTS_H

#include <cstdint>

#include "core/vek_grf.h"

namespace player {

// What an effect needs of the window it runs on. The screen implements it over its window
// and the event loop; tests record the frames on a fake clock.
struct TEffectHost {
    virtual ~TEffectHost() = default;
    // Milliseconds as an unsigned 32-bit count that wraps.
    virtual uint32_t Ticks() = 0;
    // Returns once the tick count has reached deadline (across the wrap), handling the
    // program's events meanwhile; it never spins.
    virtual void WaitUntil(uint32_t deadline) = 0;
    // Shows the picture on the window at 0,0.
    virtual void ShowFrame(const core::TVekGraphic& frame) = 0;
    // True once the player is ending; the effect then stops at once.
    virtual bool Terminated() = 0;
    // The next number of the run-time's random generator.
    virtual uint32_t Random() = 0;
};

// Every routine takes the rectangle x, y, w, h (a width or height of 0 or less has already
// been replaced by the window's). Before is drawn into; Final is only read.
using TEffectRoutine = void (*)(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final,
                                int x, int y, int w, int h);

// 8 frames x 150 ms: Final blended over Before at rising opacity.
void EffectFadein(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// (9 + ceil((w / 2) / 10)) frames x 40 ms: columns 2 pixels wide, in bands of ten from the left.
void EffectLeftTo(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// (9 + ceil((h / 2) / 10)) frames x 40 ms: rows 2 pixels high, in bands of ten from the top.
void EffectTopTo(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// 12 frames x 30 ms: 12 x 12 panels in shuffled order, 12 a frame; then Final is shown.
void EffectRndPanel(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// 10 frames x 40 ms: two more rows of every full band of 20 rows a frame.
void EffectBlind(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// 10 frames x 40 ms: two more columns and rows of every band of 20 a frame.
void EffectSquare(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// 20 frames x 100 ms: Final's row pairs shifted sideways by a dying sine wave; then Final is shown.
void EffectWave(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);
// 9 frames x 200 ms: Before in cells of 2 to 32 pixels, then Final in cells of 32 down to 4.
void EffectMosaic(TEffectHost& host, core::TVekGraphic& Before, const core::TVekGraphic& Final, int x, int y, int w, int h);

// The routine of an effect type of @GraphicDraw: 0 Fadein, 1 LeftTo, 2 TopTo, 3 RndPanel,
// 4 Blind, 5 Square, 6 Wave, 7 Mosaic; nullptr for any other type (which draws nothing).
TEffectRoutine EffectRoutine(int type);

}  // namespace player

#endif
