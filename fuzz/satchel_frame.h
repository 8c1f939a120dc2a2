// The archive frame for the structure-aware fuzz targets: an input that is an archive is split
// into its members, one member (its data, name or flags) or the list of members is mutated,
// and the archive is written back with every checksum right, so that the mutated bytes reach
// the code that reads the members instead of stopping at the frame's checks. Inputs that are
// no archive of the new layout get plain byte mutations. Written from the file layout, not
// from the reader, so that a fault in the reader does not hide itself here.
#ifndef FUZZ_SATCHEL_FRAME_H
#define FUZZ_SATCHEL_FRAME_H

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzzframe {

constexpr uint32_t kCompressed = 1u << 31;
constexpr uint32_t kAutoExtract = 1u << 22;
constexpr uint32_t kFlagBits[] = {1u << 31, 1u << 23, 1u << 22, 1u << 20};
constexpr size_t kIdSize = 8, kTitleSize = 256, kReservedSize = 256;
constexpr size_t kHeaderSize = kIdSize + kTitleSize + 16 + kReservedSize;
// What a mutation inflates at most: enough for every member a seed holds.
constexpr size_t kMaxPlain = size_t{1} << 20;

struct Member {
    std::string name;
    uint32_t flags = 0;
    uint32_t attribute = 0;
    uint32_t unpacked = 0;  // the record's uncompressed size
    std::string data;       // as stored
};

struct Frame {
    std::string prefix;  // a program before the archive, up to and including its "+"
    std::string id;
    std::string title;
    uint32_t flags = 0, attribute = 0;
    std::string reserved;
    std::vector<Member> members;
};

inline uint32_t Checksum(uint32_t sum, const std::string& bytes) {
    for (const char c : bytes) {
        sum = (sum << 1) | (sum >> 31);
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    }
    return sum;
}

inline std::string LE(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string BE(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline uint32_t GetBE(const std::string& s, size_t at) {
    return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}
// The checksums take the flags word as four bytes, one per known bit.
inline std::string FlagBytes(uint32_t flags) {
    std::string out;
    for (const uint32_t bit : kFlagBits) out += (flags & bit) ? '\1' : '\0';
    return out;
}

// The archive's start behind a program: after a "+" that follows more than 200 "-".
inline size_t ArchiveStart(const std::string& bytes) {
    if (bytes.compare(0, 2, "MZ") != 0 && bytes.compare(0, 4, "\x7f" "ELF") != 0) return 0;
    int run = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '+' && run > 200) return i + 1;
        run = bytes[i] == '-' ? run + 1 : 0;
    }
    return std::string::npos;
}

// Splits an archive of the new layout into its parts; the checksums are not checked, they
// are made anew when the frame is built.
inline bool Parse(const std::string& bytes, Frame& frame) {
    const size_t start = ArchiveStart(bytes);
    if (start == std::string::npos || bytes.size() < start + kHeaderSize) return false;
    frame = Frame{};
    frame.prefix = bytes.substr(0, start);
    size_t at = start;
    frame.id = bytes.substr(at, kIdSize);
    frame.title = bytes.substr(at + kIdSize, kTitleSize);
    at += kIdSize + kTitleSize;
    if (bytes.compare(at, 4, std::string(4, '\0')) != 0) return false;  // the older layout
    frame.flags = GetBE(bytes, at + 4);
    frame.attribute = GetBE(bytes, at + 8);
    frame.reserved = bytes.substr(at + 16, kReservedSize);
    at += 16 + kReservedSize;
    while (at + 2 <= bytes.size() && bytes.compare(at, 2, "LI") == 0) {
        if (at + 7 > bytes.size()) return false;
        Member m;
        const size_t nameLength = static_cast<uint8_t>(bytes[at + 6]);
        const size_t fixed = at + 7 + nameLength;
        if (fixed + 20 > bytes.size()) return false;
        m.name = bytes.substr(at + 7, nameLength);
        m.flags = GetBE(bytes, fixed);
        m.attribute = GetBE(bytes, fixed + 4);
        const uint32_t stored = GetBE(bytes, fixed + 8);
        m.unpacked = GetBE(bytes, fixed + 12);
        if (stored > bytes.size() - (fixed + 20)) return false;
        m.data = bytes.substr(fixed + 20, stored);
        frame.members.push_back(std::move(m));
        at = fixed + 20 + stored;
    }
    return true;
}

inline std::string Build(const Frame& frame) {
    std::string out = frame.prefix;
    const std::string id = (frame.id + std::string(kIdSize, '\0')).substr(0, kIdSize);
    const std::string title = (frame.title + std::string(kTitleSize, '\0')).substr(0, kTitleSize);
    const uint32_t headerSum = Checksum(0, id + title + LE(0) + FlagBytes(frame.flags) + LE(frame.attribute));
    out += id + title + LE(0) + BE(frame.flags) + BE(frame.attribute) + BE(headerSum);
    out += (frame.reserved + std::string(kReservedSize, '\0')).substr(0, kReservedSize);
    for (const Member& m : frame.members) {
        const std::string name = m.name.substr(0, 255);
        const auto length = static_cast<uint32_t>(m.data.size());
        const uint32_t dataSum = Checksum(0, m.data);
        const uint32_t recordSum = Checksum(0, std::string(1, static_cast<char>(name.size())) + name +
                                                   FlagBytes(m.flags) + LE(m.attribute) + LE(length) +
                                                   LE(m.unpacked) + LE(dataSum));
        out += "LI" + BE(recordSum) + static_cast<char>(name.size()) + name + BE(m.flags) + BE(m.attribute) +
               BE(length) + BE(m.unpacked) + BE(dataSum) + m.data;
    }
    return out + "EP";
}

inline bool Inflate(const std::string& packed, std::string& plain) {
    plain.assign(kMaxPlain, '\0');
    uLongf length = plain.size();
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
                   packed.size()) != Z_OK)
        return false;
    plain.resize(length);
    return true;
}

