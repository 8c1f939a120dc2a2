/*
 * Reads and writes satchel archives. Each archive starts with an 8-byte id, a 256-byte title and a
 * little-endian count word. A nonzero count selects the old layout, an index of fixed 272-byte
 * records. A zero count selects the new layout: a checksummed header, then "LI" records each
 * followed by its data, ended by "EP". The reader opens a file or memory block, skips any program
 * in front, loads Entries plus a case-folded Index, then streams one Current entry at a time
 * through OpenEntry and ReadEntry. The writer creates or appends, and each entry must run
 * BeginEntry, WriteEntry, EndEntry before FileSatchel_End writes "EP" and closes.
 */
#include "core/archive/sfileex.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>


namespace core {

namespace {

// Block size for the file and entry copy loops; a read shorter than this ends each loop.
constexpr size_t kCopyBlock = 2048;
constexpr int kIdSize = 8;
constexpr int kTitleSize = 256;
constexpr int kReservedSize = 256;
// An old index record is a 256-byte name followed by four little-endian words at 256, 260, 264 and
// 268: flags, the word holding the auto-extract bit, the data offset from DataBase, and the size.
constexpr int64_t kOldIndexRecord = 272;
// "LI" (2) + checksum (4) + name length (1) + five 32-bit words (20) = 27 bytes.
constexpr int64_t kRecordFixed = 27;  // a record without its name
constexpr int kPrefixRun = 200;       // a "+" ends the prefix only after more "-" than this
// Split into two literals because "\x7fELF" would read E and F as more hex digits of the escape.
constexpr char kElfStart[] = "\x7f" "ELF";
// Deflate never packs more than 1032 bytes into one byte of output; a stream that inflates
// further than that (plus room for its header) is damaged whatever its record says.
constexpr uint64_t kMaxInflateRatio = 1032;
// Together with the ratio, 10 stored bytes may inflate to at most 10 * 1032 + 1024 = 11344 bytes.
constexpr uint64_t kInflateSlack = 1024;

// ---- files ----

std::FILE* OpenNative(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// A short count fails both at end of file and on an error; the two are not told apart.
bool ReadExact(std::FILE* f, void* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }
bool WriteExact(std::FILE* f, const void* buffer, size_t n) { return std::fwrite(buffer, 1, n, f) == n; }
// fseeko and ftello take off_t, so positions past 2 GiB work where off_t is 64-bit.
bool SeekTo(std::FILE* f, int64_t pos) { return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0; }
int64_t Tell(std::FILE* f) { return static_cast<int64_t>(ftello(f)); }

// Measures the stream by seeking to its end and back to where it stood; -1 if either seek or a
// tell fails.
int64_t SizeOf(std::FILE* f) {
    const int64_t here = Tell(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
    const int64_t size = Tell(f);
    return SeekTo(f, here) ? size : -1;
}

// ---- numbers ----

uint32_t GetBE(const uint8_t* p) {
    // Big-endian: the first byte is the most significant.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t GetLE(const uint8_t* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}
void PutBE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
void PutLE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// False on a short read, leaving v unchanged.
bool ReadBE(std::FILE* f, uint32_t& v) {
    uint8_t b[4];
    if (!ReadExact(f, b, 4)) return false;
    v = GetBE(b);
    return true;
}

// ---- checksum ----

constexpr size_t kChecksumPeriod = 32;  // one-bit rotations that bring a 32-bit value back
// Four 64-bit words make one 32-byte period.
constexpr size_t kChecksumLanes = kChecksumPeriod / 8;

// The checksum's definition, one byte at a time.
uint32_t ChecksumBytes(uint32_t sum, const uint8_t* p, size_t length) {
    // Each byte rotates the sum left by one bit, then XORs in the byte sign-extended: sum 1 with
    // byte 0x01 gives 2 then 3, and a byte 0x80 XORs in 0xFFFFFF80.
    for (size_t i = 0; i < length; ++i) {
        sum = (sum << 1) | (sum >> 31);
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i])));
    }
    return sum;
}

// Eight bytes at any alignment; only XORed and stored back as bytes, so the byte order does not matter.
uint64_t LoadWord(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The checksum takes a 32-bit value least significant byte first, whatever the file holds.
uint32_t SumU32(uint32_t sum, uint32_t v) {
    uint8_t b[4];
    PutLE(b, v);
    return SFileEx_Checksum(sum, b, 4);
}

// ---- flags ----

constexpr uint32_t kBitCompressed = 1u << 31;
// These two bits are carried through pack, unpack and checksum but not otherwise read here.
constexpr uint32_t kBit23 = 1u << 23;
constexpr uint32_t kBitAutoExtract = 1u << 22;
constexpr uint32_t kBit20 = 1u << 20;

// Only these four bits survive; PackFlags then UnpackFlags turns any nonzero field into 1.
uint32_t PackFlags(const SatchelFlags& f) {
    return (f.Compressed ? kBitCompressed : 0) | (f.Reserved23 ? kBit23 : 0) |
           (f.AutoExtract ? kBitAutoExtract : 0) | (f.Reserved20 ? kBit20 : 0);
}
SatchelFlags UnpackFlags(uint32_t word) {
    SatchelFlags f;
    f.Compressed = (word & kBitCompressed) ? 1 : 0;
    f.Reserved23 = (word & kBit23) ? 1 : 0;
    f.AutoExtract = (word & kBitAutoExtract) ? 1 : 0;
    f.Reserved20 = (word & kBit20) ? 1 : 0;
    return f;
}
// The checksum sees the four flags as one byte each, not as the packed word, so the fields must
// hold 0 or 1 for reader and writer to agree.
uint32_t SumFlags(uint32_t sum, const SatchelFlags& f) {
    const uint8_t b[4] = {f.Compressed, f.Reserved23, f.AutoExtract, f.Reserved20};
    return SFileEx_Checksum(sum, b, 4);
}

// Covers id, title, a zero count word, flags and attribute; Reserved and the stored checksum are
// left out. The count is always summed as 0 because only the new layout, whose count is 0, checks
// this sum.
uint32_t HeaderChecksum(const SatchelHeader& h, const SatchelFlags& flags, uint32_t attribute) {
    uint32_t sum = SFileEx_Checksum(0, h.Id, kIdSize);
    sum = SFileEx_Checksum(sum, h.Title, kTitleSize);
    sum = SumU32(sum, 0);
    sum = SumFlags(sum, flags);
    return SumU32(sum, attribute);
}

// Reader and writer both call this in the same field order; changing the order or a field makes
// every existing record fail its check.
uint32_t RecordChecksum(uint8_t nameLength, const char* name, const SatchelFlags& flags,
                        uint32_t attribute, uint32_t stored, uint32_t uncompressed,
                        uint32_t dataChecksum) {
    uint32_t sum = SFileEx_Checksum(0, &nameLength, 1);
    sum = SFileEx_Checksum(sum, name, nameLength);
    sum = SumFlags(sum, flags);
    sum = SumU32(sum, attribute);
    sum = SumU32(sum, stored);
    sum = SumU32(sum, uncompressed);
    return SumU32(sum, dataChecksum);
}

// Names match byte by byte with a-z folded, on every byte (trail bytes included).
std::string FoldName(const char* name) {
    // Copies up to the first NUL, so the key never includes bytes after it.
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// ---- reader ----

void EndInflate(SatchelReader& r) {
    // Only a running stream is ended; a failed state is kept, and OpenEntry refuses every
    // compressed entry until the reader is opened again.
    if (r.InflateState == kSatchelZRunning) {
        inflateEnd(&r.Inflate);
        r.InflateState = kSatchelZReady;
    }
}

// Ends zlib's stream if one is live, so its memory is released, and marks the state failed.
void FailInflate(SatchelReader& r) {
    if (r.InflateState == kSatchelZRunning) inflateEnd(&r.Inflate);
    r.InflateState = kSatchelZFailed;
}

// The file size is taken once, and every record is bounds-checked against it before it is read.
struct OpenContext {
    std::FILE* f;
    int64_t fileSize;
};

// One "LI" record at the file position; the walk stops at "EP" (done = true).
bool ReadRecord(const OpenContext& ctx, SatchelEntry& e, bool& done) {
    // Each step checks that the bytes it is about to read lie inside the file, so a damaged length
    // stops the walk instead of reading past the end.
    const int64_t start = Tell(ctx.f);
    char mark[2];
    if (start < 0 || start + 2 > ctx.fileSize || !ReadExact(ctx.f, mark, 2)) return false;
    if (mark[0] == 'E' && mark[1] == 'P') {
        done = true;
        return true;
    }
    if (mark[0] != 'L' || mark[1] != 'I') return false;
    uint8_t head[5];
    if (start + kRecordFixed > ctx.fileSize || !ReadExact(ctx.f, head, 5)) return false;
    const uint32_t checksum = GetBE(head);
    const uint8_t nameLength = head[4];
    if (start + kRecordFixed + nameLength > ctx.fileSize) return false;
    // Cleared so that no field of an earlier record leaks into this one.
    e = SatchelEntry{};
    uint8_t tail[20];
    // The name takes up to 255 bytes, and the terminator is written right after it.
    if (!ReadExact(ctx.f, e.Name, nameLength) || !ReadExact(ctx.f, tail, 20)) return false;
    e.Name[nameLength] = '\0';
    e.Flags = UnpackFlags(GetBE(tail));
    e.Attribute = GetBE(tail + 4);
    e.StoredSize = GetBE(tail + 8);
    e.UncompressedSize = GetBE(tail + 12);
    e.DataChecksum = GetBE(tail + 16);
    // Data follows the name: a record at 300 with a 10-byte name has its data at 300 + 27 + 10 =
    // 337.
    e.DataOffset = start + kRecordFixed + nameLength;
    // The sum is made in 64 bits, so a 4 GiB stored size cannot wrap past the check.
    if (e.DataOffset + int64_t{e.StoredSize} > ctx.fileSize) return false;
    if (RecordChecksum(nameLength, e.Name, e.Flags, e.Attribute, e.StoredSize, e.UncompressedSize,
                       e.DataChecksum) != checksum)
        return false;
    // A stored entry recorded with no uncompressed size takes its stored size.
    if (e.UncompressedSize == 0 && !e.Flags.Compressed) e.UncompressedSize = e.StoredSize;
    // Jumps over the data to where the next record or "EP" must begin.
    return SeekTo(ctx.f, e.DataOffset + e.StoredSize);
}

// DataBase is where the first record begins. An archive holding only "EP" counts as a failure.
bool LoadNewLayout(const OpenContext& ctx, SatchelReader& r) {
    r.DataBase = Tell(ctx.f);
    for (;;) {
        SatchelEntry e;
        bool done = false;
        if (!ReadRecord(ctx, e, done)) return false;
        if (done) break;
        // Count and every index are 32-bit signed, so the list stops at INT32_MAX.
        if (r.Entries.size() >= static_cast<size_t>(INT32_MAX)) return false;
        r.Entries.push_back(e);
    }
    return !r.Entries.empty();
}

bool LoadOldLayout(const OpenContext& ctx, SatchelReader& r) {
    const int32_t count = r.Header.OldCount;
    const int64_t indexStart = Tell(ctx.f);
    if (count < 1 || indexStart < 0) return false;
    // The index must fit in the file before any room is made for it.
    if ((ctx.fileSize - indexStart) / kOldIndexRecord < count) return false;
    // Offsets in old records count from the end of the index.
    r.DataBase = indexStart + int64_t{count} * kOldIndexRecord;
    r.Entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t rec[kOldIndexRecord];
        if (!ReadExact(ctx.f, rec, sizeof rec)) return false;
        // The 256-byte name field must hold a NUL, so the copied Name is always terminated.
        if (std::memchr(rec, 0, 256) == nullptr) return false;
        SatchelEntry e;
        std::memcpy(e.Name, rec, 256);
        const uint32_t size = GetLE(rec + 268);
        e.Flags.Compressed = (GetLE(rec + 256) & kBitCompressed) ? 1 : 0;
        e.Flags.AutoExtract = (GetLE(rec + 260) & (1u << 24)) ? 1 : 0;
        e.DataOffset = r.DataBase + int64_t{GetLE(rec + 264)};
        e.StoredSize = size;
        // The old layout records no uncompressed size; 0 leaves OpenEntry to cap inflation by the
        // ratio alone.
        e.UncompressedSize = e.Flags.Compressed ? 0 : size;
        if (e.DataOffset + int64_t{size} > ctx.fileSize) return false;
        r.Entries.push_back(e);
    }
    return true;
}

// Order: measure, skip an executable prefix if the first 8 bytes mark one, read the header, load
// the layout, then build the name index.
bool LoadArchive(SatchelReader& r) {
    std::FILE* f = r.File.get();
    const OpenContext ctx{f, SizeOf(f)};
    if (ctx.fileSize < 0) return false;
    char id[kIdSize];
    if (!ReadExact(f, id, kIdSize)) return false;
    // After the skip the file stands just past the separator, where the header begins.
    if (SFileEx_StartsAsProgram(std::string_view(id, kIdSize))) {
        if (!SFileEx_SkipProgramPrefix(f)) return false;
    } else if (!SeekTo(f, 0)) {
        return false;
    }
    if (!SFileEx_ReadHeader(r.Header, r)) return false;
    // The old layout is taken on its count alone; its header has no checksum to check.
    const bool loaded = r.Header.OldCount != 0 ? LoadOldLayout(ctx, r) : LoadNewLayout(ctx, r);
    if (!loaded) return false;
    r.Count = static_cast<int32_t>(r.Entries.size());
    for (int32_t i = 0; i < r.Count; ++i)
        r.Index[FoldName(r.Entries[static_cast<size_t>(i)].Name)] = i;  // the later name wins
    return true;
}

// Stored bytes of the current entry, never past its end.
size_t ReadStored(void* buffer, size_t bytes, SatchelReader& r) {
    // Never more than the stored bytes not yet read, so a read cannot run into the next record.
    const uint64_t left = uint64_t{r.Current->StoredSize} - r.CurrentRead;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes, left));
    if (want == 0) return 0;
    // fread may return fewer bytes at end of file or on an error; CurrentRead counts only those
    // that arrived.
    const size_t got = std::fread(buffer, 1, want, r.File.get());
    r.CurrentRead += got;
    return got;
}

