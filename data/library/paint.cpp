/*
 * Draws anti-aliased pictures and encodes them as PNG. A Shape pairs a signed distance function
 * (negative inside, zero on the edge) with a bounding box, and the combinators build new distance
 * functions and boxes from old ones. Canvas keeps straight-alpha float RGBA pixels: Fill samples a
 * shape's distance at every pixel centre inside its padded box and composites the covered amount
 * source-over. Rgba8 turns the pixels into bytes, EncodePng packs those bytes into the smallest
 * fitting PNG layout and writes it to memory through libpng, and WriteFileBytes puts the result on
 * disk through plat::ReplaceFile.
 */
#include "data/library/paint.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/files.h"

namespace paint {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Rounds to the nearest byte after clamping, so 0.5 gives lround(127.5) = 128 and values outside
// 0..1 give 0 or 255.
uint8_t To8(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Projects the point onto the segment with t clamped to 0..1, so points past either end measure to
// that end; a zero-length segment measures to a. Example: (5, 3) against (0, 0)–(10, 0) gives t =
// 0.5 and distance 3.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float t = length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A shape with no extent yet, so that the first Extend sets its bounds.
Shape Unbounded() {
    Shape shape;
    // max and lowest make the first min/max in Extend replace each bound; if nothing extends the
    // shape, its box stays inverted.
    shape.left = shape.top = std::numeric_limits<float>::max();
    shape.right = shape.bottom = std::numeric_limits<float>::lowest();
    return shape;
}

void Extend(Shape& shape, float left, float top, float right, float bottom) {
    shape.left = std::min(shape.left, left);
    shape.top = std::min(shape.top, top);
    shape.right = std::max(shape.right, right);
    shape.bottom = std::max(shape.bottom, bottom);
}

}  // namespace

// Divides each 0–255 channel by 255 without clamping, so 255 becomes 1.0 and 128 about 0.502.
Color Rgb(int r, int g, int b, int a) {
    return Color{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                 static_cast<float>(a) / 255.0f};
}

// ---------------------------------------------------------------- shapes

Shape Circle(float cx, float cy, float radius) {
    // Distance from the centre minus the radius, so it is negative inside and its box is the
    // circle's square.
    return Shape{[=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, cx - radius, cy - radius,
                 cx + radius, cy + radius};
}

Shape Ellipse(float cx, float cy, float rx, float ry) {
    // Scaled circle distance: exact on the axes and close enough elsewhere for a one-pixel edge.
    const float scale = std::min(rx, ry);
    // Example: rx = 4, ry = 2 gives scale 2; the point (cx, cy + 3) gives (1.5 − 1) × 2 = 1,
    // exactly one pixel outside.
    return Shape{[=](float x, float y) { return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * scale; },
                 cx - rx, cy - ry, cx + rx, cy + ry};
}

Shape Box(float left, float top, float right, float bottom) { return RoundBox(left, top, right, bottom, 0); }

Shape RoundBox(float left, float top, float right, float bottom, float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // hx and hy are half the size of the inner box whose corners are the rounding circles'
    // centres; the radius is added back at the end.
    const float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    return Shape{[=](float x, float y) {
                     const float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
                     const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                     // Outside, the Euclidean distance past the inner box; inside, the negative
                     // depth. Example: box 0..10 with radius 2 gives hx = 3; the centre has qx =
                     // qy = −3, so −3 − 2 = −5, five pixels from the edge.
                     return outside + std::min(std::max(qx, qy), 0.0f) - radius;
                 },
                 left, top, right, bottom};
}

Shape Capsule(float x0, float y0, float x1, float y1, float radius) {
    // A segment thickened by the radius; the box is the ends' box grown by the radius on every
    // side.
    return Shape{[=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) - radius; },
                 std::min(x0, x1) - radius, std::min(y0, y1) - radius, std::max(x0, x1) + radius,
                 std::max(y0, y1) + radius};
}

Shape Polygon(std::vector<Point> points) {
    Shape shape = Unbounded();
    for (const Point& p : points) Extend(shape, p.x, p.y, p.x, p.y);
    // The distance is to the nearest edge, with its sign from an even-odd count of edge crossings;
    // an empty point list never enters the loop and reads as far outside everywhere.
    shape.distance = [points = std::move(points)](float x, float y) {
        float nearest = std::numeric_limits<float>::max();
        bool inside = false;
        // j starts at the last vertex, so the first pass measures the closing edge from the last
        // point back to the first.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            nearest = std::min(nearest, SegmentDistance(x, y, a.x, a.y, b.x, b.y));
            // An edge counts when it straddles the sample's y (one end above, one not), which also
            // keeps b.y − a.y nonzero; it toggles when its crossing x lies right of the sample.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside ? -nearest : nearest;
    };
    return shape;
}

// The smallest part distance wins, and the box covers every part's box.
Shape Union(std::initializer_list<Shape> shapes) {
    std::vector<Shape> parts(shapes);
    Shape shape = Unbounded();
    for (const Shape& s : parts) Extend(shape, s.left, s.top, s.right, s.bottom);
    shape.distance = [parts = std::move(parts)](float x, float y) {
        float d = std::numeric_limits<float>::max();
        for (const Shape& s : parts) d = std::min(d, s.distance(x, y));
        return d;
    };
    return shape;
}

Shape Intersect(const Shape& a, const Shape& b) {
    // Inside both means the larger distance is negative; the box is the overlap of the two boxes.
    return Shape{[a, b](float x, float y) { return std::max(a.distance(x, y), b.distance(x, y)); },
                 std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

Shape Subtract(const Shape& a, const Shape& b) {
    // Negating b turns its inside into outside, so the maximum keeps only a's points outside b;
    // a's box still bounds the result.
    return Shape{[a, b](float x, float y) { return std::max(a.distance(x, y), -b.distance(x, y)); }, a.left, a.top,
                 a.right, a.bottom};
}

// Subtracting by pushes the zero edge out by that many pixels, and the box grows to match.
Shape Grow(const Shape& shape, float by) {
    return Shape{[shape, by](float x, float y) { return shape.distance(x, y) - by; }, shape.left - by,
                 shape.top - by, shape.right + by, shape.bottom + by};
}

Shape Translate(const Shape& shape, float dx, float dy) {
    // Samples the original at the point moved back by the offset.
    return Shape{[shape, dx, dy](float x, float y) { return shape.distance(x - dx, y - dy); }, shape.left + dx,
                 shape.top + dy, shape.right + dx, shape.bottom + dy};
}

// ---------------------------------------------------------------- canvas

Canvas::Canvas(int width, int height, Color fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// Source-over blending on straight (not premultiplied) colour, with coverage scaling the source
// alpha. Example: white at a = 0.5 over opaque black gives outA = 1 and r = 0.5. The pixel index
// is not range-checked, so callers must pass a pixel inside the canvas.
void Canvas::Blend(int x, int y, Color color, float coverage) {
    Color& d = pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    const float a = Clamp01(color.a * coverage);
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) {
        d = kClear;
        return;
    }
    d.r = (color.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (color.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (color.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Canvas::Fill(const Shape& shape, Color color, bool smooth) {
    // The box is widened to whole pixels plus one more on each side and clipped to the canvas,
    // because an anti-aliased edge reaches half a pixel past the shape.
    const int x0 = std::max(0, static_cast<int>(std::floor(shape.left)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(shape.top)) - 1);
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(shape.right)) + 1);
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(shape.bottom)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Pixel centres sit at half coordinates.
            const float d = shape.distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // A centre on the edge gets 0.5; d ≤ −0.5 covers fully and d ≥ 0.5 not at all. Without
            // smooth, only centres strictly inside are painted, at full strength.
            const float coverage = smooth ? Clamp01(0.5f - d) : (d < 0 ? 1.0f : 0.0f);
            if (coverage > 0) Blend(x, y, color, coverage);
        }
    }
}

void Canvas::FillOutlined(const Shape& shape, Color color, Color line, float width, bool smooth) {
    // The grown shape goes down first in the line colour, then the shape paints over its middle,
    // so only a ring width pixels wide outside the edge shows the line.
    Fill(Grow(shape, width), line, smooth);
    Fill(shape, color, smooth);
}

void Canvas::Bands(int left, int top, int right, int bottom, const std::vector<Color>& colors) {
    if (colors.empty() || bottom <= top) return;
    const int count = static_cast<int>(colors.size());
    for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y) {
        // Splits rows top..bottom into equal bands, one colour each. Example: top 0, bottom 10,
        // three colours: y = 3 gives 9 / 10 = 0, y = 4 gives 1, y = 9 gives 2.
        const int band = std::min(count - 1, (y - top) * count / (bottom - top));
        for (int x = std::max(left, 0); x < std::min(right, width_); ++x) Blend(x, y, colors[static_cast<size_t>(band)], 1);
    }
}

void Canvas::Set(int x, int y, Color color) {
    // Replaces the pixel without blending; coordinates off the canvas are ignored.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = color;
}

Color Canvas::Get(int x, int y) const {
    // Off the canvas reads as kClear, so callers may sample past the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kClear;
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Canvas::Paste(const Canvas& other, int x, int y) {
    for (int sy = 0; sy < other.height_; ++sy)
        for (int sx = 0; sx < other.width_; ++sx) {
            const int dx = x + sx, dy = y + sy;
            // Blends each source pixel over this canvas at the offset, skipping pixels that fall
            // off it.
            if (dx >= 0 && dy >= 0 && dx < width_ && dy < height_) Blend(dx, dy, other.Get(sx, sy), 1);
        }
}

std::vector<uint8_t> Canvas::Rgba8() const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * 4);
    for (const Color& c : pixels_) {
        const uint8_t a = To8(c.a);
        // Every fully transparent pixel gives 0, 0, 0, 0 whatever colour it held.
        if (a == 0) {
            out.insert(out.end(), {0, 0, 0, 0});
        } else {
            out.insert(out.end(), {To8(c.r), To8(c.g), To8(c.b), a});
        }
    }
    return out;
}

// ---------------------------------------------------------------- PNG

namespace {

struct PngWrite {
    // Owns libpng's write and info structs; either can stay null when creation fails, which
    // EncodePng checks before use.
    PngWrite() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWrite() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    // libpng's output callback; the io pointer is the vector that png_set_write_fn was given.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

struct PngLayout {
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    std::vector<png_color> palette;
};

// Holds libpng's error jump; nothing here needs a destructor, so a longjmp skips no clean-up.
bool WriteRows(png_structp png, png_infop info, int width, int height, const PngLayout& layout, png_bytepp rows) {
    // libpng jumps back here on any error, and the function then returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.bitDepth,
                 layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
        // Palette rows compress best unfiltered.
        png_set_filter(png, 0, PNG_FILTER_NONE);
    }
    // Level 9 is zlib's strongest compression.
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width <= 0 || height <= 0 || rgba.size() != count * 4) throw std::invalid_argument("EncodePng: bad picture size");

