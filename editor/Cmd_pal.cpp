#include "editor/Cmd_pal.h"

#include "platform/files.h"

namespace editor {

bool TCommandPalette::LoadFromFile(const std::filesystem::path& path) {
    if (!plat::FileExists(path)) return false;
    plat::TStringList loaded;
    loaded.LoadFromFile(path);  // raises before the palette changes
    Lines = std::move(loaded);
    BuildIndex();
    return true;
}

void TCommandPalette::SaveToFile(const std::filesystem::path& path) const { Lines.SaveToFile(path); }

void TCommandPalette::BuildIndex() {
    Count = 0;
    for (int32_t i = 0; i < Lines.Count() && Count < kMaxPaletteEntries; ++i)
        if (!Lines[i].empty() && Lines[i][0] == '#') Entries[static_cast<size_t>(Count++)] = i;
}

std::string TCommandPalette::GetTitle(int32_t entry) const {
    if (entry < 0 || entry >= Count) return {};
    return Lines[Entries[static_cast<size_t>(entry)]].substr(1);
}

}  // namespace editor
