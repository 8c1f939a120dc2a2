// The extract tool's work: every entry of a package, a self-running package or the player
// library into a new folder named after the file. Callable without a window.
#ifndef TOOLS_UNBIND_PACKAGE_EXTRACTOR_H
#define TOOLS_UNBIND_PACKAGE_EXTRACTOR_H

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "core/archive/sfileex.h"

namespace tools::unpack {

// The kinds offered on the window, with the first bytes each expects.
enum TPackageKind : int { pkExecutePackage = 0, pkZorbelPackage = 1, pkSystemLibrary = 2 };

class TPackageExtractor {
public:
    using LogFunction = std::function<void(const QString&)>;

    explicit TPackageExtractor(LogFunction log);

    // True only when every entry was written.
    bool ExtractPackage(const std::filesystem::path& path, int kind);
    bool ExtractEntry(core::SatchelReader& reader, int index);

    // The folder of the current run.
    std::filesystem::path OutputFolder;

private:
    void Log(const std::string& line) const;  // code page 932
    void Log(const char* line) const { Log(std::string(line)); }
    void Log(const QString& line) const;

    LogFunction log_;
};

}  // namespace tools::unpack

#endif
