// links: zport
// The conversion of old command lines: the line syntax (parameters, options, conditions), the
// @if wrapping, every old command's lines, whole pages in a document, what is reported as not
// carried over, and the header stamps. Old lines and expected lines are written in UTF-8 and
// compared in UTF-8, so a failure shows readable text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "testutil.h"
#include "tools/port/Cmdconv.h"

using testutil::sj;
using tools::port::TCommandConvert;
using tools::port::TConvertWarning;
using tools::port::TConvertWarningKind;
using tools::port::TOptIfParam;
using tools::port::TOptParam;
using Lines = std::vector<std::string>;
using Kind = TConvertWarningKind;

namespace {

// Turns each line of the list into UTF-8, in list order, so results can be compared with the UTF-8
// literals the tests are written in.
Lines Utf8(const plat::TStringList& list) {
    Lines out;
    for (const auto& line : list.Lines()) out.push_back(plat::ToUtf8(line));
    return out;
}

// The lines one old line (UTF-8) converts into, in UTF-8.
Lines Convert(const std::string& oldLine) {
    // A new converter for each call means the returned lines hold only this one line's Output,
    // whatever earlier cases produced.
    TCommandConvert conv;
    conv.ConvertLine(sj(oldLine));
    return Utf8(conv.Output);
}

// Keeps only the Kind of each reported warning, in the order they were reported. Order matters
// because a single line can report more than one kind, such as a colour and then a condition.
std::vector<Kind> WarningKinds(const std::string& oldLine) {
    TCommandConvert conv;
    conv.ConvertLine(sj(oldLine));
    std::vector<Kind> out;
    for (const auto& w : conv.Warnings) out.push_back(w.Kind);
    return out;
}

// One table row: an old line and the exact new lines it must convert into.
struct Case {
    std::string old;
    Lines expected;
};

// EXPECT rather than ASSERT lets every row run after a failure. The old line is streamed with the
// failure so the failing row can be found.
void ExpectConversions(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(Convert(c.old), c.expected) << c.old;
}

// Joins the fragments in the given order. Expected outputs are built this way from shared pieces,
// such as an @if header, a command body and the closing @endif.
Lines Cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Four lines in the order Left, Top, Width, Height. Callers pass sizes already worked out from
// POS, e.g. POS 10,20,300,120 gives Area(…, 10, 20, 290, 100).
Lines Area(const std::string& prefix, int left, int top, int width, int height) {
    return {prefix + ".Area.Left=" + std::to_string(left), prefix + ".Area.Top=" + std::to_string(top),
            prefix + ".Area.Width=" + std::to_string(width), prefix + ".Area.Height=" + std::to_string(height)};
}

// A document whose book "B" holds the pages "P" and "Q" with the given body lines (UTF-8).
void LoadDocument(core::TZorbelFile& doc, const Lines& head, const Lines& pageP, const Lines& pageQ) {
    // The document starts with "///" and a head block titled "Zorbel", followed by book "B"
    // holding page "P" and then page "Q".
    Lines all{"///", "<Head=\"Zorbel\">"};
    all.insert(all.end(), head.begin(), head.end());
    all.insert(all.end(), {"<Head End>", "<Book=\"B\">", "<Page=\"P\">"});
    all.insert(all.end(), pageP.begin(), pageP.end());
    all.insert(all.end(), {"<Page End>", "<Page=\"Q\">"});
    all.insert(all.end(), pageQ.begin(), pageQ.end());
    all.insert(all.end(), {"<Page End>", "<Book End>"});
    std::string text;
    // Each line goes through sj and ends with "\r\n", so SetText receives the whole document as
    // one string.
    for (const auto& line : all) text += sj(line) + "\r\n";
    doc.Lines.SetText(text);
    // BuildIndex must succeed before the page and head lookups used by the tests. An ASSERT in a
    // void helper leaves only this helper, so the calling test keeps running and may report
    // follow-on failures.
    ASSERT_TRUE(doc.BuildIndex());
}

// Reads the page's command lines one at a time by index up to the count, always from book "B", and
// returns them in UTF-8.
Lines Body(core::TZorbelFile& doc, const std::string& page) {
    Lines out;
    const int32_t n = doc.GetCommandLineCount("B", page);
    for (int32_t i = 0; i < n; ++i) out.push_back(plat::ToUtf8(doc.GetCommandLine("B", page, i)));
    return out;
}

}  // namespace

// ================================================================== line syntax

TEST(cmdconvSyntax, ParamTextIsWhatFollowsTheFirstBlank) {
    // GetParamText drops the name up to the first blank, then skips further blanks, e.g. "MsgDlg
    // a, b" gives "a, b". Blanks inside the text stay, as in "a  b". A leading blank ends an empty
    // name, so " MsgDlg x" gives "MsgDlg x".
    const struct {
        std::string line;
        std::string text;
    } cases[] = {
        {"MsgDlg", ""},
        {"MsgDlg ", ""},
        {"MsgDlg    a, b", "a, b"},
        {"MsgDlg a  b", "a  b"},
        {" MsgDlg x", "MsgDlg x"},
        {"MsgDlg\ta", ""},  // only a blank separates the name
    };
    // The brackets around the line in the failure message make leading and trailing blanks
    // visible.
    for (const auto& c : cases) EXPECT_EQ(TCommandConvert::GetParamText(c.line), c.text) << "[" << c.line << "]";
}

// GetParam cuts the next parameter off the front of the text it is given. Once the text is used
// up, each further call returns the default. For "a,b,c", one call returns "a" and leaves "b,c". A
// quoted value followed later by a comma loses everything up to that comma: in "\"x\" tail,next",
// the second call returns "next".
TEST(cmdconvSyntax, ParametersAreCutOffInOrder) {
    const struct {
        std::string text;
        Lines values;  // read one after another, each with the default "D"
        std::string rest;
    } cases[] = {
        // leading blanks go, the blank before the comma stays; empty and "/" give the default
        {"  abc ,\"x,y\" , ,/TIME:5", {"abc ", "x,y", "D", "D", "D"}, ""},
        // a quote without its closing quote: the default, and the text up to the next comma goes
        {"\"abc,def,ghi", {"D", "def", "ghi", "D"}, ""},
        // after a closing quote without a comma the rest begins right behind the quote
        {"\"ab\"cd", {"ab", "cd", "D"}, ""},
        {"\"a b\"  ,  c", {"a b", "c"}, ""},
        {"\"\",x", {"D", "x"}, ""},
        {"\"/POS:1,2,3,4\",x", {"D", "x"}, ""},
        {"\t\r x,y", {"x", "y"}, ""},
        {"", {"D", "D"}, ""},
        {"a,b,c", {"a"}, "b,c"},
        {"\"x\" tail,next", {"x", "next"}, ""},
        {"こんにちは、世界,表示", {"こんにちは、世界", "表示"}, ""},
    };
    // The whole table is read with sj input. Each row makes exactly as many GetParam calls as it
    // lists values.
    for (const auto& c : cases) {
        std::string text = sj(c.text);
        Lines got;
        // The loop index only counts the calls. Each call shortens text, so the same expression
        // returns the next parameter every time.
        for (size_t i = 0; i < c.values.size(); ++i) got.push_back(plat::ToUtf8(TCommandConvert::GetParam(text, "D")));
        EXPECT_EQ(got, c.values) << c.text;
        // The text left after all calls is checked as well. Most rows ask for at least as many
        // values as there are, so they expect nothing left.
        EXPECT_EQ(plat::ToUtf8(text), c.rest) << c.text;
    }
}

