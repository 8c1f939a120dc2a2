#include "core/vek_grf.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace core {

using plat::TBitmap;
using plat::TPixelFormat;

namespace {

constexpr uint32_t kWhitePixel = 0x00FFFFFF;

// ---------------------------------------------------------------- PNG

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colorType = 0;
    bool transparency = false;  // a tRNS chunk
    size_t rowBytes = 0;        // after the transformations
};

// libpng's read and information structures for one read, destroyed on every path.
class PngRead {
public:
    PngRead() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png) info = png_create_info_struct(png);
    }
    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    bool Ready() const { return png && info; }

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The two functions below hold libpng's error jump. Nothing in them needs a destructor, so
// a damaged or short picture leaves through longjmp without skipping any C++ clean-up.
bool ReadPngHeader(png_structp png, png_infop info, PngHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, plat::kMaxPictureSide, plat::kMaxPictureSide);
    // Pictures need no large side chunks: a text chunk claiming hundreds of megabytes must
    // not make the loader allocate them. The limit alone is not enough, as libpng only warns
    // about an oversized side chunk and then reads it whole; so the side chunks that would be
    // read into memory are skipped unread (their bytes pass through a small buffer).
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 128);
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0pCAL\0sCAL\0eXIf\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 8);
    png_read_info(png, info);
    int bitDepth = 0;
    png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &header->colorType,
                 nullptr, nullptr, nullptr);
    header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Every colour type and depth lands as blue, green, red, alpha (or 255).
    if (header->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (header->colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (header->transparency) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_scale_16(png);
    if (!(header->colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

struct DecodedPng {
    std::unique_ptr<TBitmap> image;
    bool transparency = false;
    bool alpha = false;  // a colour type with its own alpha channel
};

// Reads the picture that follows the 8 signature bytes; the caller has set libpng's input.
bool DecodePng(PngRead& read, DecodedPng& out) {
    PngHeader header;
    if (!ReadPngHeader(read.png, read.info, &header)) return false;
    if (!plat::IsSanePictureSize(header.width, header.height)) return false;
    if (header.rowBytes != size_t{header.width} * 4) return false;
    auto image = std::make_unique<TBitmap>(TPixelFormat::pf32bit);
    if (!image->SetSize(static_cast<int>(header.width), static_cast<int>(header.height)) || image->Empty())
        return false;
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = image->ScanLine(static_cast<int>(y));
    if (!ReadPngRows(read.png, rows.data())) return false;
    out.image = std::move(image);
    out.transparency = header.transparency;
    out.alpha = (header.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool DecodePngFile(const std::filesystem::path& path, DecodedPng& out) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_byte signature[8];
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature) return false;
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return false;
    PngRead read;
    if (!read.Ready()) return false;
    png_init_io(read.png, file.get());
    return DecodePng(read, out);
}

bool DecodePngEntry(const std::string& name, SatchelReader& reader, DecodedPng& out) {
    if (!SFileEx_OpenEntryByName(name, reader)) return false;
    png_byte signature[8];
    if (SFileEx_ReadEntry(signature, 1, sizeof signature, reader) != sizeof signature) return false;
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) return false;
    PngRead read;
    if (!read.Ready()) return false;
    png_set_read_fn(read.png, &reader, SFileEx_PngRead);
    return DecodePng(read, out);
}

}  // namespace

// ---------------------------------------------------------------- construction, size, planes

TVekGraphic::TVekGraphic()
    : Image(std::make_unique<TBitmap>(TPixelFormat::pf32bit)), Font(std::make_unique<plat::TFont>()) {
    Font->Size = 10;
    Font->Color = plat::clBlack;
    SetSize(10, 10);
    ResetSteps();
}

TVekGraphic::~TVekGraphic() = default;

int TVekGraphic::GetWidth() const { return Image ? Image->Width() : 0; }
int TVekGraphic::GetHeight() const { return Image ? Image->Height() : 0; }

bool TVekGraphic::SetSize(int width, int height) {
    auto image = std::make_unique<TBitmap>(TPixelFormat::pf32bit);
    if (!image->SetSizeFilled(width, height, kWhitePixel)) return false;
    std::unique_ptr<TBitmap> alpha;
    if (AlphaMode != amNone) {
        alpha = std::make_unique<TBitmap>(TPixelFormat::pf8bit);
        if (!alpha->SetSize(width, height)) return false;
    }
    // The canvas keeps its font across a new size, as the text renderer expects.
    image->Canvas().Font = Image->Canvas().Font;
    if (alpha && Alpha) alpha->Canvas().Font = Alpha->Canvas().Font;
    Image = std::move(image);
    Alpha = std::move(alpha);
    return true;
}

void TVekGraphic::SetAlphaMode(uint8_t mode) {
    if (mode == amNone) {
        Alpha.reset();
    } else if (AlphaMode == amNone || !Alpha) {
        Alpha = std::make_unique<TBitmap>(TPixelFormat::pf8bit);
        Alpha->SetSize(GetWidth(), GetHeight());
        FillAlpha(255);
    }
    AlphaMode = mode;
}

void TVekGraphic::FillAlpha(uint8_t value) {
    if (!Alpha) return;
    for (int y = 0; y < Alpha->Height(); ++y) std::memset(Alpha->ScanLine(y), value, static_cast<size_t>(Alpha->Width()));
}

void TVekGraphic::Assign(const TBitmap& graphic) {
    SetAlphaMode(amNone);
    if (!SetSize(graphic.Width(), graphic.Height())) return;
    if (graphic.PixelFormat() == TPixelFormat::pf32bit) {
        for (int y = 0; y < graphic.Height(); ++y)
            std::memcpy(Image->Row32(y), graphic.Row32(y), size_t{4} * static_cast<size_t>(graphic.Width()));
    } else {
        Image->Canvas().Draw(0, 0, graphic);
    }
}

void TVekGraphic::CopyFrom(const TVekGraphic& source) {
    if (&source == this) return;
    // A picture of the same size is overwritten in place (a window's final picture takes its
    // composite this way after every change), without a new picture and its fill.
    if (GetWidth() != source.GetWidth() || GetHeight() != source.GetHeight()) {
        SetAlphaMode(amNone);
        if (!SetSize(source.GetWidth(), source.GetHeight())) return;
    }
    SetAlphaMode(source.AlphaMode);
    const size_t width = static_cast<size_t>(GetWidth());
    for (int y = 0; y < GetHeight(); ++y) {
        std::memcpy(Image->Row32(y), source.Image->Row32(y), width * 4);
        if (Alpha && source.Alpha) std::memcpy(Alpha->ScanLine(y), source.Alpha->ScanLine(y), width);
    }
}

// ---------------------------------------------------------------- loading

void TVekGraphic::TakePicture(std::unique_ptr<TBitmap> image, uint8_t mode) {
    // The running font of the old canvas stays with the picture.
    image->Canvas().Font = Image->Canvas().Font;
    Image = std::move(image);
    Alpha.reset();
    AlphaMode = amNone;
    SetAlphaMode(mode);
    AlphaFromPixels();
}

void TVekGraphic::AlphaFromPixels() {
    if (AlphaMode == amNone || !Alpha) return;
    for (int y = 0; y < GetHeight(); ++y) {
        const uint32_t* pixels = Image->Row32(y);
        uint8_t* alpha = Alpha->ScanLine(y);
        for (int x = 0; x < GetWidth(); ++x) alpha[x] = static_cast<uint8_t>(pixels[x] >> 24);
    }
}

namespace {

uint8_t ModeAfterPng(const DecodedPng& png, uint8_t current) {
    if (png.transparency) return amMask;
    if (png.alpha) return amBlend;
    return current;
}

}  // namespace

bool TVekGraphic::LoadFromFile(const std::filesystem::path& path) {
    if (!plat::SameText(path.extension().native(), ".png")) return false;
    DecodedPng png;
    if (!DecodePngFile(path, png)) return false;
    TakePicture(std::move(png.image), ModeAfterPng(png, AlphaMode));
    return true;
}

bool TVekGraphic::LoadFromSatchel(const std::string& name, SatchelReader& reader) {
    DecodedPng png;
    if (!DecodePngEntry(name, reader, png)) return false;
    TakePicture(std::move(png.image), ModeAfterPng(png, AlphaMode));
    return true;
}

// ---------------------------------------------------------------- blits

bool TVekGraphic::ClipBlit(const TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy,
                           Clip& clip) const {
    const int64_t destW = dest.GetWidth(), destH = dest.GetHeight();
    const int64_t left = std::max(dx, 0), top = std::max(dy, 0);
    int64_t right = int64_t{dx} + w - 1, bottom = int64_t{dy} + h - 1;
    // A width or height of 0 or 1 reaches to the destination's edge: a layer sized 0 x 0
    // shows its whole picture as far as the window holds it.
    if (right >= destW || right <= left) right = destW - 1;
    if (bottom >= destH || bottom <= top) bottom = destH - 1;
    int64_t srcX = int64_t{sx} + (left - dx), srcY = int64_t{sy} + (top - dy);
    int64_t outX = left, outY = top;
    int64_t width = right - left + 1, height = bottom - top + 1;
    // A source offset before the source's start would read outside it: start at its edge.
    if (srcX < 0) {
        outX -= srcX;
        width += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        outY -= srcY;
        height += srcY;
        srcY = 0;
    }
    width = std::min(width, GetWidth() - srcX);
    height = std::min(height, GetHeight() - srcY);
    width = std::min(width, destW - outX);
    height = std::min(height, destH - outY);
    if (width <= 0 || height <= 0) return false;
    clip = {static_cast<int>(outX), static_cast<int>(outY), static_cast<int>(width),
            static_cast<int>(height), static_cast<int>(srcX), static_cast<int>(srcY)};
    return true;
}

void TVekGraphic::Blit(TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy) const {
    Clip clip{};
    if (!ClipBlit(dest, dx, dy, w, h, sx, sy, clip)) return;
    switch (AlphaMode) {
        case amMask: BlitMask(dest, clip); break;
        case amHalf: BlitHalf(dest, clip); break;
        case amBlend: BlitAlpha(dest, clip); break;
        default: BlitCopy(dest, clip); break;
    }
    MergeAlpha(dest, clip);
}

void TVekGraphic::BlitCopy(TVekGraphic& dest, const Clip& c) const {
    for (int y = 0; y < c.h; ++y)
        std::memmove(dest.Image->Row32(c.dy + y) + c.dx, Image->Row32(c.sy + y) + c.sx, size_t{4} * static_cast<size_t>(c.w));
}

// ---------------------------------------------------------------- rows of a blit
//
// The one-pixel forms below are the drawing rules themselves. The row forms give the same
// bytes faster: with SSE2 (every x86-64 has it) they skip blocks of 16 pixels whose alpha
// values are all 0, copy blocks the mode copies whole, and work the rest four pixels to a
// vector (eight for blending, where the processor has AVX2). A vector reads its pixels before
// it writes them, so a picture drawing into itself over overlapping rows keeps to the
// one-pixel forms, where each pixel sees those drawn before it. Elsewhere the one-pixel forms
// are the row forms.

namespace {

uint32_t HalfPixel(uint32_t d, uint32_t s, uint32_t a) {
    // Any partial alpha draws the plain average of both colours.
    return a == 255 ? s : ((d >> 1) & 0x7F7F7F) + ((s >> 1) & 0x7F7F7F);
}

// Each of blue, green and red computed in place: (d * (255 - a) + s * a) >> 8; fourth byte 0.
// Blue and red share one 32-bit product: each sum is at most 255 * 255, so neither reaches
// the other's bits.
uint32_t BlendPixel(uint32_t d, uint32_t s, uint32_t a) {
    const uint32_t na = 255 - a;
    const uint32_t rb = (((d & 0xFF00FF) * na + (s & 0xFF00FF) * a) >> 8) & 0xFF00FF;
    const uint32_t g = (((d & 0xFF00) * na + (s & 0xFF00) * a) >> 8) & 0xFF00;
    return rb | g;
}

void MaskPixels(uint32_t* d, const uint32_t* s, const uint8_t* a, int n) {
    for (int x = 0; x < n; ++x)
        if (a[x] != 0) d[x] = s[x];
}

void HalfPixels(uint32_t* d, const uint32_t* s, const uint8_t* a, int n) {
    for (int x = 0; x < n; ++x)
        if (a[x] != 0) d[x] = HalfPixel(d[x], s[x], a[x]);
}

void BlendPixels(uint32_t* d, const uint32_t* s, const uint8_t* a, int n) {
    for (int x = 0; x < n; ++x)
        if (a[x] != 0) d[x] = BlendPixel(d[x], s[x], a[x]);
}

void BlendPixelsAt(uint32_t* d, const uint32_t* s, uint32_t opacity, int n) {
    for (int x = 0; x < n; ++x) d[x] = BlendPixel(d[x], s[x], opacity);
}

#if defined(__SSE2__)

constexpr int kBlock = 16;

__m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
__m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

bool Overlap(const uint32_t* d, const uint32_t* s, int n) {
    const auto dp = reinterpret_cast<uintptr_t>(d), sp = reinterpret_cast<uintptr_t>(s);
    const auto bytes = static_cast<uintptr_t>(n) * 4;
    return dp < sp + bytes && sp < dp + bytes;
}

// 16 bytes of 0x00 / 0xFF flags widened to one 32-bit flag per pixel, four pixels a vector.
void SpreadFlags(__m128i flags, __m128i out[4]) {
    const __m128i lo = _mm_unpacklo_epi8(flags, flags), hi = _mm_unpackhi_epi8(flags, flags);
    out[0] = _mm_unpacklo_epi16(lo, lo);
    out[1] = _mm_unpackhi_epi16(lo, lo);
    out[2] = _mm_unpacklo_epi16(hi, hi);
    out[3] = _mm_unpackhi_epi16(hi, hi);
}

// 16 alpha values as one 16-bit value per half pixel, four pixels a vector.
void SpreadAlpha(__m128i alpha, __m128i out[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(alpha, zero), hi = _mm_unpackhi_epi8(alpha, zero);
    out[0] = _mm_unpacklo_epi16(lo, lo);
    out[1] = _mm_unpackhi_epi16(lo, lo);
    out[2] = _mm_unpacklo_epi16(hi, hi);
    out[3] = _mm_unpackhi_epi16(hi, hi);
}

void CopyBlock(uint32_t* d, const uint32_t* s) {
    for (int k = 0; k < kBlock; k += 4) Store(d + k, Load(s + k));
}

// BlendPixel on four pixels. Each 16-bit lane holds blue and green, or red and the fourth
// byte; the masked bytes multiply in 16 bits, which hold each sum exactly.
__m128i Blend4(__m128i d, __m128i s, __m128i a, __m128i na) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i br = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), na), _mm_mullo_epi16(_mm_and_si128(s, low), a)), 8);
    const __m128i gx = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), na), _mm_mullo_epi16(_mm_srli_epi16(s, 8), a));
    return _mm_or_si128(br, _mm_and_si128(gx, _mm_set1_epi32(0xFF00)));
}

void MaskRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) {
    if (Overlap(d, s, w)) return MaskPixels(d, s, a, w);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) {
        const __m128i clear = _mm_cmpeq_epi8(Load(a + x), zero);
        const int clearBits = _mm_movemask_epi8(clear);
        if (clearBits == 0xFFFF) continue;
        if (clearBits == 0) {
            CopyBlock(d + x, s + x);
            continue;
        }
        __m128i keep[4];
        SpreadFlags(clear, keep);
        for (int k = 0; k < 4; ++k) Store(d + x + 4 * k, Select(keep[k], Load(d + x + 4 * k), Load(s + x + 4 * k)));
    }
    MaskPixels(d + x, s + x, a + x, w - x);
}

void HalfRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) {
    if (Overlap(d, s, w)) return HalfPixels(d, s, a, w);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(0x7F7F7F);
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) {
        const __m128i alpha = Load(a + x);
        const __m128i clear = _mm_cmpeq_epi8(alpha, zero);
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
        const __m128i solid = _mm_cmpeq_epi8(alpha, _mm_set1_epi8(-1));
        if (_mm_movemask_epi8(solid) == 0xFFFF) {
            CopyBlock(d + x, s + x);
            continue;
        }
        __m128i keep[4], take[4];
        SpreadFlags(clear, keep);
        SpreadFlags(solid, take);
        for (int k = 0; k < 4; ++k) {
            const __m128i dv = Load(d + x + 4 * k), sv = Load(s + x + 4 * k);
            const __m128i mean = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(dv, 1), half),
                                               _mm_and_si128(_mm_srli_epi32(sv, 1), half));
            Store(d + x + 4 * k, Select(keep[k], dv, Select(take[k], sv, mean)));
        }
    }
    HalfPixels(d + x, s + x, a + x, w - x);
}

