// Tagged-text rendering of TVekGraphic: lays a text out at a width, draws it into the picture
// and a glyph mask into the alpha plane, and records the drawing steps.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/vek_grf.h"
#include "platform/cp932.h"

namespace core {

using plat::TCanvas;

namespace {

// n of <+n>, <-n>, <*n> and <Wn>: the second and third characters of the tag, 0 when no number.
int32_t TagNumber(const std::string& tag) { return plat::StrToIntDef(tag.substr(1, 2), 0); }

// Sizes follow the tags with the wrap of 32-bit arithmetic instead of overflowing.
int32_t AddWrapping(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// ---------------------------------------------------------------- steps

void TVekGraphic::PushStep(int32_t code, int32_t value) {
    if (StepCount >= kVekMaxSteps) return;
    Steps.Set(static_cast<size_t>(StepCount++), {code, value});
}

void TVekGraphic::ResetSteps() {
    X = Y = LineHeight = Width = 0;
    Delay = kVekDelayNormal;
    StepCount = StepRead = 0;
    // An empty table already reads as the end step; only a used one needs marking.
    if (Steps.Stored() > 0) Steps.Set(0, {vsEnd, 0});
}

VekDrawStep TVekGraphic::PopStep() {
    if (StepRead < 0 || StepRead >= kVekMaxSteps) return {vsEnd, 0};
    const VekDrawStep step = Steps[static_cast<size_t>(StepRead)];
    // The end step stays where it is, so it is read again and again.
    if (step.code != vsEnd) ++StepRead;
    return step;
}

VekDrawState TVekGraphic::NextDrawStep() {
    for (;;) {
        const VekDrawStep step = PopStep();
        switch (step.code) {
            case vsLineTop: Y = step.value; continue;
            case vsLineX: X = step.value; continue;
            case vsLineWidth: Width = step.value; continue;
            case vsLineHeight: LineHeight = step.value; continue;
            case vsNormal: Delay = kVekDelayNormal; continue;
            case vsFast: Delay = kVekDelayFast; continue;
            case vsSlow: Delay = kVekDelaySlow; continue;
            case vsChar:
                X += Width;
                Width = step.value - X;
                break;
            default:
                break;
        }
        return {step.code, step.value, X, Y, LineHeight, Width, Delay};
    }
}

// ---------------------------------------------------------------- rendering

void TVekGraphic::StartRunningState() {
    FontSize = Font->Size;
    FontColor = Font->Color;
    Bold = Italic = 0;
    Image->Canvas().Font = *Font;
    Alpha->Canvas().Font = *Font;
    Alpha->Canvas().Brush.Style = plat::TBrushStyle::bsClear;
}

size_t TVekGraphic::PosAfter(const std::string& text, char pattern, size_t pos) {
    // Byte-wise: the closing ">" is never the second byte of a double-byte character.
    return pos + 1 < text.size() ? text.find(pattern, pos + 1) : std::string::npos;
}

void TVekGraphic::ApplyTag(const std::string& tag, bool draw) {
    if (tag.empty()) return;
    plat::TFont& font = Image->Canvas().Font;
    const char first = tag[0];
    if (first == '+' || first == '-' || first == '*') {
        const int32_t n = TagNumber(tag);
        if (first == '+') FontSize = AddWrapping(FontSize, n);
        else if (first == '-') FontSize = AddWrapping(FontSize, -n);
        else FontSize = n;
        font.Size = FontSize;
    } else if (tag == "B") {
        Bold = 1;
        font.Style = plat::fsBold | (Italic ? plat::fsItalic : 0);
    } else if (tag == "I") {
        Italic = 1;
        font.Style = plat::fsItalic | (Bold ? plat::fsBold : 0);
    } else if (tag == "N") {
        Bold = Italic = 0;
        font.Style = 0;
    } else if (tag == "FAST") {
        if (draw) PushStep(vsFast, 0);
    } else if (tag == "NORMAL") {
        if (draw) PushStep(vsNormal, 0);
    } else if (tag == "SLOW") {
        if (draw) PushStep(vsSlow, 0);
    } else if (tag == "KEY") {
        if (draw) {
            PushStep(vsKeyMarkOn, 0);
            PushStep(vsKeyWait, 0);
            PushStep(vsKeyMarkOff, 0);
        }
    } else if (first == 'W') {
        if (draw) PushStep(vsTimedWait, static_cast<int32_t>(int64_t{TagNumber(tag)} * 100));
    } else if (StartsWith(tag, "cl") || StartsWith(tag, "0x")) {
        // Texts come from variables a reader can type: a colour that does not parse changes nothing.
        plat::TColor color = 0;
        if (plat::TryStringToColor(tag, color)) {
            FontColor = color;
            font.Color = color;
        }
    }
}

void TVekGraphic::FlushRun(std::string& run, int& x, int& lineHeight, int baseline, bool draw) {
    TCanvas& canvas = Image->Canvas();
    const int height = canvas.TextHeight(run);
    lineHeight = std::max(lineHeight, height);
    if (run.empty()) return;
    const int width = canvas.TextWidth(run);
    if (draw) {
        // Runs of different sizes share the line's bottom.
        const int top = baseline - height;
        canvas.Brush.Color = plat::clWhite;
        canvas.Brush.Style = plat::TBrushStyle::bsSolid;
        canvas.TextOut(x, top, run);
        TCanvas& mask = Alpha->Canvas();
        mask.Font = canvas.Font;
        mask.Font.Color = plat::clWhite;
        mask.Brush.Style = plat::TBrushStyle::bsClear;
        mask.TextOut(x, top, run);
    }
    x += width;
    run.clear();
}

int TVekGraphic::RenderLine(std::string& text, int width, int baseline, bool draw) {
    int x = 0;
    int lineHeight = 1;
    std::string run;
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const size_t len = plat::CharLen(text, pos);
        if (len == 1 && c == '#') {
            FlushRun(run, x, lineHeight, baseline, draw);
            ++pos;
            text.erase(0, pos);
            return lineHeight;
        }
        if (len == 1 && c == '<') {
            FlushRun(run, x, lineHeight, baseline, draw);
            const size_t close = PosAfter(text, '>', pos + 1);
            if (close == std::string::npos) {
                // No closing bracket: the "<" and the character after it are dropped.
                pos = pos + 1 < text.size() ? plat::NextChar(text, pos + 1) : pos + 1;
            } else {
                ApplyTag(text.substr(pos + 1, close - pos - 1), draw);
                pos = close + 1;
            }
            continue;
        }
        const std::string grown = run + text.substr(pos, len);
        const int grownWidth = Image->Canvas().TextWidth(grown);
        // The character stays for the next line, unless the line holds nothing yet: a character
        // wider than the whole line is drawn cut, else it would start empty page after empty page.
        if (x + grownWidth > width && (x > 0 || !run.empty())) break;
        run = grown;
        if (draw) PushStep(vsChar, x + grownWidth);
        pos += len;
    }
    FlushRun(run, x, lineHeight, baseline, draw);
    text.erase(0, pos);
    return lineHeight;
}

std::string TVekGraphic::RestoringPrefix() const {
    std::string color;
    if (!plat::ColorToIdent(FontColor, color)) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%06X", FontColor);
        color = hex;
    }
    std::string prefix = "<*" + plat::IntToStr(FontSize) + "><" + color + ">";
    if (Bold) prefix += "<B>";
    if (Italic) prefix += "<I>";
    return prefix;
}

void TVekGraphic::SolidifyGlyphMask() {
    for (int y = 0; y < Alpha->Height(); ++y) {
        uint8_t* alpha = Alpha->ScanLine(y);
        for (int x = 0; x < Alpha->Width(); ++x)
            if (alpha[x] != 0) alpha[x] = 255;
    }
}

int TVekGraphic::RenderText(int width, int limit, int mode) {
    SetAlphaMode(amMask);
    LastText = Text;
    std::string copy = Text;
    if (mode == 0) {
        width = GetWidth();
        limit = GetHeight();
        for (int y = 0; y < GetHeight(); ++y) std::fill_n(Image->Row32(y), GetWidth(), 0x00FFFFFFu);
        FillAlpha(0);
    }

    // Measuring pass: where each line ends, at most 300 lines and no more than the limit.
    StartRunningState();
    std::vector<int> bottoms;
    int total = 0;
    for (int line = 0; line < kVekMaxLines; ++line) {
        const int height = RenderLine(copy, width, 0, false);
        if (limit > 0 && total + height > limit) break;
        total += height;
        bottoms.push_back(total);
        if (copy.empty()) break;
    }
    if (mode != 0) SetSize(width, total);

    // Drawing pass.
    StartRunningState();
    ResetSteps();
    PushStep(vsNormal, 0);
    int top = 0;
    for (const int bottom : bottoms) {
        PushStep(vsLineX, 0);
        PushStep(vsLineWidth, 0);
        PushStep(vsLineTop, top);
        PushStep(vsLineHeight, bottom - top);
        RenderLine(Text, width, bottom, true);
        top = bottom;
    }
    if (!Text.empty()) {
        PushStep(vsPageMarkOn, 0);
        PushStep(vsPageWait, 0);
        PushStep(vsPageMarkOff, 0);
        PushStep(vsNextPage, limit);
        // The next render goes on in the same size, colour and style.
        Text = RestoringPrefix() + Text;
    }
    PushStep(vsEnd, 0);
    SolidifyGlyphMask();
    return total;
}

}  // namespace core
