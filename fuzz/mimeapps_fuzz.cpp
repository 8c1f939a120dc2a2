// links: zinstall
// Feeds arbitrary bytes to the setup's update of the user's mimeapps.list as the file's old
// content. Nothing may crash, and the new text must do what the setup promises: our type's
// default application stands in [Default Applications] where a desktop reads it, every other
// line of the file is kept, and a second run changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/install/setup.h"

namespace {

using tools::install::kDesktopId;
using tools::install::kMimeType;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "mimeapps.list: %s\n", what);
    std::abort();
}

// Bytes 0x20 and below cut from both ends, as key files are read.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The value [Default Applications] gives the key as desktops read key files: groups of the same
// name make one group, and of a key given twice the last one counts. found is false when no
// line gives it.
std::string_view DefaultFor(std::string_view text, std::string_view key, bool& found) {
    found = false;
    std::string_view value;
    bool inGroup = false;
    for (const std::string_view raw : Lines(text)) {
        const std::string_view line = Trim(raw);
        if (!line.empty() && line.front() == '[') {
            inGroup = line == "[Default Applications]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inGroup || eq == std::string_view::npos || Trim(line.substr(0, eq)) != key) continue;
        found = true;
        value = Trim(line.substr(eq + 1));
    }
    return value;
}

// The lines of a text other than those that give our type in [Default Applications].
std::vector<std::string_view> OtherLines(std::string_view text) {
    std::vector<std::string_view> kept;
    bool inGroup = false;
    for (const std::string_view raw : Lines(text)) {
        const std::string_view line = Trim(raw);
        if (!line.empty() && line.front() == '[') inGroup = line == "[Default Applications]";
        const size_t eq = line.find('=');
        if (inGroup && eq != std::string_view::npos && Trim(line.substr(0, eq)) == kMimeType) continue;
        kept.push_back(raw);
    }
    return kept;
}

void Check(const std::string& before, const std::string& after) {
    bool found = false;
    if (DefaultFor(after, kMimeType, found) != kDesktopId || !found) Fail("our default application is not in place");
    // Every other line comes back as it was, in its place; the group is added at the end
    // when the file has none.
    std::vector<std::string_view> expected = OtherLines(before);
    std::vector<std::string_view> kept = OtherLines(after);
    if (kept != expected) {
        expected.push_back("[Default Applications]");
        if (kept != expected) Fail("lines of the old file were lost or changed");
    }
    if (tools::install::WithDefaultApplication(after, kMimeType, kDesktopId) != after)
        Fail("a second run changed the file again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string before(reinterpret_cast<const char*>(data), size);
    Check(before, tools::install::WithDefaultApplication(before, kMimeType, kDesktopId));
    return 0;
}
