// Save files and the player's settings. A save file is an archive ("QY3SAVE") in the work's data
// folder: a value file holds only the author's values ("savefile.info"), a full save the whole
// state of play. The settings file "z_save00.svi" holds the player's own settings and the
// author's values stored while no save file is open.
//
// Every file is replaced whole: written beside its old self and put in its place only once
// complete, so that a player killed at any moment leaves the old file or the new one. A file
// opened for writing (Create, Append) is therefore written when it is closed.
#ifndef PLAYER_SAVESYS_H
#define PLAYER_SAVESYS_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/archive/sfileex.h"
#include "platform/strings.h"

namespace player {

class TZorbelAccessControl;
class TScreenControl;
class TMusicCtrl;

inline constexpr char kSaveId[] = "QY3SAVE";
inline constexpr char kSettingsFile[] = "z_save00.svi";
inline constexpr char kSaveValueEntry[] = "savefile.info";
inline constexpr char kThumbnailEntry[] = "_smallimage.bmp";

// The modes of the save system.
enum TSaveMode : int32_t { smClosed = 0, smReading = 1, smWriting = 2 };
// How Open opens a file.
enum TOpenMode : int32_t { omRead = 0, omCreate = 1, omAppend = 2 };

class TSaveSystem {
public:
    TSaveSystem();
    ~TSaveSystem();
    TSaveSystem(const TSaveSystem&) = delete;
    TSaveSystem& operator=(const TSaveSystem&) = delete;

    TZorbelAccessControl* AccessControl = nullptr;  // not owned; set by the main window
    TScreenControl* FScreenControl = nullptr;
    TMusicCtrl* MusicCtrl = nullptr;
    plat::TStringList System;      // the settings file's lines
    plat::TStringList SaveValues;  // becomes "savefile.info"
    int32_t Mode = smClosed;
    // Where notes for the author go (the debug window): names refused, writes that failed.
    std::function<void(const std::string& note)> OnReport;

    // 1 / 0. mode: omRead, omCreate, omAppend.
    int Open(const std::filesystem::path& path, int32_t mode);
    int OpenRead(const std::filesystem::path& path);
    int OpenWrite(const std::filesystem::path& path, int32_t mode);
    // Writes a file open for writing (its values as "savefile.info"); false when that failed,
    // which was reported and left the old file as it was.
    bool Close();
    int AutoSave(const std::filesystem::path& path);
    int AutoLoad(const std::filesystem::path& path);

    std::string ReadSaveValue(const std::string& key) const;
    void WriteSaveValue(const std::string& key, const std::string& value);
    std::string ReadSystemValue(const std::string& key) const;
    void WriteSystemValue(const std::string& key, const std::string& value);
    // The save-value list while a save file is open, else the System list.
    std::string ReadValue(const std::string& key) const;
    void WriteValue(const std::string& key, const std::string& value);

    bool SaveThumbnail(core::SatchelWriter& writer);
    void LoadSystemSettings(const std::filesystem::path& path);
    // Only when the file's folder exists; a failed write is reported and keeps the old file.
    void SaveSystemSettings(const std::filesystem::path& path);

    // Whether a name from the work may name a save file: one bare file name in the data folder,
    // also when read byte by byte (no "\" byte, trail bytes included, before a "..").
    static bool IsSaveFileName(const std::string& name);

    // A note for the author (OnReport).
    void Report(const std::string& note) const;
    // A failure the player shows in the error box, and notes for the author.
    void ReportFailure(const std::exception& e) const;

private:
    // Writes the pending file of Create / Append.
    void WritePending();
    bool ReadLegacyMode() const;

    // The file open for writing and how: Append keeps the old file's entries.
    std::filesystem::path writePath_;
    bool writeAppend_ = false;
};

}  // namespace player

#endif