// An option counts only when "/NAME:" matches with its case, and a double quote follows to end the
// value. The colon keeps IF from matching IFS and TIME from matching TIMEHIDE. The first match
// wins ("/TIME:1" over "/TIME:2"). The key may also sit inside a longer quoted text, as WIN does
// here.
TEST(cmdconvSyntax, OptionsAreQuotedAndFoundByTheirWholeKey) {
    const struct {
        std::string text;
        std::string name;
        std::string value;
    } cases[] = {
        {"X a,\"/IF:%a%==1\"", "IF", "%a%==1"},
        {"X a,\"/IF:%a%==1\"", "IFS", ""},
        {"X \"/IFS:%s%==x\"", "IF", ""},
        {"X \"/IFS:%s%==x\"", "IFS", "%s%==x"},
        {"X \"/TIMEHIDE:5\"", "TIME", ""},
        {"X \"/TIME:5\"", "TIMEHIDE", ""},
        {"X a,/IF:%a%==1", "IF", ""},  // no double quote after it
        {"X \"/if:%a%==1\"", "IF", ""},
        {"X \"/TIME:1\",\"/TIME:2\"", "TIME", "1"},
        {"X \"/POS:1,2,3,4\"", "POS", "1,2,3,4"},
        {"X \"text /WIN:3 more\"", "WIN", "3 more"},  // a key inside a quoted text counts too
        {"X \"/SIZE:\"", "SIZE", ""},
    };
    // Each row checks one option name against one line.
    for (const auto& c : cases) EXPECT_EQ(TCommandConvert::GetOption(c.text, c.name), c.value) << c.text << " " << c.name;
}

// ParseOptions resets every field before it reads. The 9 put into Time and the 0 put into
// If.Operator are gone after parsing "X a". The defaults are then: no condition (operator -1),
// colour 0xFFFFFF, size 16, and 0 for the times, the position and the window.
TEST(cmdconvSyntax, OptionsTakeTheirValuesOrTheirDefaults) {
    TOptParam o;
    o.Time = 9;
    o.If.Operator = 0;
    TCommandConvert::ParseOptions("X a", o);
    EXPECT_EQ(o.Time, 0);
    EXPECT_EQ(o.TimeHide, 0);
    EXPECT_EQ(o.If.Operator, -1);
    EXPECT_EQ(o.If.Variable, "");
    EXPECT_EQ(o.Ifs.Operator, -1);
    EXPECT_EQ(o.PosLeft + o.PosTop + o.PosRight + o.PosBottom, 0);
    EXPECT_EQ(o.Color, 0xFFFFFFu);
    EXPECT_EQ(o.Size, 16);
    EXPECT_EQ(o.Win, 0);

    // All options in one line. clRed comes out as 0x0000FF, with red in the low byte. The
    // condition operators ">>" and "<-" take the codes 4 and 6 from the condition table below.
    TCommandConvert::ParseOptions(
        "X \"/TIME:300\",\"/TIMEHIDE:400\",\"/POS:10,20,300,120\",\"/COLOR:clRed\",\"/SIZE:20\",\"/WIN:3\","
        "\"/IF:%a%>>1\",\"/IFS:%s%<-x\"",
        o);
    EXPECT_EQ(o.Time, 300);
    EXPECT_EQ(o.TimeHide, 400);
    EXPECT_EQ(o.PosLeft, 10);
    EXPECT_EQ(o.PosTop, 20);
    EXPECT_EQ(o.PosRight, 300);
    EXPECT_EQ(o.PosBottom, 120);
    EXPECT_EQ(o.Color, 0x0000FFu);
    EXPECT_EQ(o.Size, 20);
    EXPECT_EQ(o.Win, 3);
    EXPECT_EQ(o.If.Operator, 4);
    EXPECT_EQ(o.Ifs.Operator, 6);

    // A number that cannot be read falls back to its default instead of throwing, unlike COLOR.
    // The same object is reused, so this also shows the 300 and 20 from the last call being
    // cleared.
    TCommandConvert::ParseOptions("X \"/TIME:x\",\"/TIMEHIDE:\",\"/SIZE:big\",\"/WIN:one\"", o);
    EXPECT_EQ(o.Time, 0);
    EXPECT_EQ(o.TimeHide, 0);
    EXPECT_EQ(o.Size, 16);
    EXPECT_EQ(o.Win, 0);
}

// POS takes up to three numbers, each cut off at a comma, and the fourth gets whatever text
// remains. A part with no comma after it reads as 0 and leaves the text whole. Trace for "10,20":
// left is 10, leaving "20"; top and right find no comma and read 0; bottom reads "20". For
// "1,2,3,4,5", bottom receives "4,5", which is not a number, so it is 0.
TEST(cmdconvSyntax, PosEdges) {
    const struct {
        std::string pos;
        int left, top, right, bottom;
    } cases[] = {
        {"10,20,300,120", 10, 20, 300, 120},
        {"10,20", 10, 0, 0, 20},  // no further comma: 0, and the text stays whole
        {"1,2,3", 1, 2, 0, 3},
        {"5", 0, 0, 0, 5},
        {"1,2,3,4,5", 1, 2, 3, 0},  // the fourth is all that remains
        {"a,b,c,d", 0, 0, 0, 0},
        {"-5,-6,7,8", -5, -6, 7, 8},
    };
    // A fresh TOptParam for each row, so only the POS fields under test change.
    for (const auto& c : cases) {
        TOptParam o;
        TCommandConvert::ParseOptions("X \"/POS:" + c.pos + "\"", o);
        EXPECT_EQ(o.PosLeft, c.left) << c.pos;
        EXPECT_EQ(o.PosTop, c.top) << c.pos;
        EXPECT_EQ(o.PosRight, c.right) << c.pos;
        EXPECT_EQ(o.PosBottom, c.bottom) << c.pos;
    }
}

// Colour names are matched without regard to case ("clblue"). Numbers can be decimal, "$" hex or
// "0x" hex. Any other text makes ParseOptions throw plat::EConvertError.
TEST(cmdconvSyntax, ColorTakesNamesAndNumbersAndRefusesTheRest) {
    const struct {
        std::string text;
        uint32_t color;
    } cases[] = {
        {"clRed", 0x0000FF}, {"clblue", 0xFF0000}, {"0", 0}, {"255", 255}, {"$00FF00", 0x00FF00}, {"0x123456", 0x123456},
    };
    for (const auto& c : cases) {
        TOptParam o;
        TCommandConvert::ParseOptions("X \"/COLOR:" + c.text + "\"", o);
        EXPECT_EQ(o.Color, c.color) << c.text;
    }
    TOptParam o;
    // The same object is used for all three bad values. Each one has to throw on its own.
    for (const char* bad : {"red", "clNothing", "12px"})
        EXPECT_THROW(TCommandConvert::ParseOptions(std::string("X \"/COLOR:") + bad + "\"", o), plat::EConvertError)
            << bad;
}

