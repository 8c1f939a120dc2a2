/*
 * Builds sound files in memory. EncodeWav puts 16-bit samples behind a 44-byte RIFF header, and
 * Tone and Mix make and add those samples. EncodeMidi sorts notes into timed events for a
 * single-track MIDI file. The helpers write integers little-endian for RIFF, and big-endian or as
 * variable-length quantities for MIDI.
 */
#include "data/library/sound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace sound {

namespace {

// Least significant byte first, the order RIFF uses: 0x12345678 over 4 bytes gives 78 56 34 12.
void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Byte by byte: inserting the literal as a range makes GCC warn of an overflow that cannot happen.
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// MIDI's variable-length quantity: seven bits a byte, most significant first.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    // Collects seven-bit groups from low to high, then writes them in reverse with the high bit
    // set on every byte but the last. So 200 becomes 0x81 0x48, and 0 becomes a single 0x00
    // because the loop body runs once. Five bytes hold any 32-bit value.
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 0) {
        --n;
        out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
    }
}

}  // namespace

std::vector<uint8_t> EncodeWav(const std::vector<int16_t>& samples, uint32_t rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its own eight bytes: 36 header bytes plus the data, so
    // 1000 samples give 2036.
    PutLe(out, 36 + dataBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 1, 2);  // mono
    PutLe(out, rate, 4);
    PutLe(out, rate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    PutTag(out, "data");
    PutLe(out, dataBytes, 4);
    for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
    return out;
}

std::vector<int16_t> Tone(double freq, int ms, double peak, double fadeMs, uint32_t rate) {
    // 44100 Hz for 250 ms gives 11025 samples; a negative length gives none.
    const size_t count = static_cast<size_t>(rate) * static_cast<size_t>(std::max(ms, 0)) / 1000;
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = peak * std::sin(2 * M_PI * freq * t);
        // After fadeMs milliseconds the amplitude has fallen to about 0.37 of the peak.
        if (fadeMs > 0) v *= std::exp(-t * 1000.0 / fadeMs);
        // A few milliseconds of fade at both ends, so the sound starts and stops without a click.
        const double edge = std::min({1.0, t / 0.003, (static_cast<double>(count - i) / rate) / 0.003});
        // A peak above 1 clips here rather than wrapping around the 16-bit range.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(v * edge, -1.0, 1.0) * 32767));
    }
    return out;
}

void Mix(std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    if (a.size() < b.size()) a.resize(b.size(), 0);
    // The sum is taken in 32 bits and saturates: 30000 plus 10000 gives 32767.
    for (size_t i = 0; i < b.size(); ++i)
        a[i] = static_cast<int16_t>(std::clamp<int32_t>(int32_t{a[i]} + b[i], -32768, 32767));
}

std::vector<uint8_t> EncodeMidi(const std::vector<Note>& notes, uint16_t ticksPerQuarter, int bpm,
                                const std::vector<std::pair<uint8_t, uint8_t>>& programs) {
    // Events by time; at one tick every note-off comes before a note-on, so a note repeated
    // right after itself is not cut short.
    std::multimap<std::pair<uint32_t, int>, std::vector<uint8_t>> events;
    for (const Note& n : notes) {
        const uint8_t ch = n.channel & 0x0F;
        events.emplace(std::make_pair(n.start, 1), std::vector<uint8_t>{uint8_t(0x90 | ch), n.key, n.velocity});
        events.emplace(std::make_pair(n.start + n.length, 0), std::vector<uint8_t>{uint8_t(0x80 | ch), n.key, 64});
    }
    std::vector<uint8_t> track;
    // Microseconds per quarter note for the tempo event: 120 bpm gives 500000, and a bpm of zero
    // or below counts as 1.
    const uint32_t tempo = static_cast<uint32_t>(60000000 / std::max(bpm, 1));
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
    PutBe(track, tempo, 3);
    // Program changes come at delta time 0 right after the tempo, so they precede every note.
    for (const auto& [channel, program] : programs) track.insert(track.end(), {0x00, uint8_t(0xC0 | (channel & 0x0F)), program});
    uint32_t now = 0;
    for (const auto& [when, bytes] : events) {
        // The map is walked in ascending time, so the delta never goes negative.
        PutVarLen(track, when.first - now);
        now = when.first;
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out;
    PutTag(out, "MThd");
    PutBe(out, 6, 4);
    PutBe(out, 0, 2);  // format 0
    PutBe(out, 1, 2);  // one track
    PutBe(out, ticksPerQuarter, 2);
    PutTag(out, "MTrk");
    PutBe(out, static_cast<uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

}  // namespace sound
