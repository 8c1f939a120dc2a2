// Music and sound: one piece of background music, played a given number of times or endlessly,
// and one sound effect at a time, each through a media channel of the platform. The controller
// keeps the switches and volumes that @System sets and the save system keeps, and handles the
// commands @Music, @Sound and @MusicStop.
#ifndef PLAYER_MUS_CTRL_H
#define PLAYER_MUS_CTRL_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/cmd_obj.h"
#include "platform/media.h"
#include "platform/strings.h"

namespace player {

class TZorbelAccessControl;

// Plays one file through one media channel, made anew at every Open.
class CPlayer {
public:
    explicit CPlayer(plat::MediaUse use) : use_(use) {}
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    void Release();
    // Release, then a new channel for the file (host path); false when it cannot be played.
    bool Open(const std::filesystem::path& path);
    void Run();
    // Stops and goes back to the start.
    void Stop();
    // True when nothing is open or the play has reached the end of the file. Never waits.
    bool IsComplete();
    // The channels only go back to the start: any position rewinds.
    void SetPosition(float seconds);
    // volume 0–100 → level volume × 100 − 10000 (hundredths of a dB); false, and the channel's
    // volume as it was, for a volume outside 0–100 or when nothing is open.
    bool SetVolume(int32_t volume);
    bool IsOpen() const { return channel_ != nullptr; }

private:
    plat::MediaUse use_;
    std::unique_ptr<plat::MediaChannel> channel_;
};

// How a sound was started: the next one waits for a protected sound and cuts a plain one off.
inline constexpr uint8_t kSoundWait = 0;
inline constexpr uint8_t kSoundProtected = 1;
inline constexpr uint8_t kSoundPlain = 2;

// The music's keys in a save file's "savefile.info".
inline constexpr char kInfoMusicFileName[] = "Music.FileName";
inline constexpr char kInfoMusicPlaying[] = "Music.Playing";
inline constexpr char kInfoMusicLoop[] = "Music.Loop";
inline constexpr char kInfoMusicVolume[] = "Music.Volume";
inline constexpr char kInfoSoundVolume[] = "Sound.Volume";

// How often a sound that is awaited is asked whether it has ended, in milliseconds.
inline constexpr uint32_t kSoundPollInterval = 100;

class TMusicCtrl {
public:
    TMusicCtrl();
    ~TMusicCtrl();
    TMusicCtrl(const TMusicCtrl&) = delete;
    TMusicCtrl& operator=(const TMusicCtrl&) = delete;

    std::unique_ptr<CPlayer> MusicPlayer;
    std::unique_ptr<CPlayer> SoundPlayer;
    std::filesystem::path MusicFileName;  // host path of the current music
    std::string MusicName;                // its name in the work (code page 932): what saves keep
    bool MusicPlaying = false;            // also while music is switched off: the music to resume
    bool SoundPlaying = false;
    int32_t LoopCount = 0;                // plays left including the current one; 0 endless
    uint8_t SoundMode = kSoundPlain;
    int32_t MusicVolume = 100;            // 0–100
    int32_t SoundVolume = 100;
    bool MusicEnabled = true;
    bool SoundEnabled = true;

    // Plays path loops times (0: endlessly); name is the work's name of the file. With music
    // switched off nothing sounds, the music is remembered and the result is true.
    bool PlayMusic(const std::filesystem::path& path, int32_t loops, const std::string& name = {});
    // The loop handling, once per interpreter step.
    void Update();
    // Stops the music and forgets it; while music is switched off it changes nothing, so the
    // remembered music plays when music is switched on again.
    void StopMusic();
    // mode: kSoundWait, kSoundProtected or kSoundPlain.
    void PlaySound(const std::filesystem::path& path, uint8_t mode);
    void StopSound();
    void SetMusicEnabled(bool on);
    // Only the switch: a sound playing now plays on.
    void SetSoundEnabled(bool on) { SoundEnabled = on; }
    bool GetMusicEnabled() const { return MusicEnabled; }
    bool GetSoundEnabled() const { return SoundEnabled; }
    // Stores the volume even outside 0–100; the result is whether the channel took it.
    bool SetMusicVolume(int32_t volume);
    bool SetSoundVolume(int32_t volume);
    int32_t GetMusicVolume() const { return MusicVolume; }
    int32_t GetSoundVolume() const { return SoundVolume; }

    // Music.FileName (the work's name of the music), Music.Playing, Music.Loop, Music.Volume,
    // Sound.Volume into a save file's name=value list.
    void SaveInfo(plat::TStringList& list) const;
    // Back to the state of a save file's list; its music is looked up in the work's folders
    // like @Music's. Returns 1.
    int LoadInfo(const plat::TStringList& list, const TZorbelAccessControl& access);

    // The commands; each returns 1. A file found nowhere is skipped without a word.
    int ExecMusic(const TZorbelAccessControl& access, const core::TZorbelCommand& command);
    int ExecSound(const TZorbelAccessControl& access, const core::TZorbelCommand& command);
    int ExecMusicStop(const TZorbelAccessControl& access, const core::TZorbelCommand& command);

private:
    // Until the sound has ended; the program's events go on meanwhile.
    void WaitForSound();
    void StartMusic();
    // Stops and forgets the music whether music is switched on or off.
    void ForgetMusic();
};

}  // namespace player

#endif
