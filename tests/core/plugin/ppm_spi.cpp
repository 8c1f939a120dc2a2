// A small image plug-in for the loader's tests: binary portable pixmaps, "P6" (colour, handed
// back as 24-bit rows bottom-up) and "P5" (grey, as 8-bit rows top-down with a grey palette).
#include <cstring>
#include <string>
#include <string_view>

#include "flavour.h"
#include "platform/spi.h"

namespace {

// Results handed back to the loader. Success is 0, a header Parse refuses is 2, the Broken flavour
// is 3, a failed allocation is 4, and -1 means the call or input kind is not handled.
constexpr int kOk = 0, kUnknownFormat = 2, kBroken = 3, kNoMemory = 4, kNotImplemented = -1;

// colour is true for P6, which has three bytes per pixel, and false for P5, which has one. data
// points into the caller's buffer and is not a copy.
struct Pixmap {
    bool colour = false;
    int width = 0, height = 0;
    const unsigned char* data = nullptr;
};

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a decimal header field after blanks and comments; false at the end or on junk.
bool ReadField(const unsigned char* buf, size_t len, size_t& pos, int& value) {
    while (pos < len && (IsBlank(buf[pos]) || buf[pos] == '#')) {
        if (buf[pos] == '#')
            while (pos < len && buf[pos] != '\n') ++pos;
        else
            ++pos;
    }
    if (pos >= len || buf[pos] < '0' || buf[pos] > '9') return false;
    value = 0;
    while (pos < len && buf[pos] >= '0' && buf[pos] <= '9') {
        value = value * 10 + (buf[pos++] - '0');
        // Values above 65535 fail at once, which also keeps the running total from overflowing.
        if (value > 65535) return false;
    }
    return true;
}

// Reads exactly three bytes: 'P', then '5' or '6', then one blank.
bool HasMagic(const unsigned char* buf) {
    return buf[0] == 'P' && (buf[1] == '5' || buf[1] == '6') && IsBlank(buf[2]);
}

bool Parse(const unsigned char* buf, size_t len, Pixmap& out) {
    if (len < 3 || !HasMagic(buf)) return false;
    out.colour = buf[1] == '6';
    size_t pos = 2;
    int maxValue = 0;
    if (!ReadField(buf, len, pos, out.width) || !ReadField(buf, len, pos, out.height) ||
        !ReadField(buf, len, pos, maxValue))
        return false;
    // Only samples with maximum 255 are taken, and at least one byte must follow the last header
    // number for the single blank that comes before the samples.
    if (out.width <= 0 || out.height <= 0 || maxValue != 255 || pos >= len) return false;
    ++pos;  // the one blank before the samples
    // For example, a 2 x 3 P6 needs 2*3*3 = 18 sample bytes; any bytes after them are ignored.
    const size_t need = size_t(out.width) * size_t(out.height) * (out.colour ? 3 : 1);
    if (len - pos < need) return false;
    out.data = buf + pos;
    return true;
}

// Puts the header and the palette in one movable block and returns null if allocation fails. Each
// palette entry i gets i in all three colour bytes, giving a grey ramp.
spi::HGLOBAL MakeInfo(int width, int height, int bitCount, int colours) {
    spi::HGLOBAL block = spi::GlobalAlloc(spi::GMEM_MOVEABLE, sizeof(spi::BITMAPINFOHEADER) + colours * sizeof(spi::RGBQUAD));
    if (!block) return nullptr;
    auto* header = static_cast<spi::BITMAPINFOHEADER*>(spi::GlobalLock(block));
    header->biSize = sizeof(spi::BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<uint16_t>(bitCount);
    header->biCompression = spi::BI_RGB;
    header->biClrUsed = static_cast<uint32_t>(colours);
    auto* palette = reinterpret_cast<spi::RGBQUAD*>(header + 1);
    for (int i = 0; i < colours; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    spi::GlobalUnlock(block);
    return block;
}

int Decode(const Pixmap& p, spi::HGLOBAL* info, spi::HGLOBAL* bits, spi::ProgressCallback progress, intptr_t data) {
    const int bitCount = p.colour ? 24 : 8;
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits is 15 bytes, rounded up to
    // 16.
    const size_t stride = (size_t(p.width) * bitCount / 8 + 3) / 4 * 4;
    // Colour rows go bottom-up, grey rows top-down (a negative height).
    *info = MakeInfo(p.width, p.colour ? p.height : -p.height, bitCount, p.colour ? 0 : 256);
    *bits = spi::GlobalAlloc(spi::GMEM_MOVEABLE, stride * size_t(p.height));
    // If either block failed, both are freed and kNoMemory is returned.
    if (!*info || !*bits) {
        spi::GlobalFree(*info);
        spi::GlobalFree(*bits);
        return kNoMemory;
    }
    auto* out = static_cast<unsigned char*>(spi::GlobalLock(*bits));
    for (int y = 0; y < p.height; ++y) {
        // Progress is reported before each row with the row index, then once more as height of
        // height when all rows are done.
        if (progress) progress(y, p.height, data);
        const unsigned char* src = p.data + size_t(y) * size_t(p.width) * (p.colour ? 3 : 1);
        if (!p.colour) {
            std::memcpy(out + size_t(y) * stride, src, size_t(p.width));
            continue;
        }
        // Colour rows are written from the bottom, so source row 0 lands in the last output row,
        // matching the positive height.
        unsigned char* dst = out + size_t(p.height - 1 - y) * stride;
        for (int x = 0; x < p.width; ++x) {
            // Red and blue swap places: the pixmap stores RGB and the output stores BGR.
            dst[x * 3] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3];
        }
    }
    if (progress) progress(p.height, p.height, data);
    spi::GlobalUnlock(*bits);
    return kOk;
}

// Ignores the input. Four bytes hold the one 24-bit pixel padded to a four-byte row.
int Marker(spi::HGLOBAL* info, spi::HGLOBAL* bits) {
    *info = MakeInfo(1, 1, 24, 0);
    *bits = spi::GlobalAlloc(spi::GMEM_MOVEABLE, 4);
    auto* out = static_cast<unsigned char*>(spi::GlobalLock(*bits));
    // The bytes go in blue, green, red order, so the pixel is 0x123456 as the marker mode
    // describes.
    out[0] = 0x56, out[1] = 0x34, out[2] = 0x12;
    spi::GlobalUnlock(*bits);
    return kOk;
}

}  // namespace

// The info calls as the loader made them, "number/length " each.
std::string infoCalls;

extern "C" {

// Lets the test read the recorded calls. The pointer lasts only until the next GetPluginInfo
// changes the string.
const char* TestInfoCalls() { return infoCalls.c_str(); }

// Records every call, rejected ones included. It then copies entry infono from version, about,
// mask and format name, cut to buflen-1 bytes and NUL-terminated, and returns the copied length.
// An infono outside 0..3 or a buflen <= 0 returns 0.
int GetPluginInfo(int infono, char* buf, int buflen) {
    infoCalls += std::to_string(infono) + "/" + std::to_string(buflen) + " ";
    const char* texts[] = {kFlavour.version, kFlavour.about, kFlavour.mask, kFlavour.formatName};
    if (infono < 0 || infono > 3 || buflen <= 0) return 0;
    std::strncpy(buf, texts[infono], size_t(buflen));
    buf[buflen - 1] = '\0';
    return int(std::strlen(buf));
}

// The Marker and Broken flavours accept anything; the Decode flavour checks the P5/P6 magic at the
// start of data.
int IsSupported(const char* /*filename*/, const void* data) {
    if (kFlavour.mode != PlugMode::Decode) return 1;
    return HasMagic(static_cast<const unsigned char*>(data)) ? 1 : 0;
}

int GetPictureInfo(const char*, intptr_t, unsigned, spi::PictureInfo*) { return kNotImplemented; }

int GetPicture(const char* buf, intptr_t len, unsigned flag, spi::HGLOBAL* info, spi::HGLOBAL* bits,
               spi::ProgressCallback progress, intptr_t data) {
    // Only memory input, selected by the low three bits of flag, is handled.
    if ((flag & 7) != spi::kInputMemory) return kNotImplemented;
    if (kFlavour.mode == PlugMode::Broken) return kBroken;
    if (kFlavour.mode == PlugMode::Marker) return Marker(info, bits);
    Pixmap p;
    // A negative length or a header that Parse refuses gives kUnknownFormat.
    if (len < 0 || !Parse(reinterpret_cast<const unsigned char*>(buf), size_t(len), p)) return kUnknownFormat;
    return Decode(p, info, bits, progress, data);
}

}  // extern "C"
