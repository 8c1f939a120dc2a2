// links: zplayer
// Music and sound: loop counts, the endless loop, stops, the music switch (with the plays left
// kept while it is off), volumes on the decibel scale and their linear gains, the three sound
// modes with their waits on the fake clock, the commands and a save file's music; and one real
// WAV and MIDI file of our own played to their end through SDL2_mixer's dummy device.
#include <gtest/gtest.h>
#include <link.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cmd_obj.h"
#include "platform/clock.h"
#include "platform/media.h"
#include "platform/services.h"
#include "platform/strings.h"
#include "platform/testing/doubles.h"
#include "player/Mus_ctrl.h"
#include "player/Za_ctrl.h"
#include "testutil.h"

namespace fs = std::filesystem;
using plat::FakeChannel;
using plat::MediaUse;
using player::TMusicCtrl;

namespace {

// ---------------------------------------------------------------- files of our own

void Put16(std::string& s, uint32_t v) {
    // Writes the low byte first, as RIFF fields are little-endian: 0x1234 becomes the bytes 0x34,
    // 0x12.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    // Low half first, so 44100 (0x0000AC44) comes out as 44 AC 00 00.
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void PutBig32(std::string& s, uint32_t v) {
    // MIDI header and track lengths are big-endian, most significant byte first: 6 becomes 00 00
    // 00 06.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// A mono 16-bit PCM WAV file holding ms milliseconds of a 440 Hz tone.
std::string ToneWav(int ms) {
    constexpr uint32_t rate = 22050;
    // Multiplies before dividing so short tones are not cut to zero: 300 ms gives 22050 * 300 /
    // 1000 = 6615 samples, 50 ms gives 1102.
    const uint32_t samples = rate * static_cast<uint32_t>(ms) / 1000;
    std::string wav = "RIFF";
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and
    // 8 of the data header make 36, plus two bytes a sample; 6615 samples give 13266.
    Put32(wav, 36 + samples * 2);
    wav += "WAVEfmt ";
    // A plain PCM fmt chunk is 16 bytes long.
    Put32(wav, 16);
    Put16(wav, 1);  // PCM
    Put16(wav, 1);  // mono
    Put32(wav, rate);
    // Byte rate is the sample rate times the 2-byte frame: 44100.
    Put32(wav, rate * 2);
    // Block align: one channel of 16 bits is 2 bytes a frame.
    Put16(wav, 2);
    Put16(wav, 16);
    wav += "data";
    // The data chunk holds two bytes for each mono 16-bit sample.
    Put32(wav, samples * 2);
    // Amplitude 8000 stays well inside the 16-bit range; the int16 to uint16 cast keeps the two's
    // complement bits, so negative samples are written correctly by Put16.
    for (uint32_t i = 0; i < samples; ++i)
        Put16(wav, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    return wav;
}

// A format-0 MIDI file: piano, C4 then E4, an eighth note each at 120 beats a minute.
std::string TwoNoteMidi() {
    // Each event follows its delta time in ticks. 0x30 is 48 ticks, half of the 96-tick quarter
    // note, so each note is an eighth; at 120 beats a minute a quarter lasts 500 ms, so the two
    // notes take about 500 ms in all.
    const unsigned char events[] = {
        0x00, 0xC0, 0x00,        // program change: piano
        0x00, 0x90, 0x3C, 0x64,  // C4 on
        0x30, 0x80, 0x3C, 0x40,  // 48 ticks later off
        0x00, 0x90, 0x40, 0x64,  // E4 on
        0x30, 0x80, 0x40, 0x40,  // off
        0x00, 0xFF, 0x2F, 0x00,  // end of track
    };
    std::string midi = "MThd";
    PutBig32(midi, 6);
    // The length is given because the bytes hold NULs that would end a C string: format 0, one
    // track, and 0x60 = 96 ticks a quarter note.
    midi += std::string("\0\0\0\1\0\x60", 6);  // format 0, one track, 96 ticks a quarter note
    midi += "MTrk";
    // The track length is taken from the array, so added events keep the header right.
    PutBig32(midi, sizeof events);
    midi.append(reinterpret_cast<const char*>(events), sizeof events);
    return midi;
}

// The exec methods read their arguments as "Name=value" lines; each string becomes one line in
// Params, in order, under the given command type.
core::TZorbelCommand Command(int32_t type, const std::vector<std::string>& params) {
    core::TZorbelCommand command;
    command.Type = type;
    for (const auto& line : params) command.Params.Add(line);
    return command;
}

// The controller on fake media, a fake clock and pump; the work's folder holds music and sounds.
struct Music {
    testutil::TempDir dir;
    fs::path folder{dir.path()};
    // Fake time starts at 1000, so the first 100 ms poll of a sound wait goes to 1100.
    plat::FakeClock clock{1000};
    plat::FakePump pump;
    plat::ScriptedDialogs dialogs;
    plat::FakeMedia media;
    player::TZorbelAccessControl access;
    TMusicCtrl music;

    // Commands and save files resolve names against BaseFolder; the four files exist there so
    // those lookups succeed.
    Music() {
        access.BaseFolder = folder;
        for (const char* name : {"bgm.mid", "other.mid", "a.wav", "b.wav"})
            testutil::WriteFileBytes((folder / name).string(), "stand-in");
    }

    // Null when no channel of that use exists, as after a sound that could not be opened.
    FakeChannel* MusicChannel() const { return media.Latest(MediaUse::Music); }
    FakeChannel* SoundChannel() const { return media.Latest(MediaUse::Sound); }

    // One play of the music reaches its end and the next interpreter step notices it.
    void EndOnePlay() {
        // Finish marks the latest music channel as ended; Update then either rewinds and runs it
        // again or stops the music.
        media.Finish(MediaUse::Music);
        music.Update();
    }

    // Ends plays until the music stops (at most limit); the number of plays started.
    int PlaysUntilStopped(int limit) {
        // Returns how many times the latest channel was started: with 3 loops, 3. It needs a music
        // channel to exist, and limit keeps an endless music from looping forever.
        for (int i = 0; i < limit && music.MusicPlaying; ++i) EndOnePlay();
        return MusicChannel()->starts;
    }

    // The sound that is playing ends at the given wait (1 = the first wait).
    void EndSoundAtWait(int wait) {
        // The counter is shared so every call of the stored hook sees the same count; the sound
        // ends on the wait-th call only, and the log marker shows where that end falls among the
        // stop and rewind calls.
        auto count = std::make_shared<int>(0);
        clock.onWait = [this, wait, count](uint32_t) {
            if (++*count != wait) return;
            media.Finish(MediaUse::Sound);
            media.log.push_back("-- sound ended");
        };
    }
};

// ---------------------------------------------------------------- levels

TEST(MediaLevel, LinearGainIsTenToTheLevelOverTwoThousand) {
    // Levels are hundredths of a decibel, and the gain is 10^(level/2000): -2000 gives 0.1 and
    // -1000 gives 10^-0.5, about 0.316228. Comparing the ratio to 1 checks a gain of 1e-5 as
    // tightly as one of 1.0.
    const struct {
        int32_t level;
        double linear;
    } cases[] = {
        {0, 1.0}, {-1, 0.998849}, {-1000, 0.316228}, {-2000, 0.1}, {-4000, 0.01}, {-5000, 0.00316228},
        {-6000, 0.001}, {-9999, 1.00115e-5}, {-10000, 1e-5},
    };
    // The comparison divides by the expected gain, so every case needs a non-zero linear value.
    for (const auto& c : cases) EXPECT_NEAR(plat::LevelToLinear(c.level) / c.linear, 1.0, 1e-5) << c.level;
}

// The mixer scale runs 0 to 128 and the gain is scaled and rounded: 0.5 gives 64, 0.1 gives 12.8,
// so 13, and 0.01 gives 1.28, so 1. 1/256 scales to exactly 0.5, so the cases just above and below
// it show halves rounding up. Gains above 1 stop at 128; negative and NaN give 0.
TEST(MediaLevel, MixerVolumeRoundsTheGainOntoItsScale) {
    const struct {
        double linear;
        int volume;
    } cases[] = {
        {1.0, 128},          {2.0, 128},       {0.5, 64},       {0.1, 13},  {0.01, 1},
        {1.0 / 256 + 1e-9, 1}, {1.0 / 256 - 1e-9, 0}, {1e-5, 0}, {0.0, 0}, {-1.0, 0}, {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::LinearToMixerVolume(c.linear), c.volume) << c.linear;
}

// A volume of 0 to 100 becomes the level (volume - 100) * 100: 50 gives -5000, 1 gives -9900.
// Out-of-range values are refused and the channel keeps its last level.
TEST(CPlayer, VolumeBecomesHundredthsOfADecibel) {
    plat::FakeMedia media;
    player::CPlayer player(MediaUse::Sound);
    // Refused before anything is open, and so absent from the channel's levels below.
    EXPECT_FALSE(player.SetVolume(50)) << "nothing open";
    ASSERT_TRUE(player.Open("/x/a.wav"));
    FakeChannel& channel = *media.Latest(MediaUse::Sound);
    const struct {
        int32_t volume;
        bool accepted;
        int32_t level;  // the channel's level afterwards
    } cases[] = {
        {50, true, -5000},      {0, true, -10000},    {1, true, -9900},      {99, true, -100},
        {100, true, 0},         {101, false, 0},      {-1, false, 0},        {75, true, -2500},
        {INT32_MAX, false, -2500}, {INT32_MIN, false, -2500}, {200, false, -2500}, {-100, false, -2500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(player.SetVolume(c.volume), c.accepted) << c.volume;
        EXPECT_EQ(channel.level, c.level) << c.volume;
    }
    // Only the six accepted volumes reach the channel, in order.
    EXPECT_EQ(channel.levels, (std::vector<int32_t>{-5000, -10000, -9900, -100, 0, -2500}));
}

// IsComplete holds while no file is open, including after a failed Open, so a wait on such a
// player ends at once.
TEST(CPlayer, NothingOpenCountsAsComplete) {
    plat::FakeMedia media;
    media.unplayable.insert("/x/broken.mid");
    player::CPlayer player(MediaUse::Music);
    EXPECT_TRUE(player.IsComplete());
    EXPECT_FALSE(player.Open("/x/broken.mid"));
    EXPECT_TRUE(player.IsComplete()) << "a file that cannot be played is never waited for";
    ASSERT_TRUE(player.Open("/x/bgm.mid"));
    EXPECT_FALSE(player.IsComplete()) << "opened, not yet played";
    player.Run();
    EXPECT_FALSE(player.IsComplete());
    media.Finish(MediaUse::Music);
    EXPECT_TRUE(player.IsComplete());
    // Stop stops and rewinds the channel, one call each, leaving it ready to play again rather
    // than ended.
    player.Stop();
    EXPECT_FALSE(player.IsComplete()) << "stopped and rewound";
    EXPECT_EQ(media.Calls("music stop").size(), 1u);
    EXPECT_EQ(media.Calls("music rewind").size(), 1u);
}

// ---------------------------------------------------------------- music

TEST(Music, LoopCountPlaysTheMusicThatManyTimes) {
    // Each count plays exactly that often and then stops with LoopCount 0. The rewinds equal the
    // count: with 3 loops, one before each of the two repeats and one at the stop.
    for (const int loops : {1, 2, 3, 5}) {
        Music m;
        ASSERT_TRUE(m.music.PlayMusic(m.folder / "bgm.mid", loops, "bgm.mid"));
        EXPECT_EQ(m.PlaysUntilStopped(20), loops) << loops;
        EXPECT_FALSE(m.music.MusicPlaying) << loops;
        EXPECT_EQ(m.music.LoopCount, 0);
        EXPECT_FALSE(m.MusicChannel()->running);
        EXPECT_EQ(m.media.Calls("music rewind").size(), static_cast<size_t>(loops)) << "one rewind per repeat and one at the stop";
    }
}

// LoopCount is decremented only when a play ends, so it shows the plays left, including the one
// sounding now: 3, 2, 1, then a stop at the end of the third.
TEST(Music, LoopCountIsThePlaysLeft) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", 3);
    const std::vector<int32_t> left{3, 2, 1};
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(m.music.LoopCount, left[i]);
        for (int step = 0; step < 4; ++step) m.music.Update();  // steps while the music plays change nothing
        EXPECT_EQ(m.music.LoopCount, left[i]);
        m.EndOnePlay();
    }
    EXPECT_FALSE(m.music.MusicPlaying);
}

// An endless music is started once and again after each end: 50 ends give 51 starts, and LoopCount
// stays 0.
TEST(Music, LoopZeroRepeatsUntilStopped) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", 0);
    for (int i = 0; i < 50; ++i) m.EndOnePlay();
    FakeChannel& channel = *m.MusicChannel();
    EXPECT_EQ(channel.starts, 51);
    EXPECT_TRUE(channel.running);
    EXPECT_TRUE(m.music.MusicPlaying);
    EXPECT_EQ(m.music.LoopCount, 0);

    // The command handler returns 1 here, as ExecMusic and ExecSound do in their tests.
    EXPECT_EQ(m.music.ExecMusicStop(m.access, Command(core::ctMusicStop, {})), 1);
    EXPECT_FALSE(m.music.MusicPlaying);
    EXPECT_FALSE(channel.running);
    // With the channel stopped, Finish reports false, so there is no end for Update to act on.
    EXPECT_FALSE(m.media.Finish(MediaUse::Music));
    m.music.Update();
    EXPECT_EQ(channel.starts, 51) << "a stopped music is not repeated";
}

// A negative count is neither counted down nor treated as a finite number of plays: it stays -3
// while the music repeats.
TEST(Music, NegativeLoopCountRepeatsLikeZero) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", -3);
    for (int i = 0; i < 10; ++i) m.EndOnePlay();
    EXPECT_TRUE(m.music.MusicPlaying);
    EXPECT_EQ(m.MusicChannel()->starts, 11);
    EXPECT_EQ(m.music.LoopCount, -3);
}

// The old channel is stopped and rewound before the new file opens, and the new one starts at
// level 0, the default volume of 100. The optional third argument becomes MusicName.
TEST(Music, NewMusicStopsTheOldOne) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", 0);
    m.music.PlayMusic(m.folder / "other.mid", 2, "other.mid");
    EXPECT_EQ(m.media.log, (std::vector<std::string>{
                               "music open " + (m.folder / "bgm.mid").string(), "music volume 0", "music run",
                               "music stop", "music rewind", "music open " + (m.folder / "other.mid").string(),
                               "music volume 0", "music run"}));
    EXPECT_EQ(m.media.made, 2);
    EXPECT_EQ(m.media.channels.size(), 1u) << "the old channel is gone";
    EXPECT_EQ(m.music.MusicFileName, m.folder / "other.mid");
    EXPECT_EQ(m.music.MusicName, "other.mid");
    EXPECT_EQ(m.music.LoopCount, 2);
}

// PlayMusic reports the failed open but keeps the file, the loop count and the playing state, so a
// later switch on or save still knows the music.
TEST(Music, FileThatCannotBePlayedIsStillRemembered) {
    Music m;
    m.media.unplayable.insert(m.folder / "bgm.mid");
    EXPECT_FALSE(m.music.PlayMusic(m.folder / "bgm.mid", 2));
    EXPECT_TRUE(m.music.MusicPlaying);
    EXPECT_EQ(m.music.MusicFileName, m.folder / "bgm.mid");
    EXPECT_EQ(m.music.LoopCount, 2);
    // Without a channel, each Update counts as an ended play, so two plays are used up within
    // these five steps.
    for (int i = 0; i < 5; ++i) m.music.Update();  // counts down without sound and without harm
    EXPECT_FALSE(m.music.MusicPlaying);
    EXPECT_TRUE(m.dialogs.boxes.empty());
}

// While music is off PlayMusic creates no channel, yet reports success and marks the music as
// playing.
TEST(Music, SwitchedOffIsSilentAndSwitchingOnStartsTheMusic) {
    Music m;
    m.music.SetMusicEnabled(false);
    EXPECT_TRUE(m.music.PlayMusic(m.folder / "bgm.mid", 2, "bgm.mid"));
    EXPECT_EQ(m.media.made, 0) << "nothing sounds";
    EXPECT_TRUE(m.music.MusicPlaying);
    // Steps go on while music is off; they must not use the plays up.
    for (int i = 0; i < 10; ++i) m.music.Update();
    EXPECT_EQ(m.music.LoopCount, 2);
    EXPECT_TRUE(m.music.MusicPlaying);

    m.music.SetMusicEnabled(true);
    ASSERT_NE(m.MusicChannel(), nullptr);
    EXPECT_EQ(m.MusicChannel()->path, m.folder / "bgm.mid");
    EXPECT_TRUE(m.MusicChannel()->running);
    EXPECT_EQ(m.PlaysUntilStopped(20), 2);
}

// Each case keeps a remaining count of 4 - done, whatever ends and steps happen while off.
TEST(Music, SwitchingOffAndOnKeepsThePlaysLeft) {
    // Switched off after `done` of 4 plays, with `stepsOff` steps while off: on again, the music
    // starts over with the plays that were left.
    const struct {
        int done;
        int stepsOff;
    } cases[] = {{0, 0}, {0, 7}, {1, 3}, {2, 25}, {3, 1}};
    for (const auto& c : cases) {
        Music m;
        m.music.PlayMusic(m.folder / "bgm.mid", 4);
        for (int i = 0; i < c.done; ++i) m.EndOnePlay();
        m.music.SetMusicEnabled(false);
        // Switching off stops the channel; ends and steps while off do not change LoopCount.
        EXPECT_FALSE(m.MusicChannel()->running);
        for (int i = 0; i < c.stepsOff; ++i) {
            m.media.Finish(MediaUse::Music);
            m.music.Update();
        }
        EXPECT_EQ(m.music.LoopCount, 4 - c.done) << c.done << " " << c.stepsOff;
        EXPECT_TRUE(m.music.MusicPlaying);

        m.music.SetMusicEnabled(true);
        // Switching on opens the file again on a second channel; the old channel is not resumed.
        EXPECT_EQ(m.media.made, 2) << "opened again";
        EXPECT_EQ(m.PlaysUntilStopped(20), 4 - c.done) << c.done << " " << c.stepsOff;
        EXPECT_FALSE(m.music.MusicPlaying);
    }
}

// Enabling when already on logs nothing; switching off twice stops the channel once.
TEST(Music, SwitchingToTheSameStateDoesNothing) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", 0);
    const auto logged = m.media.log.size();
    m.music.SetMusicEnabled(true);
    EXPECT_EQ(m.media.log.size(), logged);
    m.music.SetMusicEnabled(false);
    m.music.SetMusicEnabled(false);
    EXPECT_EQ(m.media.Calls("music stop").size(), 1u);
}

