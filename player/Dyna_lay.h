// The overlay items of one window: pictures, texts and areas that lie above the window's layers.
#ifndef PLAYER_DYNA_LAY_H
#define PLAYER_DYNA_LAY_H

#include "core/vek_grf.h"

namespace player {

// For now only what the screen needs to compose a window. The items themselves, their
// chain and the operations on them come with the overlay commands.
class TDynamicLayer {
public:
    // Draws the items from the oldest to the newest, so a newer item lies on top. With no
    // items yet this draws nothing.
    void DrawTo(core::TVekGraphic& target) const;
};

}  // namespace player

#endif
