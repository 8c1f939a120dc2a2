/*
 * Tests TCommandCtrl, which reads one page of a TZorbelFile as a list of commands, each a run of
 * parameter lines closed by a line beginning with @, nested by @if, @else and @endif. PageFixture
 * loads a two-page book from text and points the controller at page B/P. Tests read commands and
 * depths through the controller's cache, edit with add, insert, set, delete and the clipboard,
 * then compare the page's raw lines. Selecting another page marks the cache dirty and the next
 * read rebuilds it, which is also when the 500-command message appears. A ScriptedDialogs alive in
 * each test collects the boxes raised meanwhile.
 */
#include <gtest/gtest.h>

#include "core/cmd_obj.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "testutil.h"

using core::TCommandCtrl;
using core::TZorbelCommand;
using core::TZorbelFile;
using plat::ScriptedDialogs;
using testutil::sj;

namespace {

// Compared with plat::ToUtf8 of the box text.
const std::string kTooMany = "１ページあたりのコマンド数が多すぎます";

// A document whose page B/P holds the given body lines, with a controller on that page.
struct PageFixture {
    // Declared first, so it is built before doc and ctrl and destroyed after them, and boxes
    // raised while the document loads are collected too.
    ScriptedDialogs dialogs;
    TZorbelFile doc;
    TCommandCtrl ctrl;

    explicit PageFixture(const std::vector<std::string>& body) {
        // Page P gets the body; page Q, holding q=1 and @Return, lets tests switch pages and see
        // that writes to P leave Q alone. Lines end in CR LF.
        std::string text = "///\r\n<Book=\"B\">\r\n<Page=\"P\">\r\n";
        for (const auto& line : body) text += line + "\r\n";
        text += "<Page End>\r\n<Page=\"Q\">\r\nq=1\r\n@Return\r\n<Page End>\r\n<Book End>\r\n";
        plat::TMemoryStream stream;
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        doc.LoadFromStream(stream);
        ctrl.File = &doc;
        ctrl.SetBookName("B");
        ctrl.SetPageName("P");
    }

    // Raw lines straight from the document rather than the cache, so they show exactly what a
    // write stored.
    std::vector<std::string> Body() {
        std::vector<std::string> out;
        const int32_t n = doc.GetCommandLineCount("B", "P");
        for (int32_t i = 0; i < n; ++i) out.push_back(doc.GetCommandLine("B", "P", i));
        return out;
    }

    std::vector<int32_t> Depths() {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < ctrl.GetCount(); ++i) out.push_back(ctrl.GetCommandDepth(i));
        return out;
    }
};

std::vector<std::string> Repeat(const std::string& line, int n) { return std::vector<std::string>(n, line); }

TZorbelCommand Command(int32_t type, const std::vector<std::string>& params) {
    TZorbelCommand c;
    c.Type = type;
    for (const auto& p : params) c.Params.Add(p);
    return c;
}

// Entry t - 1 is the keyword of type t, for types 1 to 25.
const char* const kKeywords[] = {
    "@rem",       "@if",           "@else",          "@endif",      "@MessageDraw",      "@GraphicDraw",
    "@Effect",    "@Music",        "@Sound",         "@MusicStop",  "@ValueCtrl",        "@StringCtrl",
    "@LayerCtrl", "@GraphicCtrl",  "@Wait",          "@Select",     "@Move",             "@Call",
    "@Return",    "@DynamicLayer", "@DynamicLayerClear", "@WindowShow", "@StringInput", "@SaveCtrl",
    "@System"};

}  // namespace

// ------------------------------------------------------------------ keywords and types

