#include "player/vek_lay.h"

#include <utility>

namespace player {

TVekLayer::TVekLayer() : Image(std::make_unique<core::TVekGraphic>()) {}

TVekLayer::~TVekLayer() {
    // Each step drops one layer whose own Above is already empty, so a long chain never
    // nests destructors.
    std::unique_ptr<TVekLayer> next = std::move(Above);
    while (next) next = std::move(next->Above);
}

void TVekLayer::DrawChainTo(core::TVekGraphic& target) const {
    const TVekLayer* bottom = this;
    while (bottom->Below) bottom = bottom->Below;
    for (const TVekLayer* layer = bottom; layer; layer = layer->Above.get()) {
        if (layer->Visible) layer->DrawTo(target);
        if (layer == this) break;
    }
}

void TVekLayer::DrawTo(core::TVekGraphic& target) const {
    Image->Blit(target, Left, Top, Width, Height, ViewLeft, ViewTop);
}

}  // namespace player
