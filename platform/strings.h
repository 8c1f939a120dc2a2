// A list of code-page-932 lines, as documents, settings and save lists use them:
// text splits at CR LF, lone CR or lone LF; a NUL ends the text; a last line without an end
// counts; written text has CR LF after every line. A line's name is its text before the first
// "="; name and line lookups ignore ASCII letter case (never a trail byte) and the first match wins.
#ifndef PLATFORM_STRINGS_H
#define PLATFORM_STRINGS_H

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bigmem.h"

namespace plat {

class TStream;

class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(Held() ? entries_.size() : lines_.size()); }
    bool Empty() const { return Count() == 0; }
    // A line read in place, without a copy; valid until the list next changes.
    std::string_view View(int i) const {
        if (static_cast<unsigned>(i) >= static_cast<unsigned>(Count())) OutOfRange();
        if (!Held()) return lines_[static_cast<size_t>(i)];
        return ViewOf(entries_[static_cast<size_t>(i)]);
    }
    // A line of a loaded text becomes a string of its own the first time it is handed out this
    // way, so these change the list's insides even when const: one thread uses a list at a time.
    const std::string& operator[](int i) const;
    std::string& operator[](int i);
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, std::string value);
    // Every line as a string of its own: a loaded text is split into them the first time.
    const std::vector<std::string>& Lines() const;

    int Add(std::string line);
    void Insert(int index, std::string line);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStringList& other) { *this = other; }
    void AddStrings(const TStringList& other);
    // Sorts by text, ignoring ASCII letter case; trail bytes compare as they are.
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

    bool operator==(const TStringList& other) const;

private:
    // A loaded text is kept whole, and its lines are places in it until one is changed or
    // handed out as a string: loading a large document then costs one read and one pass over
    // its bytes instead of a string per line. Copies of the list share the text.
    struct Block;
    struct Entry {
        uint32_t pos;   // where the line starts in the text, or its slot in pool_ when owned
        uint32_t size;  // kOwned for a line of pool_
    };
    static constexpr uint32_t kOwned = UINT32_MAX;

    bool Held() const { return text_ != nullptr; }
    std::string_view ViewOf(Entry e) const {
        if (e.size == kOwned) return pool_[e.pos];
        return {textData_ + e.pos, e.size};
    }
    [[noreturn]] static void OutOfRange();
    Entry NewOwned(std::string line) const;
    void Release(Entry e);
    std::string& Own(int i) const;
    // Gives up the kept text: every line becomes a string of lines_.
    void Unhold() const;
    void DropText() const;
    void Hold(std::shared_ptr<const Block> text, size_t size);
    size_t Checked(int i) const;

    // Lines as strings; the whole list unless a text is held.
    mutable std::vector<std::string> lines_;
    // While a text is held: its bytes, the lines, and the lines that have been changed or
    // handed out (freed slots are reused).
    mutable std::shared_ptr<const Block> text_;
    mutable const char* textData_ = nullptr;
    mutable std::vector<Entry, BigAllocator<Entry>> entries_;
    mutable std::deque<std::string> pool_;
    mutable std::vector<uint32_t> freeSlots_;
};

}  // namespace plat

#endif
