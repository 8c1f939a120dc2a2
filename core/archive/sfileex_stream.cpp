#include "core/archive/sfileex_stream.h"

#include <algorithm>

namespace core {

namespace {

constexpr size_t kCopyBlock = 2048;
constexpr int64_t kTextRoom = 1024;  // zero bytes after the data, so text read from it ends there
// Room made before a compressed entry is inflated; larger data still grows the stream, but a
// damaged record cannot make us reserve gigabytes up front.
constexpr uint64_t kMaxPresize = 64ull << 20;

// What to reserve for the current entry: its size (the stored size when none is declared,
// checked against the file at open); a compressed entry's declared size is trusted only up to
// what inflating may produce and a fixed cap.
int64_t ExpectedSize(const SatchelReader& reader) {
    const SatchelEntry& e = *reader.Current;
    if (!e.Flags.Compressed) return int64_t{e.StoredSize};
    const uint64_t size = e.UncompressedSize != 0 ? e.UncompressedSize : e.StoredSize;
    const uint64_t declared = std::min<uint64_t>(size, reader.InflateLimit);
    return static_cast<int64_t>(std::min(declared, kMaxPresize));
}

}  // namespace

int SFileEx_CopyToStream(plat::TStream& stream, SatchelReader& reader) {
    char block[kCopyBlock];
    for (;;) {
        const size_t n = SFileEx_ReadEntry(block, 1, sizeof block, reader);
        if (n == 0) break;
        stream.WriteBuffer(block, static_cast<int64_t>(n));
        if (n < sizeof block) break;
    }
    // A damaged entry must not pass for a complete one.
    return SFileEx_EntryComplete(reader) ? 1 : 0;
}

int SFileEx_ReadToMemoryStream(plat::TMemoryStream& stream, const std::string& name,
                               SatchelReader& reader) {
    if (!SFileEx_OpenEntryByName(name, reader)) return 0;
    stream.SetSize(ExpectedSize(reader) + kTextRoom);
    const int whole = SFileEx_CopyToStream(stream, reader);
    // Data longer than reserved (only when the reservation was capped) still gets its zero room.
    const int64_t end = stream.Position();
    if (stream.Size() < end + kTextRoom) {
        stream.SetSize(end + kTextRoom);
        stream.SetPosition(end);
    }
    return whole;
}

bool SFileEx_ReadToStream(plat::TStream& stream, int index, SatchelReader& reader) {
    if (!SFileEx_OpenEntry(index, reader)) return false;
    return SFileEx_CopyToStream(stream, reader) == 1;
}

bool SFileEx_LoadGraphic(const std::string& name, plat::TGraphic& graphic, SatchelReader& reader) {
    plat::TMemoryStream stream;
    if (!SFileEx_ReadToMemoryStream(stream, name, reader)) return false;
    stream.SetPosition(0);
    graphic.LoadFromStream(stream);
    return true;
}

bool SFileEx_LoadStrings(const std::string& name, plat::TStringList& strings, SatchelReader& reader) {
    plat::TMemoryStream stream;
    if (!SFileEx_ReadToMemoryStream(stream, name, reader)) return false;
    stream.SetPosition(0);
    strings.LoadFromStream(stream);
    return true;
}

int SFileEx_AddStrings(SatchelWriter& writer, const plat::TStringList& strings, const std::string& name) {
    plat::TMemoryStream stream;
    strings.SaveToStream(stream);
    stream.SetPosition(0);
    return SFileEx_AddStream(writer, stream, name);
}

int SFileEx_AddStream(SatchelWriter& writer, plat::TStream& stream, const std::string& name) {
    if (writer.InEntry) return 0;  // never mix into an entry that was begun elsewhere
    bool ok = SFileEx_BeginEntry(writer, name) == 1;
    if (!writer.InEntry) return 0;
    char block[kCopyBlock];
    for (;;) {
        const int64_t n = stream.Read(block, sizeof block);
        if (n <= 0) break;
        if (SFileEx_WriteEntry(block, 1, static_cast<size_t>(n), writer) != static_cast<size_t>(n)) ok = false;
        if (n < static_cast<int64_t>(sizeof block)) break;
    }
    if (SFileEx_EndEntry(writer) != 1) ok = false;
    return ok ? 1 : 0;
}

void SFileEx_PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<SatchelReader*>(png_get_io_ptr(png));
    const size_t got = reader ? SFileEx_ReadEntry(data, 1, length, *reader) : 0;
    if (got < length) png_error(png, "Read Error");
}

}  // namespace core
