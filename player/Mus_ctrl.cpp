#include "player/Mus_ctrl.h"

#include "core/cmd_keys.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "player/Za_ctrl.h"

namespace player {

namespace keys = core::cmdkeys;

// ---------------------------------------------------------------- CPlayer

void CPlayer::Release() { channel_.reset(); }

bool CPlayer::Open(const std::filesystem::path& path) {
    Release();
    auto channel = plat::Media().CreateChannel(use_);
    if (!channel->Open(path)) return false;
    channel_ = std::move(channel);
    return true;
}

void CPlayer::Run() {
    if (channel_) channel_->Run();
}

void CPlayer::Stop() {
    if (!channel_) return;
    channel_->Stop();
    SetPosition(0);
}

bool CPlayer::IsComplete() { return !channel_ || channel_->IsComplete(); }

void CPlayer::SetPosition(float) {
    if (channel_) channel_->Rewind();
}

bool CPlayer::SetVolume(int32_t volume) {
    if (!channel_) return false;
    // In 64 bits: a volume from the work may be any integer.
    const int64_t level = static_cast<int64_t>(volume) * 100 - 10000;
    if (level < plat::kMediaLevelSilent || level > plat::kMediaLevelFull) return false;
    return channel_->SetVolume(static_cast<int32_t>(level));
}

// ---------------------------------------------------------------- TMusicCtrl

TMusicCtrl::TMusicCtrl()
    : MusicPlayer(std::make_unique<CPlayer>(plat::MediaUse::Music)),
      SoundPlayer(std::make_unique<CPlayer>(plat::MediaUse::Sound)) {}

TMusicCtrl::~TMusicCtrl() = default;

void TMusicCtrl::StartMusic() {
    if (!MusicPlayer->Open(MusicFileName)) return;
    MusicPlayer->SetVolume(MusicVolume);
    MusicPlayer->Run();
}

bool TMusicCtrl::PlayMusic(const std::filesystem::path& path, int32_t loops, const std::string& name) {
    bool opened = true;
    if (MusicEnabled) {
        StopMusic();
        opened = MusicPlayer->Open(path);
        if (opened) {
            MusicPlayer->SetVolume(MusicVolume);
            MusicPlayer->Run();
        }
    }
    // Remembered even when it cannot be played, so a save and the debug window show it.
    MusicFileName = path;
    MusicName = name;
    MusicPlaying = true;
    LoopCount = loops;
    return opened;
}

void TMusicCtrl::Update() {
    // While music is switched off nothing plays, so no play may be counted as done.
    if (!MusicEnabled || !MusicPlaying || !MusicPlayer->IsComplete()) return;
    if (LoopCount > 0 && --LoopCount == 0) {
        StopMusic();
        return;
    }
    MusicPlayer->SetPosition(0);
    MusicPlayer->Run();
}

void TMusicCtrl::StopMusic() {
    // While music is switched off the remembered music stays, to play when it is switched on.
    if (MusicEnabled && MusicPlaying) ForgetMusic();
}

void TMusicCtrl::ForgetMusic() {
    if (MusicEnabled && MusicPlaying) MusicPlayer->Stop();
    MusicPlaying = false;
    LoopCount = 0;
}

void TMusicCtrl::WaitForSound() {
    while (!SoundPlayer->IsComplete()) {
        // The program is ending: nothing will be waited for any more.
        if (plat::Terminated()) return;
        plat::ProcessMessages();
        plat::Sleep(kSoundPollInterval);
    }
}

void TMusicCtrl::PlaySound(const std::filesystem::path& path, uint8_t mode) {
    if (!SoundEnabled) return;
    if (SoundMode == kSoundProtected && SoundPlaying) WaitForSound();
    StopSound();
    if (!SoundPlayer->Open(path)) return;
    SoundPlayer->SetVolume(SoundVolume);
    SoundPlayer->Run();
    SoundPlaying = true;
    SoundMode = mode;
    if (mode == kSoundWait) {
        WaitForSound();
        StopSound();
    }
}

void TMusicCtrl::StopSound() {
    if (!SoundEnabled || !SoundPlaying) return;
    SoundPlayer->Stop();
    SoundPlaying = false;
    SoundMode = kSoundPlain;
}

void TMusicCtrl::SetMusicEnabled(bool on) {
    if (on == MusicEnabled) return;
    MusicEnabled = on;
    if (!MusicPlaying) return;
    if (!on)
        MusicPlayer->Stop();
    else if (!MusicFileName.empty())
        StartMusic();  // from the beginning, with the plays that were left
}

bool TMusicCtrl::SetMusicVolume(int32_t volume) {
    MusicVolume = volume;
    return MusicPlayer->SetVolume(volume);
}

bool TMusicCtrl::SetSoundVolume(int32_t volume) {
    SoundVolume = volume;
    return SoundPlayer->SetVolume(volume);
}

void TMusicCtrl::SaveInfo(plat::TStringList& list) const {
    list.SetValue(kInfoMusicFileName, MusicName);
    list.SetValue(kInfoMusicPlaying, MusicPlaying ? "1" : "0");
    list.SetValue(kInfoMusicLoop, plat::IntToStr(LoopCount));
    list.SetValue(kInfoMusicVolume, plat::IntToStr(MusicVolume));
    list.SetValue(kInfoSoundVolume, plat::IntToStr(SoundVolume));
}

int TMusicCtrl::LoadInfo(const plat::TStringList& list, const TZorbelAccessControl& access) {
    // A save holds the whole music state: what played before the load is gone, also while
    // music is switched off.
    ForgetMusic();
    StopSound();
    const std::string name = list.Values(kInfoMusicFileName);
    const bool playing = plat::StrToIntDef(list.Values(kInfoMusicPlaying), 0) != 0;
    const int32_t loops = plat::StrToIntDef(list.Values(kInfoMusicLoop), 0);
    SetMusicVolume(plat::StrToIntDef(list.Values(kInfoMusicVolume), 100));
    SetSoundVolume(plat::StrToIntDef(list.Values(kInfoSoundVolume), 100));
    // The save keeps the work's name, not a path: it plays wherever the work now lies, and a
    // save file cannot lead the player to a file outside the work's folders.
    const std::filesystem::path path = name.empty() ? std::filesystem::path() : access.FindDataFile(name);
    if (playing && !path.empty())
        PlayMusic(path, loops, name);
    else
        ForgetMusic();
    return 1;
}

int TMusicCtrl::ExecMusic(const TZorbelAccessControl& access, const core::TZorbelCommand& command) {
    const std::string name = command.ReadString(keys::Music::FileName, keys::Music::FileNameDefault);
    // An empty or non-numeric count reads as 0: endless.
    const int32_t loops = command.ReadInteger(keys::Music::Loop, keys::Music::LoopDefault);
    const std::filesystem::path path = access.FindDataFile(name);
    if (!path.empty()) PlayMusic(path, loops, name);
    return 1;
}

int TMusicCtrl::ExecSound(const TZorbelAccessControl& access, const core::TZorbelCommand& command) {
    const std::string name = command.ReadString(keys::Sound::FileName, keys::Sound::FileNameDefault);
    const bool wait = command.ReadBool(keys::Sound::Wait, keys::Sound::WaitDefault);
    const bool protect = command.ReadBool(keys::Sound::Protect, keys::Sound::ProtectDefault);
    const uint8_t mode = wait ? kSoundWait : protect ? kSoundProtected : kSoundPlain;
    const std::filesystem::path path = access.FindDataFile(name);
    if (!path.empty()) PlaySound(path, mode);
    return 1;
}

int TMusicCtrl::ExecMusicStop(const TZorbelAccessControl&, const core::TZorbelCommand&) {
    StopMusic();
    return 1;
}

}  // namespace player
