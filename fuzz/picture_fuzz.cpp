// Feeds arbitrary bytes to the PNG loader through a file: a damaged picture must fail the
// load cleanly, never crash, read outside its buffers or allocate without bound.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QGuiApplication>

#include "core/vek_grf.h"

using namespace core;

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/picture_fuzz_" + std::to_string(getpid()) + ".png";
    }();
    return path;
}

}  // namespace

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
