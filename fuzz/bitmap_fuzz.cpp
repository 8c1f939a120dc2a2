// links: zplatform_gui
// Feeds arbitrary bytes to the BMP decoder, and the same bytes split at the file's pixel offset
// to the decoder of a header with its colour table and separate pixel rows (what an image
// plug-in hands over): a damaged picture must fail with the decoder's error, never crash,
// read outside its data or allocate beyond the sane picture size, and a picture that is
// refused leaves the bitmap it was loaded into as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/streams.h"

namespace {

// A bitmap that already holds a picture, to see that a refused load keeps it.
void Prepare(plat::TBitmap& bitmap) {
    bitmap.SetSize(3, 2);
    bitmap.Row32(1)[2] = 0x00123456;
}

void CheckUnchanged(const plat::TBitmap& bitmap, const char* what) {
    if (bitmap.Width() != 3 || bitmap.Height() != 2 || bitmap.Row32(1)[2] != 0x00123456) {
        std::fprintf(stderr, "a refused %s changed the bitmap\n", what);
        std::abort();
    }
}

uint32_t ReadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void LoadFile(const uint8_t* data, size_t size) {
    plat::TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    plat::TBitmap bitmap;
    Prepare(bitmap);
    try {
        bitmap.LoadFromStream(stream);
    } catch (const plat::Exception&) {
        CheckUnchanged(bitmap, "file");
        return;
    }
    // A picture that loaded is whole: every pixel can be read and shown.
    (void)bitmap.ToQImage();
}

// The headers from after the file header up to the pixel offset, the rest as the rows.
void LoadDib(const uint8_t* data, size_t size) {
    constexpr size_t kFileHeader = 14;
    if (size < kFileHeader) return;
    const size_t offset = ReadLE32(data + 10);
    if (offset < kFileHeader || offset > size) return;
    plat::TBitmap bitmap;
    Prepare(bitmap);
    if (plat::SetDIBits(bitmap, data + kFileHeader, offset - kFileHeader, data + offset, size - offset))
        (void)bitmap.ToQImage();
    else
        CheckUnchanged(bitmap, "header and rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadFile(data, size);
    LoadDib(data, size);
    return 0;
}
