// What the player knows of its own program file. The player is also the stub of self-running
// packages: started with no argument, it plays the archive behind its own file when there is
// one, and it carries a copy of the player library for when none stands beside it.
#ifndef PLAYER_RTM_SELF_H
#define PLAYER_RTM_SELF_H

#include <cstdint>
#include <filesystem>
#include <span>

namespace player {

struct TProgramSelf {
    std::filesystem::path File;        // the running program's file; empty: this process's own
    std::span<const uint8_t> Library;  // the player library built into it; empty: none
};

// The work a player started with no argument plays: its own file when a package archive stands
// behind it (a self-running package), else its own name with ".zp3" (a player copied beside a
// package of that name).
std::filesystem::path DefaultWork(const std::filesystem::path& programFile);

// The folder named after a work file, beside it: story.zp3 -> story. A name without an extension
// would give the file itself, and a player copied under a package's name (game beside
// game.zp3) would find its own program file there: such a folder gets "_data" appended.
std::filesystem::path FolderNamedAfter(const std::filesystem::path& path, const std::filesystem::path& programFile);

}  // namespace player

#endif