// Refills zlib's input from the stored bytes whenever it runs dry. Returns the bytes made, or 0 on
// any error or once the stream has ended, since the state is then no longer running. A truncated
// entry leaves no input, and inflate then reports an error that fails the state.
size_t ReadInflated(uint8_t* out, size_t bytes, SatchelReader& r) {
    if (r.InflateState != kSatchelZRunning) return 0;
    z_stream& z = r.Inflate;
    size_t done = 0;
    while (done < bytes) {
        if (z.avail_in == 0) {
            z.next_in = r.InBuffer;
            z.avail_in = static_cast<uInt>(ReadStored(r.InBuffer, sizeof r.InBuffer, r));
        }
        // avail_out is a uInt, so a request larger than UINT_MAX is filled over several passes.
        const uInt room = static_cast<uInt>(std::min<size_t>(bytes - done, UINT_MAX));
        z.next_out = out + done;
        z.avail_out = room;
        const int ret = inflate(&z, Z_NO_FLUSH);
        const size_t made = room - z.avail_out;
        done += made;
        r.Produced += made;
        // Output past the recorded size, or past the ratio cap, marks the stream as damaged.
        if (r.Produced > r.InflateLimit) {
            FailInflate(r);
            return 0;
        }
        if (ret == Z_STREAM_END) {
            EndInflate(r);
            return done;
        }
        if (ret != Z_OK) {
            FailInflate(r);
            return 0;
        }
    }
    return done;
}

