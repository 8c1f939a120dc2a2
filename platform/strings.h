// A list of code-page-932 lines with the class library's semantics that the system relies on:
// text splits at CR LF, lone CR or lone LF; a NUL ends the text; a last line without an end
// counts; written text has CR LF after every line. A line's name is its text before the first
// "="; name and line lookups ignore ASCII letter case (never a trail byte) and the first match wins.
#ifndef PLATFORM_STRINGS_H
#define PLATFORM_STRINGS_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class TStream;

class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }
    const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
    std::string& operator[](int i) { return lines_.at(static_cast<size_t>(i)); }
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, std::string value) { (*this)[i] = std::move(value); }
    const std::vector<std::string>& Lines() const { return lines_; }

    int Add(std::string line);
    void Insert(int index, std::string line);
    void Delete(int index);
    void Clear() { lines_.clear(); }
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStringList& other) { lines_ = other.lines_; }
    void AddStrings(const TStringList& other);
    // The class library's sort: ignores ASCII letter case.
    void Sort();

    int IndexOf(std::string_view line) const;
    int IndexOfName(std::string_view name) const;
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    // The value of the first line named name, "" when none.
    std::string Values(std::string_view name) const;
    // Replaces the first line named name, or appends one; an empty value deletes the line.
    void SetValue(std::string_view name, std::string_view value);

    std::string Text() const;
    void SetText(std::string_view text);

    // LoadFromFile raises EFOpenError when the file cannot be read; SaveToFile replaces the
    // file whole (see ReplaceFile) and raises EFCreateError / EWriteError.
    void LoadFromFile(const std::filesystem::path& path);
    void SaveToFile(const std::filesystem::path& path) const;
    // Reads from the stream's position to its end.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;

    bool operator==(const TStringList& other) const { return lines_ == other.lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace plat

#endif
