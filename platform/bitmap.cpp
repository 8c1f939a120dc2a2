/*
 * Implements the picture classes on top of QImage: a TBitmap owns the image and a TCanvas made
 * from it draws into it, either through Qt painters or by writing scanlines directly, with colours
 * kept as 0x00BBGGRR values and turned into Qt pixels at each draw. Colours also come from names,
 * hex text or integers through the name table. Pictures enter either from a device-independent
 * bitmap in memory, which SetDIBits decodes at every depth itself, or from a BMP stream, whose
 * headers CheckBmp measures against the data before Qt or the run-length expander decodes the
 * pixels. Both routes end in SetFromQImage, which repeats the size check and converts to the
 * bitmap's own format.
 */
#include "platform/bitmap.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/qtext.h"
#include "platform/spi.h"
#include "platform/streams.h"

namespace plat {

namespace {

struct ColorName {
    const char* name;
    TColor value;
};

// The plain colours first, so that a value found by ColorToIdent gets its plain name.
// System colours are fixed values, so pictures look the same on every desktop.
constexpr std::array<ColorName, 46> kColorNames{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clScrollBar", 0xC8C8C8}, {"clBackground", 0x000000}, {"clActiveCaption", 0xD1B499},
    {"clInactiveCaption", 0xDBCDBF}, {"clMenu", 0xF0F0F0}, {"clWindow", 0xFFFFFF},
    {"clWindowFrame", 0x646464}, {"clMenuText", 0x000000}, {"clWindowText", 0x000000},
    {"clCaptionText", 0x000000}, {"clActiveBorder", 0xB4B4B4}, {"clInactiveBorder", 0xFCF7F4},
    {"clAppWorkSpace", 0xABABAB}, {"clHighlight", 0xFF9933}, {"clHighlightText", 0xFFFFFF},
    {"clBtnFace", 0xF0F0F0}, {"clBtnShadow", 0xA0A0A0}, {"clGrayText", 0x6D6D6D},
    {"clBtnText", 0x000000}, {"clInactiveCaptionText", 0x000000}, {"clBtnHighlight", 0xFFFFFF},
    {"cl3DDkShadow", 0x696969}, {"cl3DLight", 0xE3E3E3}, {"clInfoText", 0x000000},
    {"clInfoBk", 0xE1FFFF}, {"clHotLight", 0xCC6600}, {"clGradientActiveCaption", 0xEAD1B9},
    {"clGradientInactiveCaption", 0xF2E4D7}, {"clMenuHighlight", 0xFF9933}, {"clMenuBar", 0xF0F0F0},
}};

// Upper bound of PixelSize; a size of 768 points or more reaches it: (768 x 96 + 36) / 72 = 1024,
// while 767 gives 1023.
constexpr int kMaxFontPixels = 1024;

// -1 marks a character that is not a hex digit; ParseHex then refuses the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// At most eight digits fit a 32-bit TColor, so more are refused rather than shifted out: "FF"
// gives 0xFF, a nine-digit text fails. On failure color is left untouched.
bool ParseHex(std::string_view digits, TColor& color) {
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    color = value;
    return true;
}

// 0x00BBGGRR → the 32-bit pixel (blue in the lowest byte), fourth byte 0.
uint32_t ColorToPixel(TColor c) {
    // Red moves from the low byte to the third and blue the other way, so 0x000000FF becomes
    // 0x00FF0000.
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Red is the low byte of a TColor, so the channels are taken in reverse byte order; the high byte
// is dropped.
QColor ToQColor(TColor c) { return QColor(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }

// Only pf8bit maps to grayscale; every other format is stored as 32-bit RGB.
QImage::Format QtFormat(TPixelFormat format) {
    return format == TPixelFormat::pf8bit ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
}

// New pixels are the given value (0 unless asked); QImage::fill would set the fourth byte of
// 32-bit pixels.
QImage NewImage(int width, int height, TPixelFormat format, uint32_t pixel = 0) {
    QImage image(width, height, QtFormat(format));
    // A failed allocation gives a null image, which is returned unfilled for the caller to check.
    if (image.isNull()) return image;
    for (int y = 0; y < height; ++y) {
        // The 32-bit fill goes pixel by pixel only for a nonzero value; otherwise memset writes
        // the low byte over the whole row, padding included, which for grayscale is that gray
        // level.
        if (format == TPixelFormat::pf32bit && pixel != 0)
            std::fill_n(reinterpret_cast<uint32_t*>(image.scanLine(y)), width, pixel);
        else
            std::memset(image.scanLine(y), static_cast<int>(pixel & 0xFF), static_cast<size_t>(image.bytesPerLine()));
    }
    return image;
}

// Where the 8-bit value of a masked channel starts and how wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    uint8_t Of(uint32_t value) const {
        // A zero mask gives a channel that always reads 0.
        if (max == 0) return 0;
        // Scales the field to 0..255 with rounding: a 5-bit field holding 16 gives (16 x 255 + 15)
        // / 31 = 132.
        return static_cast<uint8_t>((((value & mask) >> shift) * 255 + max / 2) / max);
    }
};

Channel MakeChannel(uint32_t mask) {
    Channel ch;
    ch.mask = mask;
    // Returning early keeps the loop below from searching for a set bit that a zero mask does not
    // have.
    if (mask == 0) return ch;
    while (!(mask >> ch.shift & 1)) ++ch.shift;
    // shift counts the zero bits below the mask and max is the mask moved down: 0x03E0 gives shift
    // 5 and max 31.
    ch.max = mask >> ch.shift;
    return ch;
}

uint32_t ReadLE(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    // Little-endian: the highest byte is read first and shifted up, so the bytes 01 02 03 give
    // 0x030201.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

}  // namespace

bool IdentToColor(std::string_view name, TColor& color) {
    // Linear search of the table; the first entry whose name matches wins.
    for (const auto& entry : kColorNames) {
        if (SameText(name, entry.name)) {
            color = entry.value;
            return true;
        }
    }
    return false;
}

bool ColorToIdent(TColor color, std::string& name) {
    for (const auto& entry : kColorNames) {
        if (entry.value == color) {
            name = entry.name;
            return true;
        }
    }
    return false;
}

// Tried in this order: a colour name, 0x-prefixed hex, $-prefixed hex, then a decimal integer;
// "$FF" and "0xff" both give 0xFF.
bool TryStringToColor(std::string_view text, TColor& color) {
    if (IdentToColor(text, color)) return true;
    // A bare "0x" or "$" is too short for these branches and falls through to TryStrToInt.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ParseHex(text.substr(2), color);
    if (text.size() > 1 && text[0] == '$') return ParseHex(text.substr(1), color);
    int32_t value = 0;
    if (!TryStrToInt(text, value)) return false;
    color = static_cast<TColor>(value);
    return true;
}

bool IsSanePictureSize(int64_t width, int64_t height) {
    // The && stops before the product unless both sides are already within kMaxPictureSide.
    return width >= 0 && height >= 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// ---------------------------------------------------------------- font

TFont::TFont() : Name(J("ＭＳ ゴシック")) {}

// Negative sizes are taken by magnitude, so -12 and 12 both give (12 x 96 + 36) / 72 = 16 pixels,
// and 0 is raised to 1 by the clamp.
int TFont::PixelSize() const {
    // points x 96 / 72, rounded to the nearest pixel; a size of 0 or less still draws.
    const int64_t points = std::llabs(static_cast<int64_t>(Size));
    const int64_t pixels = (points * 96 + 36) / 72;
    return static_cast<int>(std::clamp<int64_t>(pixels, 1, kMaxFontPixels));
}

// Four named faces map to fixed family names; any other name is converted to UTF-8 and passed on
// as it is.
std::string FontFamilyFor(const std::string& name) {
    // Built once on first use, because J runs at run time.
    static const std::array<std::pair<std::string, const char*>, 4> kMap{{
        {J("ＭＳ ゴシック"), "IPAGothic"},
        {J("ＭＳ Ｐゴシック"), "IPAPGothic"},
        {J("ＭＳ 明朝"), "IPAMincho"},
        {J("ＭＳ Ｐ明朝"), "IPAPMincho"},
    }};
    for (const auto& [from, to] : kMap)
        if (name == from) return to;
    return ToUtf8(name);
}

QFont TFont::ToQFont() const {
    QFont font(QString::fromStdString(FontFamilyFor(Name)));
    font.setPixelSize(PixelSize());
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    // With kerning and antialiasing off, glyphs are drawn hard-edged in the single Font colour.
    font.setKerning(false);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// ---------------------------------------------------------------- canvas

const QFont& TCanvas::CurrentQFont() {
    // The QFont is rebuilt only when Font differs from the copy kept in measured_, so repeated
    // measuring reuses one font, and changing any Font field before the next call is enough to
    // rebuild it.
    if (!qfont_ || !(measured_ == Font)) {
        qfont_ = std::make_unique<QFont>(Font.ToQFont());
        measured_ = Font;
    }
    return *qfont_;
}

// Width in pixels of the text after ToQ conversion, measured with the cached font.
int TCanvas::TextWidth(const std::string& text) {
    return QFontMetrics(CurrentQFont()).horizontalAdvance(ToQ(text));
}

int TCanvas::TextHeight(const std::string& /*text*/) {
    // The cell height of the font, also for an empty text, as the platform measures it.
    return QFontMetrics(CurrentQFont()).height();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    // An empty text or an empty picture draws nothing, not even the brush background.
    if (image_.isNull() || text.empty()) return;
    const QFont& font = CurrentQFont();
    const QFontMetrics metrics(font);
    const QString q = ToQ(text);
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // A solid brush fills the text's cell (its advance by the font height) before the glyphs; y is
    // the top of that cell, so the baseline lies ascent pixels lower.
    if (Brush.Style == TBrushStyle::bsSolid)
        painter.fillRect(x, y, metrics.horizontalAdvance(q), metrics.height(), ToQColor(Brush.Color));
    painter.setFont(font);
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(x, y + metrics.ascent(), q);
}

// The rectangle excludes its right and bottom edges and is clipped to the image: Left -5, Right 10
// on a 160-wide picture fills columns 0 to 9.
void TCanvas::FillRect(const TRect& rect) {
    const int left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, image_.width()), bottom = std::min(rect.Bottom, image_.height());
    if (left >= right || top >= bottom) return;
    // Grayscale images take Qt's gray level of the brush colour; 32-bit ones get the pixel with
    // its fourth byte 0, as NewImage makes it.
    if (image_.format() == QImage::Format_Grayscale8) {
        const auto gray = static_cast<uint8_t>(qGray(ToQColor(Brush.Color).rgb()));
        for (int y = top; y < bottom; ++y) std::memset(image_.scanLine(y) + left, gray, static_cast<size_t>(right - left));
        return;
    }
    const uint32_t pixel = ColorToPixel(Brush.Color);
    for (int y = top; y < bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image_.scanLine(y));
        std::fill(row + left, row + right, pixel);
    }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    if (image_.isNull() || bitmap.Empty()) return;
    QPainter painter(&image_);
    // Source composition replaces the pixels instead of blending; ToQImage has already made every
    // 32-bit pixel opaque.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, y, bitmap.ToQImage());
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& bitmap) {
    if (image_.isNull() || bitmap.Empty()) return;
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The bitmap is scaled to a size of Right-Left by Bottom-Top.
    painter.drawImage(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), bitmap.ToQImage());
}

