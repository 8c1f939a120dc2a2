// Window 0's overlay items in a full save ("dynamiclayer.info").
#include "player/Scrnctrl.h"

namespace player {

// This player has no overlay items yet: the member is written empty, and a save's items are
// neither restored nor do they remove anything on the screen.
plat::TStringList TScreenControl::SaveOverlayItems() const { return {}; }

bool TScreenControl::CheckOverlayItems(const std::vector<plat::TStringList>&, std::string&) const { return true; }

void TScreenControl::RestoreOverlayItems(const std::vector<plat::TStringList>&) {}

std::vector<std::string> TScreenControl::DescribeOverlayItems() const { return {}; }

}  // namespace player
