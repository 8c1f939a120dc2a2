// Two kinds of path, never mixed. A host path (std::filesystem::path) is what the command line,
// a file dialog, a drop or the program's own folder gives: the file system's own bytes, never
// converted to code page 932 and back. A work name is code page 932 text from a document,
// package or save command; it becomes a host path only here, joined to a host folder: decoded,
// "\" turned into "/", and each missing component matched without regard to ASCII case
// (works come from a case-insensitive system).
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plat {

using HostPath = std::filesystem::path;

// folder + work name, resolved case-insensitively where the exact name is missing.
HostPath WorkPath(const HostPath& folder, const std::string& workName);
// A work name that is a whole path by itself (absolute, or relative to the current folder).
HostPath WorkPath(const std::string& workPath);
// The work-name (code page 932) form of a host file name; false when a character has no
// code page 932 form.
bool ToWorkName(const HostPath& name, std::string& workName);

// Host paths at Qt's edge, and as the user reads them (with "/").
QString ShownPath(const HostPath& path);
HostPath HostPathFromQ(const QString& path);

bool FileExists(const HostPath& path);
bool DirectoryExists(const HostPath& path);
bool ForceDirectories(const HostPath& path);
bool DeleteFile(const HostPath& path);
bool RenameFile(const HostPath& from, const HostPath& to);
int64_t FileSize(const HostPath& path);  // -1 when missing
// Names (not paths) of the entries in a folder, sorted by their bytes.
std::vector<HostPath> ListFolder(const HostPath& path);
// Folder of the running program.
HostPath ApplicationDir();

// Work-name pieces; both "/" and "\" separate, never a trail byte.
std::string ExtractFilePath(const std::string& path);  // with the trailing separator
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);

// True when name is a plain relative name that stays inside its folder: not empty, not
// absolute, no drive letter, no "." or ".." component. Separators "\" and "/" are allowed.
bool IsSafeRelativeName(const std::string& name);
// True when name is one bare file name: IsSafeRelativeName and no separator, ":" or control byte.
bool IsBareName(const std::string& name);

// Replaces target with what writer writes: writer fills a new temporary file beside target
// (its host path is given); the file is then flushed to disk, renamed over target and the
// folder flushed too. When anything fails (writer raises, a write, flush or rename fails) the
// temporary file is removed, target stays as it was, and the failure is raised with its cause.
void ReplaceFile(const HostPath& target, const std::function<void(const HostPath& temp)>& writer);

// The system's text for an errno value, for messages.
QString SystemErrorText(int error);

}  // namespace plat

#endif
