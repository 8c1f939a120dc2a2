#include "player/Za_ctrl.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"

namespace player {

namespace {

// ---------------------------------------------------------------- MAG header

constexpr std::array<uint8_t, 8> kSignature{'M', 'A', 'K', 'I', '0', '2', ' ', ' '};
constexpr uint8_t kEndOfComment = 0x1A;
constexpr size_t kHeaderBytes = 32;      // from the header's start to the palette
constexpr size_t kHeadNeeded = 33;       // what the size query reads past the comment
constexpr size_t kBmpHeaderBytes = 54;   // file header and information header

// Where a copied two-byte unit comes from: dx bytes to the left, dy lines above.
constexpr std::array<uint8_t, 16> kDx{0, 2, 4, 8, 0, 2, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0};
constexpr std::array<uint8_t, 16> kDy{0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

enum class HeaderCheck { Good = 0, Short = 1, NoHeader = 2, BadSignature = 3, BadHeader = 4 };

struct MagHeader {
    size_t start = 0;  // the byte after the comment's 0x1A; the header's offsets count from here
    bool colors256 = false;
    uint32_t width = 0, height = 0;
    uint32_t lineBytes = 0;  // 4 bits a pixel with 16 colours, 8 with 256
    uint32_t flagA = 0, flagB = 0, flagBSize = 0, pixels = 0, pixelSize = 0;

    size_t Colors() const { return colors256 ? 256 : 16; }
    size_t PaletteEnd() const { return start + kHeaderBytes + 3 * Colors(); }
    size_t BmpPixelOffset() const { return kBmpHeaderBytes + 4 * Colors(); }
    size_t BmpSize() const { return BmpPixelOffset() + size_t{lineBytes} * height; }
};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// fileSize: the size of the whole file, of which file may be only the head.
HeaderCheck CheckHeader(std::span<const uint8_t> file, MagHeader& m, uint64_t fileSize) {
    if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin()))
        return HeaderCheck::BadSignature;
    const auto end = std::find(file.begin(), file.end(), kEndOfComment);
    if (end == file.end()) return HeaderCheck::NoHeader;
    m.start = static_cast<size_t>(end - file.begin()) + 1;
    if (file.size() - m.start < kHeadNeeded) return HeaderCheck::NoHeader;
    const uint8_t* h = file.data() + m.start;
    if (h[0] != 0) return HeaderCheck::BadHeader;
    m.colors256 = (h[3] & 0x80) != 0;
    const uint32_t align = m.colors256 ? 4 : 8;
    const uint32_t left = Get16(h + 4) & ~(align - 1);
    const uint32_t right = Get16(h + 8) | (align - 1);
    const uint32_t top = Get16(h + 6), bottom = Get16(h + 10);
    if (left >= right) return HeaderCheck::BadHeader;
    // A picture with its bottom above its top has no lines; one beyond what any loader takes
    // is refused before its buffer is allocated.
    if (bottom < top) return HeaderCheck::BadHeader;
    m.width = right - left + 1;
    m.height = bottom - top + 1;
    if (!plat::IsSanePictureSize(m.width, m.height)) return HeaderCheck::BadHeader;
    m.lineBytes = m.colors256 ? m.width : m.width / 2;
    m.flagA = Get32(h + 12);
    m.flagB = Get32(h + 16);
    m.flagBSize = Get32(h + 20);
    m.pixels = Get32(h + 24);
    m.pixelSize = Get32(h + 28);
    const uint64_t size = fileSize, start = m.start;
    const uint64_t flagABytes = uint64_t{m.height} * ((m.lineBytes + 31) / 32);
    if (size < start + m.flagA + flagABytes || size < start + m.flagB + m.flagBSize ||
        size < start + m.pixels + m.pixelSize)
        return HeaderCheck::Short;
    return HeaderCheck::Good;
}

// ---------------------------------------------------------------- reading the data

// Bytes from a position of the file on; running past the file's end fails the read.
class ByteReader {
public:
    ByteReader(std::span<const uint8_t> file, uint64_t pos) : file_(file), pos_(pos) {}
    bool Next(uint8_t& byte) {
        if (pos_ >= file_.size()) return false;
        byte = file_[static_cast<size_t>(pos_++)];
        return true;
    }

private:
    std::span<const uint8_t> file_;
    uint64_t pos_;
};

// Flag A: one bit a flag position, highest bit first, straight on across the lines.
class BitReader {
public:
    BitReader(std::span<const uint8_t> file, uint64_t pos) : bytes_(file, pos) {}
    bool Next(bool& bit) {
        if (shift_ < 0) {
            if (!bytes_.Next(byte_)) return false;
            shift_ = 7;
        }
        bit = (byte_ >> shift_--) & 1;
        return true;
    }

private:
    ByteReader bytes_;
    uint8_t byte_ = 0;
    int shift_ = -1;
};

void WriteBmpHead(std::span<const uint8_t> file, const MagHeader& m, uint8_t* out) {
    std::fill_n(out, m.BmpPixelOffset(), uint8_t{0});
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, static_cast<uint32_t>(m.BmpSize()));
    Put32(out + 10, static_cast<uint32_t>(m.BmpPixelOffset()));
    Put32(out + 14, 40);
    Put32(out + 18, m.width);
    Put32(out + 22, m.height);  // positive: rows bottom up
    Put16(out + 26, 1);
    Put16(out + 28, m.colors256 ? 8 : 4);
    // The MAG palette holds green, red, blue; the bitmap's holds blue, green, red, 0.
    const uint8_t* from = file.data() + m.start + kHeaderBytes;
    uint8_t* to = out + kBmpHeaderBytes;
    for (size_t i = 0; i < m.Colors(); ++i, from += 3, to += 4) {
        to[0] = from[2];
        to[1] = from[0];
        to[2] = from[1];
    }
}

