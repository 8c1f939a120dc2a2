// Draws the selection cursor "select_cursor.png": a white pointing hand with a black outline on
// a transparent 32 × 32 picture. The player shows it over clickable overlay items; its hot spot
// is the tip of the finger, at (12, 2).
//
// The picture is committed beside this program; after a change here, run the target
// "redraw_cursor" to draw it again.
#include <cstdio>
#include <exception>

#include "data/library/paint.h"

namespace {

paint::Canvas PointingHand() {
    using namespace paint;
    Canvas canvas(32, 32);
    const Shape hand = Union({
        Capsule(12.5f, 5.0f, 12.5f, 18.0f, 2.6f),   // the index finger, pointing up
        Capsule(17.2f, 14.0f, 17.2f, 19.0f, 2.4f),  // three fingers folded in
        Capsule(21.6f, 15.0f, 21.6f, 20.0f, 2.3f),
        Capsule(25.6f, 16.5f, 25.6f, 21.0f, 2.1f),
        RoundBox(9.5f, 16.0f, 27.5f, 29.5f, 5.0f),  // the palm
        Capsule(10.5f, 24.0f, 6.0f, 18.5f, 2.4f),   // the thumb
    });
    canvas.FillOutlined(hand, Rgb(255, 255, 255), Rgb(0, 0, 0), 1.4f);
    // Lines from the outline down where the folded fingers meet.
    canvas.Fill(Union({Capsule(15.1f, 12.0f, 15.1f, 18.0f, 0.55f), Capsule(19.4f, 13.0f, 19.4f, 17.5f, 0.55f),
                       Capsule(23.7f, 14.5f, 23.7f, 18.5f, 0.55f)}),
                Rgb(0, 0, 0));
    return canvas;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zmakecursor <select_cursor.png>\n");
        return 2;
    }
    try {
        return paint::WriteFileBytes(argv[1], paint::EncodePng(PointingHand())) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zmakecursor: %s\n", e.what());
        return 1;
    }
}
