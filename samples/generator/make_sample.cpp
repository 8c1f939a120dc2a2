// Draws the pictures of the sample work (samples/sample): the opening picture, three
// backgrounds, the character and the evening picture in the MAG format, all 640 × 480 but the
// character. Backgrounds are drawn with hard edges in a few colours, so they are stored as small
// palette pictures; the character has smooth edges and keeps its alpha. It also writes the
// sample's tune (MIDI) and its two sounds (WAV).
//
// The files are committed; after a change here, run the target "redraw_sample" to write them
// again into samples/sample.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "data/library/paint.h"
#include "data/library/sound.h"

namespace {

using namespace paint;

// Every picture but the character is this size. Stars and the meadow flowers also draw x from 0 to
// kWidth − 1, so changing it moves them too.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A repeatable sequence for stars and flowers, the same on every machine.
class Scatter {
public:
    // The seed fixes the whole sequence. Each picture passes its own constant, so its stars or
    // flowers come out the same on every run.
    explicit Scatter(uint32_t seed) : state_(seed) {}
    int Next(int bound) {
        // A linear congruential step in 32-bit unsigned arithmetic. Wrap-around modulo 2^32 is
        // defined for uint32_t, so every machine gets the same sequence.
        state_ = state_ * 1664525u + 1013904223u;
        // Takes bits 8 and up of the new state, then reduces them to 0 … bound − 1. The bound must
        // be positive, and every caller passes a positive constant.
        return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(bound));
    }

private:
    // Advanced by each Next call. A copy of a Scatter replays the same sequence on its own.
    uint32_t state_;
};

// ---------------------------------------------------------------- letters

// Capital letters 5 × 7, enough for the opening's words.
const std::map<char, std::array<const char*, 7>>& Glyphs() {
    // Built once, on the first call, and returned by reference. Each row is five characters, '#'
    // for an inked cell. Text looks letters up with at(), so these letters and the space, which
    // Text skips, are the only characters it can draw.
    static const std::map<char, std::array<const char*, 7>> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    };
    return glyphs;
}

// Each letter takes 5 cells plus a 1-cell gap, 6 cells in all, and the trailing gap is dropped.
// For example, "ZORBEL" at scale 10 is 6 · 6 · 10 − 10 = 350 pixels. Spaces count as full letters.
int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

// Centred on cx; a shadow one cell down and right.
void Text(Canvas& canvas, int cx, int top, int scale, const std::string& text, Color color, Color shadow) {
    // Puts half the width left of cx. For ZORBEL at cx 320 that is 320 − 175 = 145.
    const int left = cx - TextWidth(text, scale) / 2;
    // Two passes: the shadow first, offset by scale / 2 pixels (integer division, so 1 at scale
    // 3), then the ink at no offset. The ink covers the shadow wherever they overlap.
    for (const auto& [offset, ink] : {std::pair{scale / 2, shadow}, std::pair{0, color}}) {
        for (size_t i = 0; i < text.size(); ++i) {
            // A space draws nothing, but i still counts it, so the next letter moves one place
            // right.
            if (text[i] == ' ') continue;
            // at() throws std::out_of_range for a character without a glyph; main's handler
            // reports it and exits with 1.
            const auto& rows = Glyphs().at(text[i]);
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (rows[static_cast<size_t>(row)][col] != '#') continue;
                    // Letter i starts 6 · scale pixels after letter i − 1, and each cell is a
                    // scale × scale square.
                    const float x = static_cast<float>(left + (static_cast<int>(i) * 6 + col) * scale + offset);
                    const float y = static_cast<float>(top + row * scale + offset);
                    // One square fill per inked cell.
                    canvas.Fill(Box(x, y, x + static_cast<float>(scale), y + static_cast<float>(scale)), ink, false);
                }
        }
    }
}

// ---------------------------------------------------------------- scenery pieces

// A hill: the part of a wide ellipse above the bottom edge.
Shape Hill(float cx, float top, float halfWidth) {
    // The centre sits half a width below top, with a vertical radius of half a width, so the
    // ellipse's highest point is exactly at top. Hill(140, 300, 380) peaks at y 300 with its
    // centre at 490, below the 480-row picture, so only the cap shows.
    return Ellipse(cx, top + halfWidth * 0.5f, halfWidth, halfWidth * 0.5f);
}

// Stars lie at x 0 … kWidth − 1 and y 0 … bottom − 1. A big star takes three values from the
// sequence and a small one four (the extra picks its shade). So where later stars land depends on
// how many earlier ones were big.
void Stars(Canvas& canvas, int count, int bottom, uint32_t seed, Color bright, Color dim) {
    Scatter scatter(seed);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(scatter.Next(kWidth));
        const float y = static_cast<float>(scatter.Next(bottom));
        const bool big = scatter.Next(5) == 0;
        // When Next(5) gives 0, the star is a 3-pixel plus sign made of two crossing bars.
        // Otherwise it is one pixel, bright or dim by one more draw.
        if (big) {
            canvas.Fill(Box(x - 1, y, x + 2, y + 1), bright, false);
            canvas.Fill(Box(x, y - 1, x + 1, y + 2), bright, false);
        } else {
            canvas.Fill(Box(x, y, x + 1, y + 1), scatter.Next(2) ? bright : dim, false);
        }
    }
}