TColor TCanvas::Pixel(int x, int y) const {
    // 0xFFFFFFFF outside the image cannot be confused with a real pixel, since both branches below
    // give a zero high byte.
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0xFFFFFFFF;
    if (image_.format() == QImage::Format_Grayscale8) return image_.constScanLine(y)[x] * 0x010101u;
    const uint32_t p = reinterpret_cast<const uint32_t*>(image_.constScanLine(y))[x];
    // Inverse of ColorToPixel: the fourth byte is dropped and red and blue are swapped back.
    return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
}

// ---------------------------------------------------------------- bitmap

TBitmap::TBitmap(TPixelFormat format) : format_(format), canvas_(std::make_unique<TCanvas>(image_)) {}

TBitmap::~TBitmap() = default;

// New pixels are 0.
bool TBitmap::SetSize(int width, int height) { return SetSizeFilled(width, height, 0); }

// Negative sizes count as 0, and a zero side leaves a null image and reports success; a refused or
// unallocatable size returns false and keeps the old picture.
bool TBitmap::SetSizeFilled(int width, int height, uint32_t pixel) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (!IsSanePictureSize(width, height)) return false;
    if (width == 0 || height == 0) {
        image_ = QImage();
        return true;
    }
    QImage image = NewImage(width, height, format_, pixel);
    if (image.isNull()) return false;
    image_ = std::move(image);
    return true;
}

