#include "player/Effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace player {

using core::TVekGraphic;

namespace {

// Shows frames on a fixed beat: each frame's deadline is the previous one plus the frame
// time, the first counted from the effect's start, so a slow frame does not stretch the rest.
class FrameClock {
public:
    FrameClock(TEffectHost& host, uint32_t frameTime) : host_(host), frameTime_(frameTime), deadline_(host.Ticks()) {}

    // False once the player is ending.
    bool Show(const TVekGraphic& frame) {
        host_.ShowFrame(frame);
        deadline_ += frameTime_;
        host_.WaitUntil(deadline_);
        return !host_.Terminated();
    }

private:
    TEffectHost& host_;
    const uint32_t frameTime_;
    uint32_t deadline_;
};

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Calls draw(j) for the strips j = 0 … count − 1 at start + step·j, size wide, that reach into
// 0 … limit − 1. Strips wholly outside the picture draw nothing, so a huge rectangle from a
// document costs no more than the picture.
template <class Draw>
void ForStrips(int64_t start, int64_t step, int64_t size, int64_t count, int64_t limit, Draw draw) {
    const int64_t first = std::max<int64_t>(0, FloorDiv(-size - start, step) + 1);
    const int64_t last = std::min<int64_t>(count, FloorDiv(limit - 1 - start, step) + 1);
    for (int64_t j = first; j < last; ++j) draw(j);
}

// A rectangle of the destination and the place it comes from in the source.
struct Part {
    int64_t dx, dy, w, h, sx, sy;
};

// Cuts the part to the destination and to what the source holds; false when nothing is left.
bool CutPart(const TVekGraphic& from, const TVekGraphic& to, Part& p) {
    const auto cut = [](int64_t& d, int64_t& s, int64_t& n, int64_t destSize, int64_t sourceSize) {
        if (d < 0) {
            s -= d;
            n += d;
            d = 0;
        }
        if (s < 0) {
            d -= s;
            n += s;
            s = 0;
        }
        n = std::min({n, destSize - d, sourceSize - s});
        return n > 0;
    };
    return cut(p.dx, p.sx, p.w, to.GetWidth(), from.GetWidth()) &&
           cut(p.dy, p.sy, p.h, to.GetHeight(), from.GetHeight());
}

void CopyRows(const TVekGraphic& from, int fx, int fy, TVekGraphic& to, int tx, int ty, int w, int h) {
    for (int row = 0; row < h; ++row) {
        std::memcpy(to.Image->Row32(ty + row) + tx, from.Image->Row32(fy + row) + fx, size_t{4} * static_cast<size_t>(w));
        if (to.Alpha && from.Alpha)
            std::memcpy(to.Alpha->ScanLine(ty + row) + tx, from.Alpha->ScanLine(fy + row) + fx, static_cast<size_t>(w));
    }
}

// Runs draw(target, dx, dy) for a part already cut to the pictures. Blit reads a width or
// height of 1 as "to the destination's edge", so a part that thin is drawn into a picture of
// exactly its own size, where that edge is the part's own, and put back.
template <class Draw>
void DrawPart(TVekGraphic& to, const Part& p, Draw draw) {
    const int dx = static_cast<int>(p.dx), dy = static_cast<int>(p.dy);
    const int w = static_cast<int>(p.w), h = static_cast<int>(p.h);
    if (w >= 2 && h >= 2) {
        draw(to, dx, dy);
        return;
    }
    TVekGraphic piece;
    piece.SetAlphaMode(to.AlphaMode);
    if (!piece.SetSize(w, h)) return;
    CopyRows(to, dx, dy, piece, 0, 0, w, h);
    draw(piece, 0, 0);
    CopyRows(piece, 0, 0, to, dx, dy, w, h);
}

// The rectangle of `from` at sx, sy drawn into `to` at dx, dy by Blit.
void CopyPart(const TVekGraphic& from, TVekGraphic& to, Part p) {
    if (!CutPart(from, to, p)) return;
    DrawPart(to, p, [&](TVekGraphic& target, int dx, int dy) {
        from.Blit(target, dx, dy, static_cast<int>(p.w), static_cast<int>(p.h), static_cast<int>(p.sx),
                  static_cast<int>(p.sy));
    });
}

// A strip of Final into Before at the same place.
void Reveal(const TVekGraphic& Final, TVekGraphic& Before, int64_t x, int64_t y, int64_t w, int64_t h) {
    CopyPart(Final, Before, {x, y, w, h, x, y});
}

void BlendPart(const TVekGraphic& from, TVekGraphic& to, Part p, int opacity) {
    if (!CutPart(from, to, p)) return;
    DrawPart(to, p, [&](TVekGraphic& target, int dx, int dy) {
        from.BlendBlit(target, dx, dy, static_cast<int>(p.w), static_cast<int>(p.h), static_cast<int>(p.sx),
                       static_cast<int>(p.sy), opacity);
    });
}

// Strips 2 pixels wide numbered 0 … count − 1 appear in bands of ten: counter k starts at
// frame 9 − k with the value k, and each running counter draws its strip and moves on by ten.
// So every band fills from its far end, each band a frame after the one before it, and the
// effect ends before the frame in which counter 0 has passed the last strip.
template <class DrawStrip>
void BandSweep(TEffectHost& host, const TVekGraphic& shown, int64_t count, DrawStrip drawStrip) {
    std::array<int64_t, 10> counter{};
    counter.fill(-1);
    FrameClock clock(host, 40);
    for (int frame = 0; counter[0] < count; ++frame) {
        if (frame < 10) counter[9 - frame] = 9 - frame;
        for (int64_t& c : counter) {
            if (c < 0 || c >= count) continue;
            drawStrip(c);
            c += 10;
        }
        if (!clock.Show(shown)) return;
    }
}

// A row pair of Final drawn into Before shifted right by f (left when negative), wrapping
// within the rectangle. The shift is taken modulo the width, so a rectangle narrower than the
// wave's amplitude still wraps instead of drawing outside itself.
void ShiftedRows(const TVekGraphic& Final, TVekGraphic& Before, int64_t x, int64_t row, int64_t w, int64_t f) {
    if (w <= 0) return;
    f %= w;
    if (f == 0) {
        Reveal(Final, Before, x, row, w, 2);
    } else if (f > 0) {
        CopyPart(Final, Before, {x + f, row, w - f, 2, x, row});
        CopyPart(Final, Before, {x, row, f, 2, x + w - f, row});
    } else {
        const int64_t g = -f;
        CopyPart(Final, Before, {x, row, w - g, 2, x + g, row});
        CopyPart(Final, Before, {x + w - g, row, g, 2, x, row});
    }
}

// Fills each c × c cell of the rectangle (cells counted from its top left, cut to the
// rectangle and the picture) with the colour of the source pixel at the cell's centre. A
// centre outside the cell's visible part is moved to that part's nearest pixel.
void FillCells(TVekGraphic& work, const TVekGraphic& source, int64_t x, int64_t y, int64_t w, int64_t h, int64_t c) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>({x + w, work.GetWidth(), source.GetWidth()});
    const int64_t bottom = std::min<int64_t>({y + h, work.GetHeight(), source.GetHeight()});
    if (left >= right || top >= bottom) return;
    for (int64_t cy = y + FloorDiv(top - y, c) * c; cy < bottom; cy += c) {
        const int64_t y0 = std::max(cy, top), y1 = std::min(cy + c, bottom);
        const int64_t sy = std::clamp(cy + c / 2, y0, y1 - 1);
        for (int64_t cx = x + FloorDiv(left - x, c) * c; cx < right; cx += c) {
            const int64_t x0 = std::max(cx, left), x1 = std::min(cx + c, right);
            const int64_t sx = std::clamp(cx + c / 2, x0, x1 - 1);
            work.FillRect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                          static_cast<int>(y1 - y0), source.GetPixel(static_cast<int>(sx), static_cast<int>(sy)));
        }
    }
}

}  // namespace