// ---- writer ----

void EndDeflate(SatchelWriter& w) {
    if (w.DeflateState == kSatchelZRunning) {
        deflateEnd(&w.Deflate);
        w.DeflateState = kSatchelZReady;
    }
}

void FailDeflate(SatchelWriter& w) {
    if (w.DeflateState == kSatchelZRunning) deflateEnd(&w.Deflate);
    w.DeflateState = kSatchelZFailed;
}

// The data checksum covers the bytes as they reach the file: the compressed bytes for a compressed
// entry. A failed write only sets IoFailed, which EndEntry and WriteEntry report later.
void WriteStoredData(SatchelWriter& w, const void* data, size_t n) {
    w.DataChecksum = SFileEx_Checksum(w.DataChecksum, data, n);
    if (!WriteExact(w.File.get(), data, n)) w.IoFailed = true;
}

// Writes whatever deflate has placed in OutBuffer and hands it the whole buffer again.
void FlushOut(SatchelWriter& w) {
    const size_t n = sizeof w.OutBuffer - w.Deflate.avail_out;
    if (n > 0) WriteStoredData(w, w.OutBuffer, n);
    w.Deflate.next_out = w.OutBuffer;
    w.Deflate.avail_out = sizeof w.OutBuffer;
}

// Writes 8 + 256 + 16 + 256 = 536 bytes. The checksum is computed over the flags unpacked from the
// packed word, which is what the reader will recompute.
bool WriteHeader(SatchelWriter& w) {
    SatchelHeader& h = w.Header;
    h.OldCount = 0;
    h.Flags = PackFlags(w.Flags);
    h.Attribute = w.Attribute;
    h.Checksum = HeaderChecksum(h, UnpackFlags(h.Flags), h.Attribute);
    std::memset(h.Reserved, 0, sizeof h.Reserved);
    uint8_t words[16];
    // A zero count marks the new layout for the reader.
    PutLE(words, 0);
    PutBE(words + 4, h.Flags);
    PutBE(words + 8, h.Attribute);
    PutBE(words + 12, h.Checksum);
    std::FILE* f = w.File.get();
    return WriteExact(f, h.Id, kIdSize) && WriteExact(f, h.Title, kTitleSize) &&
           WriteExact(f, words, sizeof words) && WriteExact(f, h.Reserved, kReservedSize);
}