// Conversion to the bitmap's own format means a 32-bit picture loaded into a pf8bit bitmap becomes
// grayscale; on failure the current image stays.
bool TBitmap::SetFromQImage(const QImage& image) {
    if (image.isNull() || !IsSanePictureSize(image.width(), image.height())) return false;
    QImage converted = image.convertToFormat(QtFormat(format_));
    if (converted.isNull()) return false;
    image_ = std::move(converted);
    return true;
}

QImage TBitmap::ToQImage() const {
    QImage copy;
    CopyOpaqueTo(copy);
    return copy;
}

void TBitmap::CopyOpaqueTo(QImage& target) const {
    // Only 32-bit pictures need the fourth byte forced to 0xFF, because they keep it 0; other
    // formats are copied whole.
    if (format_ != TPixelFormat::pf32bit || image_.isNull()) {
        target = image_.copy();
        return;
    }
    // target is reused without reallocating when it already has this size and format.
    if (target.size() != image_.size() || target.format() != image_.format())
        target = QImage(image_.size(), image_.format());
    if (target.isNull()) return;
    for (int y = 0; y < image_.height(); ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
        auto* to = reinterpret_cast<uint32_t*>(target.scanLine(y));
        for (int x = 0; x < image_.width(); ++x) to[x] = from[x] | 0xFF000000u;
    }
}