// With no music remembered, switching on only sets the flag.
TEST(Music, SwitchedOnWithNoMusicPlaysNothing) {
    Music m;
    m.music.SetMusicEnabled(false);
    m.music.SetMusicEnabled(true);
    EXPECT_EQ(m.media.made, 0);
    EXPECT_TRUE(m.music.MusicEnabled);
}

TEST(Music, StopWhileSwitchedOffIsKept) {
    // While music is off a stop changes nothing: the remembered music, with the plays it had
    // left, starts again when music is switched on; a stop while music is on forgets it.
    for (const bool startedWhileOn : {true, false}) {
        SCOPED_TRACE(startedWhileOn ? "started while on" : "started while off");
        Music m;
        if (!startedWhileOn) m.music.SetMusicEnabled(false);
        m.music.PlayMusic(m.folder / "bgm.mid", 3);
        m.music.SetMusicEnabled(false);
        // made is 1 when the music started while on and 0 when it started while off, so the check
        // below counts from either value.
        const int made = m.media.made;
        m.music.ExecMusicStop(m.access, Command(core::ctMusicStop, {}));
        EXPECT_TRUE(m.music.MusicPlaying);
        EXPECT_EQ(m.music.LoopCount, 3);
        m.music.SetMusicEnabled(true);
        EXPECT_EQ(m.media.made, made + 1) << "opened again";
        EXPECT_EQ(m.MusicChannel()->path, m.folder / "bgm.mid");
        EXPECT_TRUE(m.MusicChannel()->running);

        m.music.ExecMusicStop(m.access, Command(core::ctMusicStop, {}));
        EXPECT_FALSE(m.music.MusicPlaying);
        EXPECT_FALSE(m.MusicChannel()->running);
        m.music.SetMusicEnabled(false);
        m.music.SetMusicEnabled(true);
        EXPECT_EQ(m.media.made, made + 1) << "nothing comes back";
    }
}

