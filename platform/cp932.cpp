#include "platform/cp932.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iconv.h>

namespace plat {

size_t CharLen(std::string_view s, size_t pos) {
    if (pos >= s.size()) return 1;
    if (IsLeadByte(s[pos]) && pos + 1 < s.size()) return 2;
    return 1;
}

size_t SafeCut(std::string_view s, size_t maxBytes) {
    size_t pos = 0;
    while (pos < s.size()) {
        size_t next = NextChar(s, pos);
        if (next > maxBytes) break;
        pos = next;
    }
    return pos;
}

size_t FindChar(std::string_view s, char c, size_t from) {
    for (size_t pos = 0; pos < s.size(); pos = NextChar(s, pos)) {
        if (pos >= from && s[pos] == c && CharLen(s, pos) == 1) return pos;
    }
    return std::string_view::npos;
}

size_t FindLastChar(std::string_view s, char c) {
    size_t found = std::string_view::npos;
    for (size_t pos = 0; pos < s.size(); pos = NextChar(s, pos)) {
        if (s[pos] == c && CharLen(s, pos) == 1) found = pos;
    }
    return found;
}

size_t FindText(std::string_view s, std::string_view needle, size_t from) {
    if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
    for (size_t pos = 0; pos < s.size(); pos = NextChar(s, pos)) {
        if (pos >= from && s.compare(pos, needle.size(), needle) == 0) return pos;
    }
    return std::string_view::npos;
}

namespace {

// One descriptor per direction and thread: opening one costs far more than a short conversion,
// and a descriptor must not be shared between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ready()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Invalid or incomplete sequences become bad, one byte at a time.
    std::string Run(std::string_view in, std::string_view bad) {
        if (!Ready()) return std::string(in);
        std::string out;
        Convert(in, out, &bad);
        return out;
    }

    // False at the first sequence that does not convert; out then holds what did.
    bool RunStrict(std::string_view in, std::string& out) {
        out.clear();
        return Ready() && Convert(in, out, nullptr);
    }

private:
    // Appends in converted to out. A sequence that does not convert is replaced by bad (one
    // byte skipped) or, without bad, stops the conversion with false.
    bool Convert(std::string_view in, std::string& out, const std::string_view* bad) {
        // A conversion never inherits what the last one left half done.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buf[1024];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<size_t>(dst - buf));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                if (!bad) return false;
                out.append(*bad);
                ++src;
                --srcLeft;
            }
        }
        return true;
    }

    iconv_t cd_;
};

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// FromUtf8 and TryFromUtf8 share one descriptor per thread.
Converter& FromUtf8Converter() {
    thread_local Converter fromUtf8("CP932", "UTF-8");
    return fromUtf8;
}

}  // namespace

std::string ToUtf8(std::string_view cp932) {
    if (IsAscii(cp932) && cp932.find('\\') == std::string_view::npos && cp932.find('~') == std::string_view::npos)
        return std::string(cp932);
    thread_local Converter toUtf8("UTF-8", "CP932");
    return toUtf8.Run(cp932, "\xEF\xBF\xBD");
}

std::string FromUtf8(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    return FromUtf8Converter().Run(utf8, "?");
}

bool TryFromUtf8(std::string_view utf8, std::string& cp932) {
    if (IsAscii(utf8)) {
        cp932.assign(utf8);
        return true;
    }
    return FromUtf8Converter().RunStrict(utf8, cp932);
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (size_t pos = 0; pos < out.size(); pos = NextChar(out, pos)) {
        if (out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 'a' + 'A');
    }
    return out;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (size_t pos = 0; pos < out.size(); pos = NextChar(out, pos)) {
        if (out[pos] >= 'A' && out[pos] <= 'Z') out[pos] = static_cast<char>(out[pos] - 'A' + 'a');
    }
    return out;
}

namespace {

unsigned char FoldUpper(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// -1, 0 or 1 for the first n bytes, each side folded as UpperAscii folds it; no copies, since
// every name lookup comes through here. Up to the first difference both sides hold the same
// characters (folding never makes or unmakes a lead byte), so one flag tells for both whether
// the byte at hand is the second half of a double-byte character.
int CompareFolded(std::string_view a, std::string_view b, size_t n) {
    bool trail = false;
    for (size_t i = 0; i < n; ++i) {
        const auto ra = static_cast<unsigned char>(a[i]);
        const auto rb = static_cast<unsigned char>(b[i]);
        const unsigned char ca = trail ? ra : FoldUpper(ra);
        const unsigned char cb = trail ? rb : FoldUpper(rb);
        if (ca != cb) return ca < cb ? -1 : 1;
        trail = !trail && IsLeadByte(ca);
    }
    return 0;
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
    const int c = CompareFolded(a, b, std::min(a.size(), b.size()));
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareFolded(a, b, a.size()) == 0;
}

namespace {

// Trail bytes are 0x40 and above, so a blank byte is never part of a double-byte character.
bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view TrimmedLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlankByte(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimmedRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && IsBlankByte(s[n - 1])) --n;
    return s.substr(0, n);
}

}  // namespace

std::string_view TrimmedView(std::string_view s) { return TrimmedLeft(TrimmedRight(s)); }
std::string Trim(std::string_view s) { return std::string(TrimmedView(s)); }
std::string TrimLeft(std::string_view s) { return std::string(TrimmedLeft(s)); }
std::string TrimRight(std::string_view s) { return std::string(TrimmedRight(s)); }

bool TryStrToInt(std::string_view s, int32_t& out) {
    if (s.empty()) return false;
    size_t start = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        start = 1;
    }
    if (start >= s.size()) return false;
    int64_t value = 0;
    for (size_t i = start; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

int32_t StrToIntDef(std::string_view s, int32_t def) {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

std::string PrintableName(std::string_view text) {
    std::string shown(text);
    for (size_t pos = 0; pos < shown.size(); pos = NextChar(shown, pos)) {
        const unsigned char c = static_cast<unsigned char>(shown[pos]);
        if (CharLen(shown, pos) == 1 && (c < 0x20 || c == 0x7F)) shown[pos] = '?';
    }
    return shown;
}

}  // namespace plat

#include <QList>

#include "platform/qtext.h"

namespace plat {

bool TryFromQ(const QString& text, std::string& cp932, QString& missing) {
    missing.clear();
    if (TryFromUtf8(text.toStdString(), cp932)) return true;
    // Character by character, to name the ones that stand in the way.
    std::string one;
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        if (!TryFromUtf8(character.toStdString(), one) && !missing.contains(character)) missing += character;
    }
    return false;
}

}  // namespace plat