// BlendPixel on eight pixels a vector, the same arithmetic as Blend4, where the processor has
// AVX2: composing a deep stack of blended layers is bound by this arithmetic.
__attribute__((target("avx2"))) void BlendRowWide(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    const __m256i low = _mm256_set1_epi16(0x00FF), green = _mm256_set1_epi32(0xFF00);
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i alpha8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x));
        if (_mm_cvtsi128_si64(alpha8) == 0) continue;
        const __m256i alpha32 = _mm256_cvtepu8_epi32(alpha8);
        const __m256i as = _mm256_or_si256(alpha32, _mm256_slli_epi32(alpha32, 16));
        const __m256i na = _mm256_sub_epi16(full, as);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i br = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(dv, low), na),
                                                              _mm256_mullo_epi16(_mm256_and_si256(sv, low), as)),
                                             8);
        const __m256i gx = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(dv, 8), na),
                                            _mm256_mullo_epi16(_mm256_srli_epi16(sv, 8), as));
        const __m256i drawn = _mm256_or_si256(br, _mm256_and_si256(gx, green));
        // Alpha 0 leaves the pixel as it was, fourth byte included.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                            _mm256_blendv_epi8(drawn, dv, _mm256_cmpeq_epi32(alpha32, zero)));
    }
    BlendPixels(d + x, s + x, a + x, w - x);
}