// The stored volume is kept even with nothing to apply it to, and a new music opens at it: 40
// gives -6000. Refused values are still stored and read back, but the channel keeps its previous
// level.
TEST(Music, VolumeChangesReachTheChannelAsDecibelsAndGains) {
    Music m;
    EXPECT_FALSE(m.music.SetMusicVolume(40)) << "no music yet";
    EXPECT_EQ(m.music.GetMusicVolume(), 40);
    m.music.PlayMusic(m.folder / "bgm.mid", 0);
    EXPECT_EQ(m.MusicChannel()->level, -6000) << "a new music takes the stored volume";
    const struct {
        int32_t volume;
        bool applied;
        int32_t level;
        double linear;
    } cases[] = {
        {100, true, 0, 1.0},          {80, true, -2000, 0.1},       {60, true, -4000, 0.01},
        {50, true, -5000, 0.00316228}, {0, true, -10000, 1e-5},      {101, false, -10000, 1e-5},
        {-5, false, -10000, 1e-5},    {90, true, -1000, 0.316228},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.music.SetMusicVolume(c.volume), c.applied) << c.volume;
        EXPECT_EQ(m.music.GetMusicVolume(), c.volume) << "stored even when not applied";
        EXPECT_EQ(m.MusicChannel()->level, c.level) << c.volume;
        EXPECT_NEAR(m.MusicChannel()->Linear() / c.linear, 1.0, 1e-5) << c.volume;
    }
    m.EndOnePlay();
    // The repeat runs on the same channel, which keeps the last level applied, -1000 from volume
    // 90.
    EXPECT_EQ(m.MusicChannel()->level, -1000) << "a repeat keeps the volume";
}