TEST(CommandTypes, EveryKeywordHasItsType) {
    // Round trip both ways, then a page of the 25 bare keywords must read back as 25 commands
    // typed 1 to 25 in order.
    std::vector<std::string> body;
    for (int32_t t = 1; t <= 25; ++t) {
        EXPECT_EQ(TCommandCtrl::KeywordToType(kKeywords[t - 1]), t) << kKeywords[t - 1];
        EXPECT_EQ(TCommandCtrl::TypeToKeyword(t), kKeywords[t - 1]);
        body.push_back(kKeywords[t - 1]);
    }
    PageFixture page(body);
    ASSERT_EQ(page.ctrl.GetCount(), 25);
    TZorbelCommand c;
    for (int32_t i = 0; i < 25; ++i) {
        ASSERT_TRUE(page.ctrl.GetCommand(i, c));
        EXPECT_EQ(c.Type, i + 1);
    }
}

TEST(CommandTypes, OtherLinesAreTypeZeroAndWriteAsUnknown) {
    // KeywordToType matches the whole line exactly: case differs in @If, spaces in the next two,
    // and @remark only begins like @rem.
    for (const char* line : {"@If", " @if", "@if ", "@if x", "@unknown", "@", "rem", "", "@remark"})
        EXPECT_EQ(TCommandCtrl::KeywordToType(line), 0) << "[" << line << "]";
    for (int32_t t : {0, -1, 26, 1000}) EXPECT_EQ(TCommandCtrl::TypeToKeyword(t), "@unknown") << t;
}

// ------------------------------------------------------------------ reading a page

TEST(CommandRead, OneMessageCommand) {
    PageFixture page({sj("MessageDraw.Text=こんにちは#世界"), "@MessageDraw"});
    ASSERT_EQ(page.ctrl.GetCount(), 1);
    TZorbelCommand c;
    ASSERT_TRUE(page.ctrl.GetCommand(0, c));
    EXPECT_EQ(c.Type, 5);
    EXPECT_EQ(c.Depth, 0);
    EXPECT_EQ(c.Params.Lines(), std::vector<std::string>{sj("MessageDraw.Text=こんにちは#世界")});
    // The key is found without regard to case, and # stays part of the value.
    EXPECT_EQ(c.ReadString("messagedraw.text", ""), sj("こんにちは#世界"));
    EXPECT_FALSE(page.ctrl.GetCommand(1, c));
    EXPECT_FALSE(page.ctrl.GetCommand(-1, c));
    EXPECT_TRUE(page.dialogs.boxes.empty());
}

TEST(CommandRead, NestingDepths) {
    // An @if and its @endif sit at the outer depth and the lines between one deeper, @else
    // returning to the outer; an @endif with no @if drops to -1, which each later command keeps.
    // Lines beginning with @ that are no keyword, like @if x and @unknown, still close a command
    // but open no level.
    struct Case {
        std::vector<std::string> body;
        std::vector<int32_t> depths;
    } cases[] = {
        {{"@if", "@rem", "@else", "@rem", "@endif", "@rem"}, {0, 1, 0, 1, 0, 0}},
        {{"@if", "@if", "@rem", "@endif", "@endif"}, {0, 1, 2, 1, 0}},
        {{"@endif", "@rem", "@rem"}, {-1, -1, -1}},
        {{"@if", "@rem", "@rem"}, {0, 1, 1}},                        // never closed
        {{" @if", "@rem", "@endif", "@rem"}, {0, 1, 0, 0}},          // the cache trims
        {{"@if x", "@rem", "@unknown", "@rem"}, {0, 0, 0, 0}},
        {{"x=1", "", "no equals", "@rem", "trailing", "lines"}, {0}},  // lines after the last keyword: no command
    };
    for (const auto& c : cases) {
        PageFixture page(c.body);
        EXPECT_EQ(page.Depths(), c.depths) << c.body[0];
        TZorbelCommand cmd;
        for (int32_t i = 0; i < page.ctrl.GetCount(); ++i) {
            ASSERT_TRUE(page.ctrl.GetCommand(i, cmd));
            EXPECT_EQ(cmd.Depth, c.depths[static_cast<size_t>(i)]);
        }
        EXPECT_EQ(page.ctrl.GetCommandDepth(page.ctrl.GetCount()), -1);
        EXPECT_EQ(page.ctrl.GetCommandDepth(-1), -1);
    }
}

