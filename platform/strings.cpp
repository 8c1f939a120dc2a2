/*
 * Implements TStringList, a list of lines that either owns each line as a string or, after text is
 * loaded, refers into one shared block of that text. In the held form each entry is a place and
 * length in the block, or, when its size is kOwned, a slot of the pool of owned strings; freed
 * slots are kept for reuse. Reading or changing a line through operator[] first gives that entry
 * its own string, while Lines and Sort turn the whole list back into plain strings and drop the
 * block. Hold splits loaded text with a bit scan that finds every line break, and a NUL that ends
 * the text, 64 bytes at a time.
 */
#include "platform/strings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace plat {

// Bytes of a loaded text, released with the last list that holds them.
struct TStringList::Block {
    // The bytes stay valid while any list holds the shared pointer, so entries can point into them
    // without copying.
    explicit Block(size_t n) : size(n), data(static_cast<char*>(AllocateBig(n))) {}
    ~Block() { FreeBig(data, size); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    const size_t size;
    char* const data;
};

namespace {

constexpr size_t kStep = 64;

// One bit per byte of the kStep bytes at p (at most n of them), set at CR, LF and NUL: the
// bytes that end a line or the text. Lines of a document run to a few dozen bytes, so the
// breaks are found a step at a time rather than by a search per line.
uint64_t BreakBits(const char* p, size_t n) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    // The vector path runs only when all 64 bytes are there; a shorter tail at the text's end
    // takes the byte loop.
    if (n >= kStep) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        for (size_t k = 0; k < kStep; k += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)),
                                              _mm_cmpeq_epi8(b, nul));
            // Each 16-byte comparison gives 16 mask bits, shifted to the place of its bytes, so
            // byte k of the step lands on bit k.
            bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hit))) << k;
        }
        return bits;
    }
#endif
    n = std::min(n, kStep);
    for (size_t k = 0; k < n; ++k)
        if (p[k] == '\r' || p[k] == '\n' || p[k] == '\0') bits |= uint64_t{1} << k;
    return bits;
}

}  // namespace

// ---------------------------------------------------------------- the held text


TStringList::Entry TStringList::NewOwned(std::string line) const {
    // A slot freed by Release is refilled before the pool grows, so deletions and additions do not
    // keep lengthening the pool.
    if (!freeSlots_.empty()) {
        const uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        pool_[slot] = std::move(line);
        return {slot, kOwned};
    }
    pool_.push_back(std::move(line));
    return {static_cast<uint32_t>(pool_.size() - 1), kOwned};
}

void TStringList::Release(Entry e) {
    if (e.size != kOwned) return;
    // Swapping with an empty string returns the line's memory at once; the slot itself waits for
    // reuse.
    std::string().swap(pool_[e.pos]);
    freeSlots_.push_back(e.pos);
}

std::string& TStringList::Own(int i) const {
    Entry& e = entries_[Checked(i)];
    // A line still pointing into the block is copied into the pool the first time it is needed as
    // a std::string, so the returned reference stays valid and an edit never touches the shared
    // text.
    if (e.size != kOwned) e = NewOwned(std::string(ViewOf(e)));
    return pool_[e.pos];
}

size_t TStringList::Checked(int i) const {
    if (i < 0 || i >= Count()) OutOfRange();
    return static_cast<size_t>(i);
}

void TStringList::OutOfRange() { throw std::out_of_range("TStringList index out of range"); }

void TStringList::Unhold() const {
    if (!Held()) return;
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    // Owned lines are moved out of the pool and block lines copied, in list order, before the
    // block is dropped.
    for (const Entry e : entries_) {
        if (e.size == kOwned)
            lines.push_back(std::move(pool_[e.pos]));
        else
            lines.emplace_back(ViewOf(e));
    }
    lines_ = std::move(lines);
    DropText();
}

void TStringList::Hold(std::shared_ptr<const Block> text, size_t size) {
    Clear();
    text_ = std::move(text);
    textData_ = text_->data;
    const char* const data = textData_;
    // Lines of a document run to a few dozen bytes; a longer guess costs only address space.
    entries_.reserve(size / 16 + 16);
    const auto add = [this, data](size_t pos, size_t length) {
        // A line whose place or length is not below kOwned cannot be told from an owned entry, so
        // it is copied into the pool.
        if (pos < kOwned && length < kOwned)
            entries_.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(length)});
        else
            entries_.push_back(NewOwned(std::string(data + pos, length)));  // beyond what a place can say
    };
    // The text is split in one pass that also finds a NUL, which ends it.
    size_t start = 0;  // of the line being read
    for (size_t step = 0; step < size; step += kStep) {
        // bits &= bits - 1 clears the lowest set bit, so each break of the step is visited once,
        // in order of place.
        for (uint64_t bits = BreakBits(data + step, size - step); bits != 0; bits &= bits - 1) {
            const size_t at = step + static_cast<size_t>(std::countr_zero(bits));
            if (at < start) continue;  // the LF of a CR LF
            if (data[at] == '\0') {
                // Shortening size also ends the outer loop, as the next step starts past the NUL;
                // bytes after it are never split.
                size = at;
                break;
            }
            add(start, at - start);
            start = at + 1;
            // For "a\r\nb", the CR at 1 ends line "a", start moves past the LF to 3, that LF's bit
            // is then skipped, and "b" is added after the loop.
            if (data[at] == '\r' && start < size && data[start] == '\n') ++start;
        }
    }
    // A text ending in a break adds no empty last line: "a\n" gives one line.
    if (start < size) add(start, size - start);  // a last line without an end
}

// ---------------------------------------------------------------- lines

