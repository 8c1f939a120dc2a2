// Media channels: each plays one file at a time (music or a sound effect) and is asked, when
// the caller likes, whether it has played to its end; nothing calls back into the caller.
// Volumes are levels in hundredths of a decibel, 0 full and -10000 silence. The real service
// plays through SDL2_mixer, loaded when the first file is opened (MIDI through its FluidSynth
// support and a General MIDI soundfont); tests install the double of platform/testing.
#ifndef PLATFORM_MEDIA_H
#define PLATFORM_MEDIA_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace plat {

inline constexpr int32_t kMediaLevelSilent = -10000;  // hundredths of a dB
inline constexpr int32_t kMediaLevelFull = 0;

// 10^(level/2000): 0 gives 1, -2000 gives 0.1, -10000 gives 0.00001.
double LevelToLinear(int32_t level);
// A linear gain on the mixer's scale 0 … 128, rounded; gains below 1/256 are silence.
int LinearToMixerVolume(double linear);

// Music streams from its file and there is one piece at a time; sounds are read whole and
// play beside the music.
enum class MediaUse { Music, Sound };

class MediaChannel {
public:
    virtual ~MediaChannel() = default;
    // Closes what was open, then opens the file (host path). False when it cannot be played
    // (no such file, no decoder for it, no audio device); the channel is then closed.
    virtual bool Open(const std::filesystem::path& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Plays from where it stands: the start after Open or Rewind, else where Stop left it.
    // A file that will not start counts as played to its end at once, so no wait hangs on it.
    virtual void Run() = 0;
    // Stops playing, keeping the position; the end, if it was reached, is forgotten.
    virtual void Stop() = 0;
    // Back to the start; a channel that is playing goes on playing from there.
    virtual void Rewind() = 0;
    // Whether the play started by the last Run has reached the end of the file; true when no
    // file is open. Never waits.
    virtual bool IsComplete() = 0;
    // False, and nothing changes, for a level outside kMediaLevelSilent … kMediaLevelFull or
    // when no file is open.
    virtual bool SetVolume(int32_t level) = 0;
};

class MediaService {
public:
    virtual ~MediaService() = default;
    virtual std::unique_ptr<MediaChannel> CreateChannel(MediaUse use) = 0;
};

inline constexpr char kSoundLibrary[] = "libSDL2_mixer-2.0.so.0";

// Loads the sound library (soname) and opens the audio device at the first Open of any
// channel, once for the whole process. When the library or the device is missing, every Open
// fails quietly. A second music channel that starts playing silences the first one, which
// then counts as stopped.
class SdlMediaService : public MediaService {
public:
    explicit SdlMediaService(std::string soname = kSoundLibrary) : soname_(std::move(soname)) {}
    std::unique_ptr<MediaChannel> CreateChannel(MediaUse use) override;

private:
    std::string soname_;
};

MediaService& Media();

}  // namespace plat

#endif