bool HasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

void BlendRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) {
    if (Overlap(d, s, w)) return BlendPixels(d, s, a, w);
    if (HasWideVectors()) return BlendRowWide(d, s, a, w);
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    int x = 0;
    for (; x + kBlock <= w; x += kBlock) {
        const __m128i alpha = Load(a + x);
        const int clearBits = _mm_movemask_epi8(_mm_cmpeq_epi8(alpha, zero));
        if (clearBits == 0xFFFF) continue;
        __m128i as[4];
        SpreadAlpha(alpha, as);
        if (clearBits == 0) {
            for (int k = 0; k < 4; ++k)
                Store(d + x + 4 * k, Blend4(Load(d + x + 4 * k), Load(s + x + 4 * k), as[k], _mm_sub_epi16(full, as[k])));
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            // Alpha 0 leaves the pixel as it was, fourth byte included.
            const __m128i dv = Load(d + x + 4 * k);
            const __m128i drawn = Blend4(dv, Load(s + x + 4 * k), as[k], _mm_sub_epi16(full, as[k]));
            Store(d + x + 4 * k, Select(_mm_cmpeq_epi32(as[k], zero), dv, drawn));
        }
    }
    BlendPixels(d + x, s + x, a + x, w - x);
}

void BlendRowAt(uint32_t* d, const uint32_t* s, uint32_t opacity, int w) {
    if (Overlap(d, s, w)) return BlendPixelsAt(d, s, opacity, w);
    const auto o = static_cast<short>(opacity);
    const __m128i a = _mm_set1_epi16(o), na = _mm_set1_epi16(static_cast<short>(255 - o));
    int x = 0;
    for (; x + 4 <= w; x += 4) Store(d + x, Blend4(Load(d + x), Load(s + x), a, na));
    BlendPixelsAt(d + x, s + x, opacity, w - x);
}