// KeywordToType does not trim, so GetCommand gives type 0, while the cache trims and stores type 2
// for " @if", which is what drives depths.
TEST(CommandRead, UntrimmedKeywordGivesTypeZeroButCountsAsIf) {
    PageFixture page({"a=1", " @if", "@endif"});
    TZorbelCommand c;
    ASSERT_TRUE(page.ctrl.GetCommand(0, c));
    EXPECT_EQ(c.Type, 0);
    EXPECT_EQ(page.ctrl.Cache[0].Type, 2);
    EXPECT_EQ(c.Params.Lines(), std::vector<std::string>{"a=1"});
}

TEST(CommandRead, PageSelectionAndInvalidate) {
    PageFixture page({"@rem", "@rem"});
    EXPECT_EQ(page.ctrl.GetCount(), 2);
    // Selecting another page only marks the cache dirty; the next GetCount rebuilds it from page
    // Q, whose q=1 ReadInteger finds under Q.
    page.ctrl.SetPageName("Q");
    EXPECT_TRUE(page.ctrl.CacheDirty);
    EXPECT_EQ(page.ctrl.GetCount(), 1);
    TZorbelCommand c;
    ASSERT_TRUE(page.ctrl.GetCommand(0, c));
    EXPECT_EQ(c.Type, 19);
    EXPECT_EQ(c.ReadInteger("Q", 0), 1);

    page.doc.AppendCommandLine("B", "Q", "@rem");  // behind the controller's back
    EXPECT_EQ(page.ctrl.GetCount(), 1);
    // Invalidate forces the rebuild that picks up the appended line.
    page.ctrl.Invalidate();
    EXPECT_EQ(page.ctrl.GetCount(), 2);
    // A missing page reads as no commands and takes none.
    page.ctrl.SetPageName("missing");
    EXPECT_EQ(page.ctrl.GetCount(), 0);
    EXPECT_FALSE(page.ctrl.AddCommand(Command(1, {})));
}

// Without a document each call that needs the cache shows the error box again: two GetCount calls,
// GetCommand and AddCommand make four boxes, the first checked for text, kind and button.
TEST(CommandRead, NoDocumentShowsItsMessageEachTime) {
    ScriptedDialogs dialogs;
    TCommandCtrl ctrl;
    EXPECT_EQ(ctrl.GetCount(), 0);
    EXPECT_EQ(ctrl.GetCount(), 0);
    TZorbelCommand c;
    EXPECT_FALSE(ctrl.GetCommand(0, c));
    EXPECT_FALSE(ctrl.AddCommand(c));
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error : Make_CommandCache()\nCan't access \"ZorbelFile\"");
    EXPECT_EQ(dialogs.boxes[0].kind, plat::MsgKind::Error);
    EXPECT_EQ(dialogs.boxes[0].buttons, plat::mbOK);
}

// ------------------------------------------------------------------ writing commands

TEST(CommandWrite, AddWritesParametersThenKeywordAtTheEnd) {
    // AddCommand writes the parameters and then the keyword after the page's last line, so the
    // stray left=over, with no keyword of its own, becomes the new command's first parameter; type
    // 99 writes @unknown.
    PageFixture page({"@rem", "left=over"});
    ASSERT_TRUE(page.ctrl.AddCommand(Command(5, {"P1=a", "P2=b"})));
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"@rem", "left=over", "P1=a", "P2=b", "@MessageDraw"}));
    EXPECT_TRUE(page.ctrl.Modified);
    TZorbelCommand c;
    ASSERT_TRUE(page.ctrl.GetCommand(1, c));  // the stray line joined the new command
    EXPECT_EQ(c.Params.Lines(), (std::vector<std::string>{"left=over", "P1=a", "P2=b"}));
    ASSERT_TRUE(page.ctrl.AddCommand(Command(99, {})));
    EXPECT_EQ(page.Body().back(), "@unknown");
    EXPECT_EQ(page.doc.GetCommandLine("B", "Q", 1), "@Return");  // the next page is untouched
}

