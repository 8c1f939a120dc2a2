/*
 * Tests TZorbelFile, a line-based document of tagged Head, Book and Page blocks, through its
 * public calls and its open state. The helpers load UTF-8 line lists through a memory stream and
 * turn the document's lines back into UTF-8 for comparison. The tests cover the line-kind rule and
 * tag parsing, load and save bytes, head key reads and writes, the block index with its one-entry
 * cache and stale flag, book and page edits, and damaged input. Many tests read Lines, Index,
 * IndexStale, CacheKey, CacheStart, CacheEnd, Damage and IndexStopped directly, so they fix the
 * index entry format and the order in which entries are written. A ScriptedDialogs made at the
 * start of a test collects the message boxes the document shows, and the tests then check their
 * text, kind and buttons.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/cmd_obj.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "testutil.h"

using core::TZorbelFile;
using plat::ScriptedDialogs;
using testutil::sj;

namespace {

// Loads a document given as UTF-8 lines (each ends with CR LF) through the stream reader.
void Load(TZorbelFile& doc, const std::vector<std::string>& utf8Lines) {
    // Every line gets CR LF, the last one too, so the loader sees a complete final line.
    std::string text;
    for (const auto& line : utf8Lines) text += sj(line) + "\r\n";
    plat::TMemoryStream stream;
    // Writing leaves the stream position at the end; LoadFromStream still reads from the start, as
    // LoadFromStreamReadsFromTheStart checks.
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    doc.LoadFromStream(stream);
}

// Lets assertions compare the document against UTF-8 literals, whatever byte form Lines holds.
std::vector<std::string> Utf8Lines(const TZorbelFile& doc) {
    std::vector<std::string> out;
    for (const auto& line : doc.Lines.Lines()) out.push_back(plat::ToUtf8(line));
    return out;
}

std::vector<std::string> Utf8(const plat::TStringList& list) {
    std::vector<std::string> out;
    for (const auto& line : list.Lines()) out.push_back(plat::ToUtf8(line));
    return out;
}

// Message texts in the order the boxes were shown.
std::vector<std::string> Texts(const ScriptedDialogs& dialogs) {
    std::vector<std::string> out;
    for (const auto& box : dialogs.boxes) out.push_back(plat::ToUtf8(box.text));
    return out;
}

// H0 is the first line the constructor writes (checked in NewObjectAndNewDocument); H1 is a second
// "///" line, which is plain text to the line-kind rule.
const std::string H0 = "/// Game Creative Tool - Quillery Third -";
const std::string H1 = "/// x";

// Two books: A with pages p1, p2; B with page q1.
const std::vector<std::string> kTwoBooks = {
    H0, H1,
    "<Book=\"A\">", "<Page=\"p1\">", "a1", "<Page End>", "<Page=\"p2\">", "a2", "<Page End>", "<Book End>",
    "<Book=\"B\">", "<Page=\"q1\">", "b1", "<Page End>", "<Book End>",
};

// Book names in document order, as GetBookList fills them.
std::vector<std::string> Books(TZorbelFile& doc) {
    plat::TStringList list;
    doc.GetBookList(list);
    return Utf8(list);
}

std::vector<std::string> Pages(TZorbelFile& doc, const std::string& book) {
    plat::TStringList list;
    doc.GetPageList(sj(book), list);
    return Utf8(list);
}

}  // namespace

// ------------------------------------------------------------------ line kinds and tags

TEST(ZorbelFileLines, LineKindRule) {
    // Kind codes seen in the cases: -1 is no tag, 0 an unknown tag, and 3/4, 5/6, 7/8 are the
    // open/end tags of Head, Book and Page. Blanks around the line are ignored, but text before
    // "<" makes it plain. The word runs from "<" to the first "=" (an open tag) or else to the
    // first blank (an end tag, whatever follows).
    struct Case {
        const char* line;
        int kind;
    } cases[] = {
        {"", -1},
        {"plain text", -1},
        {"x<Head=\"a\">", -1},
        {"<Head=\"a\">", 3},
        {" \t<Head=\"a\">  ", 3},
        {"<Head=", 3},
        {"<Head End>", 4},
        {"<Head and anything else", 4},
        {"<Head  End>", 4},
        {"<Book=\"b\">", 5},
        {"<Book End>", 6},
        {"<Page=\"p\">", 7},
        {"   <Page End>\t", 8},
        {"<Head>", 0},            // no "=" and no blank: the word is empty
        {"<head End>", 0},        // case-sensitive
        {"< Head End>", 0},       // empty word before the blank
        {"<Page End=1>", 0},      // "=" makes "Page End" the word
        {"<Foo=\"x\">", 0},
        {"<Unknown=\"x\">", 0},
        {"<", 0},
        {"<Book=\"a=b\">", 5},
    };
    // The streamed line names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(TZorbelFile::GetLineKind(c.line), c.kind) << "[" << c.line << "]";
}

// The name starts after the first "=", with one leading quote dropped. It ends at the next quote,
// or at ">" if no quote follows, and is empty when no ">" comes after the "=". Blanks inside the
// quotes are kept.
TEST(ZorbelFileLines, BlockNamesComeFromTheUntrimmedLine) {
    struct Case {
        std::string line;
        std::string name;
    } cases[] = {
        {"<Book=\"name\">", "name"},
        {"  <Book=\" a b \">  ", " a b "},
        {"<Book=plain>", "plain"},
        {"<Book=\"open>", "open"},
        {"<Book=\"x\"y\">", "x"},
        {"<Book=\"x", ""},  // no ">" after the "="
        {"<Book=a=b>", "a=b"},
        {"<Book=\"a\" >", "a"},
        {sj("<Page=\"ソ表\">"), sj("ソ表")},  // trail bytes 0x5C and 0x5C/0x95 stay
    };
    for (const auto& c : cases) EXPECT_EQ(TZorbelFile::GetTagValue(c.line), c.name) << c.line;

    // MakeTag uses the same kind codes. End kinds ignore the name, and any other code writes the
    // word Unknown, which GetLineKind reads back as 0.
    EXPECT_EQ(TZorbelFile::MakeTag(3, "n"), "<Head=\"n\">");
    EXPECT_EQ(TZorbelFile::MakeTag(6, "n"), "<Book End>");
    EXPECT_EQ(TZorbelFile::MakeTag(7, "n"), "<Page=\"n\">");
    EXPECT_EQ(TZorbelFile::MakeTag(0, "n"), "<Unknown=\"n\">");
}

// ------------------------------------------------------------------ new, load, save

TEST(ZorbelFileDocument, NewObjectAndNewDocument) {
    // A fresh object holds just the two header lines and no blocks; New adds one book with one
    // empty page and leaves the index fresh.
    TZorbelFile doc;
    ASSERT_EQ(doc.Lines.Count(), 2);
    EXPECT_EQ(doc.Lines[0], H0);
    EXPECT_EQ(doc.Lines[1].substr(0, 3), "///");
    EXPECT_TRUE(Books(doc).empty());

    doc.New();
    const std::vector<std::string> tail = {"<Book=\"スタートブック\">", "<Page=\"スタートページ\">", "<Page End>",
                                           "<Book End>"};
    const auto lines = Utf8Lines(doc);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), tail);
    EXPECT_TRUE(doc.PageExists(sj("スタートブック"), sj("スタートページ")));
    EXPECT_FALSE(doc.IndexStale);
}

// The saved file is the raw bytes of Lines, with CR LF after every line including the last.
TEST(ZorbelFileDocument, NewDocumentSavesByteExact) {
    testutil::TempDir dir;
    TZorbelFile doc;
    doc.New();
    doc.SaveToFile(dir / "new.zf3");
    const std::string expected = H0 + "\r\n" + doc.Lines[1] + "\r\n" +
                                 "<Book=\"\x83\x58\x83\x5e\x81\x5b\x83\x67\x83\x75\x83\x62\x83\x4e\">\r\n"
                                 "<Page=\"\x83\x58\x83\x5e\x81\x5b\x83\x67\x83\x79\x81\x5b\x83\x57\">\r\n"
                                 "<Page End>\r\n<Book End>\r\n";
    EXPECT_EQ(testutil::ReadFileBytes(dir / "new.zf3"), expected);
}

// The input mixes CR LF, a lone CR and a lone LF, and each one ends a line. Leading and trailing
// blanks are kept, and reading stops at the NUL byte, so "ignored" is lost. The indented book tag
// is still found as book "b".
TEST(ZorbelFileDocument, LoadSplitsLinesAndKeepsBytes) {
    testutil::TempDir dir;
    const std::string text =
        std::string("///a\r\n  <Book=\"b\">\rx = 1 \n<Book End>\r\n") + std::string("last\0ignored", 12);
    testutil::WriteFileBytes(dir / "doc.zf3", text);
    TZorbelFile doc;
    doc.LoadFromFile(dir / "doc.zf3");
    EXPECT_EQ(doc.Lines.Lines(), (std::vector<std::string>{"///a", "  <Book=\"b\">", "x = 1 ", "<Book End>", "last"}));
    EXPECT_EQ(Books(doc), std::vector<std::string>{"b"});
}

// The head block here is indexed as "Zorbel", so ReadString finds Title without any earlier
// lookup.
TEST(ZorbelFileDocument, LoadFromStreamReadsFromTheStart) {
    plat::TMemoryStream stream;
    const std::string text = "///\r\n<Head=\"Zorbel\">\r\nTitle=t\r\n<Head End>\r\n";
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));  // position is now at the end
    TZorbelFile doc;
    doc.LoadFromStream(stream);
    EXPECT_EQ(doc.ReadString("Zorbel", "Title", "-"), "t");

    plat::TMemoryStream out;
    out.WriteBuffer("xy", 2);
    // SaveToStream writes at the current position, after the "xy" already there, rather than
    // replacing the stream.
    doc.SaveToStream(out);
    EXPECT_EQ(std::string(out.Memory(), static_cast<size_t>(out.Size())), "xy" + text);
}

// A load that throws leaves Lines and the index as they were: the six lines from New and their
// book stay findable.
TEST(ZorbelFileDocument, FailedLoadKeepsTheLines) {
    testutil::TempDir dir;
    TZorbelFile doc;
    doc.New();
    EXPECT_THROW(doc.LoadFromFile(dir / "missing.zf3"), plat::EFOpenError);
    EXPECT_EQ(doc.Lines.Count(), 6);
    EXPECT_TRUE(doc.BookExists(sj("スタートブック")));
    // A folder is no document: it fails like an unreadable file.
    EXPECT_THROW(doc.LoadFromFile(dir.path()), plat::EFOpenError);
    EXPECT_EQ(doc.Lines.Count(), 6);
}

// Save goes through a temporary file. A failing rename raises EWriteError and leaves the target
// untouched, and a missing folder raises EFCreateError before anything is written.
TEST(ZorbelFileDocument, FailedSaveKeepsTheOldFileAndRaises) {
    testutil::TempDir dir;
    TZorbelFile doc;
    doc.New();
    // The target is a folder: the rename over it fails after the temporary file was written.
    testutil::WriteFileBytes(dir / "busy.zf3/inner", "keep");
    EXPECT_THROW(doc.SaveToFile(dir / "busy.zf3"), plat::EWriteError);
    EXPECT_EQ(testutil::ReadFileBytes(dir / "busy.zf3/inner"), "keep");
    EXPECT_THROW(doc.SaveToFile(dir / "no/such/folder.zf3"), plat::EFCreateError);

    // A successful save replaces an old file whole and leaves no temporary file beside it.
    testutil::WriteFileBytes(dir / "doc.zf3", "old content that is longer than the new document, much longer......");
    doc.Clear();
    doc.SaveToFile(dir / "doc.zf3");
    EXPECT_EQ(testutil::ReadFileBytes(dir / "doc.zf3"), doc.Lines.Text());
    // Only busy.zf3 and doc.zf3 remain in the folder, so the temporary file was renamed away.
    EXPECT_EQ(plat::ListFolder(dir.path()).size(), 2u);
}

// ------------------------------------------------------------------ head keys

TEST(ZorbelFileHead, KeyLinesMatchFromTheFirstByteAndExactly) {
    // Key lines match only when the key starts at the first byte and "=" follows directly, with
    // case-sensitive keys and block names. The first match wins, and the value is everything after
    // the first "=", trailing blank included: so Title reads "a=b ", not "second".
    TZorbelFile doc;
    Load(doc, {H0, "<Head=\"Zorbel\">", " Title=blank first", "Title =blank before", "title=lower",
               "// Title=comment", "Title=a=b ", "Title=second", "Num=12a", "B2=2", "Bm=-1", "B0=0", "Be=",
               "Bw=yes", "<Head End>"});
    EXPECT_EQ(doc.ReadString("Zorbel", "Title", "d"), "a=b ");
    EXPECT_EQ(doc.ReadString("Zorbel", "title", "d"), "lower");
    EXPECT_EQ(doc.ReadString("Zorbel", "TITLE", "d"), "d");
    EXPECT_EQ(doc.ReadString("zorbel", "Title", "d"), "d");
    EXPECT_EQ(doc.ReadString("Missing", "Title", "d"), "d");
    // "12a" is not a whole number, so the default is returned.
    EXPECT_EQ(doc.ReadInteger("Zorbel", "Num", 7), 7);
    EXPECT_EQ(doc.ReadInteger("Zorbel", "B2", 7), 2);
    EXPECT_EQ(doc.ReadInteger("Zorbel", "Absent", -3), -3);

    struct Case {
        const char* key;
        bool def;
        bool expected;
    } bools[] = {{"B2", false, true},  {"Bm", false, true}, {"B0", true, false}, {"Be", true, true},
                 {"Be", false, false}, {"Bw", true, true},  {"Absent", true, true}};
    // Nonzero numbers read true and 0 reads false. An empty value returns the default either way,
    // and "yes" returns the true default given here.
    for (const auto& c : bools) EXPECT_EQ(doc.ReadBool("Zorbel", c.key, c.def), c.expected) << c.key;

    plat::TStringList keys;
    doc.GetHeadKeys("Zorbel", keys);
    // Keys are the raw text before "=" of each key line, blanks and duplicates included; the line
    // starting with "//" is left out.
    EXPECT_EQ(keys.Lines(), (std::vector<std::string>{" Title", "Title ", "title", "Title", "Title", "Num", "B2",
                                                      "Bm", "B0", "Be", "Bw"}));
    // The list was not empty before, so a missing block clears it.
    doc.GetHeadKeys("Missing", keys);
    EXPECT_TRUE(keys.Empty());
}

TEST(ZorbelFileHead, WritingCreatesAMissingBlockAtTheEnd) {
    // With no Zorbel block, the first write appends one after the last line, and later keys go
    // just before its Head End. That is 6 lines from New, then Head at 6, keys at 7 to 9 and Head
    // End at 10, 11 lines in all. A true bool is written as "1".
    TZorbelFile doc;
    doc.New();
    doc.WriteString("Zorbel", "Copyright", "me");
    doc.WriteInteger("Zorbel", "CommandVersion", 19);
    doc.WriteBool("Zorbel", "AutoExtract", true);
    const auto lines = Utf8Lines(doc);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{"<Book End>", "<Head=\"Zorbel\">", "Copyright=me", "CommandVersion=19",
                                        "AutoExtract=1", "<Head End>"}));
    EXPECT_EQ(doc.ReadInteger("Zorbel", "CommandVersion", 0), 19);

    // Replacing keeps the place and the line numbers.
    doc.WriteString("Zorbel", "Copyright", "you=too");
    EXPECT_EQ(doc.Lines[7], "Copyright=you=too");
    EXPECT_EQ(doc.Lines.Count(), 11);

    // Only the existing key removes a line (11 to 10); a missing key or a missing block changes
    // nothing.
    doc.DeleteKey("Zorbel", "CommandVersion");
    doc.DeleteKey("Zorbel", "Nothing");
    doc.DeleteKey("NoBlock", "Copyright");
    EXPECT_EQ(doc.Lines.Count(), 10);
    EXPECT_EQ(doc.ReadString("Zorbel", "AutoExtract", ""), "1");
    EXPECT_EQ(doc.Lines[9], "<Head End>");
}

TEST(ZorbelFileHead, AddHeadAppendsWithoutCheck) {
    TZorbelFile doc;
    doc.AddHead("H");
    doc.AddHead("H");
    EXPECT_EQ(doc.Lines.Count(), 6);
    EXPECT_EQ(doc.Index.Count(), 2);
    doc.WriteString("H", "k", "v");  // the first block counts
    EXPECT_EQ(doc.Lines[3], "k=v");
}

// ------------------------------------------------------------------ lookups, cache and stale index

TEST(ZorbelFileIndex, EntriesInEndTagOrder) {
    TZorbelFile doc;
    Load(doc, {H0, "<Book=\"A\">", "<Page=\"p\">", "<Page End>", "<Book End>", "<Head=\"Zorbel\">", "<Head End>"});
    EXPECT_EQ(doc.Index.Lines(), (std::vector<std::string>{"A/p:2,3", "A:1,4", "Zorbel/:5,6"}));
    EXPECT_FALSE(doc.IndexStale);
    EXPECT_EQ(doc.CacheKey, "");
    EXPECT_EQ(doc.CacheStart, -1);
}

TEST(ZorbelFileIndex, SingleLineEditsGoThroughTheCacheWhileTheIndexIsStale) {
    TZorbelFile doc;
    // Lines are 0 H0, 1 H1, 2 and 3 the head, 4 Book, 5 Page, 6 c0, 7 c1, 8 Page End, 9 Book End.
    // Appending inserts at 8 and returns 8, pushing Page End to 9. Only the cached range moves, so
    // the index goes stale.
    Load(doc, {H0, H1, "<Head=\"Zorbel\">", "<Head End>", "<Book=\"A\">", "<Page=\"p\">", "c0", "c1", "<Page End>",
               "<Book End>"});
    EXPECT_EQ(doc.GetCommandLineCount("A", "p"), 2);
    EXPECT_EQ(doc.AppendCommandLine("A", "p", "c2"), 8);
    EXPECT_EQ(doc.Lines[9], "<Page End>");
    EXPECT_TRUE(doc.IndexStale);
    EXPECT_EQ(doc.CacheKey, "A/p:");
    EXPECT_EQ(doc.CacheEnd, 9);
    // The index still holds the old numbers; the cache answers without a build.
    EXPECT_EQ(doc.Index[1], "A/p:5,8");
    EXPECT_EQ(doc.GetCommandLineCount("A", "p"), 3);
    EXPECT_TRUE(doc.IndexStale);

    // After these two edits the body is first, c0, c2.
    doc.InsertCommandLine("A", "p", 0, "first");
    doc.DeleteCommandLine("A", "p", 2);
    EXPECT_EQ(doc.GetCommandLine("A", "p", 0), "first");
    EXPECT_EQ(doc.GetCommandLine("A", "p", 1), "c0");
    EXPECT_EQ(doc.GetCommandLine("A", "p", 2), "c2");
    EXPECT_EQ(doc.GetCommandLine("A", "p", 3), "");  // out of range reads as empty
    EXPECT_EQ(doc.GetCommandLine("A", "none", 0), "");
    EXPECT_EQ(doc.AppendCommandLine("A", "none", "x"), -1);

    // Another block misses the cache: the index is rebuilt and fits the lines again.
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(doc.FindBook("A", start, end));
    EXPECT_FALSE(doc.IndexStale);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(doc.CacheKey, "A:");
    EXPECT_EQ(doc.Index[1], "A/p:5,9");
}

TEST(ZorbelFileIndex, PageLineOperationsIgnoreAnIndexOutsideThePage) {
    // Page p has the body lines c0 and c1 (lines 3 and 4).
    const std::vector<std::string> doc0 = {H0, "<Book=\"A\">", "<Page=\"p\">", "c0", "c1", "<Page End>",
                                           "<Page=\"q\">", "q0", "<Page End>", "<Book End>"};
    struct Case {
        const char* what;
        char op;  // 'i' insert, 'd' delete
        int32_t i;
    } cases[] = {{"insert before 0", 'i', -1}, {"insert past count", 'i', 3}, {"delete -1", 'd', -1},
                 {"delete count", 'd', 2},     {"delete far", 'd', 1000}};
    for (const auto& c : cases) {
        TZorbelFile doc;
        Load(doc, doc0);
        EXPECT_EQ(doc.GetCommandLineCount("A", "p"), 2);  // caches p
        if (c.op == 'i')
            doc.InsertCommandLine("A", "p", c.i, "new");
        else
            doc.DeleteCommandLine("A", "p", c.i);
        EXPECT_EQ(Utf8Lines(doc), doc0) << c.what;
        EXPECT_FALSE(doc.IndexStale) << c.what;
        EXPECT_EQ(doc.CacheEnd, 5) << c.what;
        EXPECT_EQ(doc.GetCommandLine("A", "p", c.i), "") << c.what;
    }

    // The edges that are in range: insertion at count appends, deletion of the last line.
    TZorbelFile doc;
    Load(doc, doc0);
    doc.InsertCommandLine("A", "p", 2, "c2");
    doc.DeleteCommandLine("A", "p", 0);
    EXPECT_EQ(doc.GetCommandLineCount("A", "p"), 2);
    EXPECT_EQ(doc.GetCommandLine("A", "p", 1), "c2");
    EXPECT_EQ(doc.GetCommandLine("A", "q", 0), "q0");  // the next page moved with the edits
}

TEST(ZorbelFileIndex, EntriesThatDoNotFitTheDocumentAreRefused) {
    // Index and Lines are open to callers; a lookup must not hand out lines that are not there.
    struct Case {
        std::vector<std::string> index;
        bool found;
    } cases[] = {
        {{"X:1,2"}, true},
        {{"X:1,9"}, false},          // end tag past the last line
        {{"X:2,1"}, false},          // end before start
        {{"X:-1,2"}, false},
        {{"X:a,2"}, false},
        {{"X:"}, false},
        {{"X:1"}, false},
        {{"X:a,2", "X:1,2"}, false},  // the first matching entry decides
        {{"Y:1,2", "X:1,2"}, true},
    };
    for (const auto& c : cases) {
        TZorbelFile doc;
        Load(doc, {H0, "<Book=\"X\">", "<Book End>"});
        doc.Index.Clear();
        for (const auto& entry : c.index) doc.Index.Add(entry);
        int32_t start = -5;
        int32_t end = -5;
        EXPECT_EQ(doc.FindBook("X", start, end), c.found) << c.index[0];
        if (c.found) {
            EXPECT_EQ(start, 1);
            EXPECT_EQ(end, 2);
            EXPECT_EQ(doc.CacheKey, "X:");
        } else {
            EXPECT_EQ(doc.CacheKey, "") << c.index[0];
        }
        // Book X has no page p, so page reads give 0 and empty whatever the index says.
        EXPECT_EQ(doc.GetCommandLineCount("X", "p"), 0);
        EXPECT_EQ(doc.GetCommandLine("X", "p", 0), "");
    }
}

TEST(ZorbelFileIndex, OddButValidStructures) {
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    // Lines: 1 to 4 hold book A with page in, 5 and 6 a page outside any book, 7 to 10 a second A,
    // 11 to 14 the books x/y and c:d, 15 and 16 a head named A, 17 and 18 unclosed blocks.
    Load(doc, {H0,
               "<Book=\"A\">", "<Page=\"in\">", "<Page End>", "<Book End>",
               "<Page=\"outside\">", "<Page End>",                      // belongs to A, opened last
               "<Book=\"A\">", "<Page=\"second\">", "<Page End>", "<Book End>",  // same name again
               "<Book=\"x/y\">", "<Book End>", "<Book=\"c:d\">", "<Book End>",
               "<Head=\"A\">", "<Head End>",                            // head named like a book
               "<Book=\"open\">", "<Page=\"never closed\">"});
    EXPECT_TRUE(dialogs.boxes.empty());
    // The names with "/" and ":" clash with the index key separators: "x/y" is not listed and
    // "c:d" comes back as "c". The head named A and the unclosed "open" book are not books here.
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"A", "A", "c"}));
    EXPECT_EQ(Pages(doc, "A"), (std::vector<std::string>{"in", "outside", "second"}));
    EXPECT_FALSE(doc.BookExists("open"));
    int32_t start = 0;
    int32_t end = 0;
    // The first A block (1 to 4) is the one found.
    ASSERT_TRUE(doc.FindBook("A", start, end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);

    // Any existing book of that name, even one defined twice, makes AddBook refuse with an error
    // box.
    doc.AddBook("A");
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"ブック名が重複しています"});
}

struct DamageCase {
    std::vector<std::string> lines;
    std::string message;
};

// Each fault shows one error box with an OK button. Its text is the broken-file lines plus a
// bracketed reason or, for an unknown tag, two message lines followed by the raw, untrimmed line.
// The build stops at the fault, so IndexStale and IndexStopped stay set and Damage keeps the
// message.
TEST(ZorbelFileIndex, BuildErrorsStopWithTheirMessage) {
    const std::string broken = "ファイルが破損しています\r\n";
    const std::vector<DamageCase> cases = {
        {{"<Head=\"a\">", "<Head=\"b\">"}, broken + "[Header block miss close flag]"},
        {{"<Head End>"}, broken + "[Header block miss start flag]"},
        {{"<Book=\"a\">", "<Book=\"b\">"}, broken + "[Book block miss close flag]"},
        {{"<Book End>"}, broken + "[Book block miss start flag]"},
        {{"<Page=\"a\">", "<Page=\"b\">"}, broken + "[Page block miss close flag]"},
        {{"<Page End>"}, broken + "[Page block miss start flag]"},
        {{"  <Block>  "}, "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n  <Block>  "},
    };
    for (const auto& c : cases) {
        ScriptedDialogs dialogs;
        TZorbelFile doc;
        std::vector<std::string> lines = {H0, "<Book=\"ok\">", "<Page=\"p\">", "<Page End>", "<Book End>"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // A well-formed book after the fault shows that the build stops there instead of skipping
        // the bad line.
        lines.push_back("<Book=\"late\">");
        lines.push_back("<Book End>");
        Load(doc, lines);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.message;
        EXPECT_EQ(plat::ToUtf8(dialogs.boxes[0].text), c.message);
        EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Error);
        EXPECT_EQ(dialogs.boxes[0].buttons, plat::mbOK);
        EXPECT_TRUE(doc.IndexStale);
        // Blocks closed before the fault are found; later ones are missing.
        EXPECT_EQ(doc.GetCommandLineCount("ok", "p"), 0);
        int32_t start = 0;
        int32_t end = 0;
        EXPECT_TRUE(doc.FindPage("ok", "p", start, end));
        EXPECT_FALSE(doc.BookExists("late"));
        EXPECT_EQ(plat::ToUtf8(doc.Damage), c.message);
        EXPECT_TRUE(doc.IndexStopped);
    }
}

TEST(ZorbelFileIndex, DamageIsKeptAndQuietBuildsShowNoBox) {
    // A file cut inside a block leaves it open at the end: no box from the build, but the
    // damage is named like a missing end tag of the block opened last.
    const std::string broken = "ファイルが破損しています\r\n";
    const struct {
        const char* what;
        std::vector<std::string> tail;
        std::string damage;
        bool stopped;
    } cases[] = {
        {"whole", {"<Book=\"late\">", "<Book End>"}, "", false},
        {"stray end tag", {"<Page End>", "<Book=\"late\">", "<Book End>"}, broken + "[Page block miss start flag]", true},
        {"unknown tag", {"<Chapter>"}, "ファイル内に未知のブロックが存在します\r\nファイル保護のため処理を停止します\r\n<Chapter>",
         true},
        {"cut inside a page", {"<Book=\"late\">", "<Page=\"q\">", "text"}, broken + "[Page block miss close flag]", false},
        {"cut after a page", {"<Book=\"late\">", "<Page=\"q\">", "<Page End>"}, broken + "[Book block miss close flag]",
         false},
        {"cut inside a head", {"<Head=\"Zorbel\">", "Title=t"}, broken + "[Header block miss close flag]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool quiet : {false, true}) {
            ScriptedDialogs dialogs;
            TZorbelFile doc;
            doc.QuietDamage = quiet;
            // Only a stray end tag or an unknown tag stops the build and shows boxes. A block left
            // open at the end only records Damage. QuietDamage hides the boxes but not Damage or
            // IndexStopped.
            std::vector<std::string> lines = {H0, "<Book=\"ok\">", "<Page=\"p\">", "<Page End>", "<Book End>"};
            lines.insert(lines.end(), c.tail.begin(), c.tail.end());
            Load(doc, lines);
            EXPECT_EQ(plat::ToUtf8(doc.Damage), c.damage);
            EXPECT_EQ(doc.IndexStopped, c.stopped);
            EXPECT_EQ(Pages(doc, "ok"), std::vector<std::string>{"p"}) << "read whole";
            EXPECT_EQ(doc.ReadString("Zorbel", "Title", "d"), "d");
            const size_t boxes = c.stopped && !quiet ? 3u : 0u;  // the load and each lookup that builds
            EXPECT_EQ(dialogs.boxes.size(), boxes) << quiet;
        }
    }
    // A whole document loaded after a damaged one is whole again.
    TZorbelFile doc;
    doc.QuietDamage = true;
    Load(doc, {H0, "<Page End>"});
    EXPECT_TRUE(doc.IndexStopped);
    Load(doc, kTwoBooks);
    EXPECT_EQ(doc.Damage, "");
    EXPECT_FALSE(doc.IndexStopped);
}

TEST(ZorbelFileIndex, StrayEndTagRepeatsItsMessageAtEachUncachedLookup) {
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    // The second Page End has no open page. Each lookup that misses the cache rebuilds the index
    // and stops at it again.
    Load(doc, {H0, "<Book=\"A\">", "<Page=\"p\">", "x", "<Page End>", "<Page End>", "<Book End>"});
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(doc.GetCommandLineCount("A", "p"), 1);  // builds again: the cache was emptied at load
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(doc.GetCommandLine("A", "p", 0), "x");  // cached: no build
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(doc.ReadString("Zorbel", "Title", "d"), "d");
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(plat::ToUtf8(dialogs.boxes[2].text), "ファイルが破損しています\r\n[Page block miss start flag]");
    // Writing to a damaged document adds no block it could never find.
    const int before = doc.Lines.Count();
    doc.WriteString("Zorbel", "Title", "t");
    EXPECT_EQ(doc.Lines.Count(), before);
}

// ------------------------------------------------------------------ books and pages

TEST(ZorbelFileBooks, AddAndDeleteBooksAndPages) {
    // AddBook appends at the document's end, and AddPage inserts just before the book's Book End.
    // AddPage into a missing book changes nothing and shows no box.
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    Load(doc, kTwoBooks);
    doc.AddBook("C");
    doc.AddPage("C", "r");
    doc.AddPage("C", "s");
    doc.AddPage("Missing", "r");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Pages(doc, "C"), (std::vector<std::string>{"r", "s"}));
    const auto lines = Utf8Lines(doc);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
              (std::vector<std::string>{"<Book=\"C\">", "<Page=\"r\">", "<Page End>", "<Page=\"s\">", "<Page End>",
                                        "<Book End>"}));

    // Duplicate book or page names show an error box and add no lines.
    const size_t before = doc.Lines.Count();
    doc.AddBook("C");
    doc.AddPage("A", "p2");
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"ブック名が重複しています", "ページ名が重複しています"}));
    EXPECT_EQ(static_cast<size_t>(doc.Lines.Count()), before);
    for (const auto& box : dialogs.boxes) EXPECT_EQ(box.kind, plat::MsgKind::Error);

    doc.DeletePage("A", "p1");
    EXPECT_EQ(Pages(doc, "A"), std::vector<std::string>{"p2"});
    doc.DeleteBook("A");
    doc.DeleteBook("Missing");
    doc.DeletePage("B", "missing");
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(doc.Lines[2], "<Book=\"B\">");
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST(ZorbelFileBooks, DeletingAnUnclosedBookStopsAtTheEnd) {
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    // Lines: 0 H0, 1 Book A, 2 Book End, 3 Book B, 4 x. FindBook caches A as 1 to 2.
    Load(doc, {H0, "<Book=\"A\">", "<Book End>", "<Book=\"B\">", "x"});
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(doc.FindBook("A", start, end));
    doc.Lines.Delete(2);  // the closing tag goes by other means: only the cache still knows A
    doc.DeleteBook("A");  // deletes to the end without running past it
    EXPECT_EQ(doc.Lines.Count(), 1);
}

TEST(ZorbelFileBooks, RenameRefusalsAndMissingBlocks) {
    // Renaming to the same name or to a name in use returns false with an error box. A missing
    // block returns true and changes nothing.
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    Load(doc, kTwoBooks);
    EXPECT_FALSE(doc.RenameBook("A", "A"));
    EXPECT_FALSE(doc.RenameBook("A", "B"));
    EXPECT_FALSE(doc.RenamePage("A", "p1", "p2"));
    EXPECT_EQ(Texts(dialogs), (std::vector<std::string>{"指定されたブック名はすでに使用されてます",
                                                        "指定されたブック名はすでに使用されてます",
                                                        "指定されたページ名はすでに使用されてます"}));
    const auto untouched = doc.Lines.Lines();
    EXPECT_TRUE(doc.RenameBook("Nope", "New"));
    EXPECT_TRUE(doc.RenamePage("A", "nope", "new"));
    EXPECT_EQ(doc.Lines.Lines(), untouched);

    EXPECT_TRUE(doc.RenameBook("A", sj("新")));
    EXPECT_TRUE(doc.RenamePage(sj("新"), "p1", "q1"));  // a page name used in another book is fine
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"新", "B"}));
    EXPECT_EQ(Pages(doc, "新"), (std::vector<std::string>{"q1", "p2"}));
    EXPECT_EQ(doc.Lines[3], "<Page=\"q1\">");
}

TEST(ZorbelFileBooks, MoveBooks) {
    // The first name is the anchor and the second the block moved; true places it before the
    // anchor, false after it. So C moves before A, then after B. Moving changes no line count: 15
    // loaded lines plus 2 for C make 17.
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    Load(doc, kTwoBooks);
    doc.AddBook("C");
    EXPECT_TRUE(doc.MoveBook("A", "C", true));
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(doc.MoveBook("B", "C", false));
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(doc.Lines.Count(), 17);
    EXPECT_EQ(Pages(doc, "A"), (std::vector<std::string>{"p1", "p2"}));

    EXPECT_FALSE(doc.MoveBook("A", "A", true));
    EXPECT_EQ(Texts(dialogs), std::vector<std::string>{"移動先と移動元のブックが同じです\n移動することはできません"});
}

TEST(ZorbelFileBooks, MovePages) {
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    // As with MoveBook, the first book and page are the anchor and the second pair the page moved.
    // Here A/p2 moves into B before q1.
    Load(doc, kTwoBooks);
    // Into another book, before its first page.
    EXPECT_TRUE(doc.MovePage("B", "q1", "A", "p2", true));
    EXPECT_EQ(Pages(doc, "B"), (std::vector<std::string>{"p2", "q1"}));
    EXPECT_EQ(Pages(doc, "A"), std::vector<std::string>{"p1"});
    // Within one book, after its last page: just before the book's end tag.
    EXPECT_TRUE(doc.MovePage("B", "q1", "B", "p2", false));
    EXPECT_EQ(Pages(doc, "B"), (std::vector<std::string>{"q1", "p2"}));
    EXPECT_EQ(Utf8Lines(doc).back(), "<Book End>");
    EXPECT_EQ(doc.Lines[doc.Lines.Count() - 2], "<Page End>");
    EXPECT_EQ(doc.GetCommandLine("B", "p2", 0), "a2");
    EXPECT_TRUE(dialogs.boxes.empty());

    // Moving a page next to itself is refused with an error box.
    EXPECT_FALSE(doc.MovePage("B", "q1", "B", "q1", true));
    doc.AddPage("A", "q1");
    // B/q1 would move into A, which already has a q1, so a warning box with OK refuses it.
    EXPECT_FALSE(doc.MovePage("A", "p1", "B", "q1", true));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(plat::ToUtf8(dialogs.boxes[0].text), "移動先と移動元のページが同じです\n移動することはできません");
    EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Error);
    EXPECT_EQ(plat::ToUtf8(dialogs.boxes[1].text), "移動先のブックに同名のページが存在します\n移動することはできません");
    EXPECT_EQ(dialogs.boxes[1].kind, plat::MsgKind::Warning);
    EXPECT_EQ(dialogs.boxes[1].buttons, plat::mbOK);
}

TEST(ZorbelFileBooks, MoveWithAMissingAnchorLeavesTheDocumentAsItWas) {
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    Load(doc, kTwoBooks);
    // A missing anchor returns false, and the document and the page reads stay as they were.
    const auto before = doc.Lines.Lines();
    EXPECT_FALSE(doc.MoveBook("Nowhere", "A", true));
    EXPECT_EQ(doc.Lines.Lines(), before);
    EXPECT_FALSE(doc.MovePage("Nowhere", "x", "A", "p1", false));
    EXPECT_EQ(doc.Lines.Lines(), before);
    EXPECT_FALSE(doc.MovePage("A", "nowhere", "A", "p2", true));
    EXPECT_EQ(doc.Lines.Lines(), before);
    EXPECT_EQ(doc.GetCommandLine("A", "p2", 0), "a2");
    // A missing moved block changes nothing either.
    EXPECT_TRUE(doc.MoveBook("A", "Ghost", true));
    EXPECT_EQ(doc.Lines.Lines(), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(ZorbelFileBooks, BookLinesAndImport) {
    TZorbelFile library;
    Load(library, {H0, "<Book=\"_system\">", "<Page=\"_init\">", "@rem", "<Page End>", "<Book End>"});
    TZorbelFile doc;
    Load(doc, kTwoBooks);

    // GetBookLines appends the book's lines, from its tag to its end tag, without clearing the
    // list: "kept" plus 5 lines makes 6.
    plat::TStringList lines;
    lines.Add("kept");
    EXPECT_TRUE(library.GetBookLines("_system", lines));
    EXPECT_EQ(lines.Count(), 6);
    EXPECT_EQ(lines[1], "<Book=\"_system\">");
    EXPECT_FALSE(library.GetBookLines("none", lines));

    // The imported book is appended as the last book, and its page reads like any other. Importing
    // a name already present, or one the source lacks, changes nothing.
    doc.ImportBook("_system", library);
    EXPECT_EQ(Books(doc), (std::vector<std::string>{"A", "B", "_system"}));
    EXPECT_EQ(doc.GetCommandLine("_system", "_init", 0), "@rem");
    const auto after = doc.Lines.Lines();
    doc.ImportBook("_system", library);  // already here
    doc.ImportBook("none", library);     // not in the other document
    EXPECT_EQ(doc.Lines.Lines(), after);
}

// ------------------------------------------------------------------ damaged input never crashes

// A fresh index and the cache must point at tag lines of the right kinds.
void ExpectConsistent(TZorbelFile& doc) {
    // Lines outside the document map to -99, which no block tag kind equals.
    auto tagKind = [&](int32_t line) {
        return line >= 0 && line < doc.Lines.Count() ? TZorbelFile::GetLineKind(doc.Lines[line]) : -99;
    };
    auto isBlock = [&](int32_t start, int32_t end) {
        const int kind = tagKind(start);
        // A block is an open tag (3, 5 or 7) whose end line holds the matching end tag, kind + 1.
        return (kind == 3 || kind == 5 || kind == 7) && tagKind(end) == kind + 1;
    };
    if (!doc.IndexStale) {
        for (const auto& entry : doc.Index.Lines()) {
            // The numbers follow the last ":", so a key that itself contains ":" still splits at
            // the right place. A part that does not parse gives -1, which fails the check.
            const size_t colon = entry.rfind(':');
            const size_t comma = entry.find(',', colon);
            const int32_t start = plat::StrToIntDef(entry.substr(colon + 1, comma - colon - 1), -1);
            const int32_t end = plat::StrToIntDef(entry.substr(comma + 1), -1);
            EXPECT_TRUE(isBlock(start, end)) << entry;
        }
    }
    // The cache is checked even while the index is stale, since edits go through it then.
    if (!doc.CacheKey.empty()) {
        EXPECT_TRUE(isBlock(doc.CacheStart, doc.CacheEnd)) << doc.CacheKey;
    }
}

TEST(ZorbelFileDamage, MutatedDocumentsGiveMessagesAndNoCrash) {
    const std::vector<std::string> base = {
        H0, H1, "<Head=\"Zorbel\">", "Title=x", "<Head End>",
        "<Book=\"A\">", "<Page=\"p\">", "a", "@rem", "<Page End>", "<Page=\"q\">", "<Page End>", "<Book End>",
        "<Book=\"B\">", "<Page=\"r\">", "<Page End>", "<Book End>"};
    // The fixed seed makes every run see the same 300 damaged documents.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !lines.empty(); ++e) {
            const size_t at = rng() % lines.size();
            // The edits: delete a line, duplicate a random line at a point, cut the file there, or
            // shorten one line to a random length.
            switch (rng() % 4) {
                case 0: lines.erase(lines.begin() + static_cast<long>(at)); break;
                case 1: lines.insert(lines.begin() + static_cast<long>(at), lines[rng() % lines.size()]); break;
                case 2: lines.resize(at); break;  // truncated file
                default: lines[at] = lines[at].substr(0, rng() % (lines[at].size() + 1)); break;
            }
        }
        ScriptedDialogs dialogs;
        TZorbelFile doc;
        Load(doc, lines);
        // The results are ignored; the run only needs these calls to finish and leave the index
        // and cache pointing at real blocks.
        doc.ReadString("Zorbel", "Title", "");
        doc.WriteString("Zorbel", "Title", "y");
        doc.AppendCommandLine("A", "p", "z");
        doc.InsertCommandLine("A", "p", 1, "w");
        doc.DeleteCommandLine("A", "p", 0);
        for (int32_t i = 0; i < doc.GetCommandLineCount("A", "p"); ++i) doc.GetCommandLine("A", "p", i);
        doc.MovePage("B", "r", "A", "q", true);
        doc.MoveBook("B", "A", false);
        doc.RenamePage("A", "p", "p2");
        doc.AddPage("B", "s");
        doc.DeletePage("A", "q");
        doc.DeleteBook("B");
        doc.DeleteKey("Zorbel", "Title");
        ExpectConsistent(doc);

        core::TCommandCtrl ctrl;
        ctrl.File = &doc;
        ctrl.SetBookName("A");
        ctrl.SetPageName("p2");
        core::TZorbelCommand command;
        // Every index below GetCount must yield a command, even in a damaged page.
        for (int32_t i = 0; i < ctrl.GetCount(); ++i) ASSERT_TRUE(ctrl.GetCommand(i, command));
        command.Params.Add("k=v");
        ctrl.AddCommand(command);
        ctrl.CopyToClipboard(0);
        ctrl.DeleteCommand(0);
        ctrl.PasteAtEnd();
        ctrl.PasteBefore(0);
        ctrl.SetCommand(0, command);
        ExpectConsistent(doc);
    }
}

TEST(ZorbelFileDamage, TruncatedFileInsideADoubleByteCharacter) {
    testutil::TempDir dir;
    // Cutting the last byte leaves the file ending in the middle of a double-byte character inside
    // the last page name.
    std::string text = sj("///\r\n<Book=\"本\">\r\n<Page=\"頁");
    text.pop_back();  // cut after a lead byte
    testutil::WriteFileBytes(dir / "cut.zf3", text);
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    doc.LoadFromFile(dir / "cut.zf3");
    // The cut tail still becomes a third line. The book and page are never closed, so no book is
    // listed and no box is shown.
    EXPECT_EQ(doc.Lines.Count(), 3);
    EXPECT_TRUE(Books(doc).empty());
    EXPECT_TRUE(dialogs.boxes.empty());  // unclosed blocks are no error
    EXPECT_EQ(doc.GetCommandLineCount(sj("本"), ""), 0);
}