// The variable runs from the first "%" to the next "%". The next two characters are read as the
// operator, coded 0 to 6 in the order "==", "<>", ">=", "<=", ">>", "<<", "<-", and the value is
// what follows them. An unknown pair gives -1. The value is still cut behind those two characters:
// "%a%=1" spends "=1" and leaves "", while "%abc" has variable "%", pair "ab" and value "c".
TEST(cmdconvSyntax, ConditionsSplitIntoVariableOperatorAndValue) {
    const struct {
        std::string text;
        std::string variable;
        int32_t op;
        std::string value;
    } cases[] = {
        {"%flag%>=3", "%flag%", 2, "3"},
        {"%a%==1", "%a%", 0, "1"},
        {"%a%<>1", "%a%", 1, "1"},
        {"%a%<=1", "%a%", 3, "1"},
        {"%a%>>1", "%a%", 4, "1"},
        {"%a%<<1", "%a%", 5, "1"},
        {"%a%<-abc", "%a%", 6, "abc"},
        {"%a%==%b%", "%a%", 0, "%b%"},
        {"%a%<>", "%a%", 1, ""},
        {"%a%=1", "%a%", -1, ""},  // a single "=" is no operator: "=1" stands in its place
        {"%a%", "%a%", -1, ""},
        {"%abc", "%", -1, "c"},  // no closing percent sign
        {"%名前%==はい", "%名前%", 0, "はい"},
        {"%", "%", -1, ""},
    };
    for (const auto& c : cases) {
        TOptIfParam cond;
        // The condition is read from sj input, and its parts are compared in UTF-8.
        TCommandConvert::ParseCondition(sj(c.text), cond);
        EXPECT_EQ(plat::ToUtf8(cond.Variable), c.variable) << c.text;
        EXPECT_EQ(cond.Operator, c.op) << c.text;
        EXPECT_EQ(plat::ToUtf8(cond.Value), c.value) << c.text;
    }
}

// ReplaceText works left to right and does not search the inserted text again. That is why "#" to
// "<KEY>#" does not loop and "aaa" gives "Xa". An empty search or an empty text leaves the text
// unchanged.
TEST(cmdconvSyntax, SharedTextOperations) {
    const struct {
        std::string text, search, replacement, result;
    } replaces[] = {
        {"&a& and &b&", "&", "$", "$a$ and $b$"},
        {"a#b#", "#", "<KEY>#", "a<KEY>#b<KEY>#"},  // the replacement holds the search text
        {"aaa", "aa", "X", "Xa"},                   // left to right, no overlap
        {"abc", "", "X", "abc"},
        {"", "&", "$", ""},
        {"表&示", "&", "$", "表$示"},
    };
    for (const auto& r : replaces)
        EXPECT_EQ(plat::ToUtf8(TCommandConvert::ReplaceText(sj(r.text), r.search, r.replacement)), r.result) << r.text;

    // QuoteValueVar and QuoteStringVar add their sign at both ends unless the text already starts
    // and ends with that sign. "%" alone meets that test for "%", so it stays "%", while ""
    // becomes "%%" or "$$".
    const struct {
        std::string name, value, string;
    } quotes[] = {
        {"a", "%a%", "$a$"}, {"%a%", "%a%", "$%a%$"}, {"$s$", "%$s$%", "$s$"}, {"", "%%", "$$"}, {"%", "%", "$%$"},
    };
    for (const auto& q : quotes) {
        EXPECT_EQ(TCommandConvert::QuoteValueVar(q.name), q.value) << q.name;
        EXPECT_EQ(TCommandConvert::QuoteStringVar(q.name), q.string) << q.name;
    }

    // StrToBool turns any readable number into true unless it is 0. Anything else gives the
    // default, including "" and " 1", whose leading blank makes it unreadable.
    const struct {
        std::string text;
        bool def, result;
    } bools[] = {
        {"1", false, true}, {"0", true, false}, {"2", false, true}, {"-1", false, true},
        {"x", true, true},  {"x", false, false}, {"", true, true},   {" 1", false, false},
    };
    for (const auto& b : bools) EXPECT_EQ(TCommandConvert::StrToBool(b.text, b.def), b.result) << b.text << b.def;
}

// ================================================================== dispatch and @if wrapping

TEST(cmdconvDispatch, LinesMatchingNoOldCommandAreDropped) {
    // Names are matched with case and must be followed by a blank or the end of the line.
    // New-format lines ("@Music", "Music.FileName=…"), a single "/", a lowercase or uppercase
    // name, and a leading blank therefore all match nothing.
    for (const char* line : {"", "   ", "msgdlg hello", " MsgDlg hello", "MsgDlgX hello", "Foo bar", "@Music",
                             "Music.FileName=a.mid", "/ not a comment", "MUSICSTOP"}) {
        // For each of these lines, ConvertLine returns false and writes no Output.
        TCommandConvert conv;
        EXPECT_FALSE(conv.ConvertLine(line)) << "[" << line << "]";
        EXPECT_TRUE(conv.Output.Empty()) << "[" << line << "]";
    }
}

// Everything after "//" becomes rem.Text exactly as written, blanks included, and option text in
// it is not parsed.
TEST(cmdconvDispatch, CommentsBecomeRem) {
    ExpectConversions({
        {"//コメント", {"rem.Text=コメント", "@rem"}},
        {"//  two blanks", {"rem.Text=  two blanks", "@rem"}},
        {"//", {"rem.Text=", "@rem"}},
        // a comment reads no options
        {"// \"/IF:%a%==1\"", {"rem.Text= \"/IF:%a%==1\"", "@rem"}},
        {"//MsgDlg x", {"rem.Text=MsgDlg x", "@rem"}},
    });
}

// A readable IF wraps the command's lines in a numeric @if…@endif, and IFS wraps them in a string
// one. In IFS, every %x% in the variable or value becomes $x$. The compare words are: "==" Equal,
// "<>" Unequal, ">=" DownEqual, "<=" UpEqual, ">>" Down, "<<" Up, and "<-" in for strings only.
// When both options are present, IF is the outer block whatever their order in the line.
TEST(cmdconvConditions, WrapTheConvertedCommands) {
    // The PageJump body shared by every row: book and page become Move.BookName and Move.PageName.
    const Lines move = {"Move.BookName=main", "Move.PageName=page2", "@Move"};
    // The numeric header for "%count%>=3"; ">=" is written as DownEqual.
    const Lines ifCount = {"if.VariableType=Value", "if.Variable1=%count%", "if.Variable2=3", "if.Compare=DownEqual",
                           "@if"};
    ExpectConversions({
        {"PageJump \"main\",\"page2\",\"/IF:%count%>=3\"", Cat({ifCount, move, {"@endif"}})},
        {"PageJump main,page2,\"/IFS:%name%==%other%\"",
         Cat({{"if.VariableType=String", "if.Variable1=$name$", "if.Variable2=$other$", "if.Compare=Equal", "@if"},
              move,
              {"@endif"}})},
        // both: the string condition nests inside the numeric one
        {"PageJump main,page2,\"/IFS:%s%<-abc\",\"/IF:%count%>=3\"",
         Cat({ifCount,
              {"if.VariableType=String", "if.Variable1=$s$", "if.Variable2=abc", "if.Compare=in", "@if"},
              move,
              {"@endif", "@endif"}})},
        // compare words with no counterpart are written empty
        {"PageJump main,page2,\"/IF:%a%<-x\"",
         Cat({{"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=x", "if.Compare=", "@if"}, move, {"@endif"}})},
        {"PageJump main,page2,\"/IFS:%s%>=x\"",
         Cat({{"if.VariableType=String", "if.Variable1=$s$", "if.Variable2=x", "if.Compare=", "@if"}, move, {"@endif"}})},
        {"PageJump main,page2,\"/IF:%a%<<1\"",
         Cat({{"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=Up", "@if"}, move, {"@endif"}})},
        {"PageJump main,page2,\"/IF:%a%>>1\"",
         Cat({{"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=Down", "@if"}, move, {"@endif"}})},
        {"PageJump main,page2,\"/IFS:%s%<>%t%x\"",
         Cat({{"if.VariableType=String", "if.Variable1=$s$", "if.Variable2=$t$x", "if.Compare=Unequal", "@if"},
              move,
              {"@endif"}})},
        {"PageJump main,page2,\"/IF:%a%<=1\"",
         Cat({{"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=UpEqual", "@if"},
              move,
              {"@endif"}})},
        {"PageJump main,page2,\"/IF:%a%<>1\"",
         Cat({{"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=Unequal", "@if"},
              move,
              {"@endif"}})},
        // conditions that cannot be read leave the command unconditional
        {"PageJump main,page2,\"/IF:%a%=1\"", move},
        {"PageJump main,page2,/IF:%a%==1", move},
        // a command whose own lines are empty still gets its condition
        {"FlagCtrl %f%,3,\"/IF:%a%==1\"",
         {"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=Equal", "@if", "@endif"}},
        {"ClickAbleClear \"/IF:%a%==1\"",
         {"if.VariableType=Value", "if.Variable1=%a%", "if.Variable2=1", "if.Compare=Equal", "@if",
          "@DynamicLayerClear", "@endif"}},
    });
}