void EffectFadein(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    FrameClock clock(host, 150);
    TVekGraphic work;
    for (int i = 1; i <= 8; ++i) {
        work.CopyFrom(Before);
        BlendPart(Final, work, {x, y, w, h, x, y}, i == 8 ? 255 : 32 * i - 1);
        if (!clock.Show(work)) return;
    }
}

void EffectLeftTo(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    BandSweep(host, Before, w / 2, [&](int64_t c) { Reveal(Final, Before, int64_t{x} + 2 * c, y, 2, h); });
}

void EffectTopTo(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    BandSweep(host, Before, h / 2, [&](int64_t c) { Reveal(Final, Before, x, int64_t{y} + 2 * c, w, 2); });
}

void EffectRndPanel(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    constexpr int kSide = 12, kPanels = kSide * kSide;
    std::array<int, kPanels> order{};
    std::iota(order.begin(), order.end(), 0);
    for (int i = 0; i < kPanels; ++i) std::swap(order[i], order[host.Random() % (kPanels - 1)]);
    const int64_t pw = w / kSide, ph = h / kSide;
    FrameClock clock(host, 30);
    for (int frame = 0; frame < kSide; ++frame) {
        for (int k = 0; k < kSide; ++k) {
            const int panel = order[frame * kSide + k];
            const int column = panel % kSide, row = panel / kSide;
            // The last column and row take what the division left over. A panel with no
            // width or height (a rectangle under 12 pixels) draws nothing.
            const int64_t pwidth = pw + (column == kSide - 1 ? w % kSide : 0);
            const int64_t pheight = ph + (row == kSide - 1 ? h % kSide : 0);
            Reveal(Final, Before, x + column * pw, y + row * ph, pwidth, pheight);
        }
        if (!clock.Show(Before)) return;
    }
    host.ShowFrame(Final);
}

