// links: zport
// Feeds arbitrary bytes to the converter's older archive library as an old package: opening,
// reading every entry, reading the script and copying every entry into a new package must
// never crash, hang, or read or allocate beyond what the file holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/streams.h"
#include "tools/port/sfile8.h"

using namespace tools::port;

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/old_package_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = Folder() + "/in.zpf";
    const std::string output = Folder() + "/out.zp3";
    std::FILE* f = std::fopen(input.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    SFile8Reader reader;
    const int opened = SFile8_OpenReader(input, reader);
    std::remove(input.c_str());  // the reader keeps its open handle
    if (!opened) return 0;
    char buffer[2048];
    for (int i = 0; i < reader.Count; ++i) {
        if (!SFile8_OpenEntry(i, reader)) std::abort();  // the directory was checked at open
        while (SFile8_ReadEntry(buffer, 1, sizeof buffer, reader) > 0) {
        }
    }
    plat::TMemoryStream script;
    SFile8_ExtractEntryToStream(script, "Zorbel.zsf", reader);
    SFile8Writer writer;
    SFile8_InitWriter(writer);
    if (SFile8_CreateWriter(writer, output)) {
        for (int i = 0; i < reader.Count; ++i) SFile8_CopyEntry(reader, writer, SFile8_GetEntry(reader, i)->Name, "copy");
        SFile8_FinishWriter(writer);
    }
    std::remove(output.c_str());
    return 0;
}
