// A small painter for the pictures we ship: the player library's wait marks and gauge, the
// selection cursor and the sample work's pictures. Shapes are signed distance functions, so
// edges get their coverage from the distance and outlines are a shape grown by a few pixels.
// Pictures are written as PNG: opaque ones with at most 256 colours as palette pictures (small
// files), anything with partial alpha as colour with alpha, which the player blends.
#ifndef DATA_LIBRARY_PAINT_H
#define DATA_LIBRARY_PAINT_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace paint {

// Straight (not premultiplied) colour, each channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
Color Rgb(int r, int g, int b, int a = 255);
inline constexpr Color kClear{};

struct Point {
    float x = 0, y = 0;
};

// Distance from a point to the shape's edge in pixels, negative inside; plus a box outside of
// which the shape has no coverage, so painting only visits the pixels it can touch.
struct Shape {
    std::function<float(float x, float y)> distance;
    float left = 0, top = 0, right = 0, bottom = 0;
};

Shape Circle(float cx, float cy, float radius);
Shape Ellipse(float cx, float cy, float rx, float ry);
Shape Box(float left, float top, float right, float bottom);
Shape RoundBox(float left, float top, float right, float bottom, float radius);
// A line from (x0, y0) to (x1, y1) with round ends, radius wide on each side.
Shape Capsule(float x0, float y0, float x1, float y1, float radius);
// Any simple polygon; the points in order, either direction.
Shape Polygon(std::vector<Point> points);
Shape Union(std::initializer_list<Shape> shapes);
Shape Intersect(const Shape& a, const Shape& b);
Shape Subtract(const Shape& a, const Shape& b);
// The shape grown (positive) or shrunk (negative) by that many pixels.
Shape Grow(const Shape& shape, float by);
Shape Translate(const Shape& shape, float dx, float dy);

class Canvas {
public:
    Canvas(int width, int height, Color fill = kClear);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints the shape over what is there. Smooth edges take the coverage from the distance;
    // hard edges keep palette pictures to their colours.
    void Fill(const Shape& shape, Color color, bool smooth = true);
    // The shape in `color` with an outline `width` pixels wide around it in `line`.
    void FillOutlined(const Shape& shape, Color color, Color line, float width, bool smooth = true);
    // Horizontal bands from top to bottom of the rectangle, one colour each, equally high.
    void Bands(int left, int top, int right, int bottom, const std::vector<Color>& colors);
    void Set(int x, int y, Color color);
    Color Get(int x, int y) const;
    // Copies the other canvas in at (x, y), painted over what is there.
    void Paste(const Canvas& other, int x, int y);

    // 8-bit red, green, blue, alpha per pixel, rows from the top; fully transparent pixels are
    // written as 0, 0, 0, 0 so that they compress alike.
    std::vector<uint8_t> Rgba8() const;

private:
    void Blend(int x, int y, Color color, float coverage);
    int width_, height_;
    std::vector<Color> pixels_;
};

// The PNG file image of an RGBA picture: a palette picture (1, 2, 4 or 8 bits) when every
// pixel is opaque and there are at most 256 colours, else colour with alpha, or colour alone
// when every pixel is opaque.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);
std::vector<uint8_t> EncodePng(const Canvas& canvas);

// Writes the bytes through a temporary file renamed over the target; false (with the cause on
// stderr) when anything failed, leaving the old file as it was.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace paint

#endif
