/*
 * Picks the work that a player started with no argument plays, and names the folder that belongs
 * to a work file. A program file counts as its own work only when it starts as a program and the
 * archive read from it has the package id in its header; otherwise the work is the program's name
 * with ".zp3". FolderNamedAfter drops the extension and appends the suffix on a clash.
 */
#include "player/Rtm_self.h"

#include <cstring>
#include <system_error>

#include "core/archive/sfileex.h"

namespace player {

namespace {

constexpr char kPackageId[] = "QY3PKG";
constexpr char kCollisionSuffix[] = "_data";

// An error, such as a path that does not exist, counts as not the same file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

}  // namespace

std::filesystem::path DefaultWork(const std::filesystem::path& programFile) {
    if (core::SFileEx_FileStartsWithProgram(programFile)) {
        core::SatchelReader reader;
        if (core::SFileEx_OpenReader(programFile, reader) && std::strcmp(reader.Header.Id, kPackageId) == 0)
            return programFile;
    }
    std::filesystem::path own = programFile;
    return own.replace_extension(".zp3");
}

std::filesystem::path FolderNamedAfter(const std::filesystem::path& path, const std::filesystem::path& programFile) {
    std::filesystem::path folder = path;
    folder.replace_extension();
    // For example, "game.zp3" beside a program file "game" gives "game", which is the program
    // itself, so the result is "game_data".
    if (folder == path || (!programFile.empty() && SameFile(folder, programFile))) folder += kCollisionSuffix;
    return folder;
}

}  // namespace player