// The volume stored while off is applied to the channel opened on switching on: 70 gives -3000.
TEST(Music, VolumeSetWhileSwitchedOffAppliesWhenSwitchedOn) {
    Music m;
    m.music.PlayMusic(m.folder / "bgm.mid", 0);
    m.music.SetMusicEnabled(false);
    m.music.SetMusicVolume(70);
    m.music.SetMusicEnabled(true);
    EXPECT_EQ(m.MusicChannel()->level, -3000);
}

// ---------------------------------------------------------------- sound

TEST(Sound, ThreeModesWaitProtectOrCutOff) {
    // A first sound in each mode, then a second, plain one; the first ends at the third poll's wait.
    const std::string a = "sound open ";
    // Polls run every 100 ms from fake time 1000, and the first sound ends at the third, so an
    // awaited sound gives waits at 1100, 1200 and 1300. kSoundWait waits inside its own call and
    // then goes back to plain; kSoundProtected returns at once but makes the next sound wait for
    // it; a plain sound is cut off at once.
    const struct {
        uint8_t mode;
        std::vector<uint32_t> waitsInFirst;
        std::vector<uint32_t> waitsInSecond;
        uint8_t modeAfterFirst;
        bool playingAfterFirst;
        std::vector<std::string> log;  // with the paths cut off
    } cases[] = {
        {player::kSoundWait, {1100, 1200, 1300}, {}, player::kSoundPlain, false,
         {"open a.wav", "volume 0", "run", "-- ended", "stop", "rewind", "open b.wav", "volume 0", "run"}},
        {player::kSoundProtected, {}, {1100, 1200, 1300}, player::kSoundProtected, true,
         {"open a.wav", "volume 0", "run", "-- ended", "stop", "rewind", "open b.wav", "volume 0", "run"}},
        {player::kSoundPlain, {}, {}, player::kSoundPlain, true,
         {"open a.wav", "volume 0", "run", "stop", "rewind", "open b.wav", "volume 0", "run"}},
    };
    for (const auto& c : cases) {
        Music m;
        m.EndSoundAtWait(3);
        m.music.PlaySound(m.folder / "a.wav", c.mode);
        // Only the wait mode polls during the first call.
        EXPECT_EQ(m.clock.waits, c.waitsInFirst) << int(c.mode);
        EXPECT_EQ(m.music.SoundMode, c.modeAfterFirst) << int(c.mode);
        EXPECT_EQ(m.music.SoundPlaying, c.playingAfterFirst) << int(c.mode);
        m.clock.waits.clear();
        m.music.PlaySound(m.folder / "b.wav", player::kSoundPlain);
        EXPECT_EQ(m.clock.waits, c.waitsInSecond) << int(c.mode);
        EXPECT_TRUE(m.SoundChannel()->running);
        EXPECT_EQ(m.SoundChannel()->path, m.folder / "b.wav");

        std::vector<std::string> log;
        // Strips the temp folder, the "sound " prefix and the marker's wording, so the expected
        // logs need no paths; rfind at position 0 is a starts-with test.
        for (std::string line : m.media.log) {
            const auto at = line.find(m.folder.string());
            if (at != std::string::npos) line.erase(at, m.folder.string().size());
            if (line.rfind("sound ", 0) == 0) line.erase(0, 6);
            if (line == "-- sound ended") line = "-- ended";
            log.push_back(line);
        }
        EXPECT_EQ(log, c.log) << int(c.mode);
    }
}

