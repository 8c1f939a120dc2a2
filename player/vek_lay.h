// One named layer of a window: a picture placed in the window, drawn by its own alpha mode.
// The layers of a window form a chain from the base upwards; each layer owns the one above it.
#ifndef PLAYER_VEK_LAY_H
#define PLAYER_VEK_LAY_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/vek_grf.h"

namespace player {

class TVekLayer {
public:
    TVekLayer();
    // Frees the layers above this one without recursing through the chain.
    ~TVekLayer();
    TVekLayer(const TVekLayer&) = delete;
    TVekLayer& operator=(const TVekLayer&) = delete;

    TVekLayer* Below = nullptr;         // the layer under this one, none for the base
    std::unique_ptr<TVekLayer> Above;   // owned: the rest of the chain
    std::unique_ptr<core::TVekGraphic> Image;  // never null; a new layer's is 10 x 10 white
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t ViewLeft = 0, ViewTop = 0;  // kept at 0 or more by the screen controller
    bool Visible = false;
    std::string Name;
    std::string FileName;  // the picture last loaded; "" after a clear, a resize or a text

    // The layers from the bottom of the chain up to this one, each only when visible.
    void DrawChainTo(core::TVekGraphic& target) const;
    // This layer alone, visible or not.
    void DrawTo(core::TVekGraphic& target) const;
};

}  // namespace player

#endif
