#include "platform/strings.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace plat {

int TStringList::Add(std::string line) {
    lines_.push_back(std::move(line));
    return Count() - 1;
}

void TStringList::Insert(int index, std::string line) {
    index = std::clamp(index, 0, Count());
    lines_.insert(lines_.begin() + index, std::move(line));
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    lines_.erase(lines_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    std::swap(lines_[static_cast<size_t>(a)], lines_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
    std::string line = std::move(lines_[static_cast<size_t>(from)]);
    lines_.erase(lines_.begin() + from);
    lines_.insert(lines_.begin() + to, std::move(line));
}

void TStringList::AddStrings(const TStringList& other) {
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

void TStringList::Sort() {
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

int TStringList::IndexOf(std::string_view line) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(lines_[static_cast<size_t>(i)], line)) return i;
    return -1;
}

std::string TStringList::Names(int i) const {
    const std::string& line = (*this)[i];
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string& line = (*this)[i];
    const size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = lines_[static_cast<size_t>(i)];
        const size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name)) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        lines_[static_cast<size_t>(i)] = std::move(line);
    else
        Add(std::move(line));
}

std::string TStringList::Text() const {
    size_t size = 0;
    for (const auto& line : lines_) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    lines_.clear();
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // One pass to count the breaks saves the list's regrowth on large documents.
    lines_.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines_.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size()) lines_.emplace_back(text.substr(start));
}

void TStringList::LoadFromFile(const std::filesystem::path& path) {
    TFileStream file(path, FileMode::OpenRead);
    LoadFromStream(file);
}

void TStringList::SaveToFile(const std::filesystem::path& path) const {
    ReplaceFile(path, [this](const HostPath& temp) {
        TFileStream file(temp, FileMode::Create);
        SaveToStream(file);
        file.Close();
    });
}

void TStringList::LoadFromStream(TStream& stream) {
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size() - pos;
    std::string text(static_cast<size_t>(std::max<int64_t>(0, size)), '\0');
    stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    SetText(text);
}

void TStringList::SaveToStream(TStream& stream) const {
    const std::string text = Text();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

}  // namespace plat
