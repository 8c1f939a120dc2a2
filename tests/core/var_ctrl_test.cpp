/*
 * Checks TVariableCtrl, which keeps numeric and text variables as name=value lines in ValueList
 * and TextList. It expands %name% and $name$ in messages, answers @ system names from the clock,
 * date, random source and document head, lists declared names for an editor, and saves to and
 * loads from an archive. The fakes from platform/testing stand in for clock, date, randomness and
 * dialogs. Each is built before the controller in every test, because the controller takes its
 * start tick when it is constructed. Editor lists are read from the TZorbelFile set in File and
 * cached until Invalidate. Texts are capped at kMaxTextLength, and going past it throws
 * ETextTooLong.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/archive/sfileex.h"
#include "core/archive/sfileex_stream.h"
#include "core/var_ctrl.h"
#include "core/zorbel_file.h"
#include "platform/testing/doubles.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/streams.h"
#include "platform/strings.h"
#include "testutil.h"

using core::TVariableCtrl;
using core::TVariableListOption;
using core::TZorbelFile;
using testutil::sj;

using namespace core;

namespace {

// Applies sj to each item, for expected lists written in readable text.
std::vector<std::string> Sj(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(sj(s));
    return out;
}

// Builds a list option from its four flags in declaration order, so a case can state them on one
// line.
TVariableListOption Option(bool decorate, bool plain, bool scoped, bool system) {
    TVariableListOption o;
    o.Decorate = decorate;
    o.Plain = plain;
    o.Scoped = scoped;
    o.System = system;
    return o;
}

// A player-side controller with a few values set.
class Vars : public ::testing::Test {
protected:
    // Declared before vars, so the fakes exist while the controller is built and used.
    plat::FakeClock clock{1000};
    plat::ScriptedDialogs dialogs;
    TVariableCtrl vars;

    // "s" holds a numeric reference, "odd" an unpaired "%", and "both" a lone "$". These are the
    // edge cases the expansion tests rely on.
    void SetUp() override {
        vars.WriteValue("hp", 5);
        vars.WriteValue("max", 9);
        vars.WriteValue(sj("体力"), 42);
        vars.WriteText("s", "%hp%");
        vars.WriteText("name", sj("太郎"));
        vars.WriteText("odd", "50%");
        vars.WriteText("both", "$");
    }
};

}  // namespace

// ---- expansion ----

TEST_F(Vars, ExpandsStringVariablesFirstThenNumericOnes) {
    // On an unmatched sign the result is this message, and the error flag is set.
    const std::string dollarError = sj("メッセージ解析エラー：\"$\"の数が合いません。");
    const std::string percentError = sj("メッセージ解析エラー：\"%\"の数が合いません。");
    struct Case {
        std::string text, expected;
        bool error;
    } cases[] = {
        {"%hp%/%max%", "5/9", false},
        {"no signs", "no signs", false},
        {"", "", false},
        {"$s$", "5", false},                      // a string value that names a numeric variable
        {"[$s$][%max%]", "[5][9]", false},
        {sj("$name$さん HP%体力%"), sj("太郎さん HP42"), false},
        {"%HP%", "5", false},                     // names ignore letter case
        {"%nobody%$nobody$", "0", false},         // never set: 0 and the empty text
        {"%%", "0", false},
        {"$$", "", false},
        {"$both$", "$", false},                   // a "$" in a value is not expanded again
        {"%hp", percentError, true},
        {"100%", percentError, true},
        {"$odd$", percentError, true},            // an odd "%" inside a string value
        {"$name", dollarError, true},
        {"$a$ $b", dollarError, true},
        {"%hp% $", dollarError, true},            // the string pass fails first
    };
    for (const Case& c : cases) {
        // The flag starts at the opposite of the expected value, so the check proves ExpandMessage
        // wrote it either way.
        bool error = !c.error;
        EXPECT_EQ(vars.ExpandMessage(c.text, error), c.expected) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // EvalText must give the same text, including the error message.
        EXPECT_EQ(vars.EvalText(c.text), c.expected) << c.text;
    }
    EXPECT_TRUE(dialogs.boxes.empty());  // parse errors are the caller's to show
}

TEST_F(Vars, SignsAreNeverTakenFromTheSecondByteOfACharacter) {
    // "ソ" is 83 5C and "ア" 83 41; neither hides a sign, and a sign right after them counts.
    bool error = true;
    // The sign bytes checked for are "%" and "$". Both are below 0x40, so neither can be the
    // second byte of the katakana here (0x5C and 0x41), and both are still found right after them.
    EXPECT_EQ(vars.ExpandMessage(sj("ソ%hp%ア$name$"), error), sj("ソ5ア太郎"));
    EXPECT_FALSE(error);
}

// ---- lookup and storage ----

TEST_F(Vars, LookupFoldsAsciiLettersButNeverASecondByte) {
    // Each name is two bytes with lead byte 0x83.
    const std::string a = "\x83\x41";        // ア
    // 0x41 and 0x61 differ by 0x20, like an ASCII letter's case, yet the two names must stay
    // distinct.
    const std::string smallTu = "\x83\x61";  // ッ: differs from ア only in the case of its second byte
    vars.WriteValue(a, 1);
    vars.WriteValue(smallTu, 2);
    vars.WriteText(a, "A");
    vars.WriteText(smallTu, "TU");
    EXPECT_EQ(vars.Get_Value(a), 1);
    EXPECT_EQ(vars.Get_Value(smallTu), 2);
    EXPECT_EQ(vars.Get_Text(a), "A");
    EXPECT_EQ(vars.Get_Text(smallTu), "TU");

    // The match ignores case, so "max" keeps its position, second of five; only the name spelling
    // and value change.
    vars.WriteValue("MAX", 10);  // replaces the line of "max" in place, spelled as written now
    EXPECT_EQ(vars.ValueList->Lines(),
              (std::vector<std::string>{"hp=5", "MAX=10", sj("体力=42"), a + "=1", smallTu + "=2"}));
}

TEST_F(Vars, WritesKeepOrderOfFirstAssignmentAndNeverStoreSystemNames) {
    // Names starting with "@" are never stored, so the value list stays at its three lines from
    // SetUp.
    vars.WriteValue("@Version", 1);
    vars.WriteText(sj("@曜日"), "x");
    // The line is kept as "name=", so an empty text still occupies its slot.
    vars.WriteText("name", "");  // an empty text is still a value
    // Only the first "=" separates name from value, so "a=b" reads back whole.
    vars.WriteText("eq", "a=b");
    EXPECT_EQ(vars.ValueList->Count(), 3);
    EXPECT_EQ(vars.TextList->Lines(),
              (std::vector<std::string>{"s=%hp%", "name=", "odd=50%", "both=$", "eq=a=b"}));
    EXPECT_EQ(vars.Get_Text("eq"), "a=b");
    // A system name is answered by the controller, not the list: the earlier write leaves it at
    // 3100.
    EXPECT_EQ(vars.Get_Value("@Version"), 3100);
}

TEST_F(Vars, ValueThatIsNoIntegerReadsAsZero) {
    // Writes the raw line directly, bypassing WriteValue.
    vars.ValueList->Add("bad=12x");
    EXPECT_EQ(vars.Get_Value("bad"), 0);
}

TEST_F(Vars, EvalValueTakesIntegersAndVariablesBetweenSigns) {
    struct Case {
        std::string operand;
        int32_t expected;
    } cases[] = {
        {"12", 12}, {"-3", -3}, {"word", 0}, {"", 0}, {"%hp%", 5}, {"%MAX%", 9},
        {"%@Version%", 3100}, {"%", 0}, {"%x", 0}, {sj("%体力%"), 42},
        {"%hpX", 5},  // the text between the first and the last character
    };
    for (const Case& c : cases) EXPECT_EQ(vars.EvalValue(c.operand), c.expected) << c.operand;
}

TEST_F(Vars, SetWithoutItsSignShowsTheDebugMessageAndStoresNothing) {
    // With the matching sign the name is stripped and the value stored.
    vars.Set_Value("%gold%", 300);
    vars.Set_Text(sj("$名前$"), sj("花子"));
    EXPECT_EQ(vars.Get_Value("gold"), 300);
    EXPECT_EQ(vars.Get_Text(sj("名前")), sj("花子"));
    ASSERT_TRUE(dialogs.boxes.empty());

    const size_t values = vars.ValueList->Lines().size();
    const size_t texts = vars.TextList->Lines().size();
    // Each of these four is missing its own sign or uses the wrong one. Each gives one OK box
    // naming the method and the name as written, and stores nothing.
    vars.Set_Value("gold", 1);
    vars.Set_Value("$gold$", 1);
    vars.Set_Text("name", "x");
    vars.Set_Text("", "x");
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    const char* expected[] = {
        "debug - TVariableCtrl::Set_Value()\r\nsyntax error : VarName=gold",
        "debug - TVariableCtrl::Set_Value()\r\nsyntax error : VarName=$gold$",
        "debug - TVariableCtrl::Set_Text()\r\nsyntax error : VarName=name",
        "debug - TVariableCtrl::Set_Text()\r\nsyntax error : VarName=",
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(dialogs.boxes[i].what, "show");
        EXPECT_EQ(dialogs.boxes[i].text, expected[i]);
        EXPECT_EQ(dialogs.boxes[i].buttons, plat::mbOK);
    }
    EXPECT_EQ(vars.ValueList->Lines().size(), values);
    EXPECT_EQ(vars.TextList->Lines().size(), texts);
    EXPECT_EQ(vars.Get_Value("gold"), 300);
    EXPECT_EQ(vars.Get_Text("name"), sj("太郎"));
}

TEST_F(Vars, DumpAppendsTheLinesAsTheyStand) {
    plat::TStringList list;
    list.Add("before");
    vars.DumpValues(list);
    vars.DumpTexts(list);
    // Nothing is cleared: 1 existing line, 3 value lines, 4 text lines.
    EXPECT_EQ(list.Count(), 1 + 3 + 4);
    EXPECT_EQ(list[0], "before");
    EXPECT_EQ(list[1], "hp=5");
    EXPECT_EQ(list[4], "s=%hp%");
}

// ---- system variables ----

TEST(VarSystem, EveryValueAgainstTheFakes) {
    plat::FakeClock clock(500);
    plat::FixedDateTime date(2024, 3, 5, 7, 8, 9);  // a Tuesday
    int32_t expectedRandom[3];
    {
        // A second generator with the same seed predicts the draws, since Below(1000) matches the
        // default bound of 1000.
        plat::SeededRandom replica(77);
        for (int32_t& r : expectedRandom) r = replica.Below(1000);
    }
    plat::SeededRandom random(77);
    TVariableCtrl vars;
    // Elapsed time is 2999 ms, which truncates to 2 whole seconds.
    clock.Advance(2999);

    struct Case {
        const char* name;
        int32_t expected;
    } cases[] = {
        {"@年月日", 20240305}, {"@年", 2024}, {"@月", 3}, {"@日", 5},
        {"@時分秒", 70809}, {"@時", 7}, {"@分", 8}, {"@秒", 9},
        {"@経過時間", 2}, {"@Version", 3100}, {"@CommandVersion", 19},
        {"@乱数", expectedRandom[0]}, {"@乱数", expectedRandom[1]},
        {"@unknown", 0}, {"@", 0}, {"@Zorbel:Title", 0},  // head keys need a document
        {"@ScriptFile", 0},
    };
    // sj is applied to each name before lookup.
    for (const Case& c : cases) EXPECT_EQ(vars.Get_Value(sj(c.name)), c.expected) << c.name;

    struct TextCase {
        const char* name;
        const char* expected;
    } texts[] = {
        {"@曜日", "火"}, {"@ScriptFile", "unknown file"}, {"@年", ""}, {"@unknown", ""}, {"@Zorbel:Title", ""},
    };
    for (const TextCase& c : texts) EXPECT_EQ(vars.Get_Text(sj(c.name)), sj(c.expected)) << c.name;

    // ScriptFile replaces the "unknown file" text.
    vars.ScriptFile = "work.zp3";
    bool error = true;
    EXPECT_EQ(vars.ExpandMessage(sj("%@年%年%@月%月%@日%日($@曜日$) $@ScriptFile$"), error),
              sj("2024年3月5日(火) work.zp3"));
}

TEST(VarSystem, DateKeepsItsLeadingZerosAndWeekdaysRunFromSunday) {
    plat::FixedDateTime date(2024, 3, 3);
    TVariableCtrl vars;
    const char* kanji[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int i = 0; i < 7; ++i) {
        // Sets day 3 + i with a time of 0:0:5.
        date.Set(2024, 3, 3 + i, 0, 0, 5);
        EXPECT_EQ(vars.Get_Text(sj("@曜日")), sj(kanji[i])) << i;
        EXPECT_EQ(vars.EvalText(sj("%@年月日%")), "2024030" + std::to_string(3 + i));
        // Numbers carry no leading zeros, so a time of 0:0:5 composes to 5.
        EXPECT_EQ(vars.EvalText(sj("%@時分秒%")), "5");
    }
}

TEST(VarSystem, ElapsedTimeSurvivesTheTickCountWrapping) {
    plat::FakeClock clock(0xFFFFFC18u);  // one second before the wrap
    TVariableCtrl vars;
    EXPECT_EQ(vars.StartTick, 0xFFFFFC18u);
    clock.Advance(66999u);  // the tick count now reads 65999
    // The tick difference is taken modulo 2^32: 65999 - 0xFFFFFC18 wraps to 65999 + 1000 = 66999
    // ms, which is 66 whole seconds.
    EXPECT_EQ(vars.Get_Value(sj("@経過時間")), 66);
}

TEST(VarSystem, RandomStaysBelowItsBound) {
    plat::SeededRandom random(1);
    TVariableCtrl vars;
    const std::string name = sj("@乱数");
    // Any bound of 0 or below, and a bound of 1, always give 0.
    for (int32_t bound : {0, -5, INT32_MIN, 1}) {
        vars.RandomFlagMax = bound;
        EXPECT_EQ(vars.Get_Value(name), 0) << bound;
    }
    vars.RandomFlagMax = 3;
    bool seen[3] = {};
    // Two hundred draws with bound 3 must each fall in 0 to 2, and together must hit every value.
    for (int i = 0; i < 200; ++i) {
        const int32_t r = vars.Get_Value(name);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 3);
        seen[r] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST(VarSystem, HeadKeysOfTheDocument) {
    TZorbelFile file;
    file.New();
    file.WriteString("Zorbel", "Title", sj("題名=副題 "));
    file.WriteString("Zorbel", "ImageWidth", "800");
    file.WriteString("Extra", "a:b", "-7");
    TVariableCtrl vars;
    // Head keys are read from the document only while File points to one.
    vars.File = &file;
    struct Case {
        const char* name;
        int32_t value;
        const char* text;
    } cases[] = {
        {"@Zorbel:ImageWidth", 800, "800"},
        {"@Zorbel:Title", 0, "題名=副題 "},
        {"@Zorbel:Missing", 0, ""},
        {"@Nowhere:Title", 0, ""},
        {"@Extra:a:b", -7, "-7"},     // the key is everything after the first ":"
        {"@zorbel:ImageWidth", 0, ""},  // head blocks and keys match exactly
        {"@Zorbel", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vars.Get_Value(sj(c.name)), c.value) << c.name;
        // A value that is not an integer reads 0 as a number but keeps its text, "=" and trailing
        // space included.
        EXPECT_EQ(vars.Get_Text(sj(c.name)), sj(c.text)) << c.name;
    }
}

// ---- editor: declarations and name lists ----

class VarLists : public ::testing::Test {
protected:
    TZorbelFile file;
    TVariableCtrl vars;

    void SetUp() override {
        // The value block mixes forms. "/local" and "/x/y" are scoped, and they are listed without
        // the leading slash. "a/b", "//hidden" and "nokey" show up in none of the lists below.
        const std::string text = sj(
            "/// Game Creative Tool - Quillery Third -\r\n///\r\n"
            "<Head=\"ValueFlag\">\r\nhp=0\r\n/local=0\r\na/b=0\r\n//hidden=0\r\nnokey\r\n/x/y=0\r\n体力=0\r\n"
            "<Head End>\r\n<Head=\"StringFlag\">\r\nwho=\r\n/mine=\r\n<Head End>\r\n");
        plat::TMemoryStream stream;
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        file.LoadFromStream(stream);
        vars.File = &file;
    }

    std::vector<std::string> Values(TVariableListOption option) {
        plat::TStringList list;
        // The stale line shows that GetValueVarList clears the list before filling it.
        list.Add("stale line");
        vars.GetValueVarList(list, option);
        return list.Lines();
    }
    std::vector<std::string> Texts(TVariableListOption option) {
        plat::TStringList list;
        vars.GetStringVarList(list, option);
        return list.Lines();
    }
};

TEST_F(VarLists, OptionsFilterTheDeclaredNames) {
    const std::vector<std::string> systemValues =
        Sj({"@乱数", "@年月日", "@年", "@月", "@日", "@時分秒", "@時", "@分", "@秒", "@経過時間"});
    std::vector<std::string> decoratedSystem;
    for (const std::string& n : systemValues) decoratedSystem.push_back("%" + n + "%");

    struct Case {
        TVariableListOption option;
        std::vector<std::string> expected;
    } cases[] = {
        {Option(false, false, false, false), {}},
        {Option(false, true, false, false), {"hp", sj("体力")}},
        {Option(false, false, true, false), {"local", "x/y"}},
        {Option(true, true, true, false), {"%hp%", "%local%", "%x/y%", "%" + sj("体力") + "%"}},
        {Option(false, false, false, true), systemValues},
        {Option(true, false, false, true), decoratedSystem},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Values(cases[i].option), cases[i].expected) << i;

    // Text names are wrapped in "$". System names follow the declared ones.
    EXPECT_EQ(Texts(Option(true, true, true, true)), (std::vector<std::string>{"$who$", "$mine$", sj("$@曜日$")}));
    EXPECT_EQ(Texts(Option(false, true, false, true)), (std::vector<std::string>{"who", sj("@曜日")}));
}

TEST_F(VarLists, DeclarationsWriteTheHeadBlocksAndRefreshTheLists) {
    // Declarations write to the document's ValueFlag and StringFlag blocks and refresh the cached
    // lists, so the new names appear at the end.
    vars.DefineValueVar("gold", 0);
    vars.DefineStringVar(sj("名前"), "");
    vars.DeleteValueVar("hp");
    vars.DeleteStringVar("who");
    EXPECT_EQ(file.ReadString("ValueFlag", "gold", "-"), "0");
    EXPECT_EQ(file.ReadString("StringFlag", sj("名前"), "-"), "");
    EXPECT_EQ(file.ReadString("ValueFlag", "hp", "-"), "-");
    EXPECT_EQ(Values(Option(false, true, false, false)), (std::vector<std::string>{sj("体力"), "gold"}));
    EXPECT_EQ(Texts(Option(false, true, true, false)), (std::vector<std::string>{"mine", sj("名前")}));
}

TEST_F(VarLists, ANewDocumentIsReadAfterInvalidate) {
    EXPECT_EQ(Values(Option(false, true, false, false)).size(), 2u);
    // The cached lists still hold the old names until Invalidate is called.
    file.New();  // the owner swaps the document's content, then invalidates
    EXPECT_EQ(Values(Option(false, true, false, false)).size(), 2u);
    vars.Invalidate();
    EXPECT_TRUE(Values(Option(false, true, false, false)).empty());
    EXPECT_TRUE(Texts(Option(false, true, true, false)).empty());
}

TEST_F(VarLists, RandomBoundComesFromTheDocumentOnEachRefresh) {
    EXPECT_EQ(vars.RandomFlagMax, 1000);
    file.WriteString("Zorbel", "RandomFlagMax", "6");
    // Any list read with a stale cache rereads RandomFlagMax from the Zorbel head. A value that is
    // not an integer resets it to 1000.
    Values({});
    EXPECT_EQ(vars.RandomFlagMax, 6);
    file.WriteString("Zorbel", "RandomFlagMax", "many");
    Texts({});
    EXPECT_EQ(vars.RandomFlagMax, 1000);
}

TEST(VarListsWithoutDocument, DeclarationsAndRefreshDoNothing) {
    TVariableCtrl vars;
    vars.DefineValueVar("a", 1);
    vars.DefineStringVar("b", "c");
    vars.DeleteValueVar("a");
    vars.DeleteStringVar("b");
    plat::TStringList list;
    vars.GetValueVarList(list, Option(false, true, true, false));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(vars.RandomFlagMax, 1000);
    // Without a document, nothing is read, so the cache stays stale and the bound keeps its
    // default.
    EXPECT_TRUE(vars.ValueListStale);
}

// ---- save-file members ----

namespace {

void WriteArchive(const std::string& path, const std::function<void(SatchelWriter&)>& body) {
    SatchelWriter writer;
    // The writer is initialised and given its id before it is created at path; the archive is
    // finished when body returns.
    SFileEx_InitWriter(writer);
    SFileEx_SetId(writer, "QY3SAVE");
    ASSERT_EQ(SFileEx_CreateWriter(writer, path), 1);
    body(writer);
    SFileEx_FileSatchel_End(writer);
}

std::string EntryBytes(SatchelReader& reader, const std::string& name) {
    plat::TMemoryStream stream;
    if (!SFileEx_ReadToMemoryStream(stream, name, reader)) return "<missing>";
    // The read leaves the position at the end of the data, so Position gives the entry's size.
    const int64_t size = stream.Position();
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(size));
}

}  // namespace

TEST_F(Vars, SaveMembersRoundTripThroughAnArchive) {
    testutil::TempDir dir;
    const std::string path = dir / "save.sav";
    WriteArchive(path, [&](SatchelWriter& w) { EXPECT_TRUE(vars.SaveToArchive(w)); });

    SatchelReader reader;
    ASSERT_EQ(SFileEx_OpenReader(path, reader), 1);
    // Each line is stored with CRLF after it, in list order.
    EXPECT_EQ(EntryBytes(reader, "valuevar.info"), "hp=5\r\nmax=9\r\n" + sj("体力=42") + "\r\n");
    EXPECT_EQ(EntryBytes(reader, "stringvar.info"),
              "s=%hp%\r\nname=" + sj("太郎") + "\r\nodd=50%\r\nboth=$\r\n");

    TVariableCtrl loaded;
    // Loading replaces the whole list, so this value must vanish.
    loaded.WriteValue("old", 1);
    EXPECT_TRUE(loaded.LoadFromArchive(reader));
    EXPECT_EQ(loaded.ValueList->Lines(), vars.ValueList->Lines());
    EXPECT_EQ(loaded.TextList->Lines(), vars.TextList->Lines());
    EXPECT_EQ(loaded.Get_Value("old"), 0);
    EXPECT_EQ(loaded.EvalText("$s$/%max%"), "5/9");
}

TEST_F(Vars, EmptyListsRoundTripAndAMissingMemberKeepsItsList) {
    testutil::TempDir dir;
    const std::string path = dir / "save.sav";
    WriteArchive(path, [&](SatchelWriter& w) {
        plat::TStringList values;
        values.Add("gold=7");
        // Only the value member is written; the archive has no text member.
        SFileEx_AddStrings(w, values, "valuevar.info");
    });
    SatchelReader reader;
    ASSERT_EQ(SFileEx_OpenReader(path, reader), 1);
    EXPECT_TRUE(vars.LoadFromArchive(reader));
    EXPECT_EQ(vars.ValueList->Lines(), (std::vector<std::string>{"gold=7"}));
    // A missing member leaves its list as it was, while a present member replaces its list.
    EXPECT_EQ(vars.Get_Text("name"), sj("太郎"));  // no "stringvar.info": strings stay

    const std::string emptyPath = dir / "empty.sav";
    TVariableCtrl empty;
    WriteArchive(emptyPath, [&](SatchelWriter& w) { EXPECT_TRUE(empty.SaveToArchive(w)); });
    SatchelReader emptyReader;
    ASSERT_EQ(SFileEx_OpenReader(emptyPath, emptyReader), 1);
    // An empty list is still saved as an empty member, and loading it clears the list.
    EXPECT_EQ(EntryBytes(emptyReader, "valuevar.info"), "");
    EXPECT_TRUE(vars.LoadFromArchive(emptyReader));
    EXPECT_EQ(vars.ValueList->Count(), 0);
    EXPECT_EQ(vars.TextList->Count(), 0);
}

TEST_F(Vars, TextsStopAtTheirLimitAndNothingChanges) {
    // Two halves fill the limit exactly, so that length is the longest text accepted.
    const std::string half(kMaxTextLength / 2, 'x');
    vars.WriteText("half", half);
    vars.WriteValue("n", 7);
    const struct {
        const char* what;
        std::string text;
        size_t length;  // 0: refused
    } cases[] = {
        {"two halves reach the limit", "$half$$half$", kMaxTextLength},
        {"one byte more", "$half$$half$!", 0},
        {"a third half", "$half$$half$$half$", 0},
        {"a number past the limit", "$half$$half$%n%", 0},
        {"a literal past the limit", std::string(kMaxTextLength + 1, 'y'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.length) {
            EXPECT_EQ(vars.EvalText(c.text).size(), c.length);
            vars.Set_Text("$whole$", vars.EvalText(c.text));
            EXPECT_EQ(vars.Get_Text("whole").size(), c.length);
        } else {
            // Strings or numbers expanded past the limit throw instead of returning a cut-down
            // text.
            EXPECT_THROW(vars.EvalText(c.text), ETextTooLong);
        }
    }
    // A value over the limit is refused, and the text it would replace stays unchanged.
    EXPECT_THROW(vars.Set_Text("$half$", std::string(kMaxTextLength + 1, 'z')), ETextTooLong);
    EXPECT_EQ(vars.Get_Text("half"), half);
}
