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
#include <unordered_map>
#include <vector>

namespace plat {

using HostPath = std::filesystem::path;

// folder + work name, resolved case-insensitively where the exact name is missing.
HostPath WorkPath(const HostPath& folder, const std::string& workName);
// A work name that is a whole path by itself (absolute, or relative to the current folder).
HostPath WorkPath(const std::string& workPath);
// WorkPath for many names at once: a folder is listed at most once, the first time a name is
// missing there under its exact spelling, instead of once for every such name. The results are
// WorkPath's as long as the folders change only by files this program makes and Remembers.
class WorkFolders {
public:
    HostPath Resolve(const HostPath& folder, const std::string& workName);
    // A file this program has just made: later names that differ only in case find it.
    void Remember(const HostPath& path);
    // Forgets every listing (the folders may have changed since).
    void Clear() { listings_.clear(); }

private:
    using Listing = std::unordered_map<std::string, HostPath>;  // folded name -> name on disk
    HostPath Find(const HostPath& folder, const std::string& name);

    std::unordered_map<std::string, Listing> listings_;  // by folder
};

// True when path lies in folder or below it once every symbolic link on both is followed; a part
// that does not exist (yet) is taken as written. A link inside a work never leads a read or a
// write out of the work's folder.
bool ResolvesInside(const HostPath& folder, const HostPath& path);
// WorkPath(folder, workName) held inside root: empty when that path, its links followed, lies
// outside root. The player's one way from a work name to a file it reads or writes.
HostPath WorkPathWithin(const HostPath& root, const HostPath& folder, const std::string& workName);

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

// When a replacing write reaches the disk.
enum class ReplaceSync {
    Now,    // the file and its folder are flushed before ReplaceFile returns
    Later,  // the caller flushes many files at once afterwards (SyncFileSystem)
};

// Replaces target with what writer writes: writer fills a new temporary file beside target; the
// file takes target's place only once the writer returned, and is flushed to disk (with its
// folder) as sync says. The host path writer gets may name a file without a name in the folder
// (/proc/self/fd/N): the writer opens it for writing (truncating is fine), and neither renames
// nor removes it. A run killed on the way leaves nothing behind where the file system has
// unnamed files; elsewhere it leaves one file named like IsReplaceTemporary, which the next
// ReplaceFile into that folder by any of our programs removes. When anything fails (writer
// raises, a write, flush or rename fails) target stays as it was, nothing is left behind and
// the failure is raised with its cause, naming target where it named the temporary file.
// The new file gets the old one's permissions, or 0666 less the umask.
void ReplaceFile(const HostPath& target, const std::function<void(const HostPath& temp)>& writer,
                 ReplaceSync sync = ReplaceSync::Now);
// Flushes everything written to the file system that holds folder; raises EWriteError with the cause.
void SyncFileSystem(const HostPath& folder);
// Whether a file name is one of ReplaceFile's named temporary files.
bool IsReplaceTemporary(const std::string& name);
// Removes the named temporary files that runs killed on the way left in folder: those older than
// this process that no running program holds locked. ReplaceFile does this once per folder.
void RemoveStaleTemporaries(const HostPath& folder);
// Tests switch unnamed temporary files off to see the named way a file system without them takes.
void UseUnnamedTemporaries(bool use);

// The system's text for an errno value, for messages.
QString SystemErrorText(int error);
// Why this user cannot write (create or replace) the file: the system's error number found on
// the way to it (a part of the path that is no folder, a folder or file without write
// permission, a read-only file system), or 0 when nothing on the way forbids it.
int WriteAccessError(const HostPath& file);

}  // namespace plat

#endif