    bool opaque = true;
    std::map<std::tuple<uint8_t, uint8_t, uint8_t>, int> colors;
    for (size_t i = 0; i < count; ++i) {
        if (rgba[i * 4 + 3] != 255) opaque = false;
        // The colour set stops growing at 257 entries, enough to know a palette will not fit,
        // which keeps the map small on big pictures.
        if (colors.size() <= 256) colors.emplace(std::make_tuple(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]), 0);
    }

    PngLayout layout;
    size_t rowBytes = 0;
    std::vector<uint8_t> packed;
    // A palette is used only when every pixel is fully opaque, since no transparency chunk is
    // written, and at most 256 colours occur.
    if (opaque && colors.size() <= 256) {
        layout.colorType = PNG_COLOR_TYPE_PALETTE;
        const size_t n = colors.size();
        // Example: three colours need 2 bits, packing four pixels per byte.
        layout.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
        int index = 0;
        // The map orders colours by their RGB tuple, so palette indices follow that sorted order.
        for (auto& [color, slot] : colors) {
            slot = index++;
            layout.palette.push_back(png_color{std::get<0>(color), std::get<1>(color), std::get<2>(color)});
        }
        const int perByte = 8 / layout.bitDepth;
        // Rounds up to whole bytes: width 5 at four pixels per byte takes 2 bytes.
        rowBytes = (static_cast<size_t>(width) + static_cast<size_t>(perByte) - 1) / static_cast<size_t>(perByte);
        packed.assign(rowBytes * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
                const int value = colors.at(std::make_tuple(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]));
                // Example: at 2 bits, x % 4 = 0 shifts by 6 and x % 4 = 3 by 0.
                const int shift = 8 - layout.bitDepth * (x % perByte + 1);  // leftmost pixel in the high bits
                packed[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / perByte)] |=
                    static_cast<uint8_t>(value << shift);
            }
    } else if (opaque) {
        layout.colorType = PNG_COLOR_TYPE_RGB;
        rowBytes = static_cast<size_t>(width) * 3;
        packed.reserve(count * 3);
        // Every alpha is 255 here, so only the colour bytes are kept.
        for (size_t i = 0; i < count; ++i) packed.insert(packed.end(), {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]});
    } else {
        layout.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        rowBytes = static_cast<size_t>(width) * 4;
        packed = rgba;
    }

    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // The row pointers point into packed, which must stay alive until WriteRows returns.
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = packed.data() + static_cast<size_t>(y) * rowBytes;

    std::vector<uint8_t> out;
    PngWrite write;
    if (!write.png || !write.info) throw std::runtime_error("EncodePng: libpng could not start");
    png_set_write_fn(write.png, &out, AppendBytes, NoFlush);
    if (!WriteRows(write.png, write.info, width, height, layout, rows.data()))
        throw std::runtime_error("EncodePng: libpng failed");
    return out;
}

// Goes through Rgba8, so transparent pixels reach the encoder as all zero.
std::vector<uint8_t> EncodePng(const Canvas& canvas) { return EncodePng(canvas.Width(), canvas.Height(), canvas.Rgba8()); }

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    try {
        plat::ReplaceFile(path, [&](const std::filesystem::path& temp) {
            // Writes to ReplaceFile's temporary path; closing before the stream check makes a
            // failed final flush count as a failure too. Any exception is printed to stderr with
            // the target path, and false is returned.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.close();
            if (!out) throw std::runtime_error("cannot write " + temp.string());
        });
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
}

}  // namespace paint