TEST(CommandWrite, InsertAndSetWriteParametersInReverse) {
    PageFixture page({"x=0", "@rem", "y=0", "@Wait"});
    const TZorbelCommand cmd = Command(17, {"Move.BookName=b", "Move.PageName=p"});

    // Inserting before command 1 places the block ahead of y=0: parameters in reverse of their
    // list order, then the keyword.
    ASSERT_TRUE(page.ctrl.InsertCommand(1, cmd));
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"x=0", "@rem", "Move.PageName=p", "Move.BookName=b", "@Move",
                                                     "y=0", "@Wait"}));
    EXPECT_FALSE(page.ctrl.InsertCommand(3, cmd));  // count: appending is AddCommand's job
    EXPECT_FALSE(page.ctrl.InsertCommand(-1, cmd));

    // SetCommand swaps command 0's lines, x=0 and @rem, for the same reversed block; reading back
    // finds both values whatever their order.
    ASSERT_TRUE(page.ctrl.SetCommand(0, cmd));
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"Move.PageName=p", "Move.BookName=b", "@Move", "Move.PageName=p",
                                                     "Move.BookName=b", "@Move", "y=0", "@Wait"}));
    EXPECT_FALSE(page.ctrl.SetCommand(3, cmd));

    TZorbelCommand back;
    ASSERT_TRUE(page.ctrl.GetCommand(0, back));
    EXPECT_EQ(back.Type, 17);
    EXPECT_EQ(back.ReadString("Move.BookName", ""), "b");
    EXPECT_EQ(back.ReadString("Move.PageName", ""), "p");
    EXPECT_EQ(page.ctrl.GetCount(), 3);
}

TEST(CommandWrite, DeleteAndRefusals) {
    PageFixture page({"a=1", "@rem", "b=2", "@Wait", "@Return"});
    const auto before = page.Body();
    // Refused deletes leave the lines, Modified and CacheDirty as they were.
    EXPECT_FALSE(page.ctrl.DeleteCommand(-1));
    EXPECT_FALSE(page.ctrl.DeleteCommand(3));
    EXPECT_EQ(page.Body(), before);
    EXPECT_FALSE(page.ctrl.Modified);
    EXPECT_FALSE(page.ctrl.CacheDirty);

    // Deleting command 1 removes its parameter b=2 together with its @Wait line.
    ASSERT_TRUE(page.ctrl.DeleteCommand(1));
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"a=1", "@rem", "@Return"}));
    EXPECT_TRUE(page.ctrl.Modified);
    EXPECT_EQ(page.ctrl.GetCount(), 2);
    EXPECT_TRUE(page.dialogs.boxes.empty());
}

// ------------------------------------------------------------------ the 500 limit

TEST(CommandLimit, AddingInsertingAndPastingAtTheLimit) {
    PageFixture page(Repeat("@rem", 499));
    page.ctrl.Clipboard.Add("@Wait");
    // Both pastes are refused once the page would reach 500 commands, with no box, while
    // AddCommand below may still bring it to exactly 500.
    page.ctrl.PasteAtEnd();  // 499 + 1 reaches 500
    page.ctrl.PasteBefore(0);
    EXPECT_EQ(page.ctrl.GetCount(), 499);
    EXPECT_FALSE(page.ctrl.Modified);

    ASSERT_TRUE(page.ctrl.AddCommand(Command(15, {})));
    EXPECT_EQ(page.ctrl.GetCount(), 500);
    EXPECT_FALSE(page.ctrl.AddCommand(Command(15, {})));
    EXPECT_FALSE(page.ctrl.InsertCommand(0, Command(15, {})));
    // Setting keeps the count, so it works at the limit and stores the new parameter first.
    EXPECT_TRUE(page.ctrl.SetCommand(0, Command(15, {"Wait.Time=1"})));
    EXPECT_EQ(page.ctrl.GetCount(), 500);
    EXPECT_EQ(page.Body()[0], "Wait.Time=1");
    EXPECT_TRUE(page.dialogs.boxes.empty());
}

