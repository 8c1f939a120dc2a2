// A loaded text is kept whole and its lines are read in place until one is changed; these
// tests hold such lists against a plain vector of lines doing the same thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "testutil.h"

using plat::TStringList;
using Model = std::vector<std::string>;

namespace {

// Splits as a string list must: at CR LF, lone CR or lone LF; a NUL ends the text; a last
// line without an end counts.
Model Split(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    Model lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') lines.push_back(line);
    return lines;
}

std::string Join(const Model& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// Compares through the reading side that keeps the text (View), then through copies.
void ExpectSame(const TStringList& list, const Model& model, const std::string& what) {
    ASSERT_EQ(list.Count(), static_cast<int>(model.size())) << what;
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.View(i), model[static_cast<size_t>(i)]) << what << " line " << i;
    EXPECT_EQ(list.Text(), Join(model)) << what;
}

TStringList Held(std::string_view text) {
    TStringList list;
    list.SetText(text);
    return list;
}

}  // namespace

TEST(StringListText, SplitsLikeTheLineRules) {
    const std::string x15(15, 'x');
    const std::string x16(16, 'x');
    const std::string x63(63, 'x');
    const std::string x64(64, 'x');
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"one line without end", "abc"},
        {"crlf", "a\r\nb\r\n"},
        {"lone cr and lone lf", "a\rb\nc"},
        {"lf cr is two breaks", "a\n\rb"},
        {"cr cr lf", "a\r\r\nb"},
        {"only breaks", "\r\n\n\r\r"},
        {"nul ends the text", std::string("a\r\nb\0c\r\nd", 9)},
        {"nul first", std::string("\0a\r\n", 4)},
        // Breaks on either side of a sixteen-byte step.
        {"crlf across a step", x15 + "\r\nnext"},
        {"cr last of a step", x15 + "\rnext"},
        {"lf first of a step", x16 + "\nnext"},
        {"break after a full step", x16 + x16 + "\r\n" + x16},
        {"tail shorter than a step", x16 + "\r\nab\rcd\n"},
        {"double-byte trail bytes are no breaks", testutil::sj("ソ表\r\n") + x15 + testutil::sj("能")},
        // The same at the splitter's sixty-four-byte steps, and a NUL past the first step.
        {"crlf across a long step", x63 + "\r\nnext"},
        {"cr last of a long step", x63 + "\rnext"},
        {"lf first of a long step", x64 + "\nnext"},
        {"nul after a long step", x64 + "a\r\n" + std::string(1, '\0') + "b\r\n"},
        {"nul in a short tail", x64 + x16 + std::string("c\0\r\nd", 5)},
        {"cr before a nul", x63 + std::string("\r\0\n", 3)},
    };
    for (const Case& c : cases) {
        const Model model = Split(c.text);
        ExpectSame(Held(c.text), model, c.name);
        // From a stream, read from its position on.
        plat::TMemoryStream stream;
        const std::string prefix = "skipped\r\n";
        stream.WriteBuffer(prefix.data(), static_cast<int64_t>(prefix.size()));
        stream.WriteBuffer(c.text.data(), static_cast<int64_t>(c.text.size()));
        stream.SetPosition(static_cast<int64_t>(prefix.size()));
        TStringList loaded;
        loaded.LoadFromStream(stream);
        ExpectSame(loaded, model, std::string(c.name) + " (stream)");
        EXPECT_EQ(loaded.Lines(), model) << c.name;
    }
}

TEST(StringListText, GeneratedTextsSplitLikeTheRules) {
    // Texts thick with breaks, so that every position of a break within a step comes up.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', ' ', '\x83', '\x5C'};
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 300; ++round) {
        std::string text(next() % 90, ' ');
        for (char& c : text) c = alphabet[next() % sizeof alphabet];
        if (round % 7 == 0) text += std::string(next() % 40, 'z');
        ExpectSame(Held(text), Split(text), "round " + std::to_string(round));
    }
    // Longer texts, across several steps, now and then cut short by a NUL.
    for (int round = 0; round < 300; ++round) {
        std::string text(next() % 400, ' ');
        for (char& c : text) c = alphabet[next() % sizeof alphabet];
        if (round % 5 == 0 && !text.empty()) text[next() % text.size()] = '\0';
        ExpectSame(Held(text), Split(text), "long round " + std::to_string(round));
    }
}

