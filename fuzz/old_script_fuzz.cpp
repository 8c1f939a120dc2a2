// links: zport
// Feeds arbitrary bytes to the converter as an old script: repairing and checking the blocks,
// loading, converting every page and writing the document must never crash or hang, and must
// never open a box (the converter reports in its log only, so a box would mean the document's
// index met a structure the check let through).
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/services.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "tools/port/file_converter.h"

namespace {

class NoBoxes : public plat::DialogService {
public:
    int MessageBox(const QString&, plat::MsgKind, unsigned, unsigned) override { std::abort(); }
    void ShowMessageBox(const QString&) override { std::abort(); }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { std::abort(); }
    std::filesystem::path OpenFileName(const std::string&, const std::filesystem::path&, const std::string&) override {
        std::abort();
    }
    std::filesystem::path SaveFileName(const std::string&, const std::filesystem::path&, const std::string&) override {
        std::abort();
    }
    bool PickColor(unsigned&) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NoBoxes noBoxes;
    const plat::ServiceGuard<plat::DialogService> guard(&plat::Services::dialogs, &noBoxes);
    plat::TStringList lines;
    lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
    tools::port::TFileConverter converter(nullptr);
    if (!converter.LoadLines(lines)) return 0;
    if (!converter.ZorbelFile.BuildIndex()) std::abort();  // what passed the check must index
    // Nothing a line holds stops the conversion: what cannot be read is a warning.
    converter.ConvertCommands();
    if (!converter.ZorbelFile.BuildIndex()) std::abort();
    plat::TMemoryStream out;
    converter.ZorbelFile.SaveToStream(out);
    return 0;
}