// ---------------------------------------------------------------- device-independent bitmaps

namespace {

struct DibLayout {
    int width = 0, height = 0;
    bool topDown = false;
    int bitCount = 0;
    // Bytes per row, rounded up to a multiple of four.
    int64_t stride = 0;
    std::vector<uint32_t> palette;  // pixels, for 1-8 bits
    Channel red, green, blue;      // for 16 and 32 bits
};

// The table follows biSize bytes of header and may be shorter than the full 2^bitCount: with 8
// bits and biClrUsed 16, 16 entries are read and the other 240 stay black; a biClrUsed above the
// full count is cut to it.
bool ReadPalette(DibLayout& dib, const spi::BITMAPINFOHEADER& h, const uint8_t* info, size_t infoSize) {
    const uint32_t full = 1u << dib.bitCount;
    const uint32_t count = h.biClrUsed == 0 ? full : std::min(h.biClrUsed, full);
    if (h.biSize + uint64_t{count} * 4 > infoSize) return false;
    const uint8_t* table = info + h.biSize;
    // All 2^bitCount entries exist, so any index DibPixel takes from the bits lands inside the
    // table.
    dib.palette.assign(full, 0);
    for (uint32_t i = 0; i < count; ++i)
        dib.palette[i] = ReadLE(table + i * 4, 3);  // blue, green, red
    return true;
}

bool ReadMasks(DibLayout& dib, const spi::BITMAPINFOHEADER& h, const uint8_t* info, size_t infoSize) {
    uint32_t r = 0, g = 0, b = 0;
    if (h.biCompression == spi::BI_BITFIELDS) {
        // The three masks follow the 40-byte header; larger headers hold them at the same place.
        if (infoSize < 52) return false;
        r = ReadLE(info + 40, 4);
        g = ReadLE(info + 44, 4);
        b = ReadLE(info + 48, 4);
    } else if (dib.bitCount == 16) {
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    } else {
        r = 0xFF0000, g = 0xFF00, b = 0xFF;
    }
    dib.red = MakeChannel(r);
    dib.green = MakeChannel(g);
    dib.blue = MakeChannel(b);
    return true;
}

bool ReadLayout(DibLayout& dib, const uint8_t* info, size_t infoSize, size_t bitsSize) {
    spi::BITMAPINFOHEADER h;
    if (!info || infoSize < sizeof h) return false;
    std::memcpy(&h, info, sizeof h);
    if (h.biSize < sizeof h || h.biSize > infoSize) return false;
    // INT32_MIN is refused because its negation below would overflow; a negative height means the
    // rows are stored top-down.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    dib.width = h.biWidth;
    dib.topDown = h.biHeight < 0;
    dib.height = dib.topDown ? -h.biHeight : h.biHeight;
    if (!IsSanePictureSize(dib.width, dib.height)) return false;
    dib.bitCount = h.biBitCount;
    switch (dib.bitCount) {
        case 1: case 4: case 8:
            if (h.biCompression != spi::BI_RGB || !ReadPalette(dib, h, info, infoSize)) return false;
            break;
        case 16: case 32:
            if (h.biCompression != spi::BI_RGB && h.biCompression != spi::BI_BITFIELDS) return false;
            if (!ReadMasks(dib, h, info, infoSize)) return false;
            break;
        case 24:
            if (h.biCompression != spi::BI_RGB) return false;
            break;
        default:
            return false;
    }
    // Three pixels at 24 bits: (72 + 31) / 32 x 4 = 12 bytes per row.
    dib.stride = (int64_t{dib.width} * dib.bitCount + 31) / 32 * 4;
    // Every row must lie within bitsSize, so DibPixel never reads past the bits.
    return dib.stride * dib.height <= static_cast<int64_t>(bitsSize);
}

uint32_t DibPixel(const DibLayout& dib, const uint8_t* row, int x) {
    switch (dib.bitCount) {
        // At 1 bit pixel 0 is the top bit of its byte, and at 4 bits it is the high nibble.
        case 1: return dib.palette[row[x >> 3] >> (7 - (x & 7)) & 1];
        case 4: return dib.palette[row[x >> 1] >> ((x & 1) ? 0 : 4) & 0x0F];
        case 8: return dib.palette[row[x]];
        // The three stored bytes are blue, green, red, which read little-endian is already the
        // pixel.
        case 24: return ReadLE(row + x * 3, 3);
        default: {
            const uint32_t v = ReadLE(row + x * (dib.bitCount / 8), dib.bitCount / 8);
            return uint32_t{dib.red.Of(v)} << 16 | uint32_t{dib.green.Of(v)} << 8 | dib.blue.Of(v);
        }
    }
}

}  // namespace