// Twelve polls from 1000 in 100 ms steps wait until 1100 through 2200, the events are pumped once
// each, and the fake clock ends at the last target.
TEST(Sound, WaitsPollEveryHundredMillisecondsAndPumpEvents) {
    Music m;
    m.EndSoundAtWait(12);
    int pumpsDuringWait = 0;
    m.pump.onPump = [&] { ++pumpsDuringWait; };
    m.music.PlaySound(m.folder / "a.wav", player::kSoundWait);
    ASSERT_EQ(m.clock.waits.size(), 12u);
    for (size_t i = 0; i < m.clock.waits.size(); ++i) EXPECT_EQ(m.clock.waits[i], 1100 + 100 * i);
    EXPECT_EQ(pumpsDuringWait, 12);
    EXPECT_EQ(m.clock.now, 2200u);
}

// A protected sound that has already ended is stopped without any wait, and the new sound keeps
// its protected mode.
TEST(Sound, ProtectedSoundThatHasEndedIsNotWaitedFor) {
    Music m;
    m.music.PlaySound(m.folder / "a.wav", player::kSoundProtected);
    m.media.Finish(MediaUse::Sound);
    m.music.PlaySound(m.folder / "b.wav", player::kSoundProtected);
    EXPECT_TRUE(m.clock.waits.empty());
    EXPECT_EQ(m.music.SoundMode, player::kSoundProtected);
}

// With sound off no channel is made and no mode waits, not even kSoundWait.
TEST(Sound, SwitchedOffPlaysNothingAndNeverWaits) {
    for (const uint8_t mode : {player::kSoundWait, player::kSoundProtected, player::kSoundPlain}) {
        Music m;
        m.music.SetSoundEnabled(false);
        m.music.PlaySound(m.folder / "a.wav", mode);
        EXPECT_EQ(m.media.made, 0);
        EXPECT_TRUE(m.clock.waits.empty());
        EXPECT_FALSE(m.music.SoundPlaying);
    }
}

// Switching sound off does not stop the sound already playing, and StopSound while off leaves it
// running too.
TEST(Sound, SwitchingSoundOffLetsTheSoundPlayOn) {
    Music m;
    m.music.PlaySound(m.folder / "a.wav", player::kSoundPlain);
    m.music.SetSoundEnabled(false);
    m.music.StopSound();
    EXPECT_TRUE(m.SoundChannel()->running);
    EXPECT_FALSE(m.music.GetSoundEnabled());
}

// The old sound is stopped and its channel removed before the new file fails to open. Nothing
// plays, so there is no wait, and the mode stays the one from a.wav.
TEST(Sound, SoundThatCannotBePlayedIsSkippedAfterTheOldOneStops) {
    Music m;
    m.media.unplayable.insert(m.folder / "b.wav");
    m.music.PlaySound(m.folder / "a.wav", player::kSoundPlain);
    m.music.PlaySound(m.folder / "b.wav", player::kSoundWait);
    EXPECT_FALSE(m.music.SoundPlaying);
    EXPECT_EQ(m.music.SoundMode, player::kSoundPlain);
    EXPECT_TRUE(m.clock.waits.empty()) << "nothing to wait for";
    EXPECT_EQ(m.SoundChannel(), nullptr);
}

// The pump reports the program ending at the second wait, which ends the wait loop; the awaited
// sound is then stopped.
TEST(Sound, WaitEndsWhenTheProgramEnds) {
    Music m;
    int waits = 0;
    m.clock.onWait = [&](uint32_t) {
        if (++waits == 2) m.pump.terminated = true;
        if (waits == 1000) m.media.Finish(MediaUse::Sound);  // keeps a faulty wait from hanging the test
    };
    m.music.PlaySound(m.folder / "a.wav", player::kSoundWait);
    EXPECT_EQ(waits, 2);
    EXPECT_FALSE(m.music.SoundPlaying) << "the awaited sound is stopped";
}

