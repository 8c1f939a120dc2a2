#include "platform/media.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/services.h"

namespace plat {

double LevelToLinear(int32_t level) { return std::pow(10.0, static_cast<double>(level) / 2000.0); }

int LinearToMixerVolume(double linear) {
    if (!(linear > 0.0)) return 0;
    return static_cast<int>(std::lround(std::min(linear, 1.0) * MIX_MAX_VOLUME));
}

namespace {

bool LevelInRange(int32_t level) { return level >= kMediaLevelSilent && level <= kMediaLevelFull; }

// The MIDI synthesizer takes any bytes of a file named *.mid and then plays nothing; a real
// MIDI file begins with its header chunk.
bool LooksLikeMidi(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    return file.read(head, sizeof head) && std::memcmp(head, "MThd", sizeof head) == 0;
}

// General MIDI soundfonts of the Debian packages, the administrator's choice first.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf3/MuseScore_General.sf3",
};

// The mixer as the whole process shares it. Main thread only; no callback of the mixer is
// installed, so the audio thread never reaches this state or the channels.
class Mixer {
public:
    ~Mixer() {
        // Closed only when no channel is left, so a channel that outlives the program's end
        // never frees into a closed mixer.
        if (state_ == State::Open && live_ == 0) {
            Mix_CloseAudio();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool Ready() {
        if (state_ == State::Closed) state_ = OpenDevice() ? State::Open : State::Failed;
        return state_ == State::Open;
    }

    void Born() { ++live_; }
    void Died() { --live_; }

    // Each sound channel keeps a mixer channel of its own.
    int AcquireIndex() {
        auto free = std::find(used_.begin(), used_.end(), false);
        if (free != used_.end()) {
            *free = true;
            return static_cast<int>(free - used_.begin());
        }
        used_.push_back(true);
        Mix_AllocateChannels(static_cast<int>(used_.size()));
        return static_cast<int>(used_.size()) - 1;
    }
    void ReleaseIndex(int index) {
        if (index >= 0 && static_cast<size_t>(index) < used_.size()) used_[static_cast<size_t>(index)] = false;
    }

    const void* musicOwner = nullptr;

private:
    enum class State { Closed, Open, Failed };

    static void ChooseSoundFont() {
        const char* fromEnvironment = std::getenv("SDL_SOUNDFONTS");
        if (fromEnvironment && *fromEnvironment) return;
        for (const char* font : kSoundFonts) {
            std::error_code error;
            if (std::filesystem::is_regular_file(font, error)) {
                Mix_SetSoundFonts(font);
                return;
            }
        }
    }

    static bool OpenDevice() {
        // SDL would otherwise turn SIGINT and SIGTERM into events of a queue nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        // Whatever decoders load; WAV needs none.
        Mix_Init(MIX_INIT_MID | MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
        ChooseSoundFont();
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(0);
        return true;
    }

    State state_ = State::Closed;
    int live_ = 0;
    std::vector<bool> used_;
};

Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

// Where a channel stands; the mixer is asked only while it runs.
enum class Phase { AtStart, Running, Paused, Ended };

class MusicChannel : public MediaChannel {
public:
    MusicChannel() { TheMixer().Born(); }
    ~MusicChannel() override {
        Close();
        TheMixer().Died();
    }

    bool Open(const std::filesystem::path& path) override {
        Close();
        if (!TheMixer().Ready()) return false;
        music_ = Mix_LoadMUS(path.c_str());
        if (music_ && Mix_GetMusicType(music_) == MUS_MID && !LooksLikeMidi(path)) Close();
        return music_ != nullptr;
    }

    void Close() override {
        if (!music_) return;
        if (Owner()) {
            Mix_HaltMusic();
            TheMixer().musicOwner = nullptr;
        }
        Mix_FreeMusic(music_);
        music_ = nullptr;
        phase_ = Phase::AtStart;
    }

    bool IsOpen() const override { return music_ != nullptr; }

    void Run() override {
        if (!music_) return;
        Poll();
        if (phase_ == Phase::Running || phase_ == Phase::Ended) return;
        if (phase_ == Phase::Paused) {
            ApplyVolume();
            Mix_ResumeMusic();
            phase_ = Phase::Running;
            return;
        }
        TheMixer().musicOwner = this;
        ApplyVolume();
        phase_ = Mix_PlayMusic(music_, 0) == 0 ? Phase::Running : Phase::Ended;
    }

    void Stop() override {
        if (!music_) return;
        Poll();
        if (phase_ == Phase::Running) {
            Mix_PauseMusic();
            phase_ = Phase::Paused;
        } else if (phase_ == Phase::Ended) {
            phase_ = Phase::AtStart;
        }
    }

    void Rewind() override {
        if (!music_) return;
        Poll();
        const bool wasRunning = phase_ == Phase::Running;
        if (Owner()) Mix_HaltMusic();
        phase_ = Phase::AtStart;
        if (wasRunning) Run();
    }

    bool IsComplete() override {
        if (!music_) return true;
        Poll();
        return phase_ == Phase::Ended;
    }

    bool SetVolume(int32_t level) override {
        if (!music_ || !LevelInRange(level)) return false;
        level_ = level;
        if (Owner()) ApplyVolume();
        return true;
    }

private:
    bool Owner() const { return TheMixer().musicOwner == this; }

    // Notices the end of the play, or that another music channel took the mixer's music over.
    void Poll() {
        if (phase_ != Phase::Running && phase_ != Phase::Paused) return;
        if (!Owner())
            phase_ = Phase::AtStart;
        else if (phase_ == Phase::Running && !Mix_PlayingMusic())
            phase_ = Phase::Ended;
    }

    void ApplyVolume() const { Mix_VolumeMusic(LinearToMixerVolume(LevelToLinear(level_))); }

    Mix_Music* music_ = nullptr;
    Phase phase_ = Phase::AtStart;
    int32_t level_ = kMediaLevelFull;
};

class SoundChannel : public MediaChannel {
public:
    SoundChannel() { TheMixer().Born(); }
    ~SoundChannel() override {
        Close();
        if (index_ >= 0) TheMixer().ReleaseIndex(index_);
        TheMixer().Died();
    }

    bool Open(const std::filesystem::path& path) override {
        Close();
        if (!TheMixer().Ready()) return false;
        chunk_ = Mix_LoadWAV(path.c_str());
        if (!chunk_) return false;
        if (index_ < 0) index_ = TheMixer().AcquireIndex();
        return true;
    }

    void Close() override {
        if (!chunk_) return;
        Mix_HaltChannel(index_);
        Mix_FreeChunk(chunk_);
        chunk_ = nullptr;
        phase_ = Phase::AtStart;
    }

    bool IsOpen() const override { return chunk_ != nullptr; }

    void Run() override {
        if (!chunk_) return;
        Poll();
        if (phase_ == Phase::Running || phase_ == Phase::Ended) return;
        Mix_Volume(index_, LinearToMixerVolume(LevelToLinear(level_)));
        if (phase_ == Phase::Paused) {
            Mix_Resume(index_);
            phase_ = Phase::Running;
            return;
        }
        phase_ = Mix_PlayChannel(index_, chunk_, 0) == index_ ? Phase::Running : Phase::Ended;
    }

    void Stop() override {
        if (!chunk_) return;
        Poll();
        if (phase_ == Phase::Running) {
            Mix_Pause(index_);
            phase_ = Phase::Paused;
        } else if (phase_ == Phase::Ended) {
            phase_ = Phase::AtStart;
        }
    }

    void Rewind() override {
        if (!chunk_) return;
        Poll();
        const bool wasRunning = phase_ == Phase::Running;
        Mix_HaltChannel(index_);
        phase_ = Phase::AtStart;
        if (wasRunning) Run();
    }

    bool IsComplete() override {
        if (!chunk_) return true;
        Poll();
        return phase_ == Phase::Ended;
    }

    bool SetVolume(int32_t level) override {
        if (!chunk_ || !LevelInRange(level)) return false;
        level_ = level;
        Mix_Volume(index_, LinearToMixerVolume(LevelToLinear(level_)));
        return true;
    }

private:
    void Poll() {
        if (phase_ == Phase::Running && !Mix_Playing(index_)) phase_ = Phase::Ended;
    }

    Mix_Chunk* chunk_ = nullptr;
    int index_ = -1;
    Phase phase_ = Phase::AtStart;
    int32_t level_ = kMediaLevelFull;
};

}  // namespace

std::unique_ptr<MediaChannel> SdlMediaService::CreateChannel(MediaUse use) {
    if (use == MediaUse::Music) return std::make_unique<MusicChannel>();
    return std::make_unique<SoundChannel>();
}

MediaService& Media() {
    static SdlMediaService sdl;
    MediaService* installed = CurrentServices().media;
    return installed ? *installed : sdl;
}

}  // namespace plat
