// Archive bytes built by hand from the format table, so tests can make exact and damaged files
// with valid checksums without the writer under test.
#ifndef TESTS_CORE_ARCHIVE_BYTES_H
#define TESTS_CORE_ARCHIVE_BYTES_H

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/archive/sfileex.h"

namespace archive_bytes {

// Padding for fixed-width fields, for example the NULs that fill the ID out to eight bytes.
inline std::string Zeros(size_t n) { return std::string(n, '\0'); }

// Most significant byte first, so 0x01020304 becomes the bytes 01 02 03 04. The new layout stores
// its header and record words in this order.
inline std::string BE(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Least significant byte first, so 0x01020304 becomes 04 03 02 01. Checksum input and the whole
// older layout use this order.
inline std::string LE(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// Continues a running checksum from s with the library's own function, so hand-built bytes pass
// the reader's checks. Passing 0 starts a new sum.
inline uint32_t Sum(uint32_t s, const std::string& bytes) { return core::SFileEx_Checksum(s, bytes.data(), bytes.size()); }

// Flag-word bit for a zlib-compressed entry. FlagBytes turns it into the first of the four flag
// bytes.
inline constexpr uint32_t kCompressed = 1u << 31;
// Flag-word bit for automatic extraction. FlagBytes turns it into the third flag byte.
inline constexpr uint32_t kAutoExtract = 1u << 22;

// Hand-built pieces of the new layout, so damaged files can be made with valid checksums.
inline std::string Header(const std::string& id = "QY3PKG") {
    const std::string idField = id + Zeros(8 - id.size());
    // The checksum input is laid out differently from the file. It takes the ID, the title, four
    // zero bytes, the four flag bytes and the attribute in little-endian order. All of these are
    // zero here, so this header only matches a writer whose flags and attribute are zero.
    const uint32_t sum = Sum(0, idField + Zeros(256) + Zeros(4) + Zeros(4) + LE(0));
    // 8 + 256 + 4 (older-layout count) + 4 (flags) + 4 (attribute) + 4 (checksum) + 256 reserved
    // gives 536 bytes, the offset where the first record starts.
    return idField + Zeros(256) + LE(0) + BE(0) + BE(0) + BE(sum) + Zeros(256);
}

// Writes one byte per bit, in the order 31, 23, 22, 20, each 1 when the bit is set. For example,
// kCompressed | 1u << 20 gives 01 00 00 01.
inline std::string FlagBytes(uint32_t word) {
    const uint32_t bits[4] = {1u << 31, 1u << 23, 1u << 22, 1u << 20};
    std::string b;
    for (uint32_t bit : bits) b += (word & bit) ? '\1' : '\0';
    return b;
}

// A record is "LI", its checksum, one length byte, the name and five big-endian words, then the
// data. That is 27 bytes plus the name before the data, so for "a.txt" the data starts 32 bytes
// into the record.
inline std::string Record(const std::string& name, const std::string& data, uint32_t flags = 0,
                   uint32_t uncompressed = 0, uint32_t attribute = 0) {
    const uint32_t dataSum = Sum(0, data);
    const std::string len(1, static_cast<char>(name.size()));
    // Covers the record's fields, but with the flags as four single bytes and every word in
    // little-endian order.
    const uint32_t sum = Sum(0, len + name + FlagBytes(flags) + LE(attribute) + LE(static_cast<uint32_t>(data.size())) +
                                    LE(uncompressed) + LE(dataSum));
    return "LI" + BE(sum) + len + name + BE(flags) + BE(attribute) + BE(static_cast<uint32_t>(data.size())) +
           BE(uncompressed) + BE(dataSum) + data;
}

inline std::string Deflate(const std::string& data) {
    // compressBound gives room for any input. The string is then trimmed to the size that compress
    // reports.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    out.resize(size);
    return out;
}

// One item of the older layout. The data is stored exactly as given, so a compressed item must
// already hold deflated bytes.
struct OldItem {
    std::string name;
    std::string data;  // as stored
    bool compressed = false;
    bool autoExtract = false;
};

// The older layout: ID, comment, count (little-endian), fixed index records, then the data.
inline std::string OldArchive(const std::vector<OldItem>& items, int32_t count) {
    std::string index;
    std::string data;
    for (const OldItem& it : items) {
        // Each index record takes 272 bytes: the name padded to 256 bytes, then four little-endian
        // words.
        index += it.name + Zeros(256 - it.name.size());
        index += LE(it.compressed ? 0x80000000u : 0) + LE(it.autoExtract ? 0x01000000u : 0);
        // The offset counts from the start of the data block that follows the index, not from the
        // start of the file.
        index += LE(static_cast<uint32_t>(data.size())) + LE(static_cast<uint32_t>(it.data.size()));
        data += it.data;
    }
    std::string comment = "converted package";
    comment += Zeros(256 - comment.size());
    // The 8-byte ID, the 256-byte comment and the count make 268 bytes before the index. The count
    // is passed apart from the items, so a file can claim a different number of records than it
    // holds.
    return std::string("QY3PKG\0\0", 8) + comment + LE(static_cast<uint32_t>(count)) + index + data;
}

inline std::string OldArchive(const std::vector<OldItem>& items) {
    return OldArchive(items, static_cast<int32_t>(items.size()));
}

}  // namespace archive_bytes

#endif