// A line can report more than one kind, the colour first and then the condition. Options are
// parsed for every command, so Music reports a bad COLOR that it never uses. Choices cut short by
// a page without "$" are not reported. Only choices beyond 20 give ChoicesDropped.
TEST(cmdconvWarnings, WhatIsNotCarriedOverIsReported) {
    const struct {
        std::string line;
        std::vector<Kind> kinds;
    } cases[] = {
        {"", {}},
        {"  \t", {}},
        {"Foo bar", {Kind::UnknownCommand}},
        {" MsgDlg x", {Kind::UnknownCommand}},
        {"@Music", {Kind::UnknownCommand}},
        {"//comment", {}},
        {"PageJump a,b,\"/IF:%a%==1\"", {}},
        {"PageJump a,b,\"/IF:%a%=1\"", {Kind::ConditionDropped}},
        {"PageJump a,b,/IF:%a%==1", {Kind::ConditionDropped}},
        {"PageJump a,b,\"/IFS:%a%\"", {Kind::ConditionDropped}},
        {"Graphic a.png,0,0,0,1,fadein", {Kind::EffectDropped}},
        {"Graphic a.png,0,0,0,1,FadeIn", {}},
        {"FlagCtrl %f%,3", {Kind::NothingWritten}},
        {"System Reboot", {Kind::NothingWritten}},
        {"System", {Kind::NothingWritten}},
        {"SelectDlg a,$p$,b,x", {}},
        {"MsgDlg x,\"/COLOR:notacolour\"", {Kind::ColorDropped}},
        {"MsgDlg x,\"/COLOR:notacolour\",\"/IF:%a%=1\"", {Kind::ColorDropped, Kind::ConditionDropped}},
        {"Music a.mid,\"/COLOR:??\"", {Kind::ColorDropped}},
    };
    // Blank lines and comments are expected to report nothing at all.
    for (const auto& c : cases) EXPECT_EQ(WarningKinds(c.line), c.kinds) << "[" << c.line << "]";
}

// The warning is built in field order Kind, Book, Page, Line, Text. Its text has to contain the
// book, the page, the line number and the old line. Two kinds with the same fields have to give
// different texts.
TEST(cmdconvWarnings, TextNamesThePlaceAndTheLine) {
    // Book and page names go through sj, as they would when read from a document.
    const TConvertWarning w{Kind::UnknownCommand, sj("本編"), sj("第一話"), 7, "Foo bar"};
    const std::string text = plat::ToUtf8(tools::port::WarningText(w));
    for (const char* part : {"本編", "第一話", "7", "Foo bar"}) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_NE(tools::port::WarningText({Kind::ConditionDropped, "", "", 0, "x"}),
              tools::port::WarningText({Kind::EffectDropped, "", "", 0, "x"}));
}

// ================================================================== the old commands

TEST(cmdconvCommands, PlainCommands) {
    // Missing parameters take defaults: Music loop 0, Sound wait 1, an empty WaitTime time, and
    // WindowShow shown (1) on window 0 unless WIN gives another. StrInput wraps its variable in
    // "$" unless it already has it, so a missing one becomes "$$". MusicStop and ClickAbleClear
    // ignore their parameters.
    ExpectConversions({
        {"Music bgm.mid,2", {"Music.FileName=bgm.mid", "Music.Loop=2", "@Music"}},
        {"Music", {"Music.FileName=", "Music.Loop=0", "@Music"}},
        {"MusicStop", {"@MusicStop"}},
        {"MusicStop ignored,params", {"@MusicStop"}},
        {"Sound se.wav", {"Sound.FileName=se.wav", "Sound.Wait=1", "@Sound"}},
        {"Sound se.wav,0", {"Sound.FileName=se.wav", "Sound.Wait=0", "@Sound"}},
        {"WaitTime 500", {"Wait.TimeBreak=1", "Wait.Time=500", "@Wait"}},
        {"WaitTime", {"Wait.TimeBreak=1", "Wait.Time=", "@Wait"}},
        {"PageJump 本編,第二話", {"Move.BookName=本編", "Move.PageName=第二話", "@Move"}},
        {"PageJump", {"Move.BookName=", "Move.PageName=", "@Move"}},
        {"StrInput \"名前\",\"名前を入力してください\",name",
         {"StringInput.Caption=名前", "StringInput.Text=名前を入力してください", "StringInput.StringVar=$name$",
          "@StringInput"}},
        {"StrInput a,b,$s$", {"StringInput.Caption=a", "StringInput.Text=b", "StringInput.StringVar=$s$", "@StringInput"}},
        {"StrInput a,b", {"StringInput.Caption=a", "StringInput.Text=b", "StringInput.StringVar=$$", "@StringInput"}},
        {"WindowShow 0,\"/WIN:2\"", {"WindowShow.Show=0", "WindowShow.Window=2", "@WindowShow"}},
        {"WindowShow", {"WindowShow.Show=1", "WindowShow.Window=0", "@WindowShow"}},
        {"ClickAbleClear", {"@DynamicLayerClear"}},
        {"ClickAbleClear 5", {"@DynamicLayerClear"}},
    });
}