// Every part scales with size from the ground line. The trunk is 0.24 · size wide and 0.9 · size
// tall. With size 46 at ground 380, the top crown circle centres at 380 − 59.8 = 320.2.
void Tree(Canvas& canvas, float x, float ground, float size, Color trunk, Color leaves, Color shade) {
    canvas.Fill(Box(x - size * 0.12f, ground - size * 0.9f, x + size * 0.12f, ground), trunk, false);
    canvas.Fill(Union({Circle(x, ground - size * 1.3f, size * 0.55f), Circle(x - size * 0.45f, ground - size, size * 0.42f),
                       Circle(x + size * 0.45f, ground - size, size * 0.42f)}),
                leaves, false);
    // Drawn after the leaves so it lies over them. In Opening all three colours are the same,
    // which makes the tree a silhouette.
    canvas.Fill(Union({Circle(x + size * 0.5f, ground - size * 0.95f, size * 0.3f), Circle(x + size * 0.2f, ground - size * 1.55f, size * 0.2f)}),
                shade, false);
}

// Three circles over a rounded base strip from x − 1.8 · size to x + 1.9 · size, so the cloud
// reaches a little further right. All of it is filled as one union.
void Cloud(Canvas& canvas, float x, float y, float size, Color color) {
    canvas.Fill(Union({Circle(x, y, size), Circle(x + size * 1.1f, y + size * 0.25f, size * 0.8f),
                       Circle(x - size * 1.1f, y + size * 0.3f, size * 0.7f), RoundBox(x - size * 1.8f, y + size * 0.2f, x + size * 1.9f, y + size * 0.95f, size * 0.35f)}),
                color, false);
}

// The wall is 2 · size wide and 1.2 · size tall. The roof triangle starts at 1.15 · size, just
// below the wall top, so the two overlap, and it overhangs 0.3 · size on each side. The second
// window-coloured box runs down to the ground line.
void House(Canvas& canvas, float x, float ground, float size, Color wall, Color roof, Color window) {
    canvas.Fill(Box(x - size, ground - size * 1.2f, x + size, ground), wall, false);
    canvas.Fill(Polygon({{x - size * 1.3f, ground - size * 1.15f}, {x, ground - size * 2.1f}, {x + size * 1.3f, ground - size * 1.15f}}), roof, false);
    canvas.Fill(Box(x - size * 0.55f, ground - size * 0.85f, x - size * 0.1f, ground - size * 0.4f), window, false);
    canvas.Fill(Box(x + size * 0.25f, ground - size * 0.8f, x + size * 0.7f, ground), window, false);
}

// ---------------------------------------------------------------- the pictures

Canvas Opening() {
    // The background colour equals the first sky band.
    Canvas canvas(kWidth, kHeight, Rgb(24, 20, 60));
    // Eight bands over rows 0 … 340, darkest at the top; rows below keep the canvas colour where
    // nothing else is painted.
    canvas.Bands(0, 0, kWidth, 340, {Rgb(24, 20, 60), Rgb(40, 30, 84), Rgb(64, 40, 104), Rgb(98, 52, 120), Rgb(140, 66, 128),
                                     Rgb(188, 88, 128), Rgb(232, 128, 120), Rgb(250, 176, 120)});
    Stars(canvas, 90, 200, 7, Rgb(255, 250, 220), Rgb(150, 140, 200));
    canvas.Fill(Circle(470, 300, 70), Rgb(255, 226, 150), false);
    // Painted back to front: the sun, then the two far hills, then the nearest and darkest hill
    // over their feet. The sun's disc (y 230 … 370) is partly hidden by the hills drawn after it.
    canvas.Fill(Hill(140, 300, 380), Rgb(70, 50, 100), false);
    canvas.Fill(Hill(560, 320, 340), Rgb(56, 40, 84), false);
    canvas.Fill(Hill(320, 370, 460), Rgb(36, 28, 60), false);
    // The house and tree take the nearest hill's colour, so they read as silhouettes and only the
    // windows stand out.
    House(canvas, 520, 352, 18, Rgb(36, 28, 60), Rgb(36, 28, 60), Rgb(255, 214, 120));
    Tree(canvas, 120, 380, 46, Rgb(36, 28, 60), Rgb(36, 28, 60), Rgb(36, 28, 60));

    // The title plate.
    canvas.FillOutlined(RoundBox(120, 70, 520, 230, 18), Rgb(250, 244, 228), Rgb(120, 60, 96), 5, false);
    // An inner panel inset 16 pixels on every side of the outlined plate: 120 + 16 = 136, 520 − 16
    // = 504.
    canvas.Fill(RoundBox(136, 86, 504, 214, 10), Rgb(255, 236, 200), false);
    // At scale 10, six letters span x 145 … 495 and rows 102 … 172, with the shadow reaching 5
    // pixels further. That stays inside the panel's 136 … 504 and 86 … 214.
    Text(canvas, 320, 102, 10, "ZORBEL", Rgb(180, 64, 96), Rgb(240, 180, 160));
    Text(canvas, 320, 184, 3, "SAMPLE", Rgb(120, 60, 96), Rgb(240, 200, 170));
    // Below the plate, over the dark foreground. Its shadow uses the top sky colour.
    Text(canvas, 320, 424, 3, "CLICK TO START", Rgb(255, 244, 220), Rgb(24, 20, 60));
    return canvas;
}