TEST(CommandLimit, TooManyCommandsShowsTheMessageOncePerBuild) {
    // The 501st line is either another keyword or a stray parameter line with no keyword after it;
    // either way the cache holds 500 commands and the message shows once per build, GetCommand and
    // the second GetCount reusing that build.
    for (const std::string extra : {"@rem", "not a keyword"}) {
        std::vector<std::string> body = Repeat("@rem", 500);
        body.push_back(extra);
        PageFixture page(body);
        EXPECT_EQ(page.ctrl.GetCount(), 500);
        TZorbelCommand c;
        EXPECT_TRUE(page.ctrl.GetCommand(499, c));
        EXPECT_EQ(page.ctrl.GetCount(), 500);
        ASSERT_EQ(page.dialogs.boxes.size(), 1u);
        EXPECT_EQ(plat::ToUtf8(page.dialogs.boxes[0].text), kTooMany);
        EXPECT_EQ(page.dialogs.boxes[0].kind, plat::MsgKind::Error);
        EXPECT_EQ(page.dialogs.boxes[0].buttons, plat::mbOK);

        ASSERT_TRUE(page.ctrl.SetCommand(0, Command(1, {})));  // a change: the next use builds and tells again
        EXPECT_EQ(page.ctrl.GetCount(), 500);
        EXPECT_EQ(page.ctrl.GetCount(), 500);
        EXPECT_EQ(page.dialogs.boxes.size(), 2u);

        ASSERT_TRUE(page.ctrl.DeleteCommand(0));  // back under the limit: no message
        // With @rem as the extra line a 501st command moves up to make 500 again; the stray line
        // forms none, leaving 499.
        EXPECT_EQ(page.ctrl.GetCount(), extra == "@rem" ? 500 : 499);
        EXPECT_EQ(page.dialogs.boxes.size(), 2u);
    }
}

// ------------------------------------------------------------------ clipboard

TEST(CommandClipboard, CopyCutAndPaste) {
    PageFixture page({"a=1", "@rem", "b=1", "b=2", "@Wait", "@Return"});
    // Each copy appends the command's raw lines, parameters and keyword, after what the clipboard
    // holds, so copying 1 then 0 gives that order; GetClipboardCount counts the two keyword lines.
    page.ctrl.CopyToClipboard(1);
    page.ctrl.CopyToClipboard(0);
    page.ctrl.CopyToClipboard(7);  // out of range: nothing
    EXPECT_EQ(page.ctrl.Clipboard.Lines(), (std::vector<std::string>{"b=1", "b=2", "@Wait", "a=1", "@rem"}));
    EXPECT_EQ(page.ctrl.GetClipboardCount(), 2);
    EXPECT_FALSE(page.ctrl.Modified);

    // The whole clipboard goes in before command 2, @Return, adding two commands to make 5.
    page.ctrl.PasteBefore(2);
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"a=1", "@rem", "b=1", "b=2", "@Wait", "b=1", "b=2", "@Wait",
                                                     "a=1", "@rem", "@Return"}));
    EXPECT_TRUE(page.ctrl.Modified);
    EXPECT_EQ(page.ctrl.GetCount(), 5);

    // Cut: copy, then delete.
    page.ctrl.ClearClipboard();
    EXPECT_EQ(page.ctrl.GetClipboardCount(), 0);
    // Command 4 is now @Return: copying, deleting and pasting it at the end restores the page, and
    // PasteBefore(5) is refused because 5 equals the count.
    page.ctrl.CopyToClipboard(4);
    ASSERT_TRUE(page.ctrl.DeleteCommand(4));
    page.ctrl.PasteAtEnd();
    page.ctrl.PasteBefore(5);  // out of range: nothing
    page.ctrl.PasteBefore(-1);
    EXPECT_EQ(page.Body(), (std::vector<std::string>{"a=1", "@rem", "b=1", "b=2", "@Wait", "b=1", "b=2", "@Wait",
                                                     "a=1", "@rem", "@Return"}));
    EXPECT_EQ(page.ctrl.GetCount(), 5);
}

