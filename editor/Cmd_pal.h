// The user palette: commands stored under a title in "cmdpalet.dat" beside the document. This
// unit holds the palette's lines and their index, which the main window loads and saves with
// the document; entering and editing commands through it comes with the command dialogs.
#ifndef EDITOR_CMD_PAL_H
#define EDITOR_CMD_PAL_H

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/strings.h"

namespace editor {

inline constexpr char kPaletteFileName[] = "cmdpalet.dat";
inline constexpr int32_t kMaxPaletteEntries = 128;

class TCommandPalette {
public:
    // When a file exists at path: its lines replace the palette's, true; else false, unchanged.
    bool LoadFromFile(const std::filesystem::path& path);
    // Writes every line (also none) through a temporary file; raises with the cause.
    void SaveToFile(const std::filesystem::path& path) const;
    // Records the first 128 lines that begin with "#".
    void BuildIndex();
    // The entry's title line without its "#"; empty outside the index.
    std::string GetTitle(int32_t entry) const;

    plat::TStringList Lines;
    int32_t Count = 0;
    std::array<int32_t, kMaxPaletteEntries> Entries{};
};

}  // namespace editor

#endif
