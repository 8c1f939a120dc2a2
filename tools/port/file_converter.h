// The converter's work, callable without its window: an old script (.zsf) becomes a document
// (.zf3) beside it, an old package (.zpf) a package (.zp3) whose first entry is the converted
// document, followed by every entry of the old package as it was stored. Each step and each
// failure goes to the log function, and a failure is never followed by the closing success
// line. A line that cannot be converted whole is a warning: the work goes on, and once the
// output is written the log's last line counts the lines warned about (when there were any).
// A conversion that fails before its output is complete leaves any earlier output as it was;
// an old entry whose name may not go into a package is left out, the package is written
// without it, and the run counts as failed.
#ifndef TOOLS_PORT_FILE_CONVERTER_H
#define TOOLS_PORT_FILE_CONVERTER_H

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/zorbel_file.h"
#include "platform/strings.h"
#include "tools/port/line_text.h"
#include "tools/port/sfile8.h"

namespace tools::port {

class TFileConverter {
public:
    using LogFunction = std::function<void(const QString&)>;

    explicit TFileConverter(LogFunction log);
    TFileConverter(const TFileConverter&) = delete;
    TFileConverter& operator=(const TFileConverter&) = delete;

    // The whole conversion of one file; true only when the output is in place. The source
    // package is closed on every path.
    bool ConvertFile(const std::filesystem::path& path);
    // Reads the old script (from the file, or from the package's "Zorbel.zsf", which stays
    // open as the source package) into ZorbelFile.
    bool LoadScript(const std::filesystem::path& path);
    // The script's lines into ZorbelFile: stray book ends go, and a structure the document
    // cannot index is refused with the number of the line where it breaks.
    bool LoadLines(plat::TStringList lines);
    // Converts every page of every book of the loaded script, then stamps the head block, into
    // Document; ZorbelFile keeps the script. This is what ConvertFile does. What a line could
    // not carry over is a logged warning, and the conversion goes on.
    bool ConvertToDocument();
    // How many lines of the script the last conversion warned about.
    int32_t WarnedLines() const { return warnedLines_; }
    // ConvertToDocument, and the converted lines into ZorbelFile as well, for callers that look
    // the result up there; the script stays in ZorbelFile when it raises.
    bool ConvertCommands();
    // Document to the file, replacing it whole.
    void WriteDocument(const std::filesystem::path& path);
    bool RebuildPackage(const std::filesystem::path& path);
    bool AddDocumentToPackage(SFile8Writer& writer);
    void CloseSourcePackage();
    bool SourcePackageOpen() const { return static_cast<bool>(SourcePackage.File); }

    // The output for a source: the same name with ".zp3" for a package, else ".zf3".
    static std::filesystem::path OutputPath(const std::filesystem::path& source, bool package);
    // ".zsf" or ".zpf", in any letter case.
    static bool IsConvertible(const std::filesystem::path& path);

    core::TZorbelFile ZorbelFile;  // reused for every conversion
    // The converted document as its file holds it, written or packed from here. A long script
    // becomes several times as many lines, so they are never a string each.
    TLineText Document;
    SFile8Reader SourcePackage;    // no file while no package is open

private:
    void Log(const std::string& line) const;  // code page 932
    void Log(const char* line) const { Log(std::string(line)); }
    void Log(const QString& line) const;
    bool ReadPackageScript(const std::filesystem::path& path, plat::TStringList& lines);
    // Replaces the lines from start on (head block "Zorbel", or nothing) by the stamped block.
    static void StampHead(TLineText& lines, int32_t start);
    void CopySourceEntries(SFile8Writer& writer, bool& refused);

    LogFunction log_;
    std::vector<int32_t> fileLines_;  // each document line's number in the script as read
    int32_t warnedLines_ = 0;
};

}  // namespace tools::port

#endif
