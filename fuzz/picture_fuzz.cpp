// Feeds arbitrary bytes to the PNG loader through a file: a damaged picture must fail the
// load cleanly, never crash, read outside its buffers or allocate without bound.
// The loader stops at the first chunk whose CRC is wrong, so a plain byte mutation of a PNG
// almost never gets past the chunk it touched; the custom mutator below writes every chunk's
// CRC anew after each mutation, so the mutated bytes reach the decoder behind the check.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QGuiApplication>

#include "core/vek_grf.h"
#include "fuzz/scratch.h"

using namespace core;

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        return fuzzing::ScratchPath("picture_fuzz").string() + ".png";
    }();
    return path;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t GetBE(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutBE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Rewrites the CRC (over type and data) of every whole chunk of a PNG, up to the first chunk
// whose length runs past the end; anything that does not start as a PNG stays as it is.
void FixPngCrcs(uint8_t* data, size_t size) {
    if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0) return;
    for (size_t at = sizeof kPngSignature; size - at >= 12;) {
        const uint32_t length = GetBE(data + at);
        if (length > size - at - 12) break;
        const uint8_t* typeAndData = data + at + 4;
        const uLong crc = crc32(crc32(0, Z_NULL, 0), typeAndData, 4 + length);
        PutBE(data + at + 8 + length, static_cast<uint32_t>(crc));
        at += size_t{12} + length;
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int /*seed*/) {
    const size_t mutated = LLVMFuzzerMutate(data, size, maxSize);
    FixPngCrcs(data, mutated);
    return mutated;
}

// Pictures carry a font, which needs the GUI application object (offscreen).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TVekGraphic picture;
    picture.LoadFromFile(InputPath());
    std::remove(InputPath().c_str());
    return 0;
}