// 30 gives -7000 and 80 gives -2000, a gain of 0.1; 120 is refused yet stored.
TEST(Sound, VolumeReachesTheSoundAndTheNextOne) {
    Music m;
    m.music.SetSoundVolume(30);
    m.music.PlaySound(m.folder / "a.wav", player::kSoundPlain);
    EXPECT_EQ(m.SoundChannel()->level, -7000);
    EXPECT_TRUE(m.music.SetSoundVolume(80));
    EXPECT_EQ(m.SoundChannel()->level, -2000);
    EXPECT_NEAR(m.SoundChannel()->Linear(), 0.1, 1e-9);
    EXPECT_FALSE(m.music.SetSoundVolume(120));
    EXPECT_EQ(m.SoundChannel()->level, -2000);
    m.music.PlaySound(m.folder / "b.wav", player::kSoundPlain);
    // The next sound is opened with 120, which cannot be set, so no level is recorded and the
    // channel stays at the 0 it started with.
    EXPECT_EQ(m.SoundChannel()->levels, (std::vector<int32_t>{})) << "120 cannot be set";
    EXPECT_EQ(m.SoundChannel()->level, 0);
    EXPECT_EQ(m.music.GetSoundVolume(), 120);
}

// ---------------------------------------------------------------- commands

TEST(MusicCommands, MusicReadsNameAndLoopCount) {
    // An empty or non-numeric loop, or none at all, gives 0, the endless loop. Keys match in any
    // case, and BGM.MID finds bgm.mid. Missing files and names that leave the folder, whether
    // relative or absolute, play nothing. The handler returns 1 in every case.
    const struct {
        std::vector<std::string> params;
        bool plays;
        int32_t loops;
    } cases[] = {
        {{"Music.FileName=bgm.mid", "Music.Loop=2"}, true, 2},
        {{"Music.FileName=bgm.mid", "Music.Loop="}, true, 0},
        {{"Music.FileName=bgm.mid", "Music.Loop=twice"}, true, 0},
        {{"Music.FileName=bgm.mid"}, true, 0},
        {{"music.filename=BGM.MID", "MUSIC.LOOP=3"}, true, 3},
        {{"Music.FileName=missing.mid", "Music.Loop=2"}, false, 0},
        {{"Music.FileName=../bgm.mid"}, false, 0},
        {{"Music.FileName=" + fs::path("/etc/hostname").string()}, false, 0},
        {{"Music.Loop=2"}, false, 0},
    };
    for (const auto& c : cases) {
        Music m;
        // Each case starts from a fresh controller, so made counts only this command's channel.
        EXPECT_EQ(m.music.ExecMusic(m.access, Command(core::ctMusic, c.params)), 1);
        EXPECT_EQ(m.music.MusicPlaying, c.plays) << c.params[0];
        EXPECT_EQ(m.media.made, c.plays ? 1 : 0) << c.params[0];
        EXPECT_EQ(m.music.LoopCount, c.loops) << c.params[0];
        if (c.plays) {
            EXPECT_EQ(m.MusicChannel()->path, m.folder / "bgm.mid");
        }
        EXPECT_TRUE(m.dialogs.boxes.empty()) << "a missing file is skipped without a word";
    }
}

// A name is looked for in DataFolder first, then in BaseFolder when the data folder lacks it.
TEST(MusicCommands, DataFolderComesBeforeTheBaseFolder) {
    Music m;
    const fs::path data = m.folder / "data";
    fs::create_directories(data);
    testutil::WriteFileBytes((data / "bgm.mid").string(), "stand-in");
    m.access.DataFolder = data;
    m.music.ExecMusic(m.access, Command(core::ctMusic, {"Music.FileName=bgm.mid"}));
    EXPECT_EQ(m.MusicChannel()->path, data / "bgm.mid");
    m.music.ExecMusic(m.access, Command(core::ctMusic, {"Music.FileName=other.mid"}));
    EXPECT_EQ(m.MusicChannel()->path, m.folder / "other.mid");
}

TEST(MusicCommands, SoundModeFromWaitAndProtect) {
    // No arguments give a protected sound; a non-zero Wait waits and then returns to plain;
    // Protect=0 gives plain, and a Protect value that is not a number gives protected, as with no
    // Protect line. The sound ends at the second poll, so each awaited case makes two waits.
    const struct {
        std::vector<std::string> params;
        uint8_t mode;
        size_t waits;
    } cases[] = {
        {{}, player::kSoundProtected, 0},
        {{"Sound.Wait=1"}, player::kSoundPlain, 2},  // awaited at once, then back to plain
        {{"Sound.Wait=1", "Sound.Protect=0"}, player::kSoundPlain, 2},
        {{"Sound.Wait=0", "Sound.Protect=1"}, player::kSoundProtected, 0},
        {{"Sound.Wait=0", "Sound.Protect=0"}, player::kSoundPlain, 0},
        {{"Sound.Protect=no"}, player::kSoundProtected, 0},
        {{"Sound.Wait=7", "Sound.Protect=0"}, player::kSoundPlain, 2},
    };
    for (const auto& c : cases) {
        Music m;
        m.EndSoundAtWait(2);
        std::vector<std::string> params{"Sound.FileName=a.wav"};
        params.insert(params.end(), c.params.begin(), c.params.end());
        EXPECT_EQ(m.music.ExecSound(m.access, Command(core::ctSound, params)), 1);
        EXPECT_EQ(m.music.SoundMode, c.mode) << params.size();
        EXPECT_EQ(m.clock.waits.size(), c.waits) << params.size();
        EXPECT_EQ(m.SoundChannel()->path, m.folder / "a.wav");
    }
}

// The name is resolved before anything is stopped, so an unknown file leaves the current sound
// playing and nothing is waited for.
TEST(MusicCommands, SoundFoundNowhereIsSkipped) {
    Music m;
    m.music.PlaySound(m.folder / "a.wav", player::kSoundPlain);
    EXPECT_EQ(m.music.ExecSound(m.access, Command(core::ctSound, {"Sound.FileName=nowhere.wav", "Sound.Wait=1"})), 1);
    EXPECT_TRUE(m.SoundChannel()->running) << "the sound playing is not cut off";
    EXPECT_TRUE(m.clock.waits.empty());
    EXPECT_TRUE(m.dialogs.boxes.empty());
}

// ---------------------------------------------------------------- save files

