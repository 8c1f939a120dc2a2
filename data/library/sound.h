// Sounds we ship with the sample work: tones synthesised here and written as 16-bit mono WAV,
// and short tunes written as format-0 MIDI files for the player's General MIDI synthesiser.
#ifndef DATA_LIBRARY_SOUND_H
#define DATA_LIBRARY_SOUND_H

#include <cstdint>
#include <vector>

namespace sound {

// A 16-bit PCM mono WAV file of the given samples.
std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, uint32_t rate);

// A sine tone of freq Hz for ms milliseconds at the given peak (0..1), fading out
// exponentially with the given time constant in milliseconds (0: no fade), as samples.
std::vector<int16_t> Tone(double freq, int ms, double peak, double fadeMs, uint32_t rate);
// Mixes b into a (a grows to b's length), clipping at the 16-bit range.
void Mix(std::vector<int16_t>& a, const std::vector<int16_t>& b);

struct Note {
    uint32_t start = 0;   // in ticks
    uint32_t length = 0;  // in ticks
    uint8_t key = 60;     // 60: middle C
    uint8_t velocity = 80;
    uint8_t channel = 0;
};

// A format-0 MIDI file: ticksPerQuarter ticks a quarter note at bpm beats a minute, the
// program (General MIDI instrument, 0-based) set on every channel used, then the notes.
std::vector<uint8_t> EncodeMidi(const std::vector<Note>& notes, uint16_t ticksPerQuarter, int bpm,
                                const std::vector<std::pair<uint8_t, uint8_t>>& programs);

}  // namespace sound

#endif