TEST(cmdconvCommands, Message) {
    // The area for a message with no POS: all four values 0.
    const Lines plainArea = Area("MessageDraw", 0, 0, 0, 0);
    // Builds the fixed MessageDraw order: layer, effect, text, area, then Layer.Move and the
    // command. Only the layer, effect, text and area change between rows.
    const auto message = [&](const std::string& layer, const std::string& effect, const std::string& text,
                             const Lines& area) {
        return Cat({{"MessageDraw.Layer=" + layer, "MessageDraw.Effect=" + effect, "MessageDraw.Text=" + text},
                    area,
                    {"MessageDraw.Layer.Move=1", "@MessageDraw"}});
    };
    // The two lines added when the seventh parameter is 1, whatever the sixth says.
    const Lines wait = {"Wait.InputBreak=1", "@Wait"};
    // A layer of 0 or an unreadable one gives one layer name, and any other number gives the
    // other. When the fifth parameter is 1, each "#" becomes "<KEY>#" and "<KEY>" is added at the
    // end; with 0 or unreadable, "#" stays. Speed "Fast" or "Slow" adds a tag, while "Normal" or
    // lowercase adds nothing. The size tag is the difference from 16 (20 gives "<+4>"). Black adds
    // no colour tag, 65280 is written as clLime, and other numbers as eight hex digits. POS
    // 100,50,20,10 gives width 20-100=-80 and height 10-50=-40.
    ExpectConversions({
        {"MsgDlg こんにちは", message("テキストレイヤー", "None", "<clWhite>こんにちは", plainArea)},
        {"MsgDlg", message("テキストレイヤー", "None", "<clWhite>", plainArea)},
        {"MsgDlg \"&name&さん#元気?#はい\",1,Fast,Fast,1,1,0,\"/COLOR:clRed\",\"/SIZE:20\",\"/POS:10,20,300,120\"",
         message("背景レイヤー", "Fast", "<+4><clRed><FAST>$name$さん<KEY>#元気?<KEY>#はい<KEY>",
                 Area("MessageDraw", 10, 20, 290, 100))},
        // an input wait afterwards replaces the key wait at the end
        {"MsgDlg text,0,None,Normal,0,1,1", Cat({message("テキストレイヤー", "None", "<clWhite>text", plainArea), wait})},
        {"MsgDlg text,0,None,Normal,0,0,1", Cat({message("テキストレイヤー", "None", "<clWhite>text", plainArea), wait})},
        {"MsgDlg a#b,0,None,Normal,0", message("テキストレイヤー", "None", "<clWhite>a#b", plainArea)},
        {"MsgDlg a#b,0,None,Normal,x,x,x", message("テキストレイヤー", "None", "<clWhite>a#b", plainArea)},
        {"MsgDlg text,0,None,Slow", message("テキストレイヤー", "None", "<clWhite><SLOW>text", plainArea)},
        {"MsgDlg text,0,None,fast", message("テキストレイヤー", "None", "<clWhite>text", plainArea)},
        {"MsgDlg text,x", message("テキストレイヤー", "None", "<clWhite>text", plainArea)},
        {"MsgDlg text,2,Auto", message("背景レイヤー", "Auto", "<clWhite>text", plainArea)},
        {"MsgDlg text,-1", message("背景レイヤー", "None", "<clWhite>text", plainArea)},
        // black writes no colour tag; a colour without a name is written as 0x00BBGGRR
        {"MsgDlg text,\"/COLOR:0\"", message("テキストレイヤー", "None", "text", plainArea)},
        {"MsgDlg text,\"/COLOR:0x123456\"", message("テキストレイヤー", "None", "<0x00123456>text", plainArea)},
        {"MsgDlg text,\"/COLOR:$ABCDEF\"", message("テキストレイヤー", "None", "<0x00ABCDEF>text", plainArea)},
        {"MsgDlg text,\"/COLOR:65280\"", message("テキストレイヤー", "None", "<clLime>text", plainArea)},
        {"MsgDlg text,\"/SIZE:12\"", message("テキストレイヤー", "None", "<-4><clWhite>text", plainArea)},
        {"MsgDlg text,\"/SIZE:16\"", message("テキストレイヤー", "None", "<clWhite>text", plainArea)},
        {"MsgDlg text,\"/SIZE:17\"", message("テキストレイヤー", "None", "<+1><clWhite>text", plainArea)},
        {"MsgDlg text,\"/POS:100,50,20,10\"",
         message("テキストレイヤー", "None", "<clWhite>text", Area("MessageDraw", 100, 50, -80, -40))},
    });
}

TEST(cmdconvCommands, Picture) {
    // head: the lines before the effect, separated by "|"; tail: AutoSize and Translucent.
    const auto picture = [](const std::string& head, const Lines& effect, const std::string& tail, const Lines& area) {
        Lines out;
        size_t from = 0;
        // Each "|" ends one piece, and the text after the last bar is added after the loop. "a|b"
        // gives "a" and "b"; a head with no bar gives one line.
        for (size_t bar = head.find('|'); bar != std::string::npos; from = bar + 1, bar = head.find('|', from))
            out.push_back(head.substr(from, bar - from));
        out.push_back(head.substr(from));
        out.insert(out.end(), effect.begin(), effect.end());
        // The first character of tail is AutoSize and the rest is Translucent, so "11" gives 1 and
        // 1.
        out.insert(out.end(), {"GraphicDraw.AutoSize=" + tail.substr(0, 1), "GraphicDraw.Translucent=" + tail.substr(1)});
        out.insert(out.end(), area.begin(), area.end());
        out.insert(out.end(), {"GraphicDraw.Layer.Move=1", "@GraphicDraw"});
        return out;
    };
    // Defaults when only the file is given: view 0,0, not transparent, ScrnRefresh 1.
    const std::string defaults =
        "GraphicDraw.FileName=bg.png|GraphicDraw.Area.ViewLeft=0|GraphicDraw.Area.ViewTop=0|"
        "GraphicDraw.Transparent=0|GraphicDraw.ScrnRefresh=1";
    // Parameters in order: file, view left, view top, Transparent, ScrnRefresh, effect, AutoSize,
    // Translucent. POS becomes the area as elsewhere.
    ExpectConversions({
        {"Graphic bg.png", picture(defaults, {"GraphicDraw.EffectType=None"}, "00", Area("GraphicDraw", 0, 0, 0, 0))},
        {"Graphic \"chara.png\",10,20,1,0,FadeInSect,1,1,\"/POS:0,0,640,480\"",
         picture("GraphicDraw.FileName=chara.png|GraphicDraw.Area.ViewLeft=10|GraphicDraw.Area.ViewTop=20|"
                 "GraphicDraw.Transparent=1|GraphicDraw.ScrnRefresh=0",
                 {"GraphicDraw.EffectType=Fadein", "GraphicDraw.EffectAreaLimit=1"}, "11",
                 Area("GraphicDraw", 0, 0, 640, 480))},
        {"Graphic", picture("GraphicDraw.FileName=|GraphicDraw.Area.ViewLeft=0|GraphicDraw.Area.ViewTop=0|"
                            "GraphicDraw.Transparent=0|GraphicDraw.ScrnRefresh=1",
                            {"GraphicDraw.EffectType=None"}, "00", Area("GraphicDraw", 0, 0, 0, 0))},
    });

    // The effect names, compared with case.
    const struct {
        std::string old;
        Lines effect;
    } effects[] = {
        {"None", {"GraphicDraw.EffectType=None"}},
        {"FadeIn", {"GraphicDraw.EffectType=Fadein"}},
        {"LeftTo", {"GraphicDraw.EffectType=LeftTo"}},
        {"TopTo", {"GraphicDraw.EffectType=TopTo"}},
        {"RndPanel", {"GraphicDraw.EffectType=RndPanel"}},
        {"Mosaic", {"GraphicDraw.EffectType=Mosaic"}},
        {"Wave", {"GraphicDraw.EffectType=Wave"}},
        {"ZoomUp", {"GraphicDraw.EffectType=ZoomUp"}},
        {"ZoomDown", {"GraphicDraw.EffectType=ZoomDown"}},
        {"Blind", {"GraphicDraw.EffectType=Blind"}},
        {"Square", {"GraphicDraw.EffectType=Square"}},
        {"FadeInSect", {"GraphicDraw.EffectType=Fadein", "GraphicDraw.EffectAreaLimit=1"}},
        {"LeftToSect", {"GraphicDraw.EffectType=LeftTo", "GraphicDraw.EffectAreaLimit=1"}},
        {"TopToSect", {"GraphicDraw.EffectType=TopTo", "GraphicDraw.EffectAreaLimit=1"}},
        {"RndPanelSect", {"GraphicDraw.EffectType=RndPanel", "GraphicDraw.EffectAreaLimit=1"}},
        {"MosaicSect", {"GraphicDraw.EffectType=Mosaic", "GraphicDraw.EffectAreaLimit=1"}},
        {"WaveSect", {"GraphicDraw.EffectType=Wave", "GraphicDraw.EffectAreaLimit=1"}},
        {"ZoomUpSect", {"GraphicDraw.EffectType=ZoomUp", "GraphicDraw.EffectAreaLimit=1"}},
        {"ZoomDownSect", {"GraphicDraw.EffectType=ZoomDown", "GraphicDraw.EffectAreaLimit=1"}},
        {"fadein", {}},
        {"Fadein", {}},
        {"BlindSect", {}},
        {"SquareSect", {}},
        {"NONE", {}},
    };
    // Each effect goes in the sixth parameter after "0,0,0,1", so every other line equals the
    // defaults. Names are matched with case, and FadeIn is written "Fadein". A "Sect" suffix adds
    // EffectAreaLimit=1. BlindSect, SquareSect and names in the wrong case write no effect line at
    // all.
    for (const auto& e : effects)
        EXPECT_EQ(Convert("Graphic bg.png,0,0,0,1," + e.old),
                  picture(defaults, e.effect, "00", Area("GraphicDraw", 0, 0, 0, 0)))
            << e.old;
}