// Copies a file in blocks; a short block ends the copy. False on a read or write error.
bool CopyFileBlocks(std::FILE* from, std::FILE* to) {
    char block[kCopyBlock];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, from);
        if (n > 0 && !WriteExact(to, block, n)) return false;
        if (n < sizeof block) return std::ferror(from) == 0;
    }
}

// Refuses a product that would wrap: size 8 with a count above SIZE_MAX / 8 returns false.
bool MultiplySize(size_t size, size_t count, size_t& bytes) {
    if (size != 0 && count > SIZE_MAX / size) return false;
    bytes = size * count;
    return true;
}

// Builds the finished record in memory, overwrites the zero bytes reserved at RecordPos by
// BeginEntry, then returns to the end of the file for the next entry.
bool WriteRecord(SatchelWriter& w, uint32_t stored) {
    const uint32_t checksum = RecordChecksum(w.NameLength, w.Name, w.EntryFlags, w.EntryAttribute,
                                             stored, w.UncompressedSize, w.DataChecksum);
    uint8_t rec[kRecordFixed + 255];
    rec[0] = 'L';
    rec[1] = 'I';
    PutBE(rec + 2, checksum);
    rec[6] = w.NameLength;
    std::memcpy(rec + 7, w.Name, w.NameLength);
    uint8_t* p = rec + 7 + w.NameLength;
    PutBE(p, PackFlags(w.EntryFlags));
    PutBE(p + 4, w.EntryAttribute);
    PutBE(p + 8, stored);
    PutBE(p + 12, w.UncompressedSize);
    PutBE(p + 16, w.DataChecksum);
    std::FILE* f = w.File.get();
    return SeekTo(f, w.RecordPos) && WriteExact(f, rec, kRecordFixed + w.NameLength) &&
           fseeko(f, 0, SEEK_END) == 0;
}

// Feeds no more input and calls Z_FINISH until the stream ends, flushing OutBuffer whenever it
// fills; Z_BUF_ERROR only means deflate needs output room.
bool FinishDeflate(SatchelWriter& w) {
    if (w.DeflateState != kSatchelZRunning) return false;
    w.Deflate.next_in = nullptr;
    w.Deflate.avail_in = 0;
    for (;;) {
        const int ret = deflate(&w.Deflate, Z_FINISH);
        if (ret == Z_STREAM_END) break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            FailDeflate(w);
            return false;
        }
        if (w.Deflate.avail_out == 0) FlushOut(w);
    }
    // Writes the last, partly filled buffer.
    FlushOut(w);
    const bool ended = deflateEnd(&w.Deflate) == Z_OK;
    w.DeflateState = ended ? kSatchelZReady : kSatchelZFailed;
    return ended;
}

}  // namespace

