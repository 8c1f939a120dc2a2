#include "tools/port/Zsf_repair.h"

#include <string_view>

#include "core/zorbel_file.h"

namespace tools::port {

namespace {

// Exactly as the old editor wrote them: from the first byte, nothing trimmed.
bool OpensBook(std::string_view line) { return line.substr(0, 7) == "<Book=\""; }
bool ClosesBook(std::string_view line) { return line == "<Book End>"; }

}  // namespace

plat::TStringList RepairBookBlocks(plat::TStringList lines, std::vector<int32_t>* lineNumbers) {
    // The lines kept move up over the ones taken out, so a long script costs one pass and no copy.
    if (lineNumbers) {
        lineNumbers->clear();
        lineNumbers->reserve(static_cast<size_t>(lines.Count()));
    }
    bool bookOpen = false;
    int kept = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        if (OpensBook(line)) {
            bookOpen = true;
        } else if (ClosesBook(line)) {
            if (!bookOpen) continue;
            bookOpen = false;
        }
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
        if (lineNumbers) lineNumbers->push_back(i + 1);
    }
    while (lines.Count() > kept) lines.Delete(lines.Count() - 1);
    return lines;
}

int32_t FindBrokenBlock(const plat::TStringList& lines) {
    int32_t headStart = -1;
    int32_t bookStart = -1;
    int32_t pageStart = -1;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const int kind = core::TZorbelFile::GetLineKind(lines[i]);
        if (kind == core::kLineContent) continue;
        // Inside a head or a page no tag but its own end may stand.
        if (headStart >= 0) {
            if (kind != core::kLineHeadEnd) return i;
            headStart = -1;
            continue;
        }
        if (pageStart >= 0) {
            if (kind != core::kLinePageEnd) return i;
            pageStart = -1;
            continue;
        }
        switch (kind) {
            case core::kLineHeadStart:
                if (bookStart >= 0) return i;
                headStart = i;
                break;
            case core::kLineBookStart:
                if (bookStart >= 0) return i;
                bookStart = i;
                break;
            case core::kLineBookEnd:
                if (bookStart < 0) return i;
                bookStart = -1;
                break;
            case core::kLinePageStart:
                pageStart = i;
                break;
            default:  // an unknown tag, or an end whose block is not open
                return i;
        }
    }
    if (headStart >= 0) return headStart;
    if (pageStart >= 0) return pageStart;
    return bookStart;
}

}  // namespace tools::port