// The second parameter picks the action. 0, missing or unreadable sets the variable to 1*1, and 1
// sets it to 0*0. 2 toggles it through @if on %f%==0, with set in the true branch and clear after
// @else. 3 and -1 write nothing. The variable gets no "%" added.
TEST(cmdconvCommands, Flag) {
    // Set writes LeftValue and RightValue before Calc, unlike the ValueCtrl order of the
    // NumberVariable test.
    const Lines set = {"ValueCtrl.ValueVar=%f%", "ValueCtrl.LeftValue=1", "ValueCtrl.RightValue=1", "ValueCtrl.Calc=Mul",
                       "@ValueCtrl"};
    const Lines clear = {"ValueCtrl.ValueVar=%f%", "ValueCtrl.LeftValue=0", "ValueCtrl.RightValue=0",
                         "ValueCtrl.Calc=Mul", "@ValueCtrl"};
    ExpectConversions({
        {"FlagCtrl %f%", set},
        {"FlagCtrl %f%,0", set},
        {"FlagCtrl %f%,x", set},
        {"FlagCtrl %f%,1", clear},
        {"FlagCtrl %f%,2",
         Cat({{"if.VariableType=Value", "if.Variable1=%f%", "if.Variable2=0", "if.Compare=Equal", "@if"},
              set,
              {"@else"},
              clear,
              {"@endif"}})},
        {"FlagCtrl %f%,3", {}},
        {"FlagCtrl %f%,-1", {}},
        // the variable is taken as written, without adding signs
        {"FlagCtrl flag,1",
         {"ValueCtrl.ValueVar=flag", "ValueCtrl.LeftValue=0", "ValueCtrl.RightValue=0", "ValueCtrl.Calc=Mul",
          "@ValueCtrl"}},
    });
}

TEST(cmdconvCommands, NumberVariable) {
    // The order is ValueVar, Calc, LeftValue, RightValue. The variable is wrapped in "%" unless it
    // already has it, so a missing one becomes "%%".
    const auto value = [](const std::string& var, const std::string& calc, const std::string& left,
                          const std::string& right) {
        return Lines{"ValueCtrl.ValueVar=" + var, "ValueCtrl.Calc=" + calc, "ValueCtrl.LeftValue=" + left,
                     "ValueCtrl.RightValue=" + right, "@ValueCtrl"};
    };
    // Calc codes 1 to 5 give Add, Sub, Mul, Div and Mod, and any other text gives an empty Calc.
    // Operands are written as given, and a missing one stays empty.
    ExpectConversions({
        {"ValueCtrl a,1,%b%,3", value("%a%", "Add", "%b%", "3")},
        {"ValueCtrl a,2,1,2", value("%a%", "Sub", "1", "2")},
        {"ValueCtrl a,3,1,2", value("%a%", "Mul", "1", "2")},
        {"ValueCtrl a,4,1,2", value("%a%", "Div", "1", "2")},
        {"ValueCtrl a,5,1,2", value("%a%", "Mod", "1", "2")},
        {"ValueCtrl a,6,1,2", value("%a%", "", "1", "2")},
        {"ValueCtrl a,-1,1,2", value("%a%", "", "1", "2")},
        {"ValueCtrl a,add,1,2", value("%a%", "", "1", "2")},
        {"ValueCtrl %a%,0,5", value("%a%", "", "5", "")},
        {"ValueCtrl", value("%%", "", "", "")},
    });
}

TEST(cmdconvCommands, StringVariable) {
    // The variable is wrapped in "$" as in StrInput, and each "&x&" in the text becomes "$x$".
    ExpectConversions({
        {"StringCtrl name,\"&first& と &last&\"",
         {"StringCtrl.StringVar=$name$", "StringCtrl.Text=$first$ と $last$", "@StringCtrl"}},
        {"StringCtrl $s$,abc", {"StringCtrl.StringVar=$s$", "StringCtrl.Text=abc", "@StringCtrl"}},
        {"StringCtrl", {"StringCtrl.StringVar=$$", "StringCtrl.Text=", "@StringCtrl"}},
    });
}

TEST(cmdconvCommands, Choices) {
    // The area for a choice with no POS.
    const Lines noArea = Area("Select", 0, 0, 0, 0);
    // Choices come in text,$page$ pairs. The page is written without its "$" signs, and "&x&" in
    // the text becomes "$x$". The first page not starting with "$" ends the list, so "a,p,b,$q$"
    // gives no choices. POS 100,200,540,300 gives width 440 and height 100. TIME above 0 adds a
    // timeout with a gauge and TIMEHIDE one without; with both, TIME wins. Values of 0 or below
    // add no timeout lines.
    ExpectConversions({
        {"SelectDlg \"はい\",$yes$,\"いいえ\",$no$,\"/POS:100,200,540,300\",\"/TIME:5000\"",
         Cat({{"Select.Text1=はい", "Select.Page1=yes", "Select.Text2=いいえ", "Select.Page2=no"},
              Area("Select", 100, 200, 440, 100),
              {"Select.Timeout=1", "Select.Time=5000", "Select.TimerGauge=1", "@Select"}})},
        // TIMEHIDE: a time limit without the gauge; TIME wins over it
        {"SelectDlg a,$p$,\"/TIMEHIDE:3000\"",
         Cat({{"Select.Text1=a", "Select.Page1=p"}, noArea,
              {"Select.Timeout=1", "Select.Time=3000", "Select.TimerGauge=0", "@Select"}})},
        {"SelectDlg a,$p$,\"/TIMEHIDE:3000\",\"/TIME:100\"",
         Cat({{"Select.Text1=a", "Select.Page1=p"}, noArea,
              {"Select.Timeout=1", "Select.Time=100", "Select.TimerGauge=1", "@Select"}})},
        {"SelectDlg a,$p$,\"/TIME:0\",\"/TIMEHIDE:-5\"", Cat({{"Select.Text1=a", "Select.Page1=p"}, noArea, {"@Select"}})},
        // the first page without "$" ends the choices
        {"SelectDlg a,p,b,$q$", Cat({noArea, {"@Select"}})},
        {"SelectDlg", Cat({noArea, {"@Select"}})},
        {"SelectDlg a,$p$,b,q,c,$r$", Cat({{"Select.Text1=a", "Select.Page1=p"}, noArea, {"@Select"}})},
        {"SelectDlg \"&n&の家\",$家$,,$空$",
         Cat({{"Select.Text1=$n$の家", "Select.Page1=家", "Select.Text2=", "Select.Page2=空"}, noArea, {"@Select"}})},
        // a page whose closing "$" is missing keeps its last character whole
        {"SelectDlg a,$abc,b,$ページ,c,$",
         Cat({{"Select.Text1=a", "Select.Page1=abc", "Select.Text2=b", "Select.Page2=ページ", "Select.Text3=c",
               "Select.Page3="},
              noArea,
              {"@Select"}})},
    });

    // At most 20 choices; the rest of the pairs are left out and reported.
    for (const int pairs : {20, 25}) {
        // Builds a line of pairs t1,$p1$ up to the given count, with a trailing comma left in
        // place.
        std::string line = "SelectDlg ";
        Lines expected;
        for (int n = 1; n <= pairs; ++n) {
            line += "t" + std::to_string(n) + ",$p" + std::to_string(n) + "$,";
            // Only the first 20 pairs are expected in the output.
            if (n <= 20) expected.insert(expected.end(), {"Select.Text" + std::to_string(n) + "=t" + std::to_string(n),
                                                          "Select.Page" + std::to_string(n) + "=p" + std::to_string(n)});
        }
        expected = Cat({expected, noArea, {"@Select"}});
        EXPECT_EQ(Convert(line), expected) << pairs;
        // 20 pairs report nothing. 25 pairs keep the first 20 and report ChoicesDropped once.
        EXPECT_EQ(WarningKinds(line), pairs > 20 ? std::vector<Kind>{Kind::ChoicesDropped} : std::vector<Kind>{})
            << pairs;
    }
}