TEST(MusicSave, InfoKeepsNamePlaysLeftAndVolumes) {
    // After one of three plays ends, two are left.
    Music m;
    m.music.ExecMusic(m.access, Command(core::ctMusic, {"Music.FileName=bgm.mid", "Music.Loop=3"}));
    m.EndOnePlay();
    m.music.SetMusicVolume(70);
    m.music.SetSoundVolume(40);
    plat::TStringList list;
    list.Add("Other=kept");
    list.Add("music.loop=99");
    // An existing Music.Loop line is replaced where it stands, whatever its case; other lines are
    // kept, and the other keys follow in this order. The file name is saved relative to the
    // folder.
    m.music.SaveInfo(list);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"Other=kept", "Music.Loop=2", "Music.FileName=bgm.mid",
                                                      "Music.Playing=1", "Music.Volume=70", "Sound.Volume=40"}));

    // A fresh controller stops its sound, resolves the saved name against its own folder, and
    // plays with two plays left at volume 70, level -3000.
    Music loaded;
    loaded.music.PlaySound(loaded.folder / "a.wav", player::kSoundPlain);
    EXPECT_EQ(loaded.music.LoadInfo(list, loaded.access), 1);
    EXPECT_TRUE(loaded.music.MusicPlaying);
    EXPECT_EQ(loaded.music.MusicFileName, loaded.folder / "bgm.mid");
    EXPECT_EQ(loaded.music.LoopCount, 2);
    EXPECT_EQ(loaded.MusicChannel()->level, -3000);
    EXPECT_EQ(loaded.music.GetSoundVolume(), 40);
    EXPECT_FALSE(loaded.music.SoundPlaying) << "the sound is stopped";
    EXPECT_EQ(loaded.PlaysUntilStopped(10), 2);
}

TEST(MusicSave, LoadPlaysOnlyMusicFoundInTheWork) {
    // Each case starts with an endless other.mid playing, which the load always replaces. Music
    // plays only for Playing=1 with a file found in the folder; otherwise it stops. With no volume
    // or loop lines, the defaults 100 and 0 hold.
    const struct {
        std::vector<std::string> lines;
        bool plays;
    } cases[] = {
        {{"Music.FileName=bgm.mid", "Music.Playing=1"}, true},
        {{"Music.FileName=bgm.mid", "Music.Playing=0"}, false},
        {{"Music.FileName=bgm.mid"}, false},
        {{"Music.Playing=1"}, false},
        {{"Music.FileName=missing.mid", "Music.Playing=1"}, false},
        {{"Music.FileName=..\\bgm.mid", "Music.Playing=1"}, false},
        {{"Music.FileName=/etc/hostname", "Music.Playing=1"}, false},
    };
    for (const auto& c : cases) {
        Music m;
        m.music.PlayMusic(m.folder / "other.mid", 0, "other.mid");
        plat::TStringList list;
        for (const auto& line : c.lines) list.Add(line);
        m.music.LoadInfo(list, m.access);
        EXPECT_EQ(m.music.MusicPlaying, c.plays) << list.Text();
        EXPECT_EQ(m.MusicChannel()->running, c.plays) << list.Text();
        EXPECT_EQ(m.music.GetMusicVolume(), 100);
        EXPECT_EQ(m.music.LoopCount, 0);
    }
}

// A load while off replaces the remembered music too: Playing=0 leaves nothing to start on
// switching on, and a saved music waits for the switch with its saved plays left.
TEST(MusicSave, LoadWhileSwitchedOffRemembersOrForgets) {
    Music m;
    m.music.SetMusicEnabled(false);
    m.music.PlayMusic(m.folder / "other.mid", 0, "other.mid");
    plat::TStringList none;
    none.Add("Music.Playing=0");
    m.music.LoadInfo(none, m.access);
    m.music.SetMusicEnabled(true);
    EXPECT_EQ(m.media.made, 0) << "the music before the load does not come back";

    m.music.SetMusicEnabled(false);
    plat::TStringList some;
    some.Add("Music.FileName=bgm.mid");
    some.Add("Music.Playing=1");
    some.Add("Music.Loop=2");
    m.music.LoadInfo(some, m.access);
    EXPECT_EQ(m.media.made, 0);
    m.music.SetMusicEnabled(true);
    EXPECT_EQ(m.MusicChannel()->path, m.folder / "bgm.mid");
    EXPECT_EQ(m.PlaysUntilStopped(10), 2);
}

// ---------------------------------------------------------------- the real channel

// Polls on real time, bounded; the dummy device plays in real time.
bool PlaysToTheEnd(const std::function<bool()>& ended) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        plat::Sleep(20);
    }
    return true;
}

