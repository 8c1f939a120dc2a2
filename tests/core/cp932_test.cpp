// Byte-range boundaries of the code page 932 helpers, integer texts at the edges of 32 bits,
// name comparison across double-byte characters, and conversion through the per-thread
// descriptors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/cp932.h"
#include "testutil.h"

using namespace plat;
using testutil::sj;

namespace {

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Lead bytes at and around the edges of 0x81-0x9F and 0xE0-0xFC.
struct LeadCase {
    unsigned char byte;
    bool lead;
};
constexpr LeadCase kLeadCases[] = {
    {0x00, false}, {0x40, false}, {0x7F, false}, {0x80, false}, {0x81, true},  {0x9F, true},
    {0xA0, false}, {0xDF, false}, {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
};

// Second bytes at and around the edges of 0x40-0x7E and 0x80-0xFC. A byte after a lead byte
// goes with it whatever its value, so every one of these is taken as the second half.
constexpr unsigned char kTrailBytes[] = {0x3F, 0x40, 0x5C, 0x7E, 0x7F, 0x80, 0xFC, 0xFD};

}  // namespace

TEST(Cp932Bytes, LeadByteBoundaries) {
    for (const LeadCase& c : kLeadCases) {
        EXPECT_EQ(IsLeadByte(c.byte), c.lead) << std::hex << int(c.byte);
        EXPECT_EQ(IsLeadByte(static_cast<char>(c.byte)), c.lead) << std::hex << int(c.byte);
    }
}

TEST(Cp932Bytes, LeadAndSecondBytePairs) {
    for (const LeadCase& c : kLeadCases) {
        for (const unsigned char trail : kTrailBytes) {
            const std::string pair = Bytes({c.byte, trail});
            const std::string where = std::to_string(c.byte) + "," + std::to_string(trail);
            EXPECT_EQ(CharLen(pair, 0), c.lead ? 2u : 1u) << where;
            EXPECT_EQ(NextChar(pair + "x", 0), c.lead ? 2u : 1u) << where;
            EXPECT_EQ(SafeCut(pair, 1), c.lead ? 0u : 1u) << where;
            // The second half of a character is never found as a character of its own.
            const size_t first = c.lead ? std::string::npos : (c.byte == trail ? 0u : 1u);
            const size_t last = c.lead ? std::string::npos : 1u;
            EXPECT_EQ(FindChar(pair, static_cast<char>(trail)), first) << where;
            EXPECT_EQ(FindLastChar(pair, static_cast<char>(trail)), last) << where;
        }
        // A lead byte that ends the text stands alone.
        EXPECT_EQ(CharLen(Bytes({c.byte}), 0), 1u);
        EXPECT_EQ(CharLen(Bytes({0x41, c.byte}), 1), 1u);
    }
}

TEST(Cp932Bytes, SecondByteLettersNeverFold) {
    for (const LeadCase& c : kLeadCases) {
        for (const char letter : {'a', 'z', 'A', 'Z'}) {
            const std::string pair = Bytes({c.byte}) + letter;
            const char upper = letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
            const char lower = letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
            EXPECT_EQ(UpperAscii(pair)[1], c.lead ? letter : upper) << int(c.byte) << letter;
            EXPECT_EQ(LowerAscii(pair)[1], c.lead ? letter : lower) << int(c.byte) << letter;
            const std::string other = Bytes({c.byte}) + (letter == upper ? lower : upper);
            EXPECT_EQ(SameText(pair, other), !c.lead) << int(c.byte) << letter;
        }
    }
}

TEST(Cp932Integers, EdgesOf32BitsAndLongTexts) {
    struct Case {
        std::string_view text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"2147483647", true, INT32_MAX},
        {"+2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"+2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"4294967295", false, 0},
        {"4294967296", false, 0},             // 2^32 would wrap to 0
        {"18446744073709551616", false, 0},   // 2^64 would wrap to 0
        {"99999999999999999999", false, 0},
        {"-99999999999999999999", false, 0},
        {"00000000002147483647", true, INT32_MAX},
        {"00000000002147483648", false, 0},
        {"-0000000002147483648", true, INT32_MIN},
        {"-00000000000000000001", true, -1},
        {"00000000000000000000", true, 0},
        {"-0", true, 0},
        {"+5", true, 5},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"\t5", false, 0},
        {"", false, 0},
        {"+", false, 0},
        {"--5", false, 0},
        {"+-5", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {std::string_view("5\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        int32_t out = 12345;
        EXPECT_EQ(TryStrToInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text;  // untouched when the text is no number
        EXPECT_EQ(StrToIntDef(c.text, 77), c.ok ? c.value : 77) << c.text;
    }
}

TEST(Cp932Compare, FoldsSingleByteLettersOnly) {
    struct Case {
        std::string a, b;
        int expected;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"abc", "ABD", -1},
        {"ab", "ABC", -1},        // a prefix comes first
        {"_", "a", 1},            // letters fold to upper case: "A" < "_"
        {"[", "a", 1},
        {"\x82\x61", "\x82\x41", 1},  // ａ against Ａ: second bytes compare as they are
        {"\x82\x41", "\x82\x61", -1},
        {"a\x82\x61", "A\x82\x61", 0},
        {"\x82\x61" "a", "\x82\x61" "A", 0},  // the byte after a pair is a character again
        {"\x82\x7A", "\x82\x5A", 1},
        {"\x83\x5C" "b", "\x83\x5C" "B", 0},
        {"\x81\x81" "a", "\x81\x81" "A", 0},  // a second byte in lead range does not lead
        {"\x81\x81\x81" "a", "\x81\x81\x81" "A", 1},
        {"a\x82", "A\x82", 0},    // a lead byte at the end stands alone
        {"\x82", "\x82" "a", -1},
        {"\xE0" "a", "\xE0" "A", 1},
        {"\xFC" "a", "\xFC" "A", 1},
        {"\xFD" "a", "\xFD" "A", 0},
        {"\xA0" "a", "\xA0" "A", 0},
        {"\x82\x41", "z", 1},     // bytes compare unsigned
        {"\xA6", "a", 1},
    };
    for (const Case& c : cases) {
        const std::string where = testing::PrintToString(c.a) + " " + testing::PrintToString(c.b);
        EXPECT_EQ(CompareText(c.a, c.b), c.expected) << where;
        EXPECT_EQ(CompareText(c.b, c.a), -c.expected) << where;
        EXPECT_EQ(SameText(c.a, c.b), c.expected == 0) << where;
        // The same order as comparing the upper-case copies.
        const int copies = UpperAscii(c.a).compare(UpperAscii(c.b));
        EXPECT_EQ(copies < 0 ? -1 : (copies > 0 ? 1 : 0), c.expected) << where;
    }
}

TEST(Cp932Convert, BytesThatDoNotConvertAndTheNextCall) {
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        std::string cp932, utf8;
    };
    const Case toUtf8[] = {
        {"\x80", bad},
        {"\xA0", bad},
        {"\xFD" "a", bad + "a"},
        {"\x85\x40", bad + "@"},     // an unassigned pair: only its first byte is lost
        {"\x82\x20", bad + " "},
        {"a\x82", "a" + bad},        // cut in the middle of a character
        {"\x82\xA0\x5C~", "あ\\~"},
    };
    for (const Case& c : toUtf8) {
        EXPECT_EQ(ToUtf8(c.cp932), c.utf8) << testing::PrintToString(c.cp932);
        // Whatever the last call left, the next one starts clean.
        EXPECT_EQ(ToUtf8("\x83\x65\x83\x58\x83\x67"), "テスト");
    }
    const Case fromUtf8[] = {
        {"a??", "a\xE3\x81"},        // cut in the middle of a character: one "?" per byte
        {"\x82\xA0", "あ"},
        {"\x81\x60", "～"},
        {"a????b", "a\xF0\x9F\x98\x80" "b"},  // no such character: one "?" per byte
        {"?", "\xFF"},
    };
    for (const Case& c : fromUtf8) {
        EXPECT_EQ(FromUtf8(c.utf8), c.cp932) << testing::PrintToString(c.utf8);
        EXPECT_EQ(FromUtf8("テスト"), "\x83\x65\x83\x58\x83\x67");
    }
}

TEST(Cp932Convert, ThreadsConvertSideBySide) {
    const std::string text = sj("表示テスト：ソ\\ポ～");
    const std::string utf8 = "表示テスト：ソ\\ポ～";
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                if (ToUtf8(text) != utf8) ++wrong[t];
                if (FromUtf8(utf8) != text) ++wrong[t];
                if (ToUtf8("\x82") != "\xEF\xBF\xBD") ++wrong[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (const int w : wrong) EXPECT_EQ(w, 0);
}