Canvas MorningHill() {
    // The canvas colour is the nearest hill's, so rows below the sky that the hills leave
    // uncovered still read as grass.
    Canvas canvas(kWidth, kHeight, Rgb(76, 150, 64));
    canvas.Bands(0, 0, kWidth, 320, {Rgb(96, 160, 232), Rgb(112, 174, 236), Rgb(130, 188, 240), Rgb(150, 202, 244),
                                     Rgb(172, 214, 246), Rgb(196, 226, 248)});
    // A pale disc with a smaller warm disc on top, leaving a 10-pixel ring around the sun.
    canvas.Fill(Circle(540, 80, 44), Rgb(255, 246, 190), false);
    canvas.Fill(Circle(540, 80, 34), Rgb(255, 232, 120), false);
    Cloud(canvas, 150, 90, 34, Rgb(255, 255, 255));
    Cloud(canvas, 390, 150, 24, Rgb(240, 246, 255));
    canvas.Fill(Hill(500, 250, 420), Rgb(120, 190, 96), false);
    canvas.Fill(Hill(120, 270, 360), Rgb(96, 172, 80), false);
    canvas.Fill(Hill(330, 340, 520), Rgb(76, 150, 64), false);
    // The path up the hill.
    canvas.Fill(Polygon({{280, 480}, {400, 480}, {352, 400}, {336, 360}, {322, 360}, {320, 400}}), Rgb(214, 190, 140), false);
    Tree(canvas, 520, 330, 60, Rgb(120, 84, 52), Rgb(56, 128, 56), Rgb(44, 108, 48));
    Tree(canvas, 96, 360, 44, Rgb(120, 84, 52), Rgb(56, 128, 56), Rgb(44, 108, 48));
    // Seed 11 gives the meadow its own fixed sequence, apart from the star seeds 7, 23 and 5.
    Scatter scatter(11);
    for (int i = 0; i < 60; ++i) {
        const float x = static_cast<float>(scatter.Next(kWidth));
        // Flowers lie only in the bottom 90 rows, 390 … 479.
        const float y = static_cast<float>(390 + scatter.Next(90));
        // The colour takes one more value after x and y, so each flower uses three from the
        // sequence.
        canvas.Fill(Circle(x, y, 2.5f), scatter.Next(2) ? Rgb(255, 240, 120) : Rgb(250, 160, 190), false);
    }
    return canvas;
}

