/*
 * Plays music and sound effects through SDL2_mixer, which is reached only through a table of entry
 * points bound from the library at the first Open of any channel. One Mixer for the whole process,
 * made on first use, loads that table and opens the device once. It gives each sound channel a
 * mixer channel index of its own and records which music channel owns the mixer's single music
 * stream. Each channel keeps its own phase and refreshes it (Poll) at the start of each call,
 * asking the mixer whether it still plays only while the channel is running.
 */
#include "platform/media.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dynlib.h"
#include "platform/services.h"

namespace plat {

// Level/2000 is the level in decibels divided by 20 dB per tenfold gain, so -600 (-6 dB) gives
// about 0.501.
double LevelToLinear(int32_t level) { return std::pow(10.0, static_cast<double>(level) / 2000.0); }

// Example: 0.1 × 128 = 12.8 rounds to 13, while -10000's gain of 0.00001 gives 0.00128, which
// rounds to 0.
int LinearToMixerVolume(double linear) {
    // Negative gains and NaN both fail this comparison and give silence; gains above 1 are clamped
    // to the full 128.
    if (!(linear > 0.0)) return 0;
    return static_cast<int>(std::lround(std::min(linear, 1.0) * MIX_MAX_VOLUME));
}

namespace {

// Both ends count, so -10000 and 0 are valid levels.
bool LevelInRange(int32_t level) { return level >= kMediaLevelSilent && level <= kMediaLevelFull; }

// The MIDI synthesizer takes any bytes of a file named *.mid and then plays nothing; a real
// MIDI file begins with its header chunk.
bool LooksLikeMidi(const std::filesystem::path& path) {
    // A file that cannot be opened or holds fewer than four bytes fails the read and counts as no
    // MIDI file.
    std::ifstream file(path, std::ios::binary);
    char head[4] = {};
    return file.read(head, sizeof head) && std::memcmp(head, "MThd", sizeof head) == 0;
}

// The sound library is loaded when the first file is opened, not with the program: a work
// that never plays a sound never pays for it, nor for its codecs and audio chain. The headers
// give only the signatures; every call goes through this table.
struct MixerApi {
    // Every pointer stays null until Load binds it; a failed Load can leave some of them bound,
    // which is why the Mixer refuses to run after it.
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::Mix_Init) Init = nullptr;
    decltype(&::Mix_Quit) Quit = nullptr;
    decltype(&::Mix_SetSoundFonts) SetSoundFonts = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&::Mix_GetMusicType) GetMusicType = nullptr;
    decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&::Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&::Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&::Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&::Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&::Mix_Pause) Pause = nullptr;
    decltype(&::Mix_Resume) Resume = nullptr;
    decltype(&::Mix_Playing) Playing = nullptr;
    decltype(&::Mix_Volume) Volume = nullptr;

    // False when the library or one of its entry points is missing; nothing is then called.
    bool Load(const std::string& soname) {
        // The mixer's own dependencies (SDL itself) are searched too.
        return library_.LoadSystemLibrary(soname) && Bind("SDL_SetHint", SetHint) &&
               Bind("SDL_InitSubSystem", InitSubSystem) && Bind("SDL_QuitSubSystem", QuitSubSystem) &&
               Bind("Mix_Init", Init) && Bind("Mix_Quit", Quit) && Bind("Mix_SetSoundFonts", SetSoundFonts) &&
               Bind("Mix_OpenAudio", OpenAudio) && Bind("Mix_CloseAudio", CloseAudio) &&
               Bind("Mix_AllocateChannels", AllocateChannels) && Bind("Mix_LoadMUS", LoadMUS) &&
               Bind("Mix_GetMusicType", GetMusicType) && Bind("Mix_FreeMusic", FreeMusic) &&
               Bind("Mix_PlayMusic", PlayMusic) && Bind("Mix_HaltMusic", HaltMusic) &&
               Bind("Mix_PauseMusic", PauseMusic) && Bind("Mix_ResumeMusic", ResumeMusic) &&
               Bind("Mix_VolumeMusic", VolumeMusic) && Bind("Mix_PlayingMusic", PlayingMusic) &&
               Bind("Mix_LoadWAV", LoadWAV) && Bind("Mix_FreeChunk", FreeChunk) &&
               Bind("Mix_PlayChannel", PlayChannel) && Bind("Mix_HaltChannel", HaltChannel) &&
               Bind("Mix_Pause", Pause) && Bind("Mix_Resume", Resume) && Bind("Mix_Playing", Playing) &&
               Bind("Mix_Volume", Volume);
    }