uint32_t SFileEx_Checksum(uint32_t sum, const void* data, size_t length) {
    // Every step is linear over the bits (a rotation and an XOR; sign extension copies bit 7),
    // and 32 rotations by one give the value back. So bytes a multiple of 32 apart, counted from
    // the end, enter the sum with the same rotation: their XOR, taken eight bytes at a time,
    // enters as one 32-byte block. Byte steps remain only for the uneven head and that block.
    const auto* p = static_cast<const uint8_t*>(data);
    // For example, 70 bytes take a 6-byte head byte by byte and one 64-byte pass; 40 bytes take an
    // 8-byte head and a single 32-byte block.
    const size_t head = length % kChecksumPeriod;
    sum = ChecksumBytes(sum, p, head);
    p += head;
    length -= head;
    if (length == 0) return sum;
    uint64_t lanes[2 * kChecksumLanes] = {};
    // Each pass folds 64 bytes into eight words, two periods side by side.
    for (; length >= 2 * kChecksumPeriod; p += 2 * kChecksumPeriod, length -= 2 * kChecksumPeriod)
        for (size_t k = 0; k < 2 * kChecksumLanes; ++k) lanes[k] ^= LoadWord(p + 8 * k);
    // Whatever is left after the head and the 64-byte passes is exactly one period.
    if (length > 0)
        for (size_t k = 0; k < kChecksumLanes; ++k) lanes[k] ^= LoadWord(p + 8 * k);
    // Folds the second period onto the first, since both enter with the same rotation.
    for (size_t k = 0; k < kChecksumLanes; ++k) lanes[k] ^= lanes[k + kChecksumLanes];
    uint8_t block[kChecksumPeriod];
    // The words were loaded with memcpy, so copying them back gives the XORed bytes in input
    // order.
    std::memcpy(block, lanes, sizeof block);
    // Whole periods rotate the running value back to itself.
    return sum ^ ChecksumBytes(0, block, sizeof block);
}