TEST(cmdconvCommands, ClickWait) {
    // A first parameter of 1 waits for Clickable, and anything else for Keypress. Timer lines come
    // before the input lines, with a gauge for TIME and without one for TIMEHIDE; TIME wins when
    // both are given. A time of -1 adds no timer.
    ExpectConversions({
        {"MouseClick", {"Wait.InputBreak=1", "Wait.Input=Keypress", "@Wait"}},
        {"MouseClick x", {"Wait.InputBreak=1", "Wait.Input=Keypress", "@Wait"}},
        {"MouseClick 1", {"Wait.InputBreak=1", "Wait.Input=Clickable", "@Wait"}},
        {"MouseClick 1,\"/TIME:3000\"",
         {"Wait.TimeBreak=1", "Wait.Time=3000", "Wait.TimerGauge=1", "Wait.InputBreak=1", "Wait.Input=Clickable",
          "@Wait"}},
        {"MouseClick 0,\"/TIMEHIDE:2000\"",
         {"Wait.TimeBreak=1", "Wait.Time=2000", "Wait.TimerGauge=0", "Wait.InputBreak=1", "Wait.Input=Keypress",
          "@Wait"}},
        {"MouseClick 0,\"/TIMEHIDE:2000\",\"/TIME:10\"",
         {"Wait.TimeBreak=1", "Wait.Time=10", "Wait.TimerGauge=1", "Wait.InputBreak=1", "Wait.Input=Keypress",
          "@Wait"}},
        {"MouseClick 0,\"/TIME:-1\"", {"Wait.InputBreak=1", "Wait.Input=Keypress", "@Wait"}},
    });
}

TEST(cmdconvCommands, OverlayItem) {
    // Without a file the layer is Transparent, and with one it is Image. POS 10,10,110,50 gives
    // width 100 and height 40. In the third row, the unreadable count gives DivideCount 1, the
    // empty clear stays empty, the cursor is 1, and "call" in lowercase leaves Move=Move.
    // ImageIndex.Active appears in the four-part row but not in the others.
    ExpectConversions({
        {"ClickAble main,p1",
         Cat({{"DynamicLayer.Clickable.Mode=All", "DynamicLayer.Clickable.BookName=main",
               "DynamicLayer.Clickable.PageName=p1", "DynamicLayer.Image.FileName=", "DynamicLayer.Image.DivideCount=1",
               "DynamicLayer.Clickable.Clear=", "DynamicLayer.Clickable.Cursor=1", "DynamicLayer.Clickable.Move=Move"},
              Area("DynamicLayer", 0, 0, 0, 0),
              {"DynamicLayer.Type=Transparent", "@DynamicLayer"}})},
        {"ClickAble main,p1,btn.png,4,1,0,1,\"/POS:10,10,110,50\"",
         Cat({{"DynamicLayer.Clickable.Mode=All", "DynamicLayer.Clickable.BookName=main",
               "DynamicLayer.Clickable.PageName=p1", "DynamicLayer.Image.FileName=btn.png",
               "DynamicLayer.Image.DivideCount=4", "DynamicLayer.ImageIndex.Active=1", "DynamicLayer.Clickable.Clear=1",
               "DynamicLayer.Clickable.Cursor=0", "DynamicLayer.Clickable.Move=Call"},
              Area("DynamicLayer", 10, 10, 100, 40),
              {"DynamicLayer.Type=Image", "@DynamicLayer"}})},
        {"ClickAble a,b,btn.png,x,,,call",
         Cat({{"DynamicLayer.Clickable.Mode=All", "DynamicLayer.Clickable.BookName=a",
               "DynamicLayer.Clickable.PageName=b", "DynamicLayer.Image.FileName=btn.png",
               "DynamicLayer.Image.DivideCount=1", "DynamicLayer.Clickable.Clear=", "DynamicLayer.Clickable.Cursor=1",
               "DynamicLayer.Clickable.Move=Move"},
              Area("DynamicLayer", 0, 0, 0, 0),
              {"DynamicLayer.Type=Image", "@DynamicLayer"}})},
    });
}

TEST(cmdconvCommands, System) {
    // Subcommand names are matched without regard to case. The all-data save and load use a fixed
    // file name. Val variables are wrapped in "%" and Str variables in "$". A missing key is
    // written empty. Reboot and an empty System write nothing.
    ExpectConversions({
        {"System AllDataSave", {"SaveCtrl.Command=AutoSave", "SaveCtrl.FileName=z_save01.svf", "@SaveCtrl"}},
        {"System alldatasave", {"SaveCtrl.Command=AutoSave", "SaveCtrl.FileName=z_save01.svf", "@SaveCtrl"}},
        {"System AllDataLoad", {"SaveCtrl.Command=AutoLoad", "SaveCtrl.FileName=z_save01.svf", "@SaveCtrl"}},
        {"System ValDataSave,score,k1",
         {"SaveCtrl.Command=SaveValue", "SaveCtrl.Value=%score%", "SaveCtrl.Key=k1", "@SaveCtrl"}},
        {"System VALDATALOAD,%score%,k1",
         {"SaveCtrl.Command=LoadValue", "SaveCtrl.Variable=%score%", "SaveCtrl.Key=k1", "@SaveCtrl"}},
        {"System StrDataSave,name,k2", {"SaveCtrl.Command=SaveValue", "SaveCtrl.Value=$name$", "SaveCtrl.Key=k2", "@SaveCtrl"}},
        {"System StrDataLoad,name", {"SaveCtrl.Command=LoadValue", "SaveCtrl.Variable=$name$", "SaveCtrl.Key=", "@SaveCtrl"}},
        {"System Call,本編,サブ", {"Call.BookName=本編", "Call.PageName=サブ", "@Call"}},
        {"System return", {"@Return"}},
        {"System Reboot", {}},
        {"System", {}},
    });
}

// ================================================================== pages in a document

