// The older revision of the Satchel archive library that the converter carries: it reads the
// previous generation's packages and writes the rebuilt package in the same older layout.
//
// Layout (numbers little-endian): ID (8 bytes, NUL-padded), comment (256), count (4), then
// count directory records of 272 bytes (name 256, NUL-terminated; first flags word, bit 31
// compressed; second flags word, bit 24 automatic extraction; data offset from the start of
// the data area; size), then the entries' data one after the other.
//
// The reader checks the count and every record against the file's size when it opens (each
// entry inside the data area, all of them together no larger than it), so a damaged package is
// refused there. It finds the FIRST entry of a name and does not inflate:
// a compressed entry can be copied as it is stored but not read. The writer keeps the
// directory and the data in two private temporary files until it finishes.
#ifndef TOOLS_PORT_SFILE8_H
#define TOOLS_PORT_SFILE8_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/sfileex.h"

namespace plat {
class TMemoryStream;
class TStream;
}  // namespace plat

namespace tools::port {

inline constexpr int64_t kSFile8HeaderSize = 268;
inline constexpr int64_t kSFile8RecordSize = 272;
inline constexpr uint32_t kSFile8Compressed = 1u << 31;   // first flags word
inline constexpr uint32_t kSFile8AutoExtract = 1u << 24;  // second flags word

struct SatchelOldHeader {
    char Id[9] = {};         // at most 8 characters, NUL-terminated
    char Comment[257] = {};  // 256 bytes as stored, always followed by a NUL
    int32_t Count = 0;
};

struct SatchelOldIndexRecord {
    char Name[256] = {};  // NUL-terminated
    uint32_t Flags1 = 0;
    uint32_t Flags2 = 0;
    uint32_t Offset = 0;  // from the start of the data area
    uint32_t Size = 0;
};

struct SFile8Reader {
    core::SatchelFile File;  // none when closed
    int32_t Count = 0;
    int64_t Start = 0;       // where the archive begins: 0, or the byte after an executable prefix
    int64_t DataBase = 0;    // Start + count x 272 + 268
    SatchelOldHeader Header;
    SatchelOldIndexRecord* Current = nullptr;  // points into Directory
    uint64_t CurrentRead = 0;                  // bytes of the current entry read so far
    std::vector<SatchelOldIndexRecord> Directory;
};

struct SFile8Writer {
    SFile8Writer() = default;
    ~SFile8Writer();  // removes named temporary files that are still there
    SFile8Writer(const SFile8Writer&) = delete;
    SFile8Writer& operator=(const SFile8Writer&) = delete;

