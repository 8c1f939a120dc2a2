// The extract tool's work: every entry of a package, a self-running package or the player
// library into a new folder named after the file. Callable without a window.
#ifndef TOOLS_UNBIND_PACKAGE_EXTRACTOR_H
#define TOOLS_UNBIND_PACKAGE_EXTRACTOR_H

#include <functional>
#include <string>

#include "core/archive/sfileex.h"

namespace tools::unpack {

// The kinds offered on the window, with the first bytes each expects.
enum TPackageKind : int { pkExecutePackage = 0, pkZorbelPackage = 1, pkSystemLibrary = 2 };

class TPackageExtractor {
public:
    using LogFunction = std::function<void(const std::string&)>;

    explicit TPackageExtractor(LogFunction log);

    // True only when every entry was written.
    bool ExtractPackage(const std::string& path, int kind);
    bool ExtractEntry(core::SatchelReader& reader, int index);

    // The folder of the current run, with its trailing separator.
    std::string OutputFolder;

private:
    void Log(const std::string& line) const;

    LogFunction log_;
};

}  // namespace tools::unpack

#endif
