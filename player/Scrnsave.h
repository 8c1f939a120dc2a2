// Window 0 in a full save: its layers ("layer.info"), its overlay items ("dynamiclayer.info")
// and, for works in legacy mode, the base layer's picture ("_background.bmp"). Loading is split
// in two: every member is read and checked (pictures loaded aside) before anything on the screen
// changes, so that a damaged save is refused as a whole.
#ifndef PLAYER_SCRNSAVE_H
#define PLAYER_SCRNSAVE_H

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/vek_grf.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

namespace player {

class TScreenControl;

inline constexpr char kLayerInfoEntry[] = "layer.info";
inline constexpr char kDynamicLayerInfoEntry[] = "dynamiclayer.info";
inline constexpr char kBackgroundEntry[] = "_background.bmp";
inline constexpr char kLayerBorder[] = "@LayerBorder";

// The most a member of a save may hold once read; larger ones are refused unread.
inline constexpr uint64_t kMaxSaveMember = 128ull << 20;

// The bytes of one member of a save, checked: present, within kMaxSaveMember, its stored data
// matching the checksum its record holds, and read to its end. False with why (code page 932,
// the user's words) otherwise.
bool ReadSaveMember(core::SatchelReader& reader, const std::string& name, std::string& bytes, std::string& why);
// The same as name=value lines.
bool ReadSaveList(core::SatchelReader& reader, const std::string& name, plat::TStringList& list, std::string& why);
// A picture written as a BMP file image into a new entry.
bool AddBmpEntry(core::SatchelWriter& writer, const QImage& image, const std::string& name);
// The blocks of a member: the lines before each border line; lines after the last border are
// no complete block and are dropped.
std::vector<plat::TStringList> SplitBlocks(const plat::TStringList& lines);

// One layer of a save, read and checked.
struct TLayerSave {
    std::string Name;
    bool Visible = false;
    std::string FileName;
    std::string Text;
    int32_t Left = 0, Top = 0, Width = 10, Height = 10, ViewLeft = 0, ViewTop = 0;
    std::unique_ptr<core::TVekGraphic> Picture;  // the loaded picture of FileName, if it loaded
};

// What a save holds of window 0, not applied yet.
struct TScreenSave {
    std::vector<TLayerSave> Layers;
    std::vector<plat::TStringList> Items;   // one block per overlay item
    std::vector<std::unique_ptr<core::TVekGraphic>> ItemPictures;  // by block; none when not loaded
    std::unique_ptr<plat::TBitmap> Background;  // legacy mode only
};

// Reads and checks the screen's members; loads the layers' pictures aside (a picture found
// nowhere gives the usual Abort / Ignore box and leaves its layer's picture as it is).
bool ReadScreenSave(TScreenControl& screen, core::SatchelReader& reader, bool legacy, TScreenSave& save,
                    std::string& why);
// Puts what was read onto window 0 (the caller composes).
void ApplyScreenSave(TScreenControl& screen, TScreenSave& save);

}  // namespace player

#endif
