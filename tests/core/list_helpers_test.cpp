/*
 * Checks the core helpers that read and write Name=Value lines in a string list, turn text into
 * integers and booleans, pick combo items by text, build unique IDs and switch the display mode.
 * Each test builds its own input. The ID test installs a fixed clock and a seeded random source
 * for its scope. The display tests install either a recording fake or the Qt display, then drive
 * SetDisplayMode and RestoreDisplayMode through whichever service is installed, always setting a
 * mode before restoring it.
 */
#include <gtest/gtest.h>

#include "core/list_helpers.h"
#include "platform/testing/doubles.h"
#include "platform/cp932.h"
#include "platform/display.h"
#include "platform/services.h"
#include "testutil.h"

using namespace core;
using testutil::sj;

namespace {
// Adds each string as one line, in order, so fixtures can be written inline.
plat::TStringList ListOf(std::initializer_list<std::string> lines) {
    plat::TStringList list;
    for (const auto& line : lines) list.Add(line);
    return list;
}
}  // namespace

// Names match without regard to ASCII case and only the first matching line counts, so "FILENAME"
// finds "FileName=a=b= " and not the later lowercase line. Everything after the first '=' is the
// value, trailing blank included. A line without '=' has no name, so it gives the default just as
// a missing key does.
TEST(ListHelpers, GetListValueFindsTheFirstLineWhateverTheCase) {
    const plat::TStringList list =
        ListOf({"Other=x", "FileName=a=b= ", "filename=second", "Empty=", sj("名前=値"), "NoEquals"});
    EXPECT_EQ(GetListValue(list, "FILENAME", "d"), "a=b= ");
    // An empty value after '=' comes back empty, not replaced by the default.
    EXPECT_EQ(GetListValue(list, "Empty", "d"), "");
    EXPECT_EQ(GetListValue(list, sj("名前"), "d"), sj("値"));
    EXPECT_EQ(GetListValue(list, "NoEquals", "d"), "d");
    EXPECT_EQ(GetListValue(list, "Missing", "d"), "d");
}

TEST(ListHelpers, IntegerAndBooleanReadersFallBackToTheDefault) {
    const plat::TStringList list = ListOf({"Two=2", "Zero=0", "Minus=-1", "Word=yes", "Blank=", "Mixed=3a"});
    struct Case {
        const char* name;
        int32_t integer;  // with default 7
        bool boolean;     // with default true
    } cases[] = {
        {"Two", 2, true},    {"Zero", 0, false},  {"Minus", -1, true},  {"Word", 7, true},
        {"Blank", 7, true},  {"Mixed", 7, true},  {"Missing", 7, true},
    };
    // A value that is not wholly an integer ("yes", "", "3a") gives the default to both readers.
    // Any integer makes the boolean true unless it is zero, so -1 reads as true.
    for (const auto& c : cases) {
        EXPECT_EQ(GetListInteger(list, c.name, 7), c.integer) << c.name;
        EXPECT_EQ(GetListBool(list, c.name, true), c.boolean) << c.name;
    }
    // With default false, "Word" reads false, so a non-numeric value takes the given default
    // rather than a fixed one.
    EXPECT_FALSE(GetListBool(list, "Word", false));
}

// Set* replace the value in the first line whose name matches, writing the name as the caller gave
// it ("KEY"), and append when no line matches. Add* append even when the name already exists.
// Booleans are written as 1 and 0.
TEST(ListHelpers, SettersReplaceInPlaceAndAddersAlwaysAppend) {
    plat::TStringList list = ListOf({"a=1", "Key=old", "b=2"});
    SetListValue(list, "KEY", "");  // an empty value is a value: the line stays
    SetListValue(list, "New", "x=y");
    SetListInteger(list, "a", -12);
    SetListBool(list, "b", true);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a=-12", "KEY=", "b=1", "New=x=y"}));

    AddListValue(list, "New", "second");
    AddListInteger(list, "n", 2147483647);
    AddListBool(list, "f", false);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list[5], "n=2147483647");
    EXPECT_EQ(list[6], "f=0");
    EXPECT_EQ(GetListValue(list, "new", ""), "x=y");  // the first of two lines wins
}