Canvas Room() {
    Canvas canvas(kWidth, kHeight, Rgb(236, 222, 196));
    // Sixteen wall stripes, 12 pixels wide and 40 apart, from the top down to 330. They end behind
    // the dark strip drawn at 318 … 332.
    for (int x = 0; x < kWidth; x += 40) canvas.Fill(Box(static_cast<float>(x), 0, static_cast<float>(x + 12), 330), Rgb(228, 210, 180), false);
    canvas.Fill(Box(0, 318, kWidth, 332), Rgb(150, 104, 70), false);
    // Floor boards.
    canvas.Fill(Box(0, 332, kWidth, kHeight), Rgb(184, 134, 88), false);
    // Board seams every 36 pixels from 360: at 360, 396, 432 and 468. The last ends at 471, inside
    // the picture.
    for (int y = 360; y < kHeight; y += 36) canvas.Fill(Box(0, static_cast<float>(y), kWidth, static_cast<float>(y + 3)), Rgb(150, 104, 70), false);
    // The window with the morning outside.
    canvas.Fill(Box(360, 50, 600, 250), Rgb(150, 104, 70), false);
    // The sky fills the frame's inside, leaving a 10-pixel border: 360 → 370, 600 → 590, 50 → 60,
    // 250 → 240.
    canvas.Bands(370, 60, 590, 240, {Rgb(130, 188, 240), Rgb(150, 202, 244), Rgb(172, 214, 246)});
    // The hill is clipped to the pane with Intersect, so its ellipse does not spill onto the frame
    // or the wall.
    canvas.Fill(Intersect(Hill(470, 190, 200), Box(370, 60, 590, 240)), Rgb(96, 172, 80), false);
    // A vertical and a horizontal bar across the pane, drawn after the hill so they lie over it.
    canvas.Fill(Box(474, 60, 482, 240), Rgb(150, 104, 70), false);
    canvas.Fill(Box(370, 146, 590, 154), Rgb(150, 104, 70), false);
    // A curtain on each side, then the rail across the top. The rail is drawn last so it covers
    // the curtains' upper ends at y 36.
    canvas.Fill(Polygon({{340, 36}, {400, 36}, {380, 270}, {336, 270}}), Rgb(200, 80, 96), false);
    canvas.Fill(Polygon({{560, 36}, {620, 36}, {624, 270}, {580, 270}}), Rgb(200, 80, 96), false);
    canvas.Fill(Box(330, 28, 630, 40), Rgb(120, 84, 52), false);
    // A shelf of books.
    canvas.Fill(Box(40, 120, 280, 132), Rgb(120, 84, 52), false);
    const std::array<Color, 5> spines = {Rgb(64, 96, 168), Rgb(200, 80, 96), Rgb(72, 140, 88), Rgb(232, 184, 72), Rgb(120, 84, 140)};
    // x is the left edge of the next spine. Each spine moves it on by its width plus a 2-pixel
    // gap.
    float x = 50;
    for (int i = 0; i < 14; ++i) {
        // The modulo cycles widths through 10 … 18 and heights through 44 … 63. For example, i = 2
        // gives width 10 + 14 % 9 = 15 and height 44 + 26 % 20 = 50. The fourteen spines with
        // their gaps end at x 270, inside the shelf's 280.
        const float w = static_cast<float>(10 + (i * 7) % 9);
        const float h = static_cast<float>(44 + (i * 13) % 20);
        // Books stand on the shelf top at y 120 and grow upward. The colours repeat every five.
        canvas.Fill(Box(x, 120 - h, x + w, 120), spines[static_cast<size_t>(i) % spines.size()], false);
        x += w + 2;
    }
    // The table.
    canvas.Fill(RoundBox(60, 300, 300, 322, 6), Rgb(150, 104, 70), false);
    canvas.Fill(Box(80, 320, 96, 420), Rgb(120, 84, 52), false);
    canvas.Fill(Box(264, 320, 280, 420), Rgb(120, 84, 52), false);
    // The cup body sits on the tabletop, which starts at y 300.
    canvas.Fill(RoundBox(150, 270, 190, 302, 6), Rgb(250, 250, 250), false);  // a cup
    canvas.Fill(Circle(196, 284, 9), Rgb(250, 250, 250), false);
    // A smaller disc in the wall colour, drawn over the handle disc, leaves a ring.
    canvas.Fill(Circle(196, 284, 4), Rgb(236, 222, 196), false);
    return canvas;
}

Canvas Night() {
    // The canvas colour equals the nearest hill's.
    Canvas canvas(kWidth, kHeight, Rgb(12, 22, 28));
    canvas.Bands(0, 0, kWidth, 340, {Rgb(8, 10, 32), Rgb(12, 16, 44), Rgb(18, 24, 58), Rgb(26, 34, 74), Rgb(36, 46, 92)});
    Stars(canvas, 160, 300, 23, Rgb(255, 255, 230), Rgb(140, 150, 200));
    // A crescent: the moon disc minus a slightly smaller disc moved 20 right and 12 up.
    canvas.Fill(Subtract(Circle(140, 100, 42), Circle(160, 88, 40)), Rgb(255, 244, 200), false);
    canvas.Fill(Hill(480, 270, 400), Rgb(24, 40, 48), false);
    canvas.Fill(Hill(130, 300, 340), Rgb(18, 32, 40), false);
    canvas.Fill(Hill(330, 360, 520), Rgb(12, 22, 28), false);
    // The house sits on the far hills with lit windows. The tree takes the near hill's colour and
    // reads as a silhouette.
    House(canvas, 470, 300, 30, Rgb(24, 40, 48), Rgb(40, 30, 44), Rgb(255, 214, 120));
    Tree(canvas, 560, 380, 50, Rgb(12, 22, 28), Rgb(12, 22, 28), Rgb(12, 22, 28));
    return canvas;
}