// Decodes at 32 bits, then SetFromQImage converts to the bitmap's format; a bad header or short
// data returns false and leaves the bitmap unchanged.
bool SetDIBits(TBitmap& bitmap, const void* info, size_t infoSize, const void* bits, size_t bitsSize) {
    DibLayout dib;
    if (!bits || !ReadLayout(dib, static_cast<const uint8_t*>(info), infoSize, bitsSize)) return false;
    QImage image = NewImage(dib.width, dib.height, TPixelFormat::pf32bit);
    if (image.isNull()) return false;
    const auto* data = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < dib.height; ++y) {
        // Bottom-up DIBs store the picture's last row first.
        const uint8_t* src = data + (dib.topDown ? y : dib.height - 1 - y) * dib.stride;
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < dib.width; ++x) dst[x] = DibPixel(dib, src, x);
    }
    return bitmap.SetFromQImage(image);
}

// ---------------------------------------------------------------- BMP files

namespace {

constexpr int64_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // the oldest info header: 16-bit sizes, 3-byte colours
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3;

// Where the parts of a BMP file lie; CheckBmp has made sure each lies inside the data.
struct BmpLayout {
    int width = 0, height = 0;
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = kBiRgb;
    int64_t palette = 0;  // first colour of the table
    int colors = 0;
    int colorBytes = 4;
    int64_t rows = 0;  // first pixel byte
};

// cutShort is kept apart from invalid so the loader can report data that ends early with its own
// message.
enum class BmpCheck { ok, invalid, cutShort };

bool IsRle(const BmpLayout& bmp) { return bmp.compression == kBiRle8 || bmp.compression == kBiRle4; }

int64_t Stride(const BmpLayout& bmp) { return (int64_t{bmp.width} * bmp.bitCount + 31) / 32 * 4; }

// The five accepted info-header sizes; any other is refused before its fields are read.
bool KnownInfoSize(uint32_t size) {
    return size == kCoreHeaderSize || size == 40 || size == 64 || size == 108 || size == 124;
}

// The info header's own fields. The height is read as 64 bits so that its sign can go
// without overflow; sizes beyond what we show are refused here, before anything is allocated.
bool ReadInfoHeader(const uint8_t* info, uint32_t infoSize, BmpLayout& bmp, uint32_t& colorsUsed) {
    int64_t width = 0, height = 0;
    uint32_t planes = 0;
    if (infoSize == kCoreHeaderSize) {
        // The core header's sizes are unsigned 16-bit, so its pictures are always bottom-up and
        // never compressed.
        width = ReadLE(info + 4, 2);
        height = ReadLE(info + 6, 2);
        planes = ReadLE(info + 8, 2);
        bmp.bitCount = static_cast<int>(ReadLE(info + 10, 2));
        bmp.colorBytes = 3;
    } else {
        // Read through int32_t so that the sign of the height survives.
        width = static_cast<int32_t>(ReadLE(info + 4, 4));
        height = static_cast<int32_t>(ReadLE(info + 8, 4));
        planes = ReadLE(info + 12, 2);
        bmp.bitCount = static_cast<int>(ReadLE(info + 14, 2));
        bmp.compression = ReadLE(info + 16, 4);
        // Only the larger headers have a colours-used field; the caller's 0 means a full table.
        colorsUsed = ReadLE(info + 32, 4);
    }
    if (planes != 1 || width <= 0 || height == 0) return false;
    bmp.topDown = height < 0;
    height = std::abs(height);
    if (!IsSanePictureSize(width, height)) return false;
    bmp.width = static_cast<int>(width);
    bmp.height = static_cast<int>(height);
    return true;
}

// Depth and compression that go together; run-length pictures are stored bottom-up only.
bool KnownEncoding(const BmpLayout& bmp, uint32_t infoSize) {
    // Any other compression code is refused, so neither decoder sees it.
    switch (bmp.compression) {
        case kBiRgb:
            return bmp.bitCount == 1 || bmp.bitCount == 4 || bmp.bitCount == 8 || bmp.bitCount == 16 ||
                   bmp.bitCount == 24 || bmp.bitCount == 32;
        case kBiRle8: return bmp.bitCount == 8 && !bmp.topDown;
        case kBiRle4: return bmp.bitCount == 4 && !bmp.topDown;
        case kBiBitFields: return (bmp.bitCount == 16 || bmp.bitCount == 32) && infoSize != 64;
        default: return false;
    }
}

// Reads the headers and checks every size and position in them against the data, so that
// the decoder is never handed a picture whose pixels are not all there.
BmpCheck CheckBmp(const uint8_t* data, int64_t size, BmpLayout& bmp) {
    // Data without the signature is invalid, while data that has it but ends early is cut short.
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return BmpCheck::invalid;
    if (size < kFileHeaderSize + 4) return BmpCheck::cutShort;
    const uint32_t infoSize = ReadLE(data + kFileHeaderSize, 4);
    if (!KnownInfoSize(infoSize)) return BmpCheck::invalid;
    // All of the info header must be present before its fields are read.
    if (kFileHeaderSize + infoSize > size) return BmpCheck::cutShort;
    uint32_t colorsUsed = 0;
    if (!ReadInfoHeader(data + kFileHeaderSize, infoSize, bmp, colorsUsed) || !KnownEncoding(bmp, infoSize))
        return BmpCheck::invalid;
    int64_t end = kFileHeaderSize + infoSize;
    if (bmp.compression == kBiBitFields && infoSize == 40) end += 12;  // the three masks follow
    if (bmp.bitCount <= 8) {
        // A zero count means a full table of 2^bitCount, and more than 256 is refused: a 4-bit
        // picture with colorsUsed 0 has 16 entries of 4 bytes, 64 bytes after the header.
        const uint32_t colors = colorsUsed != 0 ? colorsUsed : 1u << bmp.bitCount;
        if (colors > 256) return BmpCheck::invalid;
        bmp.palette = end;
        bmp.colors = static_cast<int>(colors);
        end += int64_t{bmp.colors} * bmp.colorBytes;
    }
    if (end > size) return BmpCheck::cutShort;
    // An offset of 0 means the rows follow the colour table; any other must not point into it.
    const uint32_t offset = ReadLE(data + 10, 4);
    bmp.rows = offset == 0 ? end : int64_t{offset};
    if (bmp.rows < end) return BmpCheck::invalid;
    if (bmp.rows > size) return BmpCheck::cutShort;
    // Run-length data has no fixed length, so ExpandRle checks its bounds while expanding.
    if (!IsRle(bmp) && bmp.rows + Stride(bmp) * bmp.height > size) return BmpCheck::cutShort;
    return BmpCheck::ok;
}

// Everything from the stream's position on.
QByteArray ReadRest(TStream& stream) {
    // A stream already past its end gives an empty array instead of a negative size, and a short
    // read trims the array to what arrived.
    const int64_t left = std::max<int64_t>(stream.Size() - stream.Position(), 0);
    QByteArray data(static_cast<qsizetype>(left), '\0');
    const int64_t got = stream.Read(data.data(), data.size());
    data.resize(static_cast<qsizetype>(std::max<int64_t>(got, 0)));
    return data;
}

QImage DecodeWithQt(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Naming the format makes Qt read the data as BMP instead of guessing from the contents.
    QImageReader reader(&buffer, "BMP");
    return reader.read();
}

// The colour table, every index beyond it black.
QList<QRgb> ColorTable(const uint8_t* data, const BmpLayout& bmp) {
    // 256 entries, so any 8-bit index the codes produce has a colour; each stored entry is blue,
    // green, red.
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < bmp.colors; ++i) {
        const uint8_t* c = data + bmp.palette + int64_t{i} * bmp.colorBytes;
        table[i] = qRgb(c[2], c[1], c[0]);
    }
    return table;
}