TEST(RealMedia, WavAndMidiOfOursPlayToTheirEnd) {
    // The dummy driver must be set in the environment before the test runs, so nothing reaches a
    // real sound card.
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    testutil::TempDir dir;
    const fs::path folder(dir.path());
    const fs::path wav = folder / "tone.wav";
    const fs::path midi = folder / "two notes.mid";
    testutil::WriteFileBytes(wav.string(), ToneWav(300));
    testutil::WriteFileBytes(midi.string(), TwoNoteMidi());
    // Text that no decoder accepts, under audio extensions.
    testutil::WriteFileBytes((folder / "noise.mid").string(), "not a midi file at all");
    testutil::WriteFileBytes((folder / "noise.wav").string(), "not a wav file either");

    // The channel itself, on the WAV file.
    auto sound = plat::Media().CreateChannel(MediaUse::Sound);
    EXPECT_TRUE(sound->IsComplete()) << "nothing open";
    ASSERT_TRUE(sound->Open(wav));
    // A channel's SetVolume takes a level in hundredths of a decibel, 0 at most: 1 is refused and
    // -2000 is accepted. Below, -10001 is refused as lower than -10000.
    EXPECT_FALSE(sound->SetVolume(1));
    EXPECT_TRUE(sound->SetVolume(-2000));
    EXPECT_FALSE(sound->IsComplete()) << "not yet run";
    sound->Run();
    EXPECT_FALSE(sound->IsComplete()) << "300 ms of tone have just begun";
    EXPECT_TRUE(PlaysToTheEnd([&] { return sound->IsComplete(); }));
    // Running an ended channel does not start it again; it stays ended until rewound.
    sound->Run();
    EXPECT_TRUE(sound->IsComplete()) << "at the end until rewound";
    sound->Rewind();
    EXPECT_FALSE(sound->IsComplete());
    sound->Close();

    // Music channels: stopping keeps the place, a rewind goes on playing, and a second music
    // that starts silences the first, which then counts as stopped, not ended.
    auto first = plat::Media().CreateChannel(MediaUse::Music);
    auto second = plat::Media().CreateChannel(MediaUse::Music);
    ASSERT_TRUE(first->Open(midi)) << "MIDI needs the soundfont";
    ASSERT_TRUE(second->Open(midi));
    EXPECT_TRUE(first->SetVolume(-1000));
    EXPECT_FALSE(first->SetVolume(-10001));
    // After each step the first music still counts as not ended: stopping keeps its place,
    // rewinding goes on, and the second music's start stops it without ending it.
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { first->Run(); }, [&] { first->Stop(); }, [&] { first->Run(); }, [&] { first->Rewind(); },
             [&] { second->Run(); }}) {
        step();
        EXPECT_FALSE(first->IsComplete());
    }
    EXPECT_FALSE(second->IsComplete());
    second->Close();
    EXPECT_TRUE(second->IsComplete()) << "closed";
    first->Close();

    // A file no decoder takes fails quietly.
    auto broken = plat::Media().CreateChannel(MediaUse::Music);
    // A missing file fails the same way as one that cannot be decoded.
    EXPECT_FALSE(broken->Open(folder / "noise.mid"));
    EXPECT_FALSE(broken->Open(folder / "absent.mid"));
    EXPECT_TRUE(broken->IsComplete());
    auto brokenSound = plat::Media().CreateChannel(MediaUse::Sound);
    EXPECT_FALSE(brokenSound->Open(folder / "noise.wav"));
    EXPECT_FALSE(brokenSound->Open(folder / "noise.mid"));
    EXPECT_TRUE(brokenSound->IsComplete());

    // The controller: a sound awaited to its end, then MIDI music played once through the
    // soundfont and stopped by the loop handling.
    TMusicCtrl music;
    // The wait mode returns only after the 300 ms tone has ended, then leaves the sound stopped
    // and the mode plain.
    music.PlaySound(wav, player::kSoundWait);
    EXPECT_FALSE(music.SoundPlaying);
    EXPECT_EQ(music.SoundMode, player::kSoundPlain);

    ASSERT_TRUE(music.PlayMusic(midi, 1)) << "MIDI needs the soundfont";
    // Off stops the mixer's music where it was; on again must really play, not stay paused.
    music.SetMusicEnabled(false);
    music.SetMusicEnabled(true);
    EXPECT_TRUE(music.SetMusicVolume(90));
    // Update is what notices the end of the real music, so the poll below calls it each round
    // until the one play is used up.
    music.Update();
    EXPECT_TRUE(music.MusicPlaying) << "two notes have just begun";
    EXPECT_TRUE(PlaysToTheEnd([&] {
        music.Update();
        return !music.MusicPlaying;
    }));
}

// Walks every shared object loaded in this process and sets the flag if any name contains
// libSDL2_mixer; returning 0 lets the walk go on, and names may be empty.
bool SoundLibraryLoaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "libSDL2_mixer")) *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

TEST(RealMedia, TheSoundLibraryIsLoadedAtTheFirstFileOpened) {
    // In a process of its own, which has not played anything yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testutil::TempDir dir;
    const fs::path wav = fs::path(dir.path()) / "tone.wav";
    testutil::WriteFileBytes(wav.string(), ToneWav(50));
    EXPECT_EXIT(
        {
            int fault = SoundLibraryLoaded() ? 1 : 0;  // linked in, or loaded at start
            TMusicCtrl music;
            music.SetMusicVolume(50);
            music.SetSoundVolume(50);
            music.SetMusicEnabled(false);
            music.SetMusicEnabled(true);
            music.StopMusic();
            music.StopSound();
            music.Update();
            if (SoundLibraryLoaded()) fault |= 2;  // nothing asked for a file yet
            if (!music.PlayMusic(wav, 1)) fault |= 4;
            if (!SoundLibraryLoaded()) fault |= 8;
            fs::remove_all(dir.path());
            std::_Exit(fault);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RealMedia, WithoutTheSoundLibraryNothingSoundsAndTheMusicIsRemembered) {
    // A media service over a library name that cannot be found is installed through the guard, so
    // the controller has no mixer to load.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testutil::TempDir dir;
    const fs::path wav = fs::path(dir.path()) / "tone.wav";
    testutil::WriteFileBytes(wav.string(), ToneWav(50));
    EXPECT_EXIT(
        {
            plat::SdlMediaService missing("libzorbel-no-such-mixer.so.0");
            const plat::ServiceGuard<plat::MediaService> guard(&plat::Services::media, &missing);
            TMusicCtrl music;
            int fault = music.PlayMusic(wav, 2) ? 1 : 0;
            if (!music.MusicPlaying || music.LoopCount != 2) fault |= 2;
            music.PlaySound(wav, player::kSoundWait);  // returns at once: nothing to wait for
            music.PlaySound(wav, player::kSoundProtected);
            if (music.SoundPlaying) fault |= 4;
            music.SetMusicEnabled(false);
            music.SetMusicEnabled(true);
            if (!music.MusicPlaying) fault |= 8;
            fs::remove_all(dir.path());
            std::_Exit(fault);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RealMedia, NoAudioDeviceMeansNothingOpens) {
    // In a process of its own, where the mixer has not been opened yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testutil::TempDir dir;
    const fs::path wav = fs::path(dir.path()) / "tone.wav";
    testutil::WriteFileBytes(wav.string(), ToneWav(50));
    // The driver is changed inside the child before the mixer is first opened, so opening the
    // audio device fails.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            TMusicCtrl music;
            const bool opened = music.PlayMusic(wav, 1) || music.SoundPlayer->Open(wav);
            music.PlaySound(wav, player::kSoundWait);
            fs::remove_all(dir.path());
            std::_Exit(opened || music.SoundPlaying ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
