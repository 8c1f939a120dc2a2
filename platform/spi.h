// Image plug-ins (*.spi) are native shared objects exporting, with C linkage, the entry
// points declared here. The memory blocks a plug-in hands back and the bitmap header it
// fills are our own small types; plug-in and loader share this header, so both allocate
// and free the blocks the same way.
#ifndef PLATFORM_SPI_H
#define PLATFORM_SPI_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace spi {

// A movable memory block: the plug-in allocates it, the caller locks, unlocks and frees it.
struct GlobalBlock {
    size_t size;
    unsigned locks;
    void* data;
};
using HGLOBAL = GlobalBlock*;

constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;

inline HGLOBAL GlobalAlloc(unsigned /*flags*/, size_t bytes) {
    auto* block = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock)));
    if (!block) return nullptr;
    // Always zeroed: a plug-in that writes less than it asked for leaves no stale bytes.
    block->data = std::calloc(bytes ? bytes : 1, 1);
    if (!block->data) {
        std::free(block);
        return nullptr;
    }
    block->size = bytes;
    block->locks = 0;
    return block;
}
inline void* GlobalLock(HGLOBAL block) {
    if (!block) return nullptr;
    ++block->locks;
    return block->data;
}
inline bool GlobalUnlock(HGLOBAL block) {
    if (!block || block->locks == 0) return false;
    return --block->locks != 0;
}
inline size_t GlobalSize(HGLOBAL block) { return block ? block->size : 0; }
// Frees the block; the result is always nullptr, which stands for success.
inline HGLOBAL GlobalFree(HGLOBAL block) {
    if (block) {
        std::free(block->data);
        std::free(block);
    }
    return nullptr;
}

// Bitmap header as plug-ins hand it over: 40 bytes, in this order, no padding.
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // positive: rows bottom-up; negative: top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// Picture information of GetPictureInfo.
struct PictureInfo {
    int32_t left, top;
    int32_t width, height;
    uint16_t x_density, y_density;
    int16_t colorDepth;
    HGLOBAL hInfo;  // text information, may be none
};

// Entry points, looked up by these names.
using ProgressCallback = int (*)(int num, int denom, intptr_t data);
using GetPluginInfoFunc = int (*)(int infono, char* buf, int buflen);
// data: the first bytes of the file in memory (at least 2 KiB, zero-padded).
using IsSupportedFunc = int (*)(const char* filename, const void* data);
using GetPictureInfoFunc = int (*)(const char* buf, intptr_t len, unsigned flag, PictureInfo* info);
// flag 1: buf is the data in memory, len its length. 0 means success.
using GetPictureFunc = int (*)(const char* buf, intptr_t len, unsigned flag, HGLOBAL* info,
                               HGLOBAL* bits, ProgressCallback progress, intptr_t data);

constexpr unsigned kInputMemory = 1;
constexpr size_t kHeadBytes = 2048;

}  // namespace spi

#endif
