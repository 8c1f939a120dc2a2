// The extract tool's work: every entry of a package, a self-running package or the player
// library into a new folder named after the file. Callable without a window.
#ifndef TOOLS_UNBIND_PACKAGE_EXTRACTOR_H
#define TOOLS_UNBIND_PACKAGE_EXTRACTOR_H

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/archive/sfileex.h"
#include "platform/files.h"

namespace tools::unpack {

// The kinds offered on the window, with the first bytes each expects.
enum TPackageKind : int { pkExecutePackage = 0, pkZorbelPackage = 1, pkSystemLibrary = 2 };

class TPackageExtractor {
public:
    using LogFunction = std::function<void(const QString&)>;

    explicit TPackageExtractor(LogFunction log);

    // True only when every entry was written and reached the disk.
    bool ExtractPackage(const std::filesystem::path& path, int kind);
    // Each file appears whole or not at all: a failed entry leaves nothing in the folder (an
    // earlier file of the same name stays as it was). Flushing to disk is left to the end of the
    // run, once for all files.
    bool ExtractEntry(core::SatchelReader& reader, int index);

    // The folder of the current run.
    std::filesystem::path OutputFolder;

private:
    void Log(const std::string& line) const;  // code page 932
    void Log(const char* line) const { Log(std::string(line)); }
    void Log(const QString& line) const;
    // The current entry's data into the file at temp; the messages name target.
    void CopyEntry(core::SatchelReader& reader, int index, const std::filesystem::path& temp,
                   const std::filesystem::path& target, uint32_t size);

    LogFunction log_;
    // The output folder's names, so that an entry differing only in case from an earlier one
    // finds that file without listing the folder for every entry.
    plat::WorkFolders folders_;
};

}  // namespace tools::unpack

#endif