// Where run-length codes put their pixels: x from the left, y from the bottom row. Pixels
// past a row's end are dropped.
class RlePen {
public:
    explicit RlePen(QImage& image) : image_(image) {}
    bool Done() const { return y_ >= image_.height(); }
    void Put(uint8_t index) {
        if (x_ >= image_.width()) return;
        image_.scanLine(image_.height() - 1 - y_)[x_++] = index;
    }
    void NextLine() { x_ = 0, ++y_; }
    // x is clamped to the row end, so later Puts on that row are dropped; y is not clamped, and a
    // move past the top row makes Done true.
    void Move(int dx, int dy) { x_ = std::min(x_ + dx, image_.width()), y_ += dy; }

private:
    QImage& image_;
    int x_ = 0, y_ = 0;
};

// Pixel i of a byte holding two (RLE4), high half first.
uint8_t Nibble(uint8_t byte, int i) { return static_cast<uint8_t>(i % 2 ? byte & 0x0F : byte >> 4); }

// Expands RLE8 or RLE4 codes into the (zeroed) indexed picture; pixels the codes skip keep
// index 0. False when the data ends before the codes reach the end of the picture.
bool ExpandRle(const uint8_t* data, int64_t size, const BmpLayout& bmp, QImage& image) {
    const bool four = bmp.compression == kBiRle4;
    RlePen pen(image);
    // Each code is two bytes: a nonzero count repeats the value, while a zero count escapes, with
    // 0 ending the line, 1 ending the picture, 2 moving by the next two bytes and any other value
    // starting a literal run.
    for (int64_t at = bmp.rows; !pen.Done();) {
        // Running out of bytes before the last row or an end code reports the picture as cut
        // short.
        if (at + 2 > size) return false;
        const int count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        // In RLE4 the two nibbles alternate: count 5 with value 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (int i = 0; i < count; ++i) pen.Put(four ? Nibble(value, i) : value);
        } else if (value == 0) {
            pen.NextLine();
        } else if (value == 1) {
            // An end code counts as complete even with rows left over; those rows keep index 0.
            return true;
        } else if (value == 2) {
            if (at + 2 > size) return false;
            pen.Move(data[at], data[at + 1]);
            at += 2;
        } else {
            // A literal run of `value` pixels, its bytes padded to an even count.
            const int64_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > size) return false;
            for (int i = 0; i < value; ++i) pen.Put(four ? Nibble(data[at + i / 2], i) : data[at + i]);
            // An RLE4 literal of 5 pixels takes 3 bytes, padded to 4.
            at += (bytes + 1) / 2 * 2;
        }
    }
    return true;
}

