// links: zplayer
// Feeds arbitrary bytes to the MAG decoder: a damaged picture must be refused cleanly, never
// read outside the file or the bitmap buffer, nor allocate more than its header's sane size.
#include <cstdint>
#include <span>
#include <vector>

#include "player/Za_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    const size_t bitmapSize = player::MagBmpSize(file);
    if (bitmapSize == 0) return 0;
    // Exactly the size asked for, so the sanitizer sees any write past the image.
    std::vector<uint8_t> bitmap(bitmapSize);
    player::MagToBmp(file, bitmap);
    return 0;
}