    core::SatchelFile File;           // the output
    core::SatchelFile DirectoryFile;  // temporary files; by default private ones without a name
    core::SatchelFile DataFile;       // on disk, which go whenever they are closed, on every path
    // The names the caller gave the temporary files, empty for private ones. Named files are
    // removed when the writer finishes, fails or starts again.
    std::filesystem::path DirectoryTempName;
    std::filesystem::path DataTempName;
    SatchelOldHeader Header;
    SatchelOldIndexRecord Current;
    uint32_t DefaultFlags1 = 0;       // given to each new entry
    uint32_t DefaultFlags2 = 0;
    uint64_t DataLength = 0;          // bytes in the data file
    bool InEntry = false;
    bool Failed = false;              // a write went wrong; the archive cannot be finished
};

// ---- reader ----
// 1 when the file opened and its header and directory fit the file; 0 otherwise, nothing open.
int SFile8_OpenReader(const std::filesystem::path& path, SFile8Reader& reader);
// The same for an archive behind an executable prefix: it begins after the first "+" that
// follows more than 200 "-". 0 as well when the file holds no such separator.
int SFile8_OpenReaderAfterExe(const std::filesystem::path& path, SFile8Reader& reader);
void SFile8_CloseReader(SFile8Reader& reader);
// Whether two entry names are one: byte by byte, with a-z folded on every byte (the second
// bytes of double-byte characters included).
bool SFile8_SameName(const std::string& a, const std::string& b);
// Index of the FIRST entry with that name, or -1.
int SFile8_FindEntry(const SFile8Reader& reader, const std::string& name);
const SatchelOldIndexRecord* SFile8_FindEntryRecord(const SFile8Reader& reader, const std::string& name);
const SatchelOldIndexRecord* SFile8_GetEntry(const SFile8Reader& reader, int index);
int SFile8_OpenEntry(int index, SFile8Reader& reader);
int SFile8_OpenEntryByName(const std::string& name, SFile8Reader& reader);
// Whole items of the current entry, never past its end; 0 for a compressed entry.
size_t SFile8_ReadEntry(void* buffer, size_t size, size_t count, SFile8Reader& reader);
// The 268-byte header from the file's start.
int SFile8_ReadHeader(SatchelOldHeader& header, SFile8Reader& reader);
// The 268-byte header from the file's current position.
int SFile8_ReadHeaderBody(SatchelOldHeader& header, SFile8Reader& reader);
// The named entry into the stream, which is sized to the entry + 1024 bytes first; the bytes
// after the data stay zero. 0 when missing, compressed or unreadable.
int SFile8_ExtractEntryToStream(plat::TMemoryStream& stream, const std::string& name, SFile8Reader& reader);
// The rest of the current entry into the stream; 0 for a compressed entry or a short read.
int SFile8_CopyEntryToStream(plat::TStream& stream, SFile8Reader& reader);

// ---- writer ----
void SFile8_SetId(SatchelOldHeader& header, const std::string& id);
// 0 when the first 8 characters of id agree with other, up to other's end (its NUL or its last
// character); otherwise the difference of the first bytes that differ, as unsigned bytes.
int SFile8_CompareId(std::string_view id, std::string_view other);
void SFile8_InitHeader(SatchelOldHeader& header);
void SFile8_InitEntry(SatchelOldIndexRecord& record);
void SFile8_InitWriter(SFile8Writer& writer);
// Creates the output and the two temporary files (in the output's folder, or the system's
// temporary folder when that fails); 0 when any of them cannot be made.
int SFile8_CreateWriter(SFile8Writer& writer, const std::filesystem::path& path);
// The same with the two temporary files (directory, data) made under the names given; an
// existing file of such a name is replaced. 0, and nothing of them left, when any cannot be made.
int SFile8_CreateWriterWithTempNames(SFile8Writer& writer, const std::filesystem::path& path,
                                     const std::filesystem::path& directoryTemp, const std::filesystem::path& dataTemp);
// A name of more than 255 bytes cannot be stored: 0.
int SFile8_BeginEntry(SFile8Writer& writer, const std::string& name);
size_t SFile8_WriteEntry(const void* buffer, size_t size, size_t count, SFile8Writer& writer);
int SFile8_EndEntry(SFile8Writer& writer);
// The stream from its position to its end as one entry.
int SFile8_AddEntryFromStream(SFile8Writer& writer, plat::TStream& stream, const std::string& name);
int SFile8_AddEntryFromStreamEx(SFile8Writer& writer, plat::TStream& stream, const std::string& name,
                                bool compressed);
// The file's bytes as one entry of that name; 0 when the file cannot be read whole or the entry
// cannot be stored.
int SFile8_AddFile(SFile8Writer& writer, const std::filesystem::path& file, const std::string& name);
// The stub's bytes, 255 "-" and a "+" into the output, so that the archive finished behind them
// is a self-running package; 0 when the stub cannot be read or the output written. Comes
// before the writer finishes.
int SFile8_WriteExeStub(SFile8Writer& writer, const std::filesystem::path& stubPath);
// The first entry of that name, as stored and with both flags words, under the new name.
int SFile8_CopyEntry(SFile8Reader& reader, SFile8Writer& writer, const std::string& name, const std::string& newName);
// Writes header, directory and data into the output and closes all three files; 0 when any
// write failed (the caller then drops the output).
int SFile8_FinishWriter(SFile8Writer& writer);

}  // namespace tools::port

#endif