namespace {

// Retries on EINTR and continues after partial writes; a write of zero bytes is reported as EIO so
// the loop cannot spin.
bool WriteAllToFd(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return false;
        if (done == 0) {
            errno = EIO;
            return false;
        }
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Through the caller's memory: compressed entries, and files the kernel cannot copy between.
int64_t CopyThroughBuffer(SatchelReader& reader, int fd) {
    // 256 KiB per pass.
    std::vector<char> block(256 * 1024);
    int64_t written = 0;
    for (;;) {
        // With size 1 both the stored and the compressed path return a byte count.
        const size_t n = SFileEx_ReadEntry(block.data(), 1, block.size(), reader);
        if (n == 0) break;
        if (!WriteAllToFd(fd, block.data(), n)) return -1;
        written += static_cast<int64_t>(n);
        // A short read only happens at the end of the entry or after an error.
        if (n < block.size()) break;
    }
    return written;
}

}  // namespace

// Copies the rest of the open entry from CurrentRead on. Returns the bytes written, -1 on a failed
// write or copy, or 0 when no entry is open.
int64_t SFileEx_CopyEntryToFd(SatchelReader& reader, int fd) {
    SatchelEntry* e = reader.Current;
    if (!e || !reader.File) return 0;
    if (e->Flags.Compressed) return CopyThroughBuffer(reader, fd);
    // Stored data needs no look: the kernel moves it from file to file without a copy through
    // this process. The stream's own position stays where it was; the next open seeks anew.
    const int in = ::fileno(reader.File.get());
    if (in < 0) return CopyThroughBuffer(reader, fd);  // an archive in memory
    int64_t written = 0;
    // CurrentRead advances with each pass, so ReadEntry and EntryComplete afterwards see what was
    // moved.
    while (reader.CurrentRead < e->StoredSize) {
        loff_t from = e->DataOffset + static_cast<int64_t>(reader.CurrentRead);
        const ssize_t n = ::copy_file_range(in, &from, fd, nullptr, e->StoredSize - reader.CurrentRead, 0);
        if (n < 0 && errno == EINTR) continue;
        // Nothing moved yet, so the stream still stands where the entry's reading stopped.
        if (n < 0 && written == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return CopyThroughBuffer(reader, fd);
        if (n < 0) return -1;
        if (n == 0) break;  // the file ends early: the entry is not whole
        reader.CurrentRead += static_cast<uint64_t>(n);
        written += n;
    }
    return written;
}

// A compressed entry is whole only once inflate reached its end, which EndInflate marks as ready;
// a stored one once every stored byte was read.
bool SFileEx_EntryComplete(const SatchelReader& reader) {
    const SatchelEntry* e = reader.Current;
    if (!e) return false;
    if (e->Flags.Compressed) return reader.InflateState == kSatchelZReady;
    return reader.CurrentRead == e->StoredSize;
}

// ================= reader =================

SatchelReader::~SatchelReader() { SFileEx_CloseReader(*this); }

namespace {

// Reads the archive from a stream just opened (or not) into the reader; a reader that could not
// open is left closed and ready.
int LoadOpenedArchive(SatchelReader& reader, std::FILE* file) {
    // The reader owns the stream from here on. A failed load closes it again, so no half-loaded
    // entries remain.
    reader.File.reset(file);
    if (!reader.File) return 0;
    if (!LoadArchive(reader)) {
        SFileEx_CloseReader(reader);
        reader.InflateState = kSatchelZReady;
        return 0;
    }
    return 1;
}

}  // namespace

// Any open archive is closed first; resetting the state clears an inflate failure from the archive
// before.
int SFileEx_OpenReader(const std::filesystem::path& path, SatchelReader& reader) {
    SFileEx_CloseReader(reader);
    reader.InflateState = kSatchelZReady;
    return LoadOpenedArchive(reader, OpenNative(path, "rb"));
}

// fmemopen reads the caller's bytes in place, so they must stay valid until the reader is closed.
int SFileEx_OpenReaderFromMemory(const void* data, size_t size, SatchelReader& reader) {
    SFileEx_CloseReader(reader);
    reader.InflateState = kSatchelZReady;
    if (!data || size == 0) return 0;
    // Opened for reading only: the bytes are never written through the stream.
    return LoadOpenedArchive(reader, ::fmemopen(const_cast<void*>(data), size, "rb"));
}

// Leaves InflateState as it was; only the open calls reset it.
void SFileEx_CloseReader(SatchelReader& reader) {
    EndInflate(reader);
    reader.Current = nullptr;
    reader.Entries.clear();
    reader.Entries.shrink_to_fit();
    reader.Index.clear();
    reader.Count = 0;
    reader.DataBase = 0;
    reader.File.reset();
}

// -1 when no name matches; among duplicate names the later entry is found.
int SFileEx_FindEntry(const SatchelReader& reader, const std::string& name) {
    const auto it = reader.Index.find(FoldName(name.c_str()));
    return it == reader.Index.end() ? -1 : it->second;
}

SatchelEntry* SFileEx_FindEntryRecord(SatchelReader& reader, const std::string& name) {
    return SFileEx_GetEntry(reader, SFileEx_FindEntry(reader, name));
}

// The pointer stays valid until the reader is closed or reopened.
SatchelEntry* SFileEx_GetEntry(SatchelReader& reader, int index) {
    if (index < 0 || index >= reader.Count) return nullptr;
    return &reader.Entries[static_cast<size_t>(index)];
}

// Current is cleared first, so a failed open leaves no entry open. For a compressed entry the
// output cap is the smaller of the recorded size and the ratio limit: 100 stored and 500 recorded
// gives min(500, 100 * 1032 + 1024 = 104224) = 500.
int SFileEx_OpenEntry(int index, SatchelReader& reader) {
    SatchelEntry* e = SFileEx_GetEntry(reader, index);
    reader.Current = nullptr;
    if (!e || !reader.File || !SeekTo(reader.File.get(), e->DataOffset)) return 0;
    reader.CurrentRead = 0;
    reader.Produced = 0;
    if (e->Flags.Compressed) {
        // After a failed inflate no compressed entry opens until the reader is opened again.
        if (reader.InflateState == kSatchelZFailed) return 0;
        EndInflate(reader);
        reader.Inflate = z_stream{};
        reader.Inflate.next_in = Z_NULL;
        reader.Inflate.avail_in = 0;
        if (inflateInit(&reader.Inflate) != Z_OK) {
            reader.InflateState = kSatchelZFailed;
            return 0;
        }
        reader.InflateState = kSatchelZRunning;
        const uint64_t ratioLimit = uint64_t{e->StoredSize} * kMaxInflateRatio + kInflateSlack;
        reader.InflateLimit = e->UncompressedSize != 0
                                  ? std::min<uint64_t>(e->UncompressedSize, ratioLimit)
                                  : ratioLimit;
    }
    reader.Current = e;
    return 1;
}

int SFileEx_OpenEntryByName(const std::string& name, SatchelReader& reader) {
    return SFileEx_OpenEntry(SFileEx_FindEntry(reader, name), reader);
}

// A stored entry returns whole items (bytes / size); a compressed one returns ReadInflated's byte
// count. Callers in this file pass size 1, where the two agree.
size_t SFileEx_ReadEntry(void* buffer, size_t size, size_t count, SatchelReader& reader) {
    size_t bytes = 0;
    if (!reader.Current || !reader.File || size == 0 || !MultiplySize(size, count, bytes)) return 0;
    if (reader.Current->Flags.Compressed) return ReadInflated(static_cast<uint8_t*>(buffer), bytes, reader);
    return ReadStored(buffer, bytes, reader) / size;
}

// Reads from the current position, which must be the header's start. The old layout returns 1
// right after its count; the new layout is accepted only if its checksum matches.
int SFileEx_ReadHeader(SatchelHeader& header, SatchelReader& reader) {
    std::FILE* f = reader.File.get();
    if (!f) return 0;
    header = SatchelHeader{};
    uint8_t count[4];
    if (!ReadExact(f, header.Id, kIdSize) || !ReadExact(f, header.Title, kTitleSize) ||
        !ReadExact(f, count, 4))
        return 0;
    // The count is little-endian, while the new layout's other words are big-endian.
    header.OldCount = static_cast<int32_t>(GetLE(count));
    if (header.OldCount != 0) return 1;
    if (!ReadBE(f, header.Flags) || !ReadBE(f, header.Attribute) || !ReadBE(f, header.Checksum) ||
        !ReadExact(f, header.Reserved, kReservedSize))
        return 0;
    return HeaderChecksum(header, UnpackFlags(header.Flags), header.Attribute) == header.Checksum;
}

// A file shorter than the text gives false.
bool SFileEx_FileStartsWith(const std::filesystem::path& path, const std::string& text) {
    const SatchelFile f(OpenNative(path, "rb"));
    if (!f) return false;
    std::string head(text.size(), '\0');
    return ReadExact(f.get(), head.data(), head.size()) && head == text;
}

// Read in blocks, since the program in front may be several megabytes.
bool SFileEx_SkipProgramPrefix(std::FILE* f) {
    int64_t pos = Tell(f);
    if (pos < 0) return false;
    char block[16384];
    int run = 0;
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        // End of file without a separator fails the open.
        if (n == 0) return false;
        for (size_t i = 0; i < n; ++i) {
            const char c = block[i];
            // i counts from the start of this block, so pos + i + 1 is the byte after the '+'.
            if (c == '+' && run > kPrefixRun) return SeekTo(f, pos + static_cast<int64_t>(i) + 1);
            run = (c == '-') ? run + 1 : 0;
        }
        pos += static_cast<int64_t>(n);
    }
}

// "MZ" or the ELF start marks a program in front of the archive.
bool SFileEx_StartsAsProgram(std::string_view bytes) {
    return bytes.starts_with("MZ") || bytes.starts_with(kElfStart);
}

// A file shorter than 4 bytes is judged on what could be read.
bool SFileEx_FileStartsWithProgram(const std::filesystem::path& path) {
    const SatchelFile f(OpenNative(path, "rb"));
    if (!f) return false;
    char head[4] = {};
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    return SFileEx_StartsAsProgram(std::string_view(head, n));
}

// ================= writer =================

SatchelWriter::~SatchelWriter() { EndDeflate(*this); }

// Closes any file without writing "EP" and clears every field, including Flags and Attribute,
// which later entries take as their defaults.
void SFileEx_InitWriter(SatchelWriter& writer) {
    EndDeflate(writer);
    writer.File.reset();
    writer.RecordPos = 0;
    writer.DataPos = 0;
    writer.Header = SatchelHeader{};
    std::memset(writer.Name, 0, sizeof writer.Name);
    writer.NameLength = 0;
    writer.Flags = SatchelFlags{};
    writer.Attribute = 0;
    writer.StoredSize = 0;
    writer.UncompressedSize = 0;
    writer.DataChecksum = 0;
    writer.Deflate = z_stream{};
    writer.DeflateState = kSatchelZReady;
    writer.InEntry = false;
    writer.EntryFlags = SatchelFlags{};
    writer.EntryAttribute = 0;
    writer.IoFailed = false;
}

// Also clears the title. An id longer than 8 bytes leaves the id all zero; a shorter one is padded
// with zeros.
void SFileEx_SetId(SatchelWriter& writer, const std::string& id) {
    writer.Header = SatchelHeader{};
    if (id.size() <= static_cast<size_t>(kIdSize)) std::memcpy(writer.Header.Id, id.data(), id.size());
}

// Truncates the file and writes the header from the writer's current Flags and Attribute.
int SFileEx_CreateWriter(SatchelWriter& writer, const std::filesystem::path& path) {
    writer.File.reset(OpenNative(path, "wb"));
    if (!writer.File) return 0;
    if (!WriteHeader(writer)) {
        writer.File.reset();
        return 0;
    }
    return 1;
}

// Copies the stub program, then 255 '-' and a '+', which SkipProgramPrefix looks for, then the
// header.
int SFileEx_CreateWriterAfterExe(SatchelWriter& writer, const std::filesystem::path& path,
                                 const std::filesystem::path& stubPath) {
    writer.File.reset(OpenNative(path, "wb"));
    if (!writer.File) return 0;
    const SatchelFile stub(OpenNative(stubPath, "rb"));
    if (!stub) {
        writer.File.reset();
        return 0;
    }
    char separator[256];
    std::memset(separator, '-', 255);
    separator[255] = '+';
    if (!CopyFileBlocks(stub.get(), writer.File.get()) ||
        !WriteExact(writer.File.get(), separator, sizeof separator) || !WriteHeader(writer)) {
        writer.File.reset();
        return 0;
    }
    return 1;
}

// Accepts only a file that ends in "EP", and leaves the position on that mark so the first new
// record overwrites it; FileSatchel_End writes it again.
int SFileEx_OpenWriterForAppend(SatchelWriter& writer, const std::filesystem::path& path) {
    SatchelFile f(OpenNative(path, "r+b"));
    if (!f) return 0;
    char mark[2];
    if (fseeko(f.get(), -2, SEEK_END) != 0 || !ReadExact(f.get(), mark, 2) || mark[0] != 'E' ||
        mark[1] != 'P' || fseeko(f.get(), -2, SEEK_END) != 0)
        return 0;
    writer.File = std::move(f);
    return 1;
}

int SFileEx_BeginEntry(SatchelWriter& writer, const std::string& name) {
    // One length byte: a longer name cannot be stored, and cutting it would store another name.
    if (!writer.File || writer.InEntry || name.size() > 255) return 0;
    std::memset(writer.Name, 0, sizeof writer.Name);
    std::memcpy(writer.Name, name.data(), name.size());
    writer.NameLength = static_cast<uint8_t>(name.size());
    // The entry keeps its own copy of the flags, normalized to 0 or 1, so a later change to
    // writer.Flags does not alter an entry already begun.
    writer.EntryFlags = UnpackFlags(PackFlags(writer.Flags));
    writer.EntryAttribute = writer.Attribute;
    writer.StoredSize = 0;
    writer.UncompressedSize = 0;
    writer.DataChecksum = 0;
    writer.IoFailed = false;
    std::FILE* f = writer.File.get();
    // Zero bytes stand where the record will go; EndEntry seeks back here to fill them once sizes
    // and checksum are known.
    writer.RecordPos = Tell(f);
    const uint8_t room[kRecordFixed + 255] = {};
    if (writer.RecordPos < 0 || !WriteExact(f, room, kRecordFixed + writer.NameLength)) writer.IoFailed = true;
    writer.DataPos = Tell(f);
    // InEntry is set even when this call then returns 0, so callers check InEntry and must still
    // call EndEntry.
    writer.InEntry = true;
    if (writer.EntryFlags.Compressed) {
        if (writer.DeflateState != kSatchelZReady) return 0;
        writer.Deflate = z_stream{};
        if (deflateInit(&writer.Deflate, Z_DEFAULT_COMPRESSION) != Z_OK) {
            writer.DeflateState = kSatchelZFailed;
            return 0;
        }
        writer.DeflateState = kSatchelZRunning;
        writer.Deflate.next_out = writer.OutBuffer;
        writer.Deflate.avail_out = sizeof writer.OutBuffer;
    }
    return writer.IoFailed ? 0 : 1;
}

// A stored entry returns count, a compressed one the byte total, and 0 on any failure. Only the
// compressed path counts UncompressedSize; a stored entry keeps 0, which the reader replaces with
// its stored size.
size_t SFileEx_WriteEntry(const void* buffer, size_t size, size_t count, SatchelWriter& writer) {
    size_t bytes = 0;
    if (!writer.InEntry || size == 0 || !MultiplySize(size, count, bytes)) return 0;
    if (!writer.EntryFlags.Compressed) {
        WriteStoredData(writer, buffer, bytes);
        return writer.IoFailed ? 0 : count;
    }
    if (writer.DeflateState != kSatchelZRunning) return 0;
    z_stream& z = writer.Deflate;
    auto* in = static_cast<Bytef*>(const_cast<void*>(buffer));  // zlib's API is not const
    size_t left = bytes;
    while (left > 0) {
        const uInt piece = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
        z.next_in = in;
        z.avail_in = piece;
        // deflate takes all of the piece, emptying OutBuffer to the file each time it fills.
        while (z.avail_in > 0) {
            const int ret = deflate(&z, Z_NO_FLUSH);
            if (ret != Z_OK && ret != Z_BUF_ERROR) {
                FailDeflate(writer);
                return 0;
            }
            if (z.avail_out == 0) FlushOut(writer);
        }
        in += piece;
        left -= piece;
    }
    // The record keeps 32 bits; a larger entry cannot be described and is refused at its end.
    if (uint64_t{writer.UncompressedSize} + bytes > UINT32_MAX) writer.IoFailed = true;
    writer.UncompressedSize = static_cast<uint32_t>(writer.UncompressedSize + bytes);
    return writer.IoFailed ? 0 : bytes;
}

// The stored size is the file's position after the data minus DataPos. The record is written even
// after a failure, and only a run with no error at all returns 1.
int SFileEx_EndEntry(SatchelWriter& writer) {
    if (!writer.InEntry || !writer.File) return 0;
    writer.InEntry = false;
    bool ok = writer.EntryFlags.Compressed ? FinishDeflate(writer) : true;
    const int64_t end = Tell(writer.File.get());
    const int64_t stored = end - writer.DataPos;
    if (end < 0 || stored < 0 || stored > int64_t{UINT32_MAX}) ok = false;
    writer.StoredSize = static_cast<uint32_t>(stored);
    if (!WriteRecord(writer, writer.StoredSize)) ok = false;
    return ok && !writer.IoFailed ? 1 : 0;
}

int SFileEx_AddFile(SatchelWriter& writer, const std::filesystem::path& filePath, const std::string& entryName) {
    if (writer.InEntry) return 0;  // never mix into an entry that was begun elsewhere
    const SatchelFile in(OpenNative(filePath, "rb"));
    if (!in) return 0;
    bool ok = SFileEx_BeginEntry(writer, entryName) == 1;
    // If BeginEntry left no entry open there is nothing to end.
    if (!writer.InEntry) return 0;
    char block[kCopyBlock];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, in.get());
        if (n > 0 && SFileEx_WriteEntry(block, 1, n, writer) != n) ok = false;
        if (n < sizeof block) break;
    }
    if (std::ferror(in.get())) ok = false;
    if (SFileEx_EndEntry(writer) != 1) ok = false;
    return ok ? 1 : 0;
}