const std::string& TStringList::operator[](int i) const {
    // A plain list indexes with at, which raises out_of_range itself; a held list checks through
    // Checked.
    if (!Held()) return lines_.at(static_cast<size_t>(i));
    return Own(i);
}

std::string& TStringList::operator[](int i) {
    if (!Held()) return lines_.at(static_cast<size_t>(i));
    return Own(i);
}

void TStringList::SetString(int i, std::string value) { (*this)[i] = std::move(value); }

const std::vector<std::string>& TStringList::Lines() const {
    Unhold();
    return lines_;
}

int TStringList::Add(std::string line) {
    if (!Held()) {
        lines_.push_back(std::move(line));
    } else {
        entries_.push_back(NewOwned(std::move(line)));
    }
    return Count() - 1;
}

void TStringList::Insert(int index, std::string line) {
    // Index -3 inserts first and any index past the end appends.
    index = std::clamp(index, 0, Count());
    if (!Held()) {
        lines_.insert(lines_.begin() + index, std::move(line));
        return;
    }
    const Entry e = NewOwned(std::move(line));
    entries_.insert(entries_.begin() + index, e);
}

void TStringList::Delete(int index) {
    // An index outside the list is ignored, as in Exchange and Move.
    if (index < 0 || index >= Count()) return;
    if (!Held()) {
        lines_.erase(lines_.begin() + index);
        return;
    }
    // The owned line's slot goes back for reuse before the entry is erased.
    Release(entries_[static_cast<size_t>(index)]);
    entries_.erase(entries_.begin() + index);
}

void TStringList::Clear() {
    lines_.clear();
    DropText();
}

void TStringList::DropText() const {
    // Swapped out, so that the memory goes too.
    decltype(entries_)().swap(entries_);
    decltype(pool_)().swap(pool_);
    decltype(freeSlots_)().swap(freeSlots_);
    text_.reset();
    textData_ = nullptr;
}

void TStringList::Exchange(int a, int b) {
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    if (!Held())
        std::swap(lines_[static_cast<size_t>(a)], lines_[static_cast<size_t>(b)]);
    else
        std::swap(entries_[static_cast<size_t>(a)], entries_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
    // Moving from 1 to 3 in A B C D gives A C D B; from 3 to 1 gives A D B C.
    const auto rotate = [from, to](auto& v) {
        if (from < to)
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
        else
            std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
    };
    if (!Held())
        rotate(lines_);
    else
        rotate(entries_);
}

void TStringList::AddStrings(const TStringList& other) {
    if (!Held() && !other.Held()) {
        lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
        return;
    }
    const int n = other.Count();  // other may be this list
    // Each line is copied out of View before Add, since adding may grow the very list it is read
    // from.
    for (int i = 0; i < n; ++i) Add(std::string(other.View(i)));
}

void TStringList::Sort() {
    Unhold();
    // stable_sort keeps lines that compare equal in their current order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

int TStringList::IndexOf(std::string_view line) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(View(i), line)) return i;
    return -1;
}

std::string TStringList::Names(int i) const {
    const std::string_view line = View(i);
    // Splits at the first '=': "a=b=c" has name "a" and value "b=c"; a line without '=' has an
    // empty name and value.
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(0, eq));
}

std::string TStringList::ValueFromIndex(int i) const {
    const std::string_view line = View(i);
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string_view line = View(i);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos && SameText(line.substr(0, eq), name)) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    // An empty value removes the name's line instead of storing "name=".
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        SetString(i, std::move(line));
    else
        Add(std::move(line));
}

bool TStringList::operator==(const TStringList& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (View(i) != other.View(i)) return false;
    return true;
}

// ---------------------------------------------------------------- text

std::string TStringList::Text() const {
    size_t size = 0;
    // Each line adds two bytes for its CR LF, so the reserve covers the whole result.
    for (int i = 0; i < Count(); ++i) size += View(i).size() + 2;
    std::string out;
    out.reserve(size);
    for (int i = 0; i < Count(); ++i) {
        out += View(i);
        // Every line, the last included, ends with CR LF: lines "a" and "b" give "a\r\nb\r\n".
        out += "\r\n";
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    // The text is copied into a fresh block, so the list does not depend on the caller's buffer.
    auto block = std::make_shared<Block>(text.size());
    if (!text.empty()) std::memcpy(block->data, text.data(), text.size());
    Hold(std::move(block), text.size());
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
    // Only the bytes from the current position to the end are taken; a position past the end gives
    // an empty list.
    const auto size = static_cast<size_t>(std::max<int64_t>(0, stream.Size() - pos));
    // The bytes go straight into the block the lines will point into: no second copy.
    auto block = std::make_shared<Block>(size);
    stream.ReadBuffer(block->data, static_cast<int64_t>(size));
    Hold(std::move(block), size);
}

void TStringList::SaveToStream(TStream& stream) const {
    // Written in pieces: a large document needs no second copy of itself in memory.
    constexpr size_t kPiece = size_t{1} << 16;
    std::string piece;
    piece.reserve(kPiece + 2);
    const auto flush = [&] {
        stream.WriteBuffer(piece.data(), static_cast<int64_t>(piece.size()));
        piece.clear();
    };
    for (int i = 0; i < Count(); ++i) {
        const std::string_view line = View(i);
        // A line of 64 KiB or more is written straight from its own bytes after the pending piece;
        // its CR LF starts the next piece.
        if (line.size() >= kPiece) {
            flush();
            stream.WriteBuffer(line.data(), static_cast<int64_t>(line.size()));
        } else {
            // A piece is at most kPiece bytes of lines plus one CR LF, which the reserve of kPiece
            // + 2 holds without growing.
            if (piece.size() + line.size() > kPiece) flush();
            piece += line;
        }
        piece += "\r\n";
    }
    if (!piece.empty()) flush();
}

}  // namespace plat
