/*
 * Reads and writes the older Satchel package layout through stdio files. Opening a reader loads
 * the header and the whole directory and checks every record against the file's size. After that,
 * entries are read one at a time through Current and CurrentRead after a seek to their offset. The
 * writer appends each entry's bytes to a data temporary file and its packed record to a directory
 * temporary file, counting entries in the header. SFile8_FinishWriter then writes header,
 * directory and data into the output in that order, which it can do only once the count is known;
 * entries go between SFile8_CreateWriter and SFile8_FinishWriter, each as Begin, Write, End.
 */
#include "tools/port/sfile8.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/archive/sfileex.h"
#include "platform/streams.h"

namespace tools::port {

namespace {

// Size of every copy loop's block; a read shorter than it is taken as the end of the file or
// entry.
constexpr size_t kCopyBlock = 2048;
constexpr size_t kIdSize = 8;
constexpr size_t kCommentSize = 256;
constexpr size_t kNameSize = 256;
constexpr char kDefaultId[] = "SATCHEL";
constexpr char kDefaultComment[] = "Create by \"Satchel file unit Rev.8f\"";

// Decodes byte by byte, whatever the host's byte order: bytes 01 00 00 00 give 1.
uint32_t GetLE(const uint8_t* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

// Inverse of GetLE: 0x12345678 is stored as 78 56 34 12.
void PutLE(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A partial transfer counts as a failure; no caller resumes one.
bool ReadExact(std::FILE* f, void* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }
bool WriteExact(std::FILE* f, const void* buffer, size_t n) { return std::fwrite(buffer, 1, n, f) == n; }
bool SeekTo(std::FILE* f, int64_t pos) { return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0; }

// On success the file is left at offset 0, which is why callers seek again afterwards; a failed
// seek gives -1.
int64_t SizeOf(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    const int64_t size = static_cast<int64_t>(ftello(f));
    return SeekTo(f, 0) ? size : -1;
}

// The four words follow the 256-byte name at offsets 256, 260, 264 and 268, which makes the
// 272-byte record.
bool ParseRecord(const uint8_t* bytes, SatchelOldIndexRecord& record) {
    // A name that fills its field without a NUL is no name this library wrote.
    if (std::memchr(bytes, 0, kNameSize) == nullptr) return false;
    std::memcpy(record.Name, bytes, kNameSize);
    record.Flags1 = GetLE(bytes + 256);
    record.Flags2 = GetLE(bytes + 260);
    record.Offset = GetLE(bytes + 264);
    record.Size = GetLE(bytes + 268);
    return true;
}

void PackRecord(const SatchelOldIndexRecord& record, uint8_t* bytes) {
    // Zero-filling first keeps the name NUL-padded, and at most 255 bytes are copied, so a
    // terminator always remains.
    std::memset(bytes, 0, kSFile8RecordSize);
    std::memcpy(bytes, record.Name, std::min(std::strlen(record.Name), kNameSize - 1));
    PutLE(bytes + 256, record.Flags1);
    PutLE(bytes + 260, record.Flags2);
    PutLE(bytes + 264, record.Offset);
    PutLE(bytes + 268, record.Size);
}

// A file with no name on disk: it exists only as long as it is open, so no path of the
// program (a failure, an exception, a crash) leaves it behind, and two conversions in one
// folder never meet. It lies in the output's folder, where the output needs room anyway.
std::FILE* PrivateTempFile(const std::filesystem::path& folder) {
    // mkstemp needs a writable buffer ending in XXXXXX and fills in the real name in place.
    std::string pattern = (folder / ".zorbelport-XXXXXX").native();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::unlink(pattern.c_str());
        // When fdopen fails, the descriptor is closed here, since nothing else holds it.
        if (std::FILE* f = ::fdopen(fd, "w+b")) return f;
        ::close(fd);
    }
    // If the folder cannot take the file, tmpfile gives another nameless file in the system's
    // temporary folder; a null result is checked by the caller.
    return std::tmpfile();
}

// From the position to the end of from, each block handed to write (false stops the copy).
template <class Write>
bool CopyRest(std::FILE* from, Write&& write) {
    char block[kCopyBlock];
    for (;;) {
        const size_t got = std::fread(block, 1, sizeof block, from);
        // The got > 0 test keeps write from receiving an empty block when the size is a multiple
        // of the block.
        if (got > 0 && !write(block, got)) return false;
        // A short read means end of file or an error, and ferror tells them apart, so a read error
        // returns false even after some blocks were passed on.
        if (got < sizeof block) return !std::ferror(from);
    }
}

// Rewinds the temporary file, which writing left at its end, and compares the bytes copied with
// the writer's own count. Example: three entries make the directory file 816 bytes, and any other
// length fails the finish.
bool CopyFileBytes(std::FILE* from, std::FILE* to, uint64_t expected) {
    if (!SeekTo(from, 0)) return false;
    uint64_t copied = 0;
    const bool whole = CopyRest(from, [to, &copied](const char* block, size_t n) {
        copied += n;
        return WriteExact(to, block, n);
    });
    return whole && copied == expected;
}

// Closes the temporary files and removes those that have names.
void CloseTempFiles(SFile8Writer& writer) {
    // The handles are closed before removal is tried.
    writer.DirectoryFile.reset();
    writer.DataFile.reset();
    // Errors from remove are ignored, since this runs on failure paths and in the destructor,
    // where it must not throw.
    std::error_code ec;
    for (std::filesystem::path* name : {&writer.DirectoryTempName, &writer.DataTempName}) {
        if (!name->empty()) std::filesystem::remove(*name, ec);
        // Clearing the names keeps a later call, such as the destructor, from removing a file made
        // under that name since.
        name->clear();
    }
}

void CloseWriterFiles(SFile8Writer& writer) {
    // The output is closed without checking for errors; only SFile8_FinishWriter checks its close.
    writer.File.reset();
    CloseTempFiles(writer);
}

}  // namespace

// ---------------------------------------------------------------- reader

int SFile8_ReadHeader(SatchelOldHeader& header, SFile8Reader& reader) {
    // Rewinds first; SFile8_ReadHeaderBody alone reads from wherever the file stands.
    if (!reader.File || !SeekTo(reader.File.get(), 0)) return 0;
    return SFile8_ReadHeaderBody(header, reader);
}

int SFile8_ReadHeaderBody(SatchelOldHeader& header, SFile8Reader& reader) {
    if (!reader.File) return 0;
    uint8_t bytes[kSFile8HeaderSize];
    if (!ReadExact(reader.File.get(), bytes, sizeof bytes)) return 0;
    // The header is cleared before the copies, so the 9- and 257-byte fields keep a trailing NUL
    // after the 8 and 256 stored bytes.
    header = SatchelOldHeader{};
    std::memcpy(header.Id, bytes, kIdSize);
    std::memcpy(header.Comment, bytes + kIdSize, kCommentSize);
    // The count is stored unsigned and cast here, so a value above INT32_MAX becomes negative, and
    // LoadArchive refuses it.
    header.Count = static_cast<int32_t>(GetLE(bytes + kIdSize + kCommentSize));
    return 1;
}

namespace {

// The header and directory of the archive at the file's position, which is its start.
int LoadArchive(SFile8Reader& reader) {
    // Every failure closes the reader, so a 0 result never leaves a half-loaded reader open.
    const auto fail = [&reader] {
        SFile8_CloseReader(reader);
        return 0;
    };
    // This is 0 after a plain fopen, or the first byte after the prefix once
    // SFileEx_SkipProgramPrefix has run.
    const int64_t start = static_cast<int64_t>(ftello(reader.File.get()));
    const int64_t fileSize = SizeOf(reader.File.get());
    if (start < 0 || fileSize - start < kSFile8HeaderSize || !SeekTo(reader.File.get(), start) ||
        !SFile8_ReadHeaderBody(reader.Header, reader))
        return fail();
    const int32_t count = reader.Header.Count;
    // The directory must fit in the file before any room is made for it.
    if (count < 0 || (fileSize - start - kSFile8HeaderSize) / kSFile8RecordSize < count) return fail();
    reader.Start = start;
    // Example: start 0 and count 2 give 268 + 544 = 812.
    reader.DataBase = start + kSFile8HeaderSize + int64_t{count} * kSFile8RecordSize;
    // The check above proves the directory fits, so this is not negative.
    const uint64_t dataArea = static_cast<uint64_t>(fileSize - reader.DataBase);
    std::vector<uint8_t> directory(static_cast<size_t>(count) * kSFile8RecordSize);
    // The read continues just past the header, where SFile8_ReadHeaderBody left the position.
    if (!directory.empty() && !ReadExact(reader.File.get(), directory.data(), directory.size())) return fail();
    reader.Directory.resize(static_cast<size_t>(count));
    uint64_t total = 0;
    for (size_t i = 0; i < reader.Directory.size(); ++i) {
        SatchelOldIndexRecord& record = reader.Directory[i];
        if (!ParseRecord(directory.data() + i * kSFile8RecordSize, record)) return fail();
        // Every entry's bytes must lie inside the data area, and the entries lie one after
        // the other: records that share bytes would make a copy of the package many times
        // larger than the file.
        total += record.Size;
        // Example: with a 100-byte data area, two 60-byte entries at offset 0 each fit alone, but
        // their total of 120 fails. The sums are 64-bit, so offset plus size cannot wrap.
        if (uint64_t{record.Offset} + record.Size > dataArea || total > dataArea) return fail();
    }
    // Count is set only after every record has passed.
    reader.Count = count;
    return 1;
}

}  // namespace

int SFile8_OpenReader(const std::filesystem::path& path, SFile8Reader& reader) {
    // Closing first resets every field, so a reader that is used again never mixes two files.
    SFile8_CloseReader(reader);
    reader.File.reset(std::fopen(path.c_str(), "rb"));
    if (!reader.File) return 0;
    return LoadArchive(reader);
}

int SFile8_OpenReaderAfterExe(const std::filesystem::path& path, SFile8Reader& reader) {
    SFile8_CloseReader(reader);
    reader.File.reset(std::fopen(path.c_str(), "rb"));
    if (!reader.File) return 0;
    // After the skip the file stands at the archive's first byte, which LoadArchive takes as
    // Start.
    if (!core::SFileEx_SkipProgramPrefix(reader.File.get())) {
        SFile8_CloseReader(reader);
        return 0;
    }
    return LoadArchive(reader);
}

void SFile8_CloseReader(SFile8Reader& reader) {
    reader.File.reset();
    reader.Count = 0;
    reader.Start = 0;
    reader.DataBase = 0;
    reader.Header = SatchelOldHeader{};
    // Current points into Directory, so it has to go whenever Directory is cleared.
    reader.Current = nullptr;
    reader.CurrentRead = 0;
    reader.Directory.clear();
}

bool SFile8_SameName(const std::string& a, const std::string& b) {
    // Only ASCII a-z is folded, with no locale involved; every other byte must match exactly.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

int SFile8_FindEntry(const SFile8Reader& reader, const std::string& name) {
    // The scan starts at index 0, so among duplicate names the first wins.
    for (size_t i = 0; i < reader.Directory.size(); ++i)
        if (SFile8_SameName(reader.Directory[i].Name, name)) return static_cast<int>(i);
    return -1;
}

const SatchelOldIndexRecord* SFile8_FindEntryRecord(const SFile8Reader& reader, const std::string& name) {
    // The -1 of a missing name fails GetEntry's range check, which gives null.
    return SFile8_GetEntry(reader, SFile8_FindEntry(reader, name));
}

const SatchelOldIndexRecord* SFile8_GetEntry(const SFile8Reader& reader, int index) {
    if (index < 0 || static_cast<size_t>(index) >= reader.Directory.size()) return nullptr;
    return &reader.Directory[static_cast<size_t>(index)];
}

int SFile8_OpenEntry(int index, SFile8Reader& reader) {
    // These are cleared before any check, so a failed open leaves no current entry.
    reader.Current = nullptr;
    reader.CurrentRead = 0;
    if (!reader.File || index < 0 || static_cast<size_t>(index) >= reader.Directory.size()) return 0;
    SatchelOldIndexRecord& record = reader.Directory[static_cast<size_t>(index)];
    // Offset counts from the data area. Example: DataBase 812 and offset 40 seek to byte 852.
    if (!SeekTo(reader.File.get(), reader.DataBase + int64_t{record.Offset})) return 0;
    reader.Current = &record;
    return 1;
}

int SFile8_OpenEntryByName(const std::string& name, SFile8Reader& reader) {
    return SFile8_OpenEntry(SFile8_FindEntry(reader, name), reader);
}

size_t SFile8_ReadEntry(void* buffer, size_t size, size_t count, SFile8Reader& reader) {
    const SatchelOldIndexRecord* record = reader.Current;
    // Size 0 would divide by zero below; a compressed entry is refused because nothing here
    // inflates.
    if (!record || !reader.File || size == 0 || (record->Flags1 & kSFile8Compressed)) return 0;
    const uint64_t left = uint64_t{record->Size} - reader.CurrentRead;
    // The product saturates instead of wrapping, and the minimum with left caps it. Example: size
    // 4, count 10 with 25 bytes left reads 25 bytes and returns 6; the odd byte still counts in
    // CurrentRead.
    const uint64_t asked = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    const size_t want = static_cast<size_t>(std::min(asked, left));
    if (want == 0) return 0;
    const size_t got = std::fread(buffer, 1, want, reader.File.get());
    reader.CurrentRead += got;
    return got / size;
}

int SFile8_CopyEntryToStream(plat::TStream& stream, SFile8Reader& reader) {
    const SatchelOldIndexRecord* record = reader.Current;
    if (!record || (record->Flags1 & kSFile8Compressed)) return 0;
    char block[kCopyBlock];
    for (;;) {
        const size_t got = SFile8_ReadEntry(block, 1, sizeof block, reader);
        if (got == 0) break;
        stream.WriteBuffer(block, static_cast<int64_t>(got));
        // A short block means the end of the entry or a failed read; the test below tells them
        // apart.
        if (got < sizeof block) break;
    }
    // A file that shrank since it was opened gives less than its directory promised.
    return reader.CurrentRead == record->Size ? 1 : 0;
}

int SFile8_ExtractEntryToStream(plat::TMemoryStream& stream, const std::string& name, SFile8Reader& reader) {
    if (!SFile8_OpenEntryByName(name, reader)) return 0;
    if (reader.Current->Flags1 & kSFile8Compressed) return 0;
    const int64_t start = stream.Position();
    // Example: a 100-byte entry at stream position 0 sizes the stream to 1124 bytes.
    stream.SetSize(start + int64_t{reader.Current->Size} + 1024);
    stream.SetPosition(start);
    return SFile8_CopyEntryToStream(stream, reader);
}

// ---------------------------------------------------------------- writer

void SFile8_SetId(SatchelOldHeader& header, const std::string& id) {
    // All 9 bytes are cleared, so a short id is NUL-padded and a longer id is cut to 8 bytes with
    // its terminator kept.
    std::memset(header.Id, 0, sizeof header.Id);
    std::memcpy(header.Id, id.data(), std::min(id.size(), kIdSize));
}

int SFile8_CompareId(std::string_view id, std::string_view other) {
    // Comparison stops at other's NUL, at its end or after 8 bytes, and a used-up id counts as
    // byte 0. Example: "SATCHEL" against "SATCH" gives 0, but against "SATCHELX" it gives a
    // negative number.
    for (size_t i = 0; i < kIdSize && i < other.size() && other[i] != '\0'; ++i) {
        const int a = i < id.size() ? static_cast<unsigned char>(id[i]) : 0;
        const int b = static_cast<unsigned char>(other[i]);
        if (a != b) return a - b;
    }
    return 0;
}

void SFile8_InitHeader(SatchelOldHeader& header) {
    header = SatchelOldHeader{};
    SFile8_SetId(header, kDefaultId);
    // The literal's own NUL is left out; the rest of Comment stays zero from the reset.
    std::memcpy(header.Comment, kDefaultComment, sizeof kDefaultComment - 1);
}

void SFile8_InitEntry(SatchelOldIndexRecord& record) { record = SatchelOldIndexRecord{}; }

void SFile8_InitWriter(SFile8Writer& writer) {
    // Files from an earlier run are closed before the state is reset.
    CloseWriterFiles(writer);
    SFile8_InitHeader(writer.Header);
    SFile8_InitEntry(writer.Current);
    writer.DefaultFlags1 = 0;
    writer.DefaultFlags2 = 0;
    writer.DataLength = 0;
    writer.InEntry = false;
    writer.Failed = false;
}

namespace {

// The output of a new run; false when it cannot be made.
bool StartWriter(SFile8Writer& writer, const std::filesystem::path& path) {
    CloseWriterFiles(writer);
    writer.Header.Count = 0;
    writer.DataLength = 0;
    writer.InEntry = false;
    writer.Failed = false;
    // "wb" truncates any existing output.
    writer.File.reset(std::fopen(path.c_str(), "wb"));
    return static_cast<bool>(writer.File);
}

}  // namespace

// This runs even when SFile8_FinishWriter was never called, so an abandoned writer still clears
// its temporary files.
SFile8Writer::~SFile8Writer() { CloseTempFiles(*this); }

int SFile8_CreateWriter(SFile8Writer& writer, const std::filesystem::path& path) {
    if (!StartWriter(writer, path)) return 0;
    // A bare file name has no parent path, so the current folder keeps the temporary files beside
    // the output.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    writer.DirectoryFile.reset(PrivateTempFile(folder));
    writer.DataFile.reset(PrivateTempFile(folder));
    // A null from either one closes all three files.
    if (!writer.DirectoryFile || !writer.DataFile) {
        CloseWriterFiles(writer);
        return 0;
    }
    return 1;
}

int SFile8_CreateWriterWithTempNames(SFile8Writer& writer, const std::filesystem::path& path,
                                     const std::filesystem::path& directoryTemp, const std::filesystem::path& dataTemp) {
    if (!StartWriter(writer, path)) return 0;
    // Each name is remembered once its file exists, so a failure removes what was made.
    writer.DirectoryFile.reset(std::fopen(directoryTemp.c_str(), "w+b"));
    if (writer.DirectoryFile) writer.DirectoryTempName = directoryTemp;
    writer.DataFile.reset(std::fopen(dataTemp.c_str(), "w+b"));
    if (writer.DataFile) writer.DataTempName = dataTemp;
    if (!writer.DirectoryFile || !writer.DataFile) {
        CloseWriterFiles(writer);
        return 0;
    }
    return 1;
}

int SFile8_BeginEntry(SFile8Writer& writer, const std::string& name) {
    // No entry can start while another is open or after any failure.
    if (!writer.File || writer.InEntry || writer.Failed) return 0;
    // At most 255 bytes leave room for the terminator; a NUL inside the name would cut the stored
    // name short.
    if (name.size() >= kNameSize || name.find('\0') != std::string::npos) return 0;
    // Offsets are 32-bit: data that reached that far leaves no room for another entry.
    if (writer.DataLength > UINT32_MAX || writer.Header.Count == INT32_MAX) return 0;
    SFile8_InitEntry(writer.Current);
    // Name is all zero after InitEntry, so copying without the NUL still leaves it terminated.
    std::memcpy(writer.Current.Name, name.data(), name.size());
    writer.Current.Flags1 = writer.DefaultFlags1;
    writer.Current.Flags2 = writer.DefaultFlags2;
    // The check above keeps DataLength within 32 bits, so this cast keeps the value.
    writer.Current.Offset = static_cast<uint32_t>(writer.DataLength);
    writer.InEntry = true;
    return 1;
}

size_t SFile8_WriteEntry(const void* buffer, size_t size, size_t count, SFile8Writer& writer) {
    // The division test catches a size times count that would overflow.
    if (!writer.InEntry || writer.Failed || size == 0 || count > SIZE_MAX / size) return 0;
    const size_t bytes = size * count;
    // Example: an entry already 4294967000 bytes long that is given 400 more passes UINT32_MAX, so
    // nothing is written and the writer fails.
    if (uint64_t{writer.Current.Size} + bytes > UINT32_MAX) {
        writer.Failed = true;
        return 0;
    }
    const size_t written = std::fwrite(buffer, 1, bytes, writer.DataFile.get());
    // Adding what fwrite reported keeps DataLength equal to the data file's length even after a
    // short write.
    writer.DataLength += written;
    writer.Current.Size += static_cast<uint32_t>(written);
    if (written != bytes) writer.Failed = true;
    return written / size;
}

int SFile8_EndEntry(SFile8Writer& writer) {
    if (!writer.InEntry) return 0;
    // Cleared first, so the entry counts as ended even when its record cannot be written.
    writer.InEntry = false;
    uint8_t record[kSFile8RecordSize];
    PackRecord(writer.Current, record);
    if (!WriteExact(writer.DirectoryFile.get(), record, sizeof record)) writer.Failed = true;
    if (writer.Failed) return 0;
    // Count rises only for records that reached the directory file, so Count times 272 is that
    // file's length, as SFile8_FinishWriter checks.
    ++writer.Header.Count;
    return 1;
}

int SFile8_AddEntryFromStreamEx(SFile8Writer& writer, plat::TStream& stream, const std::string& name,
                                bool compressed) {
    if (!SFile8_BeginEntry(writer, name)) return 0;
    // Only the flag is set; the caller's bytes are stored as given.
    if (compressed) writer.Current.Flags1 |= kSFile8Compressed;
    char block[kCopyBlock];
    for (;;) {
        const int64_t got = stream.Read(block, sizeof block);
        if (got <= 0) break;
        if (SFile8_WriteEntry(block, 1, static_cast<size_t>(got), writer) != static_cast<size_t>(got)) break;
        // A short block from the stream is taken as its end; a short write has already marked the
        // writer failed, and SFile8_EndEntry then returns 0.
        if (got < static_cast<int64_t>(sizeof block)) break;
    }
    return SFile8_EndEntry(writer);
}

int SFile8_AddEntryFromStream(SFile8Writer& writer, plat::TStream& stream, const std::string& name) {
    return SFile8_AddEntryFromStreamEx(writer, stream, name, false);
}

int SFile8_AddFile(SFile8Writer& writer, const std::filesystem::path& file, const std::string& name) {
    const core::SatchelFile in(std::fopen(file.c_str(), "rb"));
    // The source is opened before the entry begins, so an unreadable file adds no record.
    if (!in || !SFile8_BeginEntry(writer, name)) return 0;
    const bool copied = CopyRest(in.get(), [&writer](const char* block, size_t n) {
        return SFile8_WriteEntry(block, 1, n, writer) == n;
    });
    // Once the writer is marked failed, SFile8_EndEntry returns 0 and the archive cannot be
    // finished.
    if (!copied) writer.Failed = true;
    return SFile8_EndEntry(writer);
}

int SFile8_WriteExeStub(SFile8Writer& writer, const std::filesystem::path& stubPath) {
    if (!writer.File || writer.Failed) return 0;
    const core::SatchelFile stub(std::fopen(stubPath.c_str(), "rb"));
    if (!stub) return 0;
    char separator[256];
    std::memset(separator, '-', 255);
    // SFile8_OpenReaderAfterExe looks for a "+" after more than 200 "-", so this separator marks
    // where the archive begins.
    separator[255] = '+';
    std::FILE* out = writer.File.get();
    // The stub goes straight into the output, ahead of the header that SFile8_FinishWriter writes
    // later.
    const bool copied = CopyRest(stub.get(), [out](const char* block, size_t n) { return WriteExact(out, block, n); });
    if (!copied || !WriteExact(out, separator, sizeof separator)) {
        writer.Failed = true;
        return 0;
    }
    return 1;
}

int SFile8_CopyEntry(SFile8Reader& reader, SFile8Writer& writer, const std::string& name,
                     const std::string& newName) {
    // Copied as stored, so a compressed entry stays compressed; the reader's current entry is
    // given up, since its file position moves.
    const int index = SFile8_FindEntry(reader, name);
    // A missing name gives -1, which SFile8_OpenEntry refuses.
    if (!SFile8_OpenEntry(index, reader)) return 0;
    // The record is copied out before Current is cleared; the reads below start where
    // SFile8_OpenEntry placed the file.
    const SatchelOldIndexRecord source = *reader.Current;
    reader.Current = nullptr;
    if (!SFile8_BeginEntry(writer, newName)) return 0;
    // The defaults set by SFile8_BeginEntry are replaced, so both flags words come from the
    // source.
    writer.Current.Flags1 = source.Flags1;
    writer.Current.Flags2 = source.Flags2;
    char block[kCopyBlock];
    uint32_t left = source.Size;
    // Exactly Size bytes are read from the entry's start; the loader checked that they lie inside
    // the file, so a short read means the file changed or a read failed.
    while (left > 0) {
        const size_t want = std::min<size_t>(left, sizeof block);
        if (!ReadExact(reader.File.get(), block, want) || SFile8_WriteEntry(block, 1, want, writer) != want) {
            writer.Failed = true;
            break;
        }
        left -= static_cast<uint32_t>(want);
    }
    return SFile8_EndEntry(writer);
}

int SFile8_FinishWriter(SFile8Writer& writer) {
    // An entry still open is ended first so that its record counts.
    if (writer.InEntry) SFile8_EndEntry(writer);
    bool ok = writer.File && writer.DirectoryFile && writer.DataFile && !writer.Failed;
    if (ok) {
        uint8_t header[kSFile8HeaderSize] = {};
        std::memcpy(header, writer.Header.Id, kIdSize);
        std::memcpy(header + kIdSize, writer.Header.Comment, kCommentSize);
        PutLE(header + kIdSize + kCommentSize, static_cast<uint32_t>(writer.Header.Count));
        std::FILE* out = writer.File.get();
        // Header, directory and data are written in the layout's order; each temporary file is
        // checked against the count the writer kept.
        ok = WriteExact(out, header, sizeof header) &&
             CopyFileBytes(writer.DirectoryFile.get(), out,
                           static_cast<uint64_t>(writer.Header.Count) * kSFile8RecordSize) &&
             CopyFileBytes(writer.DataFile.get(), out, writer.DataLength);
    }
    // The temporary files go whatever ok is, before the output's close.
    CloseTempFiles(writer);
    // The output's buffered bytes reach the file only at its close, which can fail too.
    if (std::FILE* out = writer.File.release()) {
        if (std::fflush(out) != 0 || std::ferror(out)) ok = false;
        if (std::fclose(out) != 0) ok = false;
    }
    if (!ok) writer.Failed = true;
    return ok ? 1 : 0;
}

}  // namespace tools::port