// The text is read as an integer, where nonzero is true and zero is false; anything else, "true"
// included, yields the default.
TEST(ListHelpers, TextBooleans) {
    struct Case {
        const char* text;
        bool def;
        bool expected;
    } cases[] = {
        {"1", false, true}, {"0", true, false}, {"-5", false, true}, {"", true, true}, {"", false, false},
        {"true", false, false}, {"true", true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToBoolDef(c.text, c.def), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(BoolToText(true), "1");
    EXPECT_EQ(BoolToText(false), "0");
}

// Matching is exact and case-sensitive, and the first equal item wins, so "Layer" selects index 1,
// not the duplicate at 3. A failed match returns false and leaves the index as it was.
// ComboGetText gives "" for any index outside 0..size-1.
TEST(ListHelpers, ComboSelectsTheFirstExactItemAndKeepsTheSelectionOtherwise) {
    const std::vector<std::string> items{sj("背景レイヤー"), "Layer", "layer", "Layer"};
    int index = 0;
    EXPECT_TRUE(ComboSelectText(items, index, "Layer"));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(ComboSelectText(items, index, "layer"));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(ComboSelectText(items, index, "LAYER"));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(ComboSelectText(items, index, ""));
    EXPECT_EQ(ComboGetText(items, 0), sj("背景レイヤー"));
    EXPECT_EQ(ComboGetText(items, -1), "");
    EXPECT_EQ(ComboGetText(items, 4), "");
}

// The ID is the local time as two-digit year, month, day, hour, minute and second, followed by
// Random(10000) in decimal. For 2003-01-02 03:04:05 the prefix is "030102030405". A reference
// generator seeded with 7 gives the number expected from the first draw.
TEST(ListHelpers, MakeUniqueIDIsTheLocalTimeAndARandomNumber) {
    int32_t expected = 0;
    {
        plat::SeededRandom reference(7);
        expected = plat::Random(10000);
    }
    plat::FixedDateTime clock(2003, 1, 2, 3, 4, 5);
    plat::SeededRandom random(7);
    EXPECT_EQ(MakeUniqueID(), "030102030405" + plat::IntToStr(expected));

    clock.Set(2099, 12, 31, 23, 59, 58);
    // Two hundred draws check that the suffix stays within 0..9999 and that only "0" may begin
    // with a zero.
    for (int i = 0; i < 200; ++i) {
        const std::string id = MakeUniqueID();
        ASSERT_EQ(id.substr(0, 12), "991231235958");
        const std::string number = id.substr(12);
        ASSERT_FALSE(number.empty());
        ASSERT_TRUE(number == "0" || number[0] != '0') << id;
        int32_t value = -1;
        ASSERT_TRUE(plat::TryStrToInt(number, value)) << id;
        ASSERT_TRUE(value >= 0 && value <= 9999) << id;
    }
}

// SetDisplayMode stops at the first failing step: read the current mode, test the requested one,
// change to it. Only when all three succeed does it return true and leave the fake holding a
// changed mode.
TEST(DisplayMode, SetDisplayModeNeedsAllThreeSteps) {
    struct Case {
        bool currentOk, testOk, changeOk;
        bool result;
        std::vector<std::string> calls;
    } cases[] = {
        {true, true, true, true, {"current", "test 640x480", "change 640x480"}},
        {false, true, true, false, {"current"}},
        {true, false, true, false, {"current", "test 640x480"}},
        {true, true, false, false, {"current", "test 640x480", "change 640x480"}},
    };
    for (const auto& c : cases) {
        plat::FakeDisplay display;
        display.currentOk = c.currentOk;
        display.testOk = c.testOk;
        display.changeOk = c.changeOk;
        EXPECT_EQ(SetDisplayMode(640, 480), c.result);
        EXPECT_EQ(display.calls, c.calls);
        plat::DisplayMode mode;
        EXPECT_EQ(display.ChangedMode(mode), c.result);
    }
}

// Restoring clears the changed mode, and RestoreDisplayMode returns whatever the service's restore
// reports.
TEST(DisplayMode, RestoreDisplayModeReportsTheService) {
    plat::FakeDisplay display;
    ASSERT_TRUE(SetDisplayMode(800, 600));
    EXPECT_TRUE(RestoreDisplayMode());
    plat::DisplayMode mode;
    EXPECT_FALSE(display.ChangedMode(mode));
    display.restoreOk = false;
    EXPECT_FALSE(RestoreDisplayMode());
}

// The Qt display does not switch the real screen. The changed mode remembers the requested size,
// CurrentMode still reports the original screen, and restoring clears the changed mode. A zero
// width fails TestMode, and a negative one makes SetDisplayMode return false.
TEST(DisplayMode, TheVirtualFullScreenKeepsTheScreenAndRemembersThePictureSize) {
    plat::QtDisplay display;
    const plat::ServiceGuard<plat::DisplayService> installed(&plat::Services::display, &display);
    plat::DisplayMode screen;
    ASSERT_TRUE(display.CurrentMode(screen));
    EXPECT_GT(screen.Width, 0);
    EXPECT_FALSE(display.TestMode({0, 480}));

    EXPECT_TRUE(SetDisplayMode(640, 480));
    plat::DisplayMode mode;
    ASSERT_TRUE(display.ChangedMode(mode));
    EXPECT_EQ(mode, (plat::DisplayMode{640, 480}));

    EXPECT_TRUE(RestoreDisplayMode());
    EXPECT_FALSE(display.ChangedMode(mode));
    plat::DisplayMode again;
    ASSERT_TRUE(display.CurrentMode(again));
    EXPECT_EQ(again, screen);
    EXPECT_FALSE(SetDisplayMode(-1, 480));
}