TEST(CommandClipboard, NothingIsWrittenToAMissingPage) {
    PageFixture page({"@rem"});
    page.ctrl.CopyToClipboard(0);
    page.ctrl.SetPageName("missing");
    // With the page missing, paste and add write nothing; back on P its one line remains and Q
    // still holds its 2 lines.
    page.ctrl.PasteAtEnd();
    EXPECT_FALSE(page.ctrl.AddCommand(Command(1, {"k=v"})));
    EXPECT_FALSE(page.ctrl.Modified);
    EXPECT_EQ(page.ctrl.GetCount(), 0);
    page.ctrl.SetPageName("P");
    EXPECT_EQ(page.Body(), std::vector<std::string>{"@rem"});
    EXPECT_EQ(page.doc.GetCommandLineCount("B", "Q"), 2);
    EXPECT_TRUE(page.dialogs.boxes.empty());
}

TEST(CommandClipboard, CountsOnlyLinesBeginningWithAt) {
    TCommandCtrl ctrl;
    // No document is needed: the count looks only at whether a line's first character is @,
    // without trimming.
    ctrl.Clipboard.Add(" @rem");
    ctrl.Clipboard.Add("@rem");
    ctrl.Clipboard.Add("x=@");
    EXPECT_EQ(ctrl.GetClipboardCount(), 1);
}

// ------------------------------------------------------------------ parameters

TEST(CommandParams, ReadersAndWriters) {
    TZorbelCommand c;
    EXPECT_EQ(c.Depth, 0);
    c.Params.Add("Text=a=b ");
    c.Params.Add("text=second");
    c.Params.Add("NoEquals");
    c.Params.Add("Two=2");
    c.Params.Add("Word=yes");
    c.Params.Add("Neg=-5");
    // The first key matching without regard to case wins, and the value is everything after the
    // first =, trailing space kept; a line without = holds no key.
    EXPECT_EQ(c.ReadString("TEXT", "d"), "a=b ");
    EXPECT_EQ(c.ReadString("NoEquals", "d"), "d");
    EXPECT_EQ(c.ReadInteger("Neg", 0), -5);
    EXPECT_EQ(c.ReadInteger("Word", 7), 7);
    EXPECT_EQ(c.ReadInteger("Missing", 7), 7);
    // A non-zero integer reads true; yes is no integer, so ReadBool returns its default either
    // way, as ReadInteger did above.
    EXPECT_TRUE(c.ReadBool("Two", false));
    EXPECT_TRUE(c.ReadBool("Word", true));
    EXPECT_FALSE(c.ReadBool("Word", false));

    // WriteString replaces the first matching line in place with the key as passed, leaving
    // text=second alone; keys not found are appended, true as 1.
    c.WriteString("TEXT", "new");
    EXPECT_EQ(c.Params[0], "TEXT=new");
    c.WriteBool("Flag", true);
    c.WriteInteger("Num", -12);
    c.WriteString("Empty", "");
    EXPECT_EQ(c.Params.Lines(), (std::vector<std::string>{"TEXT=new", "text=second", "NoEquals", "Two=2", "Word=yes",
                                                          "Neg=-5", "Flag=1", "Num=-12", "Empty="}));
    c.Clear();
    EXPECT_EQ(c.Type, 0);
    // Clear sets depth to -1, unlike a fresh command's 0.
    EXPECT_EQ(c.Depth, -1);
    EXPECT_TRUE(c.Params.Empty());
}