#else

void MaskRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) { MaskPixels(d, s, a, w); }
void HalfRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) { HalfPixels(d, s, a, w); }
void BlendRow(uint32_t* d, const uint32_t* s, const uint8_t* a, int w) { BlendPixels(d, s, a, w); }
void BlendRowAt(uint32_t* d, const uint32_t* s, uint32_t opacity, int w) { BlendPixelsAt(d, s, opacity, w); }

#endif

}  // namespace

void TVekGraphic::BlitMask(TVekGraphic& dest, const Clip& c) const {
    for (int y = 0; y < c.h; ++y) {
        uint32_t* d = dest.Image->Row32(c.dy + y) + c.dx;
        MaskRow(d, Image->Row32(c.sy + y) + c.sx, Alpha->ScanLine(c.sy + y) + c.sx, c.w);
    }
}

void TVekGraphic::BlitHalf(TVekGraphic& dest, const Clip& c) const {
    for (int y = 0; y < c.h; ++y) {
        uint32_t* d = dest.Image->Row32(c.dy + y) + c.dx;
        HalfRow(d, Image->Row32(c.sy + y) + c.sx, Alpha->ScanLine(c.sy + y) + c.sx, c.w);
    }
}

void TVekGraphic::BlitAlpha(TVekGraphic& dest, const Clip& c) const {
    for (int y = 0; y < c.h; ++y) {
        uint32_t* d = dest.Image->Row32(c.dy + y) + c.dx;
        BlendRow(d, Image->Row32(c.sy + y) + c.sx, Alpha->ScanLine(c.sy + y) + c.sx, c.w);
    }
}