private:
    // Casts the library's untyped symbol to the slot's pointer type; because Load chains the binds
    // with &&, the first missing name stops the rest from being looked up.
    template <class Function>
    bool Bind(const char* name, Function& slot) {
        slot = reinterpret_cast<Function>(library_.Symbol(name));
        return slot != nullptr;
    }

    TDynLib library_;
};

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
            // Undone in the reverse order of OpenDevice: device, decoders, then the audio
            // subsystem.
            api.CloseAudio();
            api.Quit();
            api.QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    // Loads the library and opens the device, once; false ever after when either failed.
    bool Ready(const std::string& soname) {
        // The state leaves Closed on the first call only: a missing library skips OpenDevice, and
        // either failure leaves Failed for good, so later Opens fail without retrying. Only the
        // first caller's soname is ever used.
        if (state_ == State::Closed) state_ = api.Load(soname) && OpenDevice() ? State::Open : State::Failed;
        return state_ == State::Open;
    }

    // Counts living channels, so the destructor can tell whether one still exists.
    void Born() { ++live_; }
    void Died() { --live_; }

    // Each sound channel keeps a mixer channel of its own.
    int AcquireIndex() {
        // The lowest free index is reused first: with used_ {true, false, true} a new channel gets
        // 1.
        auto free = std::find(used_.begin(), used_.end(), false);
        if (free != used_.end()) {
            *free = true;
            return static_cast<int>(free - used_.begin());
        }
        // With no free index the table grows by one and the mixer is told the new count; on an
        // empty table the first channel gets 0 after AllocateChannels(1). The count never shrinks.
        used_.push_back(true);
        api.AllocateChannels(static_cast<int>(used_.size()));
        return static_cast<int>(used_.size()) - 1;
    }
    void ReleaseIndex(int index) {
        // Negative or out-of-range indices, such as -1 for a channel that never opened, are
        // ignored.
        if (index >= 0 && static_cast<size_t>(index) < used_.size()) used_[static_cast<size_t>(index)] = false;
    }

    // The music channel whose piece the mixer's one music stream holds, compared by address; null
    // while none does.
    const void* musicOwner = nullptr;
    MixerApi api;