// Decodes the lines from the top into the bitmap's rows from its last row upwards. Each
// flag position of a line gives two two-byte units (high nibble first): nibble 0 takes two
// bytes of pixel data, any other copies a unit already decoded. Units count on as one run
// through the picture, so a copy from left of a line's start takes the end of the line above;
// one from before the picture's first unit marks the file as damaged.
bool DecodePixels(std::span<const uint8_t> file, const MagHeader& m, uint8_t* pixels) {
    const size_t u = m.lineBytes, height = m.height;
    BitReader flagA(file, uint64_t{m.start} + m.flagA);
    ByteReader flagB(file, uint64_t{m.start} + m.flagB);
    ByteReader data(file, uint64_t{m.start} + m.pixels);
    std::vector<uint8_t> flagLine(u / 4, 0);
    const auto rowOf = [&](size_t line) { return pixels + (height - 1 - line) * u; };
    for (size_t line = 0; line < height; ++line) {
        uint8_t* row = rowOf(line);
        for (size_t i = 0; i < flagLine.size(); ++i) {
            bool changed = false;
            if (!flagA.Next(changed)) return false;
            uint8_t x = 0;
            if (changed && !flagB.Next(x)) return false;
            flagLine[i] ^= x;
            const uint8_t flag = flagLine[i];
            for (size_t half = 0; half < 2; ++half) {
                const size_t n = half == 0 ? flag >> 4 : flag & 0x0F;
                const size_t offset = 4 * i + 2 * half;
                uint8_t* unit = row + offset;
                if (n == 0) {
                    if (!data.Next(unit[0]) || !data.Next(unit[1])) return false;
                    continue;
                }
                const size_t at = line * u + offset, back = kDy[n] * u + kDx[n];
                if (back > at) return false;
                const size_t from = at - back;
                const uint8_t* source = rowOf(from / u) + from % u;
                unit[0] = source[0];
                unit[1] = source[1];
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------- files

// The file up to 33 bytes past its first 0x1A (all of it when it has none).
std::vector<uint8_t> ReadHead(const std::filesystem::path& path) {
    std::vector<uint8_t> head;
    std::ifstream in(path, std::ios::binary);
    if (!in) return head;
    size_t wanted = std::numeric_limits<size_t>::max();
    std::array<char, 4096> chunk{};
    while (head.size() < wanted) {
        in.read(chunk.data(), chunk.size());
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        const size_t searched = head.size();
        head.insert(head.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (wanted == std::numeric_limits<size_t>::max()) {
            const auto end = std::find(head.begin() + static_cast<std::ptrdiff_t>(searched), head.end(), kEndOfComment);
            if (end != head.end()) wanted = static_cast<size_t>(end - head.begin()) + 1 + kHeadNeeded;
        }
    }
    return head;
}

bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return in.gcount() == size;
}

}  // namespace

size_t MagBmpSize(std::span<const uint8_t> file) {
    MagHeader m;
    const HeaderCheck check = CheckHeader(file, m, file.size());
    return check == HeaderCheck::Good || check == HeaderCheck::Short ? m.BmpSize() : 0;
}

bool MagToBmp(std::span<const uint8_t> file, std::span<uint8_t> buffer) {
    MagHeader m;
    if (CheckHeader(file, m, file.size()) != HeaderCheck::Good) return false;
    if (file.size() < m.PaletteEnd() || buffer.size() < m.BmpSize()) return false;
    WriteBmpHead(file, m, buffer.data());
    return DecodePixels(file, m, buffer.data() + m.BmpPixelOffset());
}

size_t TM2BC::MMAG_GetBmpSize(const std::filesystem::path& path) const { return MagBmpSize(ReadHead(path)); }

int TM2BC::MMAG_MagtoBmp(const std::filesystem::path& path, std::span<uint8_t> buffer) const {
    std::vector<uint8_t> file;
    if (!ReadWhole(path, file)) return -1;
    return MagToBmp(file, buffer) ? 0 : -1;
}

bool TM2BC::LoadToStream(const std::filesystem::path& path, plat::TStream& stream) const {
    // The header is checked against the whole file's size: a file too short for the flag and
    // pixel areas its header names is refused before a picture of the size it claims is
    // allocated (a few hundred bytes can claim 64 MiB).
    const int64_t fileSize = plat::FileSize(path);
    MagHeader m;
    const HeaderCheck check = CheckHeader(ReadHead(path), m, fileSize >= 0 ? static_cast<uint64_t>(fileSize) : 0);
    if (check != HeaderCheck::Good && check != HeaderCheck::Short) return false;
    std::vector<uint8_t> bitmap;
    if (check == HeaderCheck::Good) bitmap.resize(m.BmpSize());
    if (bitmap.empty() || MMAG_MagtoBmp(path, bitmap) != 0) {
        plat::Dialogs().MessageDlg("Failed by MMAG_MagtoBmp", plat::MsgKind::Warning, plat::mbOK);
        return false;
    }
    stream.WriteBuffer(bitmap.data(), static_cast<int64_t>(bitmap.size()));
    return true;
}

bool TM2BC::LoadFromFile(const std::filesystem::path& path, plat::TBitmap& bitmap) const {
    plat::TMemoryStream stream;
    if (!LoadToStream(path, stream)) return false;
    stream.SetPosition(0);
    try {
        bitmap.LoadFromStream(stream);
    } catch (const plat::Exception&) {
        // Our own image is well formed; a bitmap that still cannot take it counts as not loaded.
        return false;
    }
    return true;
}

}  // namespace player