void TVekGraphic::MergeAlpha(TVekGraphic& dest, const Clip& c) const {
    if (dest.AlphaMode == amNone || !dest.Alpha) return;
    for (int y = 0; y < c.h; ++y) {
        uint8_t* d = dest.Alpha->ScanLine(c.dy + y) + c.dx;
        if (AlphaMode != amNone && Alpha) {
            const uint8_t* s = Alpha->ScanLine(c.sy + y) + c.sx;
            for (int x = 0; x < c.w; ++x) d[x] |= s[x];
        } else {
            std::memset(d, 255, static_cast<size_t>(c.w));
        }
    }
}

void TVekGraphic::BlendBlit(TVekGraphic& dest, int dx, int dy, int w, int h, int sx, int sy, int opacity) const {
    if (AlphaMode != amNone) return;
    Clip c{};
    if (!ClipBlit(dest, dx, dy, w, h, sx, sy, c)) return;
    const auto o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
    for (int y = 0; y < c.h; ++y) {
        uint32_t* d = dest.Image->Row32(c.dy + y) + c.dx;
        BlendRowAt(d, Image->Row32(c.sy + y) + c.sx, o, c.w);
    }
}

void TVekGraphic::FillRect(int x, int y, int w, int h, plat::TColor color) {
    const int64_t left = std::max(x, 0), top = std::max(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + w, GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, GetHeight());
    if (left >= right || top >= bottom) return;
    plat::TCanvas& canvas = Image->Canvas();
    canvas.Brush.Color = color;
    canvas.Brush.Style = plat::TBrushStyle::bsSolid;
    canvas.FillRect({static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)});
    if (AlphaMode == amNone || !Alpha) return;
    for (int64_t row = top; row < bottom; ++row)
        std::memset(Alpha->ScanLine(static_cast<int>(row)) + left, 255, static_cast<size_t>(right - left));
}

void TVekGraphic::Draw(plat::TCanvas& canvas, int x, int y) const {
    if (!Image || Image->Empty()) return;
    canvas.Draw(x, y, *Image);
}

void TVekGraphic::StretchDraw(plat::TCanvas& canvas, int x, int y, int w, int h) const {
    if (!Image || Image->Empty()) return;
    canvas.StretchDraw({x, y, x + w, y + h}, *Image);
}

// ---------------------------------------------------------------- reading and masks

bool TVekGraphic::HitTest(int x, int y) const {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
    if (AlphaMode == amNone || !Alpha) return true;
    return Alpha->ScanLine(y)[x] > 15;
}

plat::TColor TVekGraphic::GetPixel(int x, int y) const { return Image->Canvas().Pixel(x, y); }

void TVekGraphic::MakeColorKeyTransparent() {
    if (AlphaMode == amNone) SetAlphaMode(amMask);
    if (GetWidth() == 0 || GetHeight() == 0) return;
    const uint32_t key = Image->Row32(GetHeight() - 1)[0] & 0xFFFFFF;
    for (int y = 0; y < GetHeight(); ++y) {
        const uint32_t* pixels = Image->Row32(y);
        uint8_t* alpha = Alpha->ScanLine(y);
        for (int x = 0; x < GetWidth(); ++x)
            if ((pixels[x] & 0xFFFFFF) == key) alpha[x] = 0;
    }
}

void TVekGraphic::MakeTranslucent() {
    SetAlphaMode(amBlend);
    for (int y = 0; y < GetHeight(); ++y) {
        uint8_t* alpha = Alpha->ScanLine(y);
        for (int x = 0; x < GetWidth(); ++x) alpha[x] = std::min<uint8_t>(alpha[x], 128);
    }
}

void TVekGraphic::MakeTransparent() {
    if (AlphaMode == amNone) SetAlphaMode(amMask);
    FillAlpha(0);
}

}  // namespace core