// The girl who walks through the sample, standing, 220 × 400 with a transparent surround.
Canvas Character() {
    Canvas canvas(220, 400);
    const Color line = Rgb(60, 36, 40);
    const Color skin = Rgb(255, 226, 204);
    const Color hair = Rgb(120, 72, 48);
    const Color dress = Rgb(72, 112, 200);
    const Color white = Rgb(255, 255, 255);
    // The outline width for most parts; the brooch and ribbon use 1.5.
    const float w = 2.0f;
    // Parts are painted back to front: hair behind, legs, shoes, neck and arms, then the dress,
    // then the face, fringe and details. Each later part covers what lies under it.
    canvas.FillOutlined(RoundBox(44, 70, 176, 236, 34), hair, line, w);                     // hair behind
    canvas.FillOutlined(Capsule(90, 330, 90, 374, 9), skin, line, w);                       // legs
    canvas.FillOutlined(Capsule(130, 330, 130, 374, 9), skin, line, w);
    canvas.FillOutlined(Ellipse(86, 384, 17, 9), Rgb(110, 60, 50), line, w);                // shoes
    canvas.FillOutlined(Ellipse(134, 384, 17, 9), Rgb(110, 60, 50), line, w);
    canvas.FillOutlined(Box(99, 150, 121, 190), skin, line, w);                             // neck
    canvas.FillOutlined(Capsule(66, 196, 46, 276, 9), skin, line, w);                       // arms
    canvas.FillOutlined(Capsule(154, 196, 174, 276, 9), skin, line, w);
    canvas.FillOutlined(Circle(45, 282, 10), skin, line, w);                                // hands
    canvas.FillOutlined(Circle(175, 282, 10), skin, line, w);
    const Shape skirt = Polygon({{74, 182}, {146, 182}, {186, 336}, {34, 336}});
    canvas.FillOutlined(skirt, dress, line, w);
    canvas.FillOutlined(Capsule(74, 192, 62, 226, 15), dress, line, w);                    // sleeves
    canvas.FillOutlined(Capsule(146, 192, 158, 226, 15), dress, line, w);
    // The strip 316 … 325 is clipped to the skirt's trapezoid, so the white band follows the
    // skirt's slanting sides.
    canvas.Fill(Intersect(Box(0, 316, 220, 325), skirt), white);                            // hem
    canvas.FillOutlined(Polygon({{88, 182}, {132, 182}, {110, 208}}), white, line, w);      // collar
    canvas.FillOutlined(Circle(110, 214, 6), Rgb(220, 60, 80), line, 1.5f);                 // brooch
    // The face ellipse spans y 42 … 166, so it covers the top of the neck and the hair drawn
    // behind it.
    canvas.FillOutlined(Ellipse(110, 104, 56, 62), skin, line, w);                          // face
    // Three circles clipped to the box 10 … 96 give the fringe a straight lower edge. The two side
    // locks are joined in, and the whole shape is filled without an outline over the face.
    canvas.Fill(Union({Intersect(Union({Circle(78, 66, 32), Circle(110, 54, 36), Circle(142, 66, 32)}), Box(40, 10, 180, 96)),
                       Capsule(60, 80, 56, 176, 13), Capsule(160, 80, 164, 176, 13)}),
                hair);                                                                     // fringe and side locks
    // Two short strokes in the outline colour at y 92 … 96, just above the eyes, which start at y
    // 101.
    canvas.Fill(Union({Capsule(84, 92, 84, 96, 1.2f), Capsule(136, 92, 136, 96, 1.2f)}), line);
    for (const float x : {88.0f, 132.0f}) {
        canvas.Fill(Ellipse(x, 112, 8, 11), Rgb(60, 40, 80));                               // eyes
        // A highlight 2.5 right of and 5 above each eye's centre.
        canvas.Fill(Circle(x + 2.5f, 107, 3), white);
    }
    canvas.Fill(Ellipse(76, 132, 9, 4.5f), Rgb(255, 160, 170, 150));                        // cheeks
    canvas.Fill(Ellipse(144, 132, 9, 4.5f), Rgb(255, 160, 170, 150));
    canvas.Fill(Capsule(104, 142, 116, 142, 1.6f), Rgb(170, 60, 70));                       // smile
    // Two triangles meet at (150, 40), and the circle drawn next sits on that point.
    canvas.FillOutlined(Polygon({{150, 40}, {176, 26}, {174, 58}}), Rgb(230, 70, 90), line, 1.5f);  // ribbon
    canvas.FillOutlined(Polygon({{150, 40}, {130, 20}, {128, 52}}), Rgb(230, 70, 90), line, 1.5f);
    canvas.FillOutlined(Circle(150, 40, 6), Rgb(230, 70, 90), line, 1.5f);
    return canvas;
}

// The evening, in 16 colours: the picture the sample shows in the MAG format.
const std::vector<Color>& EveningPalette() {
    // Exactly 16 entries, as EncodeMag16 requires. Every colour Evening leaves in the picture must
    // match one of them, or the encoder throws.
    static const std::vector<Color> palette = {
        Rgb(48, 32, 80),   Rgb(80, 44, 104),  Rgb(120, 56, 120), Rgb(168, 72, 120), Rgb(212, 96, 104), Rgb(240, 136, 88),
        Rgb(252, 184, 96), Rgb(255, 226, 150), Rgb(56, 48, 96),  Rgb(88, 64, 120),  Rgb(160, 96, 120), Rgb(252, 200, 120),
        Rgb(32, 20, 44),   Rgb(20, 12, 28),   Rgb(255, 250, 230), Rgb(0, 0, 0),
    };
    return palette;
}