void EffectBlind(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    FrameClock clock(host, 40);
    for (int i = 0; i < 10; ++i) {
        // Only full bands of 20 rows; a shorter last band is left to the final picture.
        ForStrips(int64_t{y} + 2 * i, 20, 2, h / 20, Before.GetHeight(),
                  [&](int64_t j) { Reveal(Final, Before, x, int64_t{y} + 20 * j + 2 * i, w, 2); });
        if (!clock.Show(Before)) return;
    }
}

void EffectSquare(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    FrameClock clock(host, 40);
    for (int i = 0; i < 10; ++i) {
        // Bands up to w / 20 and h / 20 inclusive, so a last partial band is covered too.
        ForStrips(int64_t{x} + 2 * i, 20, 2, w / 20 + 1, Before.GetWidth(),
                  [&](int64_t j) { Reveal(Final, Before, int64_t{x} + 20 * j + 2 * i, y, 2, h); });
        ForStrips(int64_t{y} + 2 * i, 20, 2, h / 20 + 1, Before.GetHeight(),
                  [&](int64_t j) { Reveal(Final, Before, x, int64_t{y} + 20 * j + 2 * i, w, 2); });
        if (!clock.Show(Before)) return;
    }
}

void EffectWave(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    std::array<double, 20> wave{};
    for (size_t k = 0; k < wave.size(); ++k) wave[k] = std::sin(static_cast<double>(k) * std::numbers::pi / 10);
    FrameClock clock(host, 100);
    for (int n = 19; n >= 0; --n) {
        ForStrips(y, 2, 2, h / 2, Before.GetHeight(), [&](int64_t i) {
            const auto shift = static_cast<int64_t>(2 * n * wave[static_cast<size_t>((2 * n + i) % 20)]);
            ShiftedRows(Final, Before, x, int64_t{y} + 2 * i, w, shift);
        });
        if (!clock.Show(Before)) return;
    }
    host.ShowFrame(Final);
}

void EffectMosaic(TEffectHost& host, TVekGraphic& Before, const TVekGraphic& Final, int x, int y, int w, int h) {
    struct Step {
        const TVekGraphic* source;
        int cell;
    };
    const std::array<Step, 9> steps{{{&Before, 2}, {&Before, 4}, {&Before, 8}, {&Before, 16}, {&Before, 32},
                                     {&Final, 32}, {&Final, 16}, {&Final, 8}, {&Final, 4}}};
    FrameClock clock(host, 200);
    // Outside the rectangle the window keeps showing what it showed.
    TVekGraphic work;
    work.CopyFrom(Before);
    for (const Step& step : steps) {
        FillCells(work, *step.source, x, y, w, h, step.cell);
        if (!clock.Show(work)) return;
    }
}

TEffectRoutine EffectRoutine(int type) {
    static constexpr std::array<TEffectRoutine, 8> routines{EffectFadein, EffectLeftTo, EffectTopTo, EffectRndPanel,
                                                            EffectBlind,  EffectSquare, EffectWave,  EffectMosaic};
    if (type < 0 || type >= static_cast<int>(routines.size())) return nullptr;
    return routines[static_cast<size_t>(type)];
}

}  // namespace player
