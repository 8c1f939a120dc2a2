// The package utility's work: reads a document, collects the data files its commands and
// head keys name, and writes a package (or a self-running package: the stub, the separator,
// then the archive). Callable without a window; the log goes to the given function.
#ifndef TOOLS_BIND_PACKAGE_MAKER_H
#define TOOLS_BIND_PACKAGE_MAKER_H

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "core/archive/sfileex.h"
#include "core/cmd_obj.h"
#include "core/zorbel_file.h"
#include "platform/strings.h"

namespace tools::pack {

class TPackageMaker {
public:
    using LogFunction = std::function<void(const QString&)>;

    // stubPath is the "mod_zp3.ssx" beside the program; log receives each line.
    TPackageMaker(std::filesystem::path stubPath, LogFunction log);
    TPackageMaker(const TPackageMaker&) = delete;
    TPackageMaker& operator=(const TPackageMaker&) = delete;

    // Builds the package beside the document; true only when the finished file is in place.
    bool MakePackage(const std::filesystem::path& documentPath, bool plainPackage);
    // Loads the document and fills the two lists; warns about missing files in a box.
    void CollectFiles(const std::filesystem::path& documentPath);
    // Whether the name was found; a found name enters its list once.
    bool AddGraphicFile(const std::string& name);
    bool AddSoundFile(const std::string& name);
    // The data file for a bare name, or an empty path (also for a name that leads outside the
    // work's folders).
    std::filesystem::path FindDataFile(const std::string& name) const;
    static bool ListContains(const plat::TStringList& list, const std::string& name);
    // The found file as one entry named as the document names it; 1 / 0.
    int AddFileEntry(core::SatchelWriter& writer, const std::string& name);

    // The output path for a document and kind.
    static std::filesystem::path OutputPath(const std::filesystem::path& documentPath, bool plainPackage);

    core::TZorbelFile ZorbelFile;
    core::TCommandCtrl CommandCtrl;
    plat::TStringList GraphicList;  // entries without flags
    plat::TStringList SoundList;    // entries with the automatic-extraction flag
    std::filesystem::path BaseFolder;  // the document's folder
    std::string DataDirectory;         // head key DataDirectory of the block Zorbel
    std::filesystem::path StubPath;

private:
    void Log(const std::string& line) const;  // code page 932
    void Log(const char* line) const { Log(std::string(line)); }
    void Log(const QString& line) const;
    void CollectCommand(const core::TZorbelCommand& command, std::string& missing, bool& filesMissing);
    void CollectHeadKeys(bool& filesMissing);
    bool CheckOutput(const std::filesystem::path& documentPath, const std::filesystem::path& outputPath,
                     bool plainPackage) const;
    bool WriteArchive(const std::filesystem::path& documentPath, const std::filesystem::path& tempPath,
                      const std::filesystem::path& outputPath, bool plainPackage);

    LogFunction log_;
};

// Whether a stub can stand in front of an archive: it begins with "MZ" and holds no run of
// more than 200 "-" followed by "+", which a reader would take for the archive's start.
bool IsUsableStub(const std::string& bytes);

}  // namespace tools::pack

#endif