Canvas Evening() {
    const auto& p = EveningPalette();
    // No background colour: the sky and sea bands between them cover rows 0 … 299 and 300 … 479.
    Canvas canvas(kWidth, kHeight);
    canvas.Bands(0, 0, kWidth, 300, {p[0], p[1], p[2], p[3], p[4], p[5], p[6]});
    // Clipped at the horizon row 300, so only the sun's upper half shows.
    canvas.Fill(Intersect(Circle(400, 300, 64), Box(0, 0, kWidth, 300)), p[7], false);
    // The sea with the sun's road on it.
    canvas.Bands(0, 300, kWidth, kHeight, {p[10], p[9], p[8]});
    // Nine strips, 18 pixels apart from y 308 to 452, narrowing by 5 on each side: half-width 70
    // at i = 0 and 30 at i = 8. The three nearest the horizon take the sun's colour.
    for (int i = 0; i < 9; ++i) {
        const float y = static_cast<float>(308 + i * 18);
        const float half = static_cast<float>(70 - i * 5);
        canvas.Fill(Box(400 - half, y, 400 + half, y + 5), i < 3 ? p[7] : p[11], false);
    }
    // The headland is clipped to the sky. The shore polygon then covers the sea's lower left in
    // the darkest shade.
    canvas.Fill(Intersect(Hill(90, 230, 300), Box(0, 0, kWidth, 300)), p[12], false);
    canvas.Fill(Polygon({{0, 296}, {0, 480}, {250, 480}, {190, 410}, {120, 340}, {50, 304}}), p[13], false);
    // Three small V shapes, each made of two thin capsules meeting at (x, y).
    for (const auto& [x, y] : {std::pair{470.0f, 120.0f}, std::pair{500.0f, 100.0f}, std::pair{530.0f, 132.0f}}) {
        canvas.Fill(Union({Capsule(x - 10, y - 4, x, y, 1.4f), Capsule(x, y, x + 10, y - 4, 1.4f)}), p[13], false);
    }
    // Both star shades are the same palette entry, so the stars add no colour outside the palette.
    // They stay within the top 90 rows.
    Stars(canvas, 20, 90, 5, p[14], p[14]);
    return canvas;
}