TEST(cmdconvPage, ReplacesThePageByItsConvertedLines) {
    // Page P mixes a comment, a blank line, two lines in the wrong form and a conditioned jump.
    // Page Q checks that only the named page is touched.
    core::TZorbelFile doc;
    LoadDocument(doc, {"Title=t"},
                 {"//はじめ", "", "Music bgm.mid", "msgdlg dropped", "PageJump a,b,\"/IF:%x%==1\"", "@Music"},
                 {"MusicStop"});
    TCommandConvert conv;
    // ConvertPage works on the document set in File.
    conv.File = &doc;
    // The page's old body is replaced by the converted lines, and the warnings are returned. The
    // blank line writes nothing.
    const auto warnings = conv.ConvertPage("B", "P");
    EXPECT_EQ(Body(doc, "P"), (Lines{"rem.Text=はじめ", "@rem", "Music.FileName=bgm.mid", "Music.Loop=0", "@Music",
                                     "if.VariableType=Value", "if.Variable1=%x%", "if.Variable2=1", "if.Compare=Equal",
                                     "@if", "Move.BookName=a", "Move.PageName=b", "@Move", "@endif"}));
    EXPECT_EQ(Body(doc, "Q"), Lines{"MusicStop"});  // other pages wait for their own turn

    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].Kind, Kind::UnknownCommand);
    EXPECT_EQ(warnings[0].Book, "B");
    EXPECT_EQ(warnings[0].Page, "P");
    EXPECT_EQ(warnings[0].Line, 4);
    EXPECT_EQ(warnings[0].Text, "msgdlg dropped");
    EXPECT_EQ(warnings[1].Line, 6);
    EXPECT_EQ(warnings[1].Text, "@Music");

    // Output and warnings belong to the page being converted.
    EXPECT_TRUE(conv.ConvertPage("B", "Q").empty());
    // After the second page, Output holds only that page's lines, so nothing from P is left in it.
    EXPECT_EQ(Utf8(conv.Output), Lines{"@MusicStop"});
    EXPECT_EQ(Body(doc, "Q"), Lines{"@MusicStop"});
}

TEST(cmdconvPage, EmptyMissingAndTwiceConvertedPages) {
    core::TZorbelFile doc;
    // Page P holds two blank lines, an unknown name and a comment. Page Q is empty.
    LoadDocument(doc, {}, {"", "   ", "Foo", "//x"}, {});
    TCommandConvert conv;
    conv.File = &doc;
    // A snapshot of the whole text, so the calls that find nothing can be shown to change nothing.
    const Lines before = Utf8(doc.Lines);

    // An empty page stays empty. A missing page or book leaves the document text exactly as it
    // was.
    conv.ConvertPage("B", "Q");
    EXPECT_TRUE(Body(doc, "Q").empty());
    conv.ConvertPage("B", "missing");
    conv.ConvertPage("nobook", "P");
    EXPECT_EQ(Utf8(doc.Lines), before);

    // Only the comment survives the first run.
    conv.ConvertPage("B", "P");
    EXPECT_EQ(Body(doc, "P"), (Lines{"rem.Text=x", "@rem"}));
    // Converted lines match no old name, so a second run empties the page.
    EXPECT_EQ(conv.ConvertPage("B", "P").size(), 2u);
    EXPECT_TRUE(Body(doc, "P").empty());

    // Without File, ConvertPage returns no warnings, and UpdateHeader has to return without
    // touching anything.
    TCommandConvert noFile;
    EXPECT_TRUE(noFile.ConvertPage("B", "P").empty());
    noFile.UpdateHeader();
}

TEST(cmdconvPage, AnUnreadableColourIsLeftOutOfItsLineAndTheRestConverts) {
    core::TZorbelFile doc;
    // The bad colour sits between two good lines, so the lines on both sides show that the page
    // keeps converting.
    LoadDocument(doc, {}, {"Music a.mid", "MsgDlg hello,\"/COLOR:purple\",\"/SIZE:20\"", "Music b.mid"}, {});
    TCommandConvert conv;
    conv.File = &doc;
    // ParseOptions throws on this colour when called directly, but page conversion still writes
    // the line.
    const auto warnings = conv.ConvertPage("B", "P");
    // The message keeps everything but its colour, which takes the default (white).
    EXPECT_EQ(Body(doc, "P"),
              Cat({{"Music.FileName=a.mid", "Music.Loop=0", "@Music", "MessageDraw.Layer=テキストレイヤー",
                    "MessageDraw.Effect=None", "MessageDraw.Text=<+4><clWhite>hello"},
                   Area("MessageDraw", 0, 0, 0, 0),
                   {"MessageDraw.Layer.Move=1", "@MessageDraw", "Music.FileName=b.mid", "Music.Loop=0", "@Music"}}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].Kind, Kind::ColorDropped);
    EXPECT_EQ(warnings[0].Line, 2);
    const std::string text = plat::ToUtf8(tools::port::WarningText(warnings[0]));
    // The warning text has to contain the book/page and line-number phrase, a fixed phrase for
    // colour, and the rejected value.
    for (const char* part : {"B／P 2行目", "色の指定", "purple"}) EXPECT_NE(text.find(part), std::string::npos) << text;
}

// ================================================================== header stamps

TEST(cmdconvHeader, StampsReplaceOrAddTheirKeys) {
    core::TZorbelFile doc;
    // The head already holds FileType and CommandVersion, plus two keys the stamp does not touch.
    LoadDocument(doc, {"Title=t", "FileType=ZSF", "CommandVersion=3", "Other=x"}, {"Music a.mid"}, {});
    TCommandConvert conv;
    conv.File = &doc;
    conv.ConvertPage("B", "P");
    // UpdateHeader runs after a page conversion; the check on P's body below shows the header
    // write leaves it as converted.
    conv.UpdateHeader();
    int32_t start = 0;
    int32_t end = 0;
    ASSERT_TRUE(doc.FindHead("Zorbel", start, end));
    Lines head;
    // Takes only the lines between the head's opening and closing markers. These keys are ASCII,
    // so they are compared as they are.
    for (int32_t i = start + 1; i < end; ++i) head.push_back(doc.Lines[i]);
    // Existing keys are overwritten where they stand. The missing LegacyMode and ConvertVersion
    // are added at the end, after Other.
    EXPECT_EQ(head, (Lines{"Title=t", "FileType=QY3", "CommandVersion=16", "Other=x", "LegacyMode=1",
                           "ConvertVersion=1020"}));
    EXPECT_EQ(Body(doc, "P"), (Lines{"Music.FileName=a.mid", "Music.Loop=0", "@Music"}));
}

TEST(cmdconvHeader, AMissingHeadBlockIsCreated) {
    core::TZorbelFile doc;
    // A document with a book and page but no head block.
    doc.Lines.SetText("///\r\n<Book=\"B\">\r\n<Page=\"P\">\r\n<Page End>\r\n<Book End>\r\n");
    ASSERT_TRUE(doc.BuildIndex());
    TCommandConvert conv;
    conv.File = &doc;
    // UpdateHeader has to create the "Zorbel" head block, and reading back by key shows each stamp
    // is there.
    conv.UpdateHeader();
    EXPECT_EQ(doc.ReadString("Zorbel", "LegacyMode", ""), "1");
    EXPECT_EQ(doc.ReadInteger("Zorbel", "ConvertVersion", 0), 1020);
    EXPECT_EQ(doc.ReadInteger("Zorbel", "CommandVersion", 0), 16);
    EXPECT_EQ(doc.ReadString("Zorbel", "FileType", ""), "QY3");
    // The page must still be found after the head block is inserted in front of the book.
    EXPECT_TRUE(doc.PageExists("B", "P"));
}
