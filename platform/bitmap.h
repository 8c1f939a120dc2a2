// Bitmaps, their canvas and fonts: a picture of 32-bit pixels
// (blue, green, red, fourth byte) or 8-bit values, drawn on through Qt. Text is drawn without
// anti-aliasing at points x 96 / 72 pixels, so pictures do not depend on the screen.
// Colours are 0x00BBGGRR values; the system colours are fixed values.
#ifndef PLATFORM_BITMAP_H
#define PLATFORM_BITMAP_H

#include <QFont>
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphic.h"


namespace plat {

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF;

// A colour name of the table ("clRed", system colours included) to its value.
bool IdentToColor(std::string_view name, TColor& color);
// The first name of the table with this value; false when none has it.
bool ColorToIdent(TColor color, std::string& name);
// A colour name, or a number ("0x" or "$" followed by hexadecimal digits, or decimal).
bool TryStringToColor(std::string_view text, TColor& color);

// The biggest picture any loader accepts; larger sizes are refused before allocating.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{1} << 26;
bool IsSanePictureSize(int64_t width, int64_t height);

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SHIFTJIS_CHARSET = 128;

class TFont {
public:
    TFont();
    std::string Name;           // code page 932, as documents hold it
    int32_t Size = 10;          // points
    TColor Color = clBlack;
    TFontStyles Style = 0;
    uint8_t Charset = DEFAULT_CHARSET;

    void Assign(const TFont& other) { *this = other; }
    // Pixel size of the em square at 96 dots per inch.
    int PixelSize() const;
    // The Qt font to draw with: Japanese font names mapped to the installed ones, no anti-aliasing.
    QFont ToQFont() const;
    bool operator==(const TFont&) const = default;
};

// The font family Qt draws a font name with ("ＭＳ ゴシック" → "IPAGothic" ...), as UTF-8.
std::string FontFamilyFor(const std::string& name);

enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TBitmap;

// Draws on the picture it belongs to.
class TCanvas {
public:
    explicit TCanvas(QImage& image) : image_(image) {}
    TFont Font;
    TBrush Brush;

    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // Text with its cell's top left at x,y; a solid brush fills the cell first.
    void TextOut(int x, int y, const std::string& text);
    void FillRect(const TRect& rect);
    void Draw(int x, int y, const TBitmap& bitmap);
    void StretchDraw(const TRect& rect, const TBitmap& bitmap);
    TColor Pixel(int x, int y) const;

private:
    QImage& image_;
    // The metrics of the last font asked about: measuring a growing run asks again and again.
    TFont measured_;
    std::unique_ptr<QFont> qfont_;
    const QFont& CurrentQFont();
};

enum class TPixelFormat { pf8bit, pf32bit };

class TBitmap : public TGraphic {
public:
    explicit TBitmap(TPixelFormat format = TPixelFormat::pf32bit);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    TPixelFormat PixelFormat() const { return format_; }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // New pixels are 0 (32-bit: black with fourth byte 0); false when the size is refused
    // (beyond the sane bound, or out of memory) and the picture is left as it was.
    bool SetSize(int width, int height);
    // The same with every new pixel set to pixel (32-bit) or its low byte (8-bit), in one pass.
    bool SetSizeFilled(int width, int height, uint32_t pixel);
    // Row y, top row first: 4 bytes a pixel (pf32bit) or one (pf8bit).
    uint8_t* ScanLine(int y) { return image_.scanLine(y); }
    const uint8_t* ScanLine(int y) const { return image_.constScanLine(y); }
    uint32_t* Row32(int y) { return reinterpret_cast<uint32_t*>(image_.scanLine(y)); }
    const uint32_t* Row32(int y) const { return reinterpret_cast<const uint32_t*>(image_.constScanLine(y)); }
    TCanvas& Canvas() { return *canvas_; }

    // A BMP picture from the stream's position to its end: 1 to 32 bits, rows bottom-up or
    // top-down, plain, bit fields or run-length coded. Every size in the headers is checked
    // against the data first; data that is no valid bitmap, or ends before all its pixels,
    // raises plat::Exception and leaves the bitmap as it was.
    void LoadFromStream(TStream& stream) override;
    void LoadFromFile(const std::filesystem::path& path);
    // An opaque copy for showing on screen (the fourth byte is not alpha here).
    QImage ToQImage() const;
    // The same into target, whose pixels are reused when it already has this size and format:
    // one pass over the picture, no new image.
    void CopyOpaqueTo(QImage& target) const;
    // Takes a decoded picture (any format) as this bitmap's pixels.
    bool SetFromQImage(const QImage& image);

private:
    TPixelFormat format_;
    QImage image_;
    std::unique_ptr<TCanvas> canvas_;
};

// Sets the bitmap from a device-independent bitmap (header with its colour table, and the
// pixel rows): 1, 4, 8, 16, 24 and 32 bits, palettes, bottom-up and top-down rows, uncompressed
// or bit fields. Every size is checked against the given block sizes; false leaves the bitmap
// as it was.
bool SetDIBits(TBitmap& bitmap, const void* info, size_t infoSize, const void* bits, size_t bitsSize);

}  // namespace plat

#endif
