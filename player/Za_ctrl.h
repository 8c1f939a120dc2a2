// The access controller owns the work being played: its document, the interpreter's position,
// process and call stack, its variables and layer definitions, the three archives (package,
// player library, save file), the data folder and the picture lookup. Beside it lives the
// player's picture decoder for MAG files (16 and 256 colours, files beginning "MAKI02  "):
// a MAG picture becomes the image of a bitmap file, which a bitmap then loads like a .bmp.
#ifndef PLAYER_ZA_CTRL_H
#define PLAYER_ZA_CTRL_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/Tsplug.h"
#include "core/archive/sfileex.h"
#include "core/cmd_obj.h"
#include "core/lay_ctrl.h"
#include "core/var_ctrl.h"
#include "core/vek_grf.h"
#include "core/zorbel_file.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "player/Zp_ctrl.h"
#include "player/Zp_stack.h"

namespace player {

// Keeps no state; made and dropped around each use. Paths are host paths.
class TM2BC {
public:
    // Decodes into a memory stream and lets the bitmap load itself from it.
    bool LoadFromFile(const std::filesystem::path& path, plat::TBitmap& bitmap) const;
    // Writes the bitmap file image to the stream. A file whose header is refused gives false
    // quietly; one that fails the conversion shows "Failed by MMAG_MagtoBmp" first.
    bool LoadToStream(const std::filesystem::path& path, plat::TStream& stream) const;
    // Size of the bitmap file image; 0 when the file has no 0x1A byte or its header is refused.
    // Reads only the file's head.
    size_t MMAG_GetBmpSize(const std::filesystem::path& path) const;
    // The whole conversion into buffer, which must hold MMAG_GetBmpSize bytes: 0, or −1 on any failure.
    int MMAG_MagtoBmp(const std::filesystem::path& path, std::span<uint8_t> buffer) const;
};

// The same on a MAG file image in memory. MagBmpSize needs only the file's head (what a
// truncated file lacks beyond the header does not matter to it); MagToBmp needs the whole
// file and a buffer of at least MagBmpSize bytes, and refuses any file whose data would be
// read outside itself or whose copy references point before the picture's first unit.
size_t MagBmpSize(std::span<const uint8_t> file);
bool MagToBmp(std::span<const uint8_t> file, std::span<uint8_t> buffer);

inline constexpr char kNoEntry[] = "No Entry";

class TZorbelAccessControl {
public:
    TZorbelAccessControl();
    ~TZorbelAccessControl();
    TZorbelAccessControl(const TZorbelAccessControl&) = delete;
    TZorbelAccessControl& operator=(const TZorbelAccessControl&) = delete;

    core::SatchelReader PackageReader;
    core::SatchelReader LibraryReader;
    core::SatchelReader SaveReader;
    std::unique_ptr<core::TZorbelFile> ZorbelFile;
    std::unique_ptr<TZorbelProcessStack> Stack;
    std::unique_ptr<TZorbelProcess> Process;
    std::unique_ptr<core::TCommandCtrl> Commands;
    std::unique_ptr<core::TVariableCtrl> Variables;
    std::unique_ptr<core::TLayerCtrl> Layers;
    std::unique_ptr<core::TSusiePlugIn> SusiePlugIn;
    std::filesystem::path FileName;    // host path given to Open
    std::filesystem::path BaseFolder;  // its folder
    std::filesystem::path DataFolder;  // data files, save files and the settings file
    int32_t CommandIndex = 0;
    bool SusieOpen = false;
    int32_t WindowLeft = 0;
    int32_t WindowTop = 0;
    std::string FontName;
    // The player's own folder (plug-ins are looked up there); the program's folder by default.
    std::filesystem::path ProgramFolder;
    // The running program's file, which the data folder must never be; empty when unknown.
    std::filesystem::path ProgramFile;
    // The work's document was damaged and is not played: the program ends with a failure.
    bool Damaged = false;

    bool Open(const std::filesystem::path& path);
    bool LoadDocument(const std::filesystem::path& path);
    bool CheckFileVersion();
    void AutoExtract(const std::filesystem::path& path);
    void ExtractEntry(int index);
    void CloseDocument();
    bool OpenLibrary(const std::filesystem::path& path);
    // The same on the library built into the program.
    bool OpenBuiltInLibrary(std::span<const uint8_t> library);
    bool ImportLibraryBooks();
    void CloseLibrary();
    bool OpenSaveArchive(const std::filesystem::path& path);
    void CloseSaveArchive();

    // A picture by its work name from the first source that has it.
    bool LoadImage(const std::string& name, core::TVekGraphic& picture);
    bool LoadBitmapFromArchive(const std::string& name, plat::TBitmap& bitmap, core::SatchelReader& reader);
    bool LoadBitmapFromFile(const std::string& name, plat::TBitmap& bitmap);
    bool LoadTextList(const std::string& name, plat::TStringList& list);
    void SetSusieEnabled(bool on);
    // The host path of a data file, or an empty path when it is found nowhere (the "No Entry"
    // of the work's own texts). Names that would lead outside the work's folders are not found.
    std::filesystem::path FindDataFile(const std::string& name) const;
    // The host path of a file of the data folder, to read or to write; an empty path when the
    // name, or a symbolic link on its way, leads out of the work's folder (BaseFolder).
    std::filesystem::path DataFile(const std::string& name) const;

    // The current position.
    std::string BookName() const;
    std::string PageName() const;

    void Move(const std::string& book, const std::string& page);
    void Call(const std::string& book, const std::string& page);
    void KeepCall(const std::string& book, const std::string& page);
    bool Return();
    void DumpStack(plat::TStringList& list) const;

private:
    void PushCaller();
};

}  // namespace player

#endif
