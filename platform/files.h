// Paths inside the system are code page 932 text, as documents hold them. They become
// file-system (UTF-8) paths only here: decode, "\" to "/", then a case-insensitive match
// of each component when the exact name is missing (works come from a case-insensitive system).
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// The native (UTF-8) path for a code-page-932 path, resolved case-insensitively when needed.
std::string NativePath(const std::string& path);
// The code-page-932 form of a native path (for paths that come from the file system or Qt).
std::string FromNativePath(const std::string& native);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
int64_t FileSize(const std::string& path);  // -1 when missing
// Names (not paths) of the entries in a folder, code page 932, sorted.
std::vector<std::string> ListFolder(const std::string& path);

// Path pieces; both "/" and "\" separate, never a trail byte.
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

// Folder of the running program (code page 932, with the trailing "/").
std::string ApplicationDir();

// Writes a file through a temporary file beside it and renames it over the target only
// when writer returned true and every write, flush and close succeeded. The old file is
// left as it was on any failure. Returns false on failure.
bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& tempPath)>& writer);

}  // namespace plat

#endif