inline std::string Deflate(const std::string& plain) {
    std::string packed(compressBound(plain.size()), '\0');
    uLongf length = packed.size();
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), Z_BEST_SPEED);
    packed.resize(length);
    return packed;
}

// libFuzzer's own byte mutations on a string, which may grow it up to maxSize.
inline void MutateBytes(std::string& bytes, size_t maxSize) {
    const size_t size = bytes.size();
    bytes.resize(std::max({maxSize, size, size_t{1}}));
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(bytes.data()), size, bytes.size()));
}

// A member's content as the reader gives it: compressed data is mutated unpacked and packed
// again, so that the mutation reaches the member's own reader; now and then the stored bytes
// themselves are mutated, which a compressed member's inflation then meets.
inline void MutateData(Member& m, std::minstd_rand& random, size_t room) {
    std::string plain;
    if ((m.flags & kCompressed) && random() % 8 != 0 && Inflate(m.data, plain)) {
        MutateBytes(plain, plain.size() + room);
        m.data = Deflate(plain);
        m.unpacked = static_cast<uint32_t>(plain.size());
        return;
    }
    MutateBytes(m.data, m.data.size() + room);
    if (!(m.flags & kCompressed)) m.unpacked = 0;
}

// Compression switched on or off with the data converted, or a bit set or cleared alone.
inline void MutateFlags(Member& m, std::minstd_rand& random) {
    const uint32_t bit = random() % 3 == 0 ? 1u << (random() % 32) : kFlagBits[random() % 4];
    std::string plain;
    if (bit == kCompressed && random() % 4 != 0) {
        if (m.flags & kCompressed) {
            if (!Inflate(m.data, plain)) return;
            m.data = plain;
            m.unpacked = 0;
        } else {
            m.unpacked = static_cast<uint32_t>(m.data.size());
            m.data = Deflate(m.data);
        }
    }
    m.flags ^= bit;
}

inline void MutateMember(Frame& frame, std::minstd_rand& random, size_t room) {
    Member& m = frame.members[random() % frame.members.size()];
    switch (random() % 8) {
        case 0: MutateBytes(m.name, std::min<size_t>(255, m.name.size() + 8)); break;
        case 1: MutateFlags(m, random); break;
        case 2: m.unpacked = random() % 2 ? static_cast<uint32_t>(random()) : m.unpacked + 1 - random() % 3; break;
        default: MutateData(m, random, room); break;
    }
}

// Members taken away, repeated, moved, or given another member's name or data.
inline void MutateList(Frame& frame, std::minstd_rand& random) {
    const size_t n = frame.members.size();
    const size_t a = random() % n, b = random() % n;
    switch (random() % 5) {
        case 0: if (n > 1) frame.members.erase(frame.members.begin() + static_cast<std::ptrdiff_t>(a)); break;
        case 1: frame.members.push_back(frame.members[a]); break;
        case 2: std::swap(frame.members[a], frame.members[b]); break;
        case 3: frame.members[a].name = frame.members[b].name; break;
        default:
            frame.members[a].data = frame.members[b].data;
            frame.members[a].flags = frame.members[b].flags;
            frame.members[a].unpacked = frame.members[b].unpacked;
            break;
    }
}

// The custom mutator's work: a structured mutation of an archive most of the time, else (or
// when the input is no archive, or the result would be too long) libFuzzer's byte mutations.
inline size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    std::minstd_rand random(seed);
    Frame frame;
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (random() % 5 != 0 && Parse(input, frame) && !frame.members.empty()) {
        const size_t room = maxSize > size ? std::min<size_t>(maxSize - size, 4096) : 0;
        if (random() % 4 == 0) MutateList(frame, random);
        else MutateMember(frame, random, room);
        const std::string built = Build(frame);
        if (built.size() <= maxSize) {
            std::memcpy(data, built.data(), built.size());
            return built.size();
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

}  // namespace fuzzframe

#endif