// ---------------------------------------------------------------- MAG

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    // Little-endian: the low byte goes at at and the next byte at at + 1. Bits above 16 are
    // dropped, and the callers pass 0, 639 and 479.
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    // Little-endian: byte i holds bits 8i … 8i + 7. For example, 80 (0x50) is written as 0x50, 0,
    // 0, 0.
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A 16-colour MAG file of the picture, whose width must be a multiple of 8. Each two-byte unit
// is a copy of an earlier unit where one of the fifteen standard neighbours holds the same
// bytes, else literal; the flags are stored as their change from the line above.
std::vector<uint8_t> EncodeMag16(const Canvas& canvas, const std::vector<Color>& palette, const std::string& comment) {
    const int width = canvas.Width(), height = canvas.Height();
    // A multiple of 8 keeps everything whole: a line is width / 2 bytes, a unit is 2 bytes, and
    // each flag byte covers two units, so a line has width / 8 flag bytes.
    if (width % 8 != 0 || palette.size() != 16) throw std::invalid_argument("EncodeMag16: width or palette");
    // Maps each palette colour, as the 8-bit RGB that Rgba8 yields through a 1 × 1 canvas, to its
    // index, so the keys match the picture's bytes exactly. If two entries gave the same RGB,
    // emplace would keep the first.
    std::map<std::tuple<int, int, int>, uint8_t> index;
    for (size_t i = 0; i < palette.size(); ++i) {
        const Canvas probe(1, 1, palette[i]);
        const auto rgba = probe.Rgba8();
        index.emplace(std::make_tuple(rgba[0], rgba[1], rgba[2]), static_cast<uint8_t>(i));
    }
    const auto rgba = canvas.Rgba8();
    const size_t lineBytes = static_cast<size_t>(width) / 2;  // two pixels a byte, the left one high
    // Zero-filled, so the |= below sets each nibble exactly once.
    std::vector<uint8_t> pixels(lineBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rgba8 is row-major with 4 bytes a pixel. Alpha is not used in the lookup.
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            const auto found = index.find(std::make_tuple(rgba[i], rgba[i + 1], rgba[i + 2]));
            if (found == index.end()) throw std::invalid_argument("EncodeMag16: a colour outside the palette");
            // Even x fills the high nibble. Indices 3 and 10 at x 0 and 1 give the byte 0x3A.
            pixels[static_cast<size_t>(y) * lineBytes + static_cast<size_t>(x) / 2] |=
                static_cast<uint8_t>(x % 2 == 0 ? found->second << 4 : found->second);
        }

    // Neighbour n is the unit dx[n] bytes to the left and dy[n] lines up, so n = 1 is the unit
    // just left and n = 4 the same place one line up. Entry 0 never matches and marks a literal
    // unit.
    static constexpr int dx[16] = {0, 2, 4, 8, 0, 2, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0};
    static constexpr int dy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
    // At width 640: 320 bytes a line, 160 units, 80 flag bytes.
    const size_t units = lineBytes / 2;
    const size_t flagsPerLine = lineBytes / 4;
    // One bit per flag byte of the whole picture, rounded up to whole bytes. For the evening that
    // is 80 · 480 = 38400 bits, 4800 bytes.
    std::vector<uint8_t> flagA((flagsPerLine * static_cast<size_t>(height) + 7) / 8, 0);
    std::vector<uint8_t> flagB, data;
    // The line above starts all zero, so the first line's changes equal its own flag bytes.
    std::vector<uint8_t> above(flagsPerLine, 0), line(flagsPerLine, 0);
    std::vector<uint8_t> nibbles(units, 0), nibblesAbove(units, 0);
    // Runs across all lines in order and indexes flagA's bits.
    size_t bit = 0;
    auto unitAt = [&](int y, int byte) {
        const size_t at = static_cast<size_t>(y) * lineBytes + static_cast<size_t>(byte);
        // Two pixel bytes, the first high. byte is always even and lineBytes is a multiple of 4,
        // so at + 1 stays within the line.
        return static_cast<uint16_t>(pixels[at] << 8 | pixels[at + 1]);
    };
    for (int y = 0; y < height; ++y) {
        for (size_t u = 0; u < units; ++u) {
            const int byte = static_cast<int>(u * 2);
            const uint16_t value = unitAt(y, byte);
            auto matches = [&](int n) {
                // Neighbours above the first line or left of the line start are skipped, so the
                // very first unit is always literal.
                return n > 0 && y - dy[n] >= 0 && byte - dx[n] >= 0 && unitAt(y - dy[n], byte - dx[n]) == value;
            };
            // The neighbour chosen above first: an unchanged flag costs no flag byte.
            int chosen = matches(nibblesAbove[u]) ? nibblesAbove[u] : 0;
            // The first match in this fixed order, with straight above tried before just left.
            // chosen stays 0 when nothing matches.
            for (const int n : {4, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
                if (chosen) break;
                if (matches(n)) chosen = n;
            }
            // Kept both for this line's flag bytes and for the next line's first try.
            nibbles[u] = static_cast<uint8_t>(chosen);
            // Only literal units add to the pixel data, high byte first.
            if (!chosen) {
                data.push_back(static_cast<uint8_t>(value >> 8));
                data.push_back(static_cast<uint8_t>(value & 0xFF));
            }
        }
        for (size_t i = 0; i < flagsPerLine; ++i) {
            // Unit 2i goes in the high nibble and unit 2i + 1 in the low.
            line[i] = static_cast<uint8_t>(nibbles[i * 2] << 4 | nibbles[i * 2 + 1]);
            const uint8_t change = line[i] ^ above[i];
            if (change) {
                flagA[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
                flagB.push_back(change);
            }
            ++bit;
        }
        // The finished line becomes the reference for both the XOR and the first neighbour tried.
        above = line;
        nibblesAbove = nibbles;
    }

    std::vector<uint8_t> out;
    // The text head is followed by the byte 0x1A. The offsets stored below count from the header
    // that comes after it.
    const std::string head = "MAKI02  ZRBL" + std::string("zorbel sample      ") + comment;
    out.assign(head.begin(), head.end());
    out.push_back(0x1A);
    // h is where the 32-byte header starts; the size check below measures from it.
    const size_t h = out.size();
    std::vector<uint8_t> header(32, 0);
    // 32 header bytes plus 16 palette entries of 3 bytes each, 48. Flag B and then the pixel data
    // follow end to end.
    const uint32_t flagAOffset = 32 + 48;
    const uint32_t flagBOffset = flagAOffset + static_cast<uint32_t>(flagA.size());
    const uint32_t pixelOffset = flagBOffset + static_cast<uint32_t>(flagB.size());
    // The first two fields are zero. Bytes 8 … 11 hold the last column and line: 639 and 479 for
    // the evening.
    Put16(header, 4, 0);
    Put16(header, 6, 0);
    Put16(header, 8, static_cast<uint32_t>(width - 1));
    Put16(header, 10, static_cast<uint32_t>(height - 1));
    Put32(header, 12, flagAOffset);
    Put32(header, 16, flagBOffset);
    // Flag A's size is not stored; it is flagBOffset − flagAOffset.
    Put32(header, 20, static_cast<uint32_t>(flagB.size()));
    Put32(header, 24, pixelOffset);
    Put32(header, 28, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), header.begin(), header.end());
    for (const Color& c : palette) {
        const auto rgb = Canvas(1, 1, c).Rgba8();
        out.insert(out.end(), {rgb[1], rgb[0], rgb[2]});  // green, red, blue
    }
    // Checks that header and palette took exactly flagAOffset bytes, so the stored offsets point
    // where the sections begin.
    if (out.size() != h + flagAOffset) throw std::logic_error("EncodeMag16: header size");
    out.insert(out.end(), flagA.begin(), flagA.end());
    out.insert(out.end(), flagB.begin(), flagB.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The sample's tune: eight bars at 92 beats a minute, a melody on the piano over a string bass.
std::vector<uint8_t> Theme() {
    constexpr uint16_t q = 96;  // ticks a quarter note
    // Melody as (key, quarters); key 0 is a rest.
    const std::vector<std::pair<int, int>> melody = {
        {64, 1}, {67, 1}, {72, 1}, {67, 1},  {69, 1}, {67, 1}, {64, 2},  {65, 1}, {69, 1}, {72, 1},
        {69, 1}, {67, 4},  {64, 1}, {67, 1}, {72, 1}, {76, 1}, {74, 1}, {72, 1}, {69, 2}, {67, 1},
        {65, 1}, {62, 1},  {67, 1}, {60, 4},
    };
    // One bass key per bar; the melody's lengths also sum to 32 quarters, 8 bars.
    const int bass[] = {48, 45, 41, 43, 48, 45, 43, 36};
    std::vector<sound::Note> notes;
    // The running start tick of the next melody entry.
    uint32_t at = 0;
    for (const auto& [key, quarters] : melody) {
        const uint32_t length = static_cast<uint32_t>(quarters) * q;
        // Each note ends 8 ticks before the next begins. A key of 0 adds no note but still
        // advances at.
        if (key != 0) notes.push_back({at, length - 8, static_cast<uint8_t>(key), 88, 0});
        at += length;
    }
    for (int bar = 0; bar < 8; ++bar)
        notes.push_back({static_cast<uint32_t>(bar) * 4 * q, 4 * q - 4, static_cast<uint8_t>(bass[bar]), 60, 1});
    return sound::EncodeMidi(notes, q, 92, {{0, 0}, {1, 48}});
}

// Passed to every Tone and to EncodeWav alike, so the sounds are made and stored at one rate.
constexpr uint32_t kRate = 22050;

// A bell for choices and saves: two partials that ring out.
std::vector<uint8_t> Chime() {
    auto bell = sound::Tone(880, 900, 0.35, 260, kRate);
    // Mix adds into bell in place; its result is what gets encoded.
    sound::Mix(bell, sound::Tone(1320, 700, 0.18, 160, kRate));
    sound::Mix(bell, sound::Tone(2640, 300, 0.06, 60, kRate));
    return sound::EncodeWav(bell, kRate);
}

// A soft footstep: a low thump that dies at once.
std::vector<uint8_t> Step() {
    auto step = sound::Tone(95, 160, 0.6, 35, kRate);
    sound::Mix(step, sound::Tone(190, 90, 0.2, 15, kRate));
    return sound::EncodeWav(step, kRate);
}

// Prints the name and size before writing, so they show even when the write fails. Returns
// WriteFileBytes's result.
bool Write(const std::filesystem::path& folder, const char* name, const std::vector<uint8_t>& bytes) {
    std::printf("%-12s %7zu bytes\n", name, bytes.size());
    return WriteFileBytes(folder / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the target folder. Exit status 2 marks a usage error, and 1 a failed
    // write or an exception.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zmakesample <folder of sample.zf3>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        // Each later result is combined as Write(...) && ok, so one failed file does not stop the
        // rest, and ok ends false if any write failed.
        bool ok = Write(folder, "opening.png", EncodePng(Opening()));
        ok = Write(folder, "bg_hill.png", EncodePng(MorningHill())) && ok;
        ok = Write(folder, "bg_room.png", EncodePng(Room())) && ok;
        ok = Write(folder, "bg_night.png", EncodePng(Night())) && ok;
        ok = Write(folder, "chara.png", EncodePng(Character())) && ok;
        // Evening is encoded with the same palette it drew from, so every pixel can find its
        // index.
        ok = Write(folder, "evening.mag", EncodeMag16(Evening(), EveningPalette(), "evening by the sea")) && ok;
        ok = Write(folder, "theme.mid", Theme()) && ok;
        ok = Write(folder, "chime.wav", Chime()) && ok;
        ok = Write(folder, "step.wav", Step()) && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zmakesample: %s\n", e.what());
        return 1;
    }
}