BmpCheck DecodeRle(const uint8_t* data, int64_t size, const BmpLayout& bmp, QImage& image) {
    image = QImage(bmp.width, bmp.height, QImage::Format_Indexed8);
    if (image.isNull()) return BmpCheck::invalid;
    image.setColorTable(ColorTable(data, bmp));
    // Cleared here because a new QImage's pixels are not initialised, so skipped pixels take
    // colour 0.
    for (int y = 0; y < bmp.height; ++y) std::memset(image.scanLine(y), 0, static_cast<size_t>(bmp.width));
    return ExpandRle(data, size, bmp, image) ? BmpCheck::ok : BmpCheck::cutShort;
}

// Qt decodes what is stored plainly: CheckBmp has seen that all of its rows are there.
BmpCheck Decode(const QByteArray& data, const BmpLayout& bmp, QImage& image) {
    if (IsRle(bmp)) return DecodeRle(reinterpret_cast<const uint8_t*>(data.constData()), data.size(), bmp, image);
    image = DecodeWithQt(data);
    // A decoded picture whose size differs from the header's counts as invalid.
    return image.size() == QSize(bmp.width, bmp.height) ? BmpCheck::ok : BmpCheck::invalid;
}

}  // namespace

// Reads from the stream's position to its end. Data that ends early and data that is invalid raise
// Exception with two different messages, and in both cases the bitmap keeps its old picture.
void TBitmap::LoadFromStream(TStream& stream) {
    const QByteArray data = ReadRest(stream);
    BmpLayout bmp;
    QImage image;
    BmpCheck check = CheckBmp(reinterpret_cast<const uint8_t*>(data.constData()), data.size(), bmp);
    if (check == BmpCheck::ok) check = Decode(data, bmp, image);
    if (check == BmpCheck::cutShort) throw Exception(J("ビットマップ イメージのデータが途中で切れています"));
    if (check != BmpCheck::ok || !SetFromQImage(image)) throw Exception(J("ビットマップ イメージは有効ではありません"));
}

void TBitmap::LoadFromFile(const std::filesystem::path& path) {
    // The file is opened for reading and loaded as a BMP stream.
    TFileStream stream(path, FileMode::OpenRead);
    LoadFromStream(stream);
}

}  // namespace plat
