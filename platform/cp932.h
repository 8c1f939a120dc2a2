// Text inside the system is code page 932 bytes held in std::string.
// These helpers step over double-byte characters and convert at the edges only.
#ifndef PLATFORM_CP932_H
#define PLATFORM_CP932_H

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Lead bytes 0x81-0x9F and 0xE0-0xFC take the next byte with them.
constexpr bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// Length in bytes of the character starting at pos (1 or 2; 1 for a lead byte at the very end).
size_t CharLen(std::string_view s, size_t pos);
// Position of the next character after the one at pos.
inline size_t NextChar(std::string_view s, size_t pos) { return pos + CharLen(s, pos); }
// Longest prefix of at most maxBytes bytes that does not split a double-byte character.
size_t SafeCut(std::string_view s, size_t maxBytes);
// First position >= from of the single-byte character c, never matching a trail byte.
size_t FindChar(std::string_view s, char c, size_t from = 0);
// Last position of the single-byte character c, never matching a trail byte.
size_t FindLastChar(std::string_view s, char c);
// First position of needle, starting only at character boundaries.
size_t FindText(std::string_view s, std::string_view needle, size_t from = 0);

// Conversion through iconv "CP932". Bytes that do not convert become U+FFFD / "?".
std::string ToUtf8(std::string_view cp932);
std::string FromUtf8(std::string_view utf8);
// A UTF-8 literal of the sources, converted once per call site by the caller's choice.
// The same, but false (and cp932 unspecified) when any character has no code-page-932 form.
bool TryFromUtf8(std::string_view utf8, std::string& cp932);
inline std::string J(std::string_view utf8) { return FromUtf8(utf8); }

// ASCII letters of single-byte characters fold; second bytes of double-byte characters never do.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// The text with each single-byte control character as "?", so a damaged name cannot break a
// log line apart; double-byte characters are kept whole.
std::string PrintableName(std::string_view text);

// Bytes 0x20 and below removed at the ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Trim without a copy: the part of s it would keep.
std::string_view TrimmedView(std::string_view s);

// Signed 32-bit decimal (optional sign, optional surrounding blanks not allowed); def otherwise.
int32_t StrToIntDef(std::string_view s, int32_t def);
bool TryStrToInt(std::string_view s, int32_t& out);
std::string IntToStr(int64_t v);

}  // namespace plat

#endif
