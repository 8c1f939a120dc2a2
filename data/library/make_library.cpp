// Builds the player library "zorbelplay.zml": an archive with the ID "QY3LIB" holding the
// document "system.zf3" (the book _system that the player takes into every work) and the
// pictures the player looks up there: the two blinking wait marks of the message display and
// the countdown gauge that _timer shows beside a timed choice.
//
// The document's source is UTF-8 text with LF line ends; it goes into the archive as code page
// 932 with CR LF after every line, like every document the editor writes. A character that code
// page 932 cannot hold stops the build instead of turning into "?".
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/sfileex.h"
#include "data/library/paint.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace {

using paint::Canvas;
using paint::Color;
using paint::Rgb;

struct Entry {
    std::string name;
    std::vector<uint8_t> data;
};

bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// UTF-8 lines (LF or CR LF) → code page 932 lines, each followed by CR LF.
bool ToDocument(const std::string& utf8, std::vector<uint8_t>& out, std::string& error) {
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) {
        error = "the source begins with a byte order mark";
        return false;
    }
    std::string document;
    size_t start = 0;
    int number = 1;
    while (start < utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string cp932 = plat::FromUtf8(line);
        if (plat::ToUtf8(cp932) != line) {
            error = "line " + std::to_string(number) + " has a character that code page 932 cannot hold";
            return false;
        }
        document += cp932;
        document += "\r\n";
        start = end + 1;
        ++number;
    }
    if (document.rfind("///", 0) != 0) {
        error = "a document must begin with \"///\"";
        return false;
    }
    out.assign(document.begin(), document.end());
    return true;
}

// --- the pictures. Each wait mark is two frames side by side that the player alternates every
// 500 ms; the mark stands right of the last character with its bottom on the line's bottom, so
// the pictures keep to the height of a 16-point line.

constexpr int kMarkFrame = 16;

const Color kMarkFill = Rgb(255, 196, 48);
const Color kMarkLine = Rgb(72, 40, 16);

// A downward arrowhead that bobs: the second frame sits two pixels lower.
Canvas KeyWaitMark() {
    Canvas canvas(kMarkFrame * 2, kMarkFrame);
    for (int frame = 0; frame < 2; ++frame) {
        const float x = static_cast<float>(frame * kMarkFrame);
        const float drop = static_cast<float>(frame * 2);
        const paint::Shape arrow =
            paint::Polygon({{x + 3.5f, 4.0f + drop}, {x + 12.5f, 4.0f + drop}, {x + 8.0f, 11.5f + drop}});
        canvas.FillOutlined(arrow, kMarkFill, kMarkLine, 1.25f);
    }
    return canvas;
}

// A sheet with its corner turned, saying "the next page follows"; the second frame fades.
Canvas PageWaitMark() {
    Canvas canvas(kMarkFrame * 2, kMarkFrame);
    for (int frame = 0; frame < 2; ++frame) {
        Canvas sheet(kMarkFrame, kMarkFrame);
        const paint::Shape body =
            paint::Subtract(paint::Box(3.5f, 2.5f, 12.5f, 14.0f), paint::Polygon({{9.0f, 2.0f}, {13.5f, 2.0f}, {13.5f, 6.5f}}));
        sheet.FillOutlined(body, kMarkFill, kMarkLine, 1.25f);
        sheet.Fill(paint::Polygon({{9.0f, 2.5f}, {9.0f, 6.5f}, {13.0f, 6.5f}}), kMarkLine);
        for (int line = 0; line < 3; ++line) {
            const float y = 8.5f + 2.0f * static_cast<float>(line);
            sheet.Fill(paint::Capsule(5.5f, y, 10.5f, y, 0.45f), kMarkLine);
        }
        if (frame == 1) {
            for (int y = 0; y < kMarkFrame; ++y)
                for (int x = 0; x < kMarkFrame; ++x) {
                    Color c = sheet.Get(x, y);
                    c.a *= 0.45f;
                    sheet.Set(x, y, c);
                }
        }
        canvas.Paste(sheet, frame * kMarkFrame, 0);
    }
    return canvas;
}

// Ten frames of a bar that empties one tenth per frame; the player shows frame
// 10 - (seconds left), so the bar starts draining ten seconds before the choice runs out.
constexpr int kGaugeFrames = 10;
constexpr int kGaugeWidth = 100;
constexpr int kGaugeHeight = 12;

Canvas TimerGauge() {
    Canvas canvas(kGaugeWidth * kGaugeFrames, kGaugeHeight);
    for (int frame = 0; frame < kGaugeFrames; ++frame) {
        const float x = static_cast<float>(frame * kGaugeWidth);
        const int left = kGaugeFrames - frame;  // tenths still left
        const Color fill = left > 5 ? Rgb(72, 200, 96) : left > 2 ? Rgb(240, 184, 40) : Rgb(232, 64, 48);
        const paint::Shape frameShape = paint::RoundBox(x + 1.0f, 1.0f, x + kGaugeWidth - 1.0f, kGaugeHeight - 1.0f, 4.0f);
        canvas.FillOutlined(frameShape, Rgb(0, 0, 0, 110), Rgb(248, 248, 248), 1.0f);
        const float inner = static_cast<float>(kGaugeWidth - 6);
        const float length = inner * static_cast<float>(left) / kGaugeFrames;
        canvas.Fill(paint::RoundBox(x + 3.0f, 3.0f, x + 3.0f + length, kGaugeHeight - 3.0f, 2.0f), fill);
    }
    return canvas;
}

bool WriteLibrary(const std::filesystem::path& target, const std::vector<Entry>& entries) {
    try {
        plat::ReplaceFile(target, [&](const std::filesystem::path& temp) {
            core::SatchelWriter writer;
            core::SFileEx_InitWriter(writer);
            core::SFileEx_SetId(writer, "QY3LIB");
            if (!core::SFileEx_CreateWriter(writer, temp)) throw std::runtime_error("cannot create the archive");
            for (const Entry& entry : entries) {
                const bool begun = core::SFileEx_BeginEntry(writer, entry.name) == 1;
                const bool written = begun && core::SFileEx_WriteEntry(entry.data.data(), 1, entry.data.size(), writer) ==
                                                  entry.data.size();
                const bool ended = core::SFileEx_EndEntry(writer) == 1;
                if (!begun || !written || !ended) throw std::runtime_error("cannot write the entry " + entry.name);
            }
            if (!core::SFileEx_FileSatchel_End(writer)) throw std::runtime_error("cannot finish the archive");
        });
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), e.what());
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zmakelibrary <system.zf3 source, UTF-8> <zorbelplay.zml>\n");
        return 2;
    }
    std::string source;
    if (!ReadText(argv[1], source)) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<Entry> entries(1);
    entries[0].name = "system.zf3";
    std::string error;
    if (!ToDocument(source, entries[0].data, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    try {
        entries.push_back({"_keywait_char.png", paint::EncodePng(KeyWaitMark())});
        entries.push_back({"_pagewait_char.png", paint::EncodePng(PageWaitMark())});
        entries.push_back({"_timer_gauge.png", paint::EncodePng(TimerGauge())});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zmakelibrary: %s\n", e.what());
        return 1;
    }
    return WriteLibrary(argv[2], entries) ? 0 : 1;
}
