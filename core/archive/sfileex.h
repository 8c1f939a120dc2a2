// The Satchel archive: a file of named entries, each stored plainly or as one zlib stream.
// Procedural on purpose: the caller owns a reader or writer record (embedded in its object
// or on its stack) and passes it to the SFileEx_ functions, which report success as 1/0.
//
// New layout: header (536 bytes), then entries ("LI" record + data), then "EP". Numbers are
// big-endian; checksums take every 32-bit value least significant byte first. The older
// layout (an index of fixed records, little-endian) is read too. An archive may stand behind
// an executable prefix: a program (beginning "MZ", or "\x7fELF" for our own player), at least
// 201 "-", then "+".
#ifndef CORE_ARCHIVE_SFILEEX_H
#define CORE_ARCHIVE_SFILEEX_H

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

// The four flag bytes of an entry (and of the header), in this order: bit 31, 23, 22, 20 of
// the flags word. Each is 1 when its bit is set; any non-zero byte sets the bit when packed.
struct SatchelFlags {
    uint8_t Compressed = 0;   // bit 31: the data is one zlib stream
    uint8_t Reserved23 = 0;   // bit 23
    uint8_t AutoExtract = 0;  // bit 22: the player writes the entry to disk on request
    uint8_t Reserved20 = 0;   // bit 20
};

struct SatchelHeader {
    char Id[9] = {};           // at most 8 characters, NUL-terminated
    char Title[257] = {};      // 256 bytes as stored, always followed by a NUL
    int32_t OldCount = 0;      // 0 in the new layout; the older layout's index count otherwise
    uint32_t Flags = 0;        // flags word
    uint32_t Attribute = 0;
    uint32_t Checksum = 0;
    uint8_t Reserved[256] = {};
};

struct SatchelEntry {
    char Name[256] = {};       // NUL-terminated
    SatchelFlags Flags;
    uint32_t Attribute = 0;
    int64_t DataOffset = 0;    // absolute file position of the first data byte
    uint32_t StoredSize = 0;   // bytes in the file
    uint32_t UncompressedSize = 0;  // equals StoredSize for a stored entry once loaded
    uint32_t DataChecksum = 0;
};

struct SatchelFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using SatchelFile = std::unique_ptr<std::FILE, SatchelFileCloser>;

// zlib state of a reader or writer.
enum SatchelZState : int { kSatchelZFailed = 0, kSatchelZReady = 1, kSatchelZRunning = 2 };

// Not copyable or movable: zlib's stream state points back at the record.
struct SatchelReader {
    SatchelReader() = default;
    ~SatchelReader();
    SatchelReader(const SatchelReader&) = delete;
    SatchelReader& operator=(const SatchelReader&) = delete;

    SatchelFile File;                 // none when closed
    int32_t Count = 0;
    int64_t DataBase = 0;             // first record (new layout) or start of the data area (older)
    SatchelHeader Header;
    SatchelEntry* Current = nullptr;  // points into Entries
    std::vector<SatchelEntry> Entries;  // file order
    // Folded name -> index of the last entry with that name, so that lookups stay cheap.
    std::unordered_map<std::string, int32_t> Index;

    z_stream Inflate{};
    int InflateState = kSatchelZReady;
    uint8_t InBuffer[1024] = {};
    uint64_t CurrentRead = 0;         // stored bytes of the current entry consumed so far
    uint64_t Produced = 0;            // bytes inflated from the current entry so far
    uint64_t InflateLimit = 0;        // the most a sound stream of this entry can inflate to
};

struct SatchelWriter {
    SatchelWriter() = default;
    ~SatchelWriter();
    SatchelWriter(const SatchelWriter&) = delete;
    SatchelWriter& operator=(const SatchelWriter&) = delete;

    SatchelFile File;
    int64_t RecordPos = 0;            // where the current entry's record starts
    int64_t DataPos = 0;              // where its data starts
    SatchelHeader Header;
    char Name[256] = {};
    uint8_t NameLength = 0;
    // Applied to every entry begun from now on; callers set them between entries.
    SatchelFlags Flags;
    uint32_t Attribute = 0;
    uint32_t StoredSize = 0;
    uint32_t UncompressedSize = 0;
    uint32_t DataChecksum = 0;

