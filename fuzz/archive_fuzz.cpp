// Feeds arbitrary bytes to the archive reader as a file: opening, reading every entry and
// loading it as text must never crash, hang or read outside the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "core/archive/sfileex_stream.h"
#include "fuzz/scratch.h"

using namespace core;

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        return fuzzing::ScratchPath("archive_fuzz").string() + ".zp3";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SatchelReader reader;
    const int opened = SFileEx_OpenReader(InputPath(), reader);
    std::remove(InputPath().c_str());  // the reader keeps its open handle
    if (!opened) return 0;
    for (int i = 0; i < reader.Count; ++i) {
        plat::TMemoryStream stream;
        SFileEx_ReadToStream(stream, i, reader);
        plat::TStringList lines;
        SFileEx_LoadStrings(SFileEx_GetEntry(reader, i)->Name, lines, reader);
    }
    return 0;
}
