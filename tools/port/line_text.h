// Lines kept as a document file holds them: one buffer, each line followed by CR LF. A
// converted script is written this way from the start, so hundreds of thousands of lines cost
// neither a string each nor a join before saving; where each line ends is kept too, so the
// lines come back exactly as added, whatever bytes they hold.
#ifndef TOOLS_PORT_LINE_TEXT_H
#define TOOLS_PORT_LINE_TEXT_H

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/strings.h"

namespace tools::port {

// Bytes that may grow to many megabytes. Small buffers come from the heap; large ones are
// mapped on their own with huge pages where the system offers them: at 4 KiB a page, the page
// faults of a fresh buffer cost more than converting into it.
class TGrowBuffer {
public:
    TGrowBuffer() = default;
    ~TGrowBuffer() { Free(); }
    TGrowBuffer(const TGrowBuffer&) = delete;
    TGrowBuffer& operator=(const TGrowBuffer&) = delete;

    char* Data() const { return data_; }
    size_t Capacity() const { return capacity_; }
    // Room for at least capacity bytes, the first used of them kept. Raises std::bad_alloc.
    void Reserve(size_t capacity, size_t used);

private:
    void Free();

    char* data_ = nullptr;
    size_t capacity_ = 0;
};

class TLineText {
public:
    int32_t Count() const { return static_cast<int32_t>(count_); }
    bool Empty() const { return count_ == 0; }
    // Every line with its CR LF: the bytes of the file.
    std::string_view Text() const { return {text_.Data(), size_}; }
    std::string_view Line(int32_t i) const {
        const size_t index = static_cast<size_t>(i);
        const size_t start = index == 0 ? 0 : Ends()[index - 1] + 2;
        return {text_.Data() + start, Ends()[index] - start};
    }
    // Room for this many bytes and lines without growing on the way; only a hint, so a system
    // that will not give that much room in advance is not an error.
    void Reserve(size_t bytes, size_t lines);

    // A line is built from pieces put one after the other, then ended; Add is both at once.
    void Put(std::string_view piece) {
        if (!piece.empty()) std::memcpy(Grow(piece.size()), piece.data(), piece.size());
    }
    void Put(char c) { *Grow(1) = c; }
    // The number in decimal, as plat::IntToStr writes it.
    void PutInt(int64_t value) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        Put(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
    }
    // text with every byte from written as to. Every byte the converter replaces is below
    // 0x40, never the second byte of a double-byte character.
    void PutReplaced(std::string_view text, char from, std::string_view to) {
        for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
            Put(text.substr(0, at));
            Put(to);
            text.remove_prefix(at + 1);
        }
        Put(text);
    }
    void EndLine() {
        AddEnd(size_);
        char* end = Grow(2);
        end[0] = '\r';
        end[1] = '\n';
    }
    void Add(std::string_view line) {
        Put(line);
        EndLine();
    }
    // key=value as one line, the commonest line of a converted page.
    void AddParam(std::string_view key, std::string_view value) {
        char* p = Grow(key.size() + value.size() + 3);
        std::memcpy(p, key.data(), key.size());
        p += key.size();
        *p++ = '=';
        if (!value.empty()) std::memcpy(p, value.data(), value.size());
        p += value.size();
        p[0] = '\r';
        p[1] = '\n';
        AddEnd(size_ - 2);
    }

    // Keeps the first count lines.
    void Truncate(int32_t count) {
        if (count < 0) count = 0;
        if (static_cast<size_t>(count) >= count_) return;
        count_ = static_cast<size_t>(count);
        size_ = count_ == 0 ? 0 : Ends()[count_ - 1] + 2;
    }
    void Clear() {
        size_ = 0;
        count_ = 0;
    }

    void AppendTo(plat::TStringList& list) const;

private:
    // Room for n more bytes at the end, which now belong to the text; where they begin.
    char* Grow(size_t n) {
        if (text_.Capacity() - size_ < n) text_.Reserve(Doubled(text_.Capacity(), size_ + n), size_);
        char* at = text_.Data() + size_;
        size_ += n;
        return at;
    }
    void AddEnd(size_t end) {
        const size_t need = (count_ + 1) * sizeof(size_t);
        if (ends_.Capacity() < need) ends_.Reserve(Doubled(ends_.Capacity(), need), count_ * sizeof(size_t));
        Ends()[count_++] = end;
    }
    size_t* Ends() const { return reinterpret_cast<size_t*>(ends_.Data()); }
    static size_t Doubled(size_t capacity, size_t need) {
        size_t grown = capacity < 4096 ? 4096 : capacity * 2;
        while (grown < need) grown *= 2;
        return grown;
    }

    TGrowBuffer text_;
    size_t size_ = 0;
    TGrowBuffer ends_;  // where each line's own bytes end in the text, one size_t a line
    size_t count_ = 0;
};

}  // namespace tools::port

#endif