    z_stream Deflate{};
    int DeflateState = kSatchelZReady;
    uint8_t OutBuffer[1024] = {};

    bool InEntry = false;             // an entry was begun and not yet ended
    SatchelFlags EntryFlags;          // the flags and attribute the current entry was begun with
    uint32_t EntryAttribute = 0;
    bool IoFailed = false;            // a write or seek of the current entry failed
};

// The archive checksum: rotate left by one, then XOR the byte sign-extended to 32 bits.
uint32_t SFileEx_Checksum(uint32_t sum, const void* data, size_t length);

// Reader. Names and paths are code page 932 text.
int SFileEx_OpenReader(const std::filesystem::path& path, SatchelReader& reader);
// The same on an archive image in memory, which must outlive the reader and is never written.
int SFileEx_OpenReaderFromMemory(const void* data, size_t size, SatchelReader& reader);
void SFileEx_CloseReader(SatchelReader& reader);
int SFileEx_FindEntry(const SatchelReader& reader, const std::string& name);       // index or -1
SatchelEntry* SFileEx_FindEntryRecord(SatchelReader& reader, const std::string& name);
SatchelEntry* SFileEx_GetEntry(SatchelReader& reader, int index);
int SFileEx_OpenEntry(int index, SatchelReader& reader);
int SFileEx_OpenEntryByName(const std::string& name, SatchelReader& reader);
// Stored entry: whole items read; compressed entry: bytes inflated. 0 at the end or on damage.
size_t SFileEx_ReadEntry(void* buffer, size_t size, size_t count, SatchelReader& reader);
// Whether the current entry was read to its end: every stored byte, or a compressed stream up
// to its own end (its checksum included). False when no entry is current.
bool SFileEx_EntryComplete(const SatchelReader& reader);
// The rest of the current entry written to the file descriptor fd at its position: stored data
// copied inside the kernel where it can, compressed data inflated. The bytes written, or -1 with
// errno set when writing failed; SFileEx_EntryComplete tells whether the entry came whole.
int64_t SFileEx_CopyEntryToFd(SatchelReader& reader, int fd);
int SFileEx_ReadHeader(SatchelHeader& header, SatchelReader& reader);
bool SFileEx_FileStartsWith(const std::filesystem::path& path, const std::string& text);
// Whether the file begins as a program that a self-running package may have in front: "MZ" or
// "\x7fELF". Whether an archive stands behind it only SFileEx_OpenReader tells.
bool SFileEx_FileStartsWithProgram(const std::filesystem::path& path);
// The same on a file's first bytes (at least four for an ELF program).
bool SFileEx_StartsAsProgram(std::string_view bytes);
// Reads on from f's position past the program in front of an archive: up to and including a
// "+" that follows more than 200 "-". False when there is none.
bool SFileEx_SkipProgramPrefix(std::FILE* f);

// Writer.
void SFileEx_InitWriter(SatchelWriter& writer);
void SFileEx_SetId(SatchelWriter& writer, const std::string& id);
int SFileEx_CreateWriter(SatchelWriter& writer, const std::filesystem::path& path);
int SFileEx_CreateWriterAfterExe(SatchelWriter& writer, const std::filesystem::path& path,
                                 const std::filesystem::path& stubPath);
int SFileEx_OpenWriterForAppend(SatchelWriter& writer, const std::filesystem::path& path);
int SFileEx_BeginEntry(SatchelWriter& writer, const std::string& name);
size_t SFileEx_WriteEntry(const void* buffer, size_t size, size_t count, SatchelWriter& writer);
int SFileEx_EndEntry(SatchelWriter& writer);
int SFileEx_AddFile(SatchelWriter& writer, const std::filesystem::path& filePath, const std::string& entryName);
int SFileEx_CopyEntry(SatchelReader& reader, SatchelWriter& writer, const std::string& sourceName,
                      const std::string& newName);
int SFileEx_FileSatchel_End(SatchelWriter& writer);

}  // namespace core

#endif
