// The package utility's work: reads a document, collects the data files its commands and
// head keys name, and writes a package (or a self-running package: the stub, the separator,
// then the archive). Callable without a window; the log goes to the given function.
#ifndef TOOLS_BIND_PACKAGE_MAKER_H
#define TOOLS_BIND_PACKAGE_MAKER_H

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/cmd_obj.h"
#include "core/zorbel_file.h"
#include "platform/files.h"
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
    // Loads the document and fills the two lists from every command of every page; warns about
    // missing files in a box.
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
    plat::TStringList GraphicList;  // entries without flags
    plat::TStringList SoundList;    // entries with the automatic-extraction flag
    std::filesystem::path BaseFolder;  // the document's folder
    std::string DataDirectory;         // head key DataDirectory of the block Zorbel
    std::filesystem::path StubPath;

private:
    void Log(const std::string& line) const;  // code page 932
    void Log(const char* line) const { Log(std::string(line)); }
    void Log(const QString& line) const;
    void CollectPage(const std::string& book, const std::string& page, std::string& missing, bool& filesMissing);
    void CollectCommand(const core::TZorbelCommand& command, std::string& missing, bool& filesMissing);
    // A found name enters its list once; names holds the list's names folded as ListContains folds.
    bool AddFile(plat::TStringList& list, std::unordered_set<std::string>& names,
                 std::vector<std::filesystem::path>& paths, const std::string& name);
    bool AddStreamEntry(core::SatchelWriter& writer, plat::TStream& stream, const std::string& name);
    void CollectHeadKeys(bool& filesMissing);
    bool CheckOutput(const std::filesystem::path& documentPath, const std::filesystem::path& outputPath,
                     bool plainPackage) const;
    bool WriteArchive(const std::filesystem::path& documentPath, const std::filesystem::path& tempPath,
                      const std::filesystem::path& outputPath, bool plainPackage);

    LogFunction log_;
    std::unordered_set<std::string> graphicNames_;
    std::unordered_set<std::string> soundNames_;
    // Where each listed name was found, in the lists' order: what to read ahead.
    std::vector<std::filesystem::path> graphicPaths_;
    std::vector<std::filesystem::path> soundPaths_;
    // The work's folders, each listed once per run where a name differs in case from the disk.
    mutable plat::WorkFolders folders_;
    std::vector<char> block_;  // copy buffer for the data files
};

// Whether a stub can stand in front of an archive: it begins as a program ("MZ", or "\x7fELF" as
// our own player does) and holds no run of more than 200 "-" followed by "+", which a reader
// would take for the archive's start.
bool IsUsableStub(const std::string& bytes);
// The permission bits a self-running package gets from those of the written file: executable
// for its owner, and for group and others where they may read it.
unsigned ExecutableMode(unsigned mode);

}  // namespace tools::pack

#endif