// The writer takes the source entry's flags and attribute and keeps them after the call. A
// compressed source is inflated here and deflated again, so its data checksum is computed anew.
int SFileEx_CopyEntry(SatchelReader& reader, SatchelWriter& writer, const std::string& sourceName,
                      const std::string& newName) {
    const int index = SFileEx_FindEntry(reader, sourceName);
    if (writer.InEntry || index < 0 || !SFileEx_OpenEntry(index, reader)) return 0;
    writer.Flags = reader.Current->Flags;
    writer.Attribute = reader.Current->Attribute;
    const bool compressed = reader.Current->Flags.Compressed != 0;
    bool ok = SFileEx_BeginEntry(writer, newName) == 1;
    if (!writer.InEntry) return 0;
    char block[kCopyBlock];
    for (;;) {
        const size_t n = SFileEx_ReadEntry(block, 1, sizeof block, reader);
        if (n > 0 && SFileEx_WriteEntry(block, 1, n, writer) != n) ok = false;
        if (n < sizeof block) break;
    }
    // A damaged source must not pass for a complete copy.
    if (compressed && reader.InflateState == kSatchelZFailed) ok = false;
    if (SFileEx_EndEntry(writer) != 1) ok = false;
    return ok ? 1 : 0;
}

// Ends any deflate stream, writes "EP" and closes; 1 only when the mark, the flush and the close
// all succeed.
int SFileEx_FileSatchel_End(SatchelWriter& writer) {
    EndDeflate(writer);
    writer.InEntry = false;
    if (!writer.File) return 0;
    std::FILE* f = writer.File.release();
    const bool written = WriteExact(f, "EP", 2) && std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    return written && closed ? 1 : 0;
}

}  // namespace core
