#include "player/Dyna_lay.h"

namespace player {

void TDynamicLayer::DrawTo(core::TVekGraphic& /*target*/) const {}

}  // namespace player