private:
    enum class State { Closed, Open, Failed };

    void ChooseSoundFont() {
        // A soundfont named in the environment is left to the library; an empty value counts as
        // unset.
        const char* fromEnvironment = std::getenv("SDL_SOUNDFONTS");
        if (fromEnvironment && *fromEnvironment) return;
        // The first entry that is a regular file wins, and when none exists no soundfont is set;
        // the error_code form keeps a failed check from throwing.
        for (const char* font : kSoundFonts) {
            std::error_code error;
            if (std::filesystem::is_regular_file(font, error)) {
                api.SetSoundFonts(font);
                return;
            }
        }
    }

    bool OpenDevice() {
        // SDL would otherwise turn SIGINT and SIGTERM into events of a queue nobody reads.
        api.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (api.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        // Whatever decoders load; WAV needs none.
        api.Init(MIX_INIT_MID | MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
        ChooseSoundFont();
        // 44100 Hz, the library's default sample format, two output channels and a buffer size of
        // 2048; on failure the decoders and the subsystem are undone in reverse order.
        if (api.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
            api.Quit();
            api.QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // No mixer channel exists until a sound channel acquires one, so the mixer's channel count
        // matches used_.size().
        api.AllocateChannels(0);
        return true;
    }

    State state_ = State::Closed;
    int live_ = 0;
    std::vector<bool> used_;
};

// Made on first use and destroyed at the process's end, which is when its destructor decides
// whether to close the device.
Mixer& TheMixer() {
    static Mixer mixer;
    return mixer;
}

const MixerApi& Api() { return TheMixer().api; }

// Where a channel stands; the mixer is asked only while it runs.
enum class Phase { AtStart, Running, Paused, Ended };

// Music channels share the mixer's one music stream: ownership passes to whichever starts a piece,
// and only the owner halts the stream or sets its volume.
class MusicChannel : public MediaChannel {
public:
    explicit MusicChannel(std::string soname) : soname_(std::move(soname)) { TheMixer().Born(); }
    ~MusicChannel() override {
        Close();
        TheMixer().Died();
    }

    bool Open(const std::filesystem::path& path) override {
        Close();
        if (!TheMixer().Ready(soname_)) return false;
        music_ = Api().LoadMUS(path.c_str());
        // A file the library would play as MIDI but that lacks the MThd header is freed again, so
        // Open returns false.
        if (music_ && Api().GetMusicType(music_) == MUS_MID && !LooksLikeMidi(path)) Close();
        return music_ != nullptr;
    }

    void Close() override {
        if (!music_) return;
        // Only the owner halts the stream, so closing a channel that another has taken over leaves
        // that one's piece playing.
        if (Owner()) {
            Api().HaltMusic();
            TheMixer().musicOwner = nullptr;
        }
        Api().FreeMusic(music_);
        music_ = nullptr;
        phase_ = Phase::AtStart;
    }

    bool IsOpen() const override { return music_ != nullptr; }

    void Run() override {
        if (!music_) return;
        Poll();
        // Nothing restarts a piece that is playing or has ended; Stop or Rewind has to move it
        // back first.
        if (phase_ == Phase::Running || phase_ == Phase::Ended) return;
        // Paused survives Poll only while this channel still owns the stream, so resuming never
        // resumes another channel's piece.
        if (phase_ == Phase::Paused) {
            ApplyVolume();
            Api().ResumeMusic();
            phase_ = Phase::Running;
            return;
        }
        // Taking ownership makes the previous owner's next Poll see AtStart, as PlayMusic replaces
        // its piece.
        TheMixer().musicOwner = this;
        ApplyVolume();
        // A loop count of 0 plays the piece once; a start that fails becomes Ended, so IsComplete
        // answers true at once.
        phase_ = Api().PlayMusic(music_, 0) == 0 ? Phase::Running : Phase::Ended;
    }

    void Stop() override {
        if (!music_) return;
        Poll();
        if (phase_ == Phase::Running) {
            Api().PauseMusic();
            phase_ = Phase::Paused;
        } else if (phase_ == Phase::Ended) {
            // An ended piece goes back to the start, so the next Run plays it from the beginning.
            phase_ = Phase::AtStart;
        }
    }

    void Rewind() override {
        if (!music_) return;
        Poll();
        const bool wasRunning = phase_ == Phase::Running;
        // Halting only as owner keeps another channel's piece alive; Run then starts afresh
        // because the phase is AtStart.
        if (Owner()) Api().HaltMusic();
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
        // Without ownership the level is only kept, and Run applies it when this channel next
        // starts or resumes.
        if (Owner()) ApplyVolume();
        return true;
    }

private:
    bool Owner() const { return TheMixer().musicOwner == this; }

    // Notices the end of the play, or that another music channel took the mixer's music over.
    void Poll() {
        if (phase_ != Phase::Running && phase_ != Phase::Paused) return;
        // Losing ownership counts as stopped at the start, whatever the piece was doing.
        if (!Owner())
            phase_ = Phase::AtStart;
        else if (phase_ == Phase::Running && !Api().PlayingMusic())
            phase_ = Phase::Ended;
    }

    void ApplyVolume() const { Api().VolumeMusic(LinearToMixerVolume(LevelToLinear(level_))); }

    std::string soname_;
    Mix_Music* music_ = nullptr;
    Phase phase_ = Phase::AtStart;
    int32_t level_ = kMediaLevelFull;
};

// Each sound channel plays on a mixer channel index of its own, beside the music stream.
class SoundChannel : public MediaChannel {
public:
    explicit SoundChannel(std::string soname) : soname_(std::move(soname)) { TheMixer().Born(); }
    ~SoundChannel() override {
        Close();
        // The index outlives Close and reopening, and is given back only here.
        if (index_ >= 0) TheMixer().ReleaseIndex(index_);
        TheMixer().Died();
    }

    bool Open(const std::filesystem::path& path) override {
        Close();
        if (!TheMixer().Ready(soname_)) return false;
        chunk_ = Api().LoadWAV(path.c_str());
        if (!chunk_) return false;
        // The index is taken at the first successful Open and kept for every later one.
        if (index_ < 0) index_ = TheMixer().AcquireIndex();
        return true;
    }

    void Close() override {
        if (!chunk_) return;
        Api().HaltChannel(index_);
        Api().FreeChunk(chunk_);
        chunk_ = nullptr;
        phase_ = Phase::AtStart;
    }

    bool IsOpen() const override { return chunk_ != nullptr; }

    void Run() override {
        if (!chunk_) return;
        Poll();
        if (phase_ == Phase::Running || phase_ == Phase::Ended) return;
        // The stored level is set on this mixer channel each time play begins or resumes.
        Api().Volume(index_, LinearToMixerVolume(LevelToLinear(level_)));
        if (phase_ == Phase::Paused) {
            Api().Resume(index_);
            phase_ = Phase::Running;
            return;
        }
        // PlayChannel answers with the channel it used, so success means this index comes back;
        // anything else, including -1 for an error, makes the play Ended at once.
        phase_ = Api().PlayChannel(index_, chunk_, 0) == index_ ? Phase::Running : Phase::Ended;
    }

    void Stop() override {
        if (!chunk_) return;
        Poll();
        if (phase_ == Phase::Running) {
            Api().Pause(index_);
            phase_ = Phase::Paused;
        } else if (phase_ == Phase::Ended) {
            phase_ = Phase::AtStart;
        }
    }

    void Rewind() override {
        if (!chunk_) return;
        Poll();
        const bool wasRunning = phase_ == Phase::Running;
        // The channel is halted whatever its phase, and AtStart makes Run start the chunk over.
        Api().HaltChannel(index_);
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
        Api().Volume(index_, LinearToMixerVolume(LevelToLinear(level_)));
        return true;
    }

private:
    void Poll() {
        // Only a running channel is asked; a paused one stays Paused until Run resumes it.
        if (phase_ == Phase::Running && !Api().Playing(index_)) phase_ = Phase::Ended;
    }

    std::string soname_;
    Mix_Chunk* chunk_ = nullptr;
    int index_ = -1;
    Phase phase_ = Phase::AtStart;
    int32_t level_ = kMediaLevelFull;
};

}  // namespace

// Anything but Music gets a sound channel. Both kinds carry the service's soname, though only the
// one passed at the first Open loads the library.
std::unique_ptr<MediaChannel> SdlMediaService::CreateChannel(MediaUse use) {
    if (use == MediaUse::Music) return std::make_unique<MusicChannel>(soname_);
    return std::make_unique<SoundChannel>(soname_);
}

MediaService& Media() {
    // The SDL service is built at the first call even when another service is installed, and
    // serves only when none is.
    static SdlMediaService sdl;
    MediaService* installed = CurrentServices().media;
    return installed ? *installed : sdl;
}

}  // namespace plat