TEST(StringListText, EditsOfAHeldTextMatchPlainLines) {
    TStringList list = Held("zero\r\none=1\r\ntwo\nthree\rfour=4\r\nfive");
    Model model = Split("zero\r\none=1\r\ntwo\nthree\rfour=4\r\nfive");
    struct Step {
        const char* name;
        void (*onList)(TStringList&);
        void (*onModel)(Model&);
    } steps[] = {
        {"insert in the middle", [](TStringList& l) { l.Insert(2, "new"); },
         [](Model& m) { m.insert(m.begin() + 2, "new"); }},
        {"insert past the end appends", [](TStringList& l) { l.Insert(99, "tail"); }, [](Model& m) { m.push_back("tail"); }},
        {"insert before the first", [](TStringList& l) { l.Insert(-3, "head"); },
         [](Model& m) { m.insert(m.begin(), "head"); }},
        {"delete a kept line", [](TStringList& l) { l.Delete(4); }, [](Model& m) { m.erase(m.begin() + 4); }},
        {"delete an inserted line", [](TStringList& l) { l.Delete(3); }, [](Model& m) { m.erase(m.begin() + 3); }},
        {"delete out of range", [](TStringList& l) { l.Delete(100); }, [](Model&) {}},
        {"reuse of a freed line", [](TStringList& l) { l.Add("added"); }, [](Model& m) { m.push_back("added"); }},
        {"set a kept line", [](TStringList& l) { l.SetString(1, "set"); }, [](Model& m) { m[1] = "set"; }},
        {"write through the reference", [](TStringList& l) { l[2] += "+"; }, [](Model& m) { m[2] += "+"; }},
        {"exchange", [](TStringList& l) { l.Exchange(0, 5); }, [](Model& m) { std::swap(m[0], m[5]); }},
        {"move down", [](TStringList& l) { l.Move(1, 4); },
         [](Model& m) {
             const std::string s = m[1];
             m.erase(m.begin() + 1);
             m.insert(m.begin() + 4, s);
         }},
        {"move up", [](TStringList& l) { l.Move(5, 0); },
         [](Model& m) {
             const std::string s = m[5];
             m.erase(m.begin() + 5);
             m.insert(m.begin(), s);
         }},
        {"set a value by name", [](TStringList& l) { l.SetValue("FOUR", "44"); },
         [](Model& m) {
             for (std::string& s : m)
                 if (s.rfind("four=", 0) == 0) {
                     s = "FOUR=44";
                     break;
                 }
         }},
        {"delete a value by name", [](TStringList& l) { l.SetValue("one", ""); },
         [](Model& m) {
             for (auto it = m.begin(); it != m.end(); ++it)
                 if (it->rfind("one=", 0) == 0) {
                     m.erase(it);
                     break;
                 }
         }},
        {"append itself", [](TStringList& l) { l.AddStrings(l); }, [](Model& m) {
             const Model before = m;
             m.insert(m.end(), before.begin(), before.end());
         }},
    };
    for (const Step& step : steps) {
        step.onList(list);
        step.onModel(model);
        ExpectSame(list, model, step.name);
    }
    EXPECT_EQ(list.IndexOf("TAIL"), std::find(model.begin(), model.end(), "tail") - model.begin());
    EXPECT_EQ(list.Values("four"), "44");
    // Split into strings of their own, the lines stay as they were and edits go on.
    EXPECT_EQ(list.Lines(), model);
    list.Delete(0);
    model.erase(model.begin());
    ExpectSame(list, model, "after the split into strings");
}

TEST(StringListText, CopiesShareTheTextButNotTheirChanges) {
    TStringList original = Held("a\r\nb\r\nc\r\n");
    TStringList copy = original;
    copy[0] = "changed";
    copy.Insert(1, "inserted");
    original.Delete(2);
    ExpectSame(original, {"a", "b"}, "original");
    ExpectSame(copy, {"changed", "inserted", "b", "c"}, "copy");
    EXPECT_FALSE(original == copy);
    TStringList plain;
    for (const char* line : {"a", "b"}) plain.Add(line);
    EXPECT_TRUE(plain == original);
}

TEST(StringListText, ReferencesStayValidWhileOtherLinesAreRead) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    const TStringList list = Held(text);
    const std::string& first = list[0];
    const std::string& last = list[499];
    for (int i = 1; i < 499; ++i) EXPECT_EQ(list[i], "line " + std::to_string(i));
    EXPECT_EQ(first, "line 0");
    EXPECT_EQ(last, "line 499");
}

TEST(StringListText, SavesByteForByte) {
    // Lines longer than the writer's pieces and lines that end just at a piece's end.
    const std::string longLine(70000, 'L');
    Model model = {"head", longLine, "", std::string(65534, 'a'), "b", longLine + "x"};
    for (int i = 0; i < 3000; ++i) model.push_back(std::string(static_cast<size_t>(i % 50), 'c'));
    TStringList list = Held(Join(model));
    list.Insert(3, "inserted");
    model.insert(model.begin() + 3, "inserted");
    plat::TMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), Join(model));
}

TEST(StringListText, AFailedReadKeepsTheLines) {
    // A stream that claims more bytes than it gives.
    class ShortStream : public plat::TMemoryStream {
    public:
        int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, count / 2); }
    };
    TStringList list = Held("kept\r\nlines");
    ShortStream stream;
    stream.WriteBuffer("abc\r\ndef", 8);
    stream.SetPosition(0);
    EXPECT_THROW(list.LoadFromStream(stream), plat::EReadError);
    ExpectSame(list, {"kept", "lines"}, "after the failed read");
}

TEST(StringListText, LargeTextsKeepTheirOwnMemory) {
    // Texts large enough for the memory kept for reuse: one freed while another is held, then two
    // more taking its text's and its line table's memory, none disturbing the others' lines.
    const auto make = [](char fill, size_t lines, size_t width) {
        Model model;
        for (size_t i = 0; i < lines; ++i) model.push_back(std::string(width, fill) + std::to_string(i));
        return model;
    };
    const Model a = make('a', 40000, 60);  // about 2.7 MB of text, 1.3 MB of table
    const Model b = make('b', 30000, 50);
    const Model c = make('c', 20000, 70);  // a text the size of the first's table
    const Model d = make('d', 60000, 40);  // a text and a table the sizes of the first's
    auto first = std::make_unique<TStringList>(Held(Join(a)));
    const TStringList second = Held(Join(b));
    first.reset();
    const TStringList third = Held(Join(c));
    const TStringList fourth = Held(Join(d));
    ExpectSame(second, b, "second");
    ExpectSame(third, c, "third");
    ExpectSame(fourth, d, "fourth");
}
