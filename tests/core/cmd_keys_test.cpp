/*
 * Checks the key and word constants of core::cmdkeys against lists written out here by hand. Each
 * command's parameter keys must begin with that command's prefix, add something after it, and
 * differ from the command's other keys even when case is ignored; the numbered Select keys must
 * run from 1 to 20. Each word table the editor offers must have no repeats, as many entries as the
 * listed word constants, each of them, and its default where one exists. AllCommands and
 * AllWordTables build the lists the tests walk, so a constant left out of them goes unchecked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cmd_keys.h"
#include "platform/cp932.h"

namespace ck = core::cmdkeys;

namespace {

struct CommandKeys {
    std::string prefix;  // the text every key of the command begins with, point included
    std::vector<std::string> keys;
};

// Nine fixed keys plus Text(n) and Page(n) for n from 1 to MaxChoices, 49 keys once MaxChoices is
// 20 as checked below.
std::vector<std::string> SelectKeys() {
    namespace s = ck::Select;
    std::vector<std::string> keys{s::AreaImport, s::AreaImportLayer, s::AreaLeft, s::AreaTop, s::AreaWidth,
                                  s::AreaHeight, s::Timeout,         s::Time,     s::TimerGauge};
    for (int32_t n = 1; n <= s::MaxChoices; ++n) {
        keys.push_back(s::Text(n));
        keys.push_back(s::Page(n));
    }
    return keys;
}

// One entry per command with its prefix and keys; the LayerCtrl keys are held to the prefix
// "Layer.", not their namespace's name, and Select's numbered keys join its fixed ones.
std::vector<CommandKeys> AllCommands() {
    namespace md = ck::MessageDraw;
    namespace gd = ck::GraphicDraw;
    namespace lc = ck::LayerCtrl;
    namespace dl = ck::DynamicLayer;
    return {
        {"rem.", {ck::Rem::Text}},
        {"if.", {ck::If::VariableType, ck::If::Compare, ck::If::Variable1, ck::If::Variable2}},
        {"MessageDraw.",
         {md::Text, md::Layer, md::Effect, md::LayerMove, md::AreaLeft, md::AreaTop, md::AreaWidth, md::AreaHeight}},
        {"GraphicDraw.",
         {gd::FileName, gd::ScrnRefresh, gd::EffectType, gd::EffectAreaLimit, gd::Layer, gd::LayerMove, gd::AreaLeft,
          gd::AreaTop, gd::AreaWidth, gd::AreaHeight, gd::AreaViewLeft, gd::AreaViewTop, gd::AutoSize,
          gd::Transparent, gd::Translucent}},
        {"Music.", {ck::Music::FileName, ck::Music::Loop}},
        {"Sound.", {ck::Sound::FileName, ck::Sound::Wait, ck::Sound::Protect}},
        {"ValueCtrl.",
         {ck::ValueCtrl::ValueVar, ck::ValueCtrl::LeftValue, ck::ValueCtrl::RightValue, ck::ValueCtrl::Calc}},
        {"StringCtrl.", {ck::StringCtrl::StringVar, ck::StringCtrl::Text}},
        {"Layer.",
         {lc::Name, lc::ScrnRefresh, lc::VisibleChange, lc::VisibleShow, lc::ImageChange, lc::ImageFileName,
          lc::PosChange, lc::PosLeft, lc::PosTop, lc::SizeChange, lc::SizeWidth, lc::SizeHeight, lc::ViewPosChange,
          lc::ViewPosLeft, lc::ViewPosTop}},
        {"Wait.", {ck::Wait::TimeBreak, ck::Wait::Time, ck::Wait::TimerGauge, ck::Wait::InputBreak, ck::Wait::Input}},
        {"Select.", SelectKeys()},
        {"Move.", {ck::Move::BookName, ck::Move::PageName}},
        {"Call.", {ck::Call::BookName, ck::Call::PageName}},
        {"DynamicLayer.",
         {dl::Type, dl::AttrID, dl::AreaLeft, dl::AreaTop, dl::AreaWidth, dl::AreaHeight, dl::ActiveMode,
          dl::ScrnRefresh, dl::ImageFileName, dl::ImageAnimeCount, dl::ImageDivideCount, dl::ImageAnimeType,
          dl::ImageIndexDisable, dl::ImageIndexEnable, dl::ImageIndexActive, dl::TextText, dl::ClickableMode,
          dl::ClickableBookName, dl::ClickablePageName, dl::ClickableClear, dl::ClickableCursor, dl::ClickableMove,
          dl::ClickableKeepExecuteMode}},
        {"DynamicLayerClear.", {ck::DynamicLayerClear::AttrID, ck::DynamicLayerClear::ScrnRefresh}},
        {"WindowShow.", {ck::WindowShow::Window, ck::WindowShow::Show}},
        {"StringInput.", {ck::StringInput::Caption, ck::StringInput::Text, ck::StringInput::StringVar}},
        {"SaveCtrl.",
         {ck::SaveCtrl::Command, ck::SaveCtrl::FileName, ck::SaveCtrl::Key, ck::SaveCtrl::Value,
          ck::SaveCtrl::Variable}},
        {"System.", {ck::System::Command, ck::System::Volume}},
    };
}

struct WordTable {
    const char* name;
    std::vector<std::string> table;  // the words the editor offers, in order
    std::vector<std::string> words;  // every word constant of the key
    std::optional<std::string> defaultWord;  // none: the player has no default word
};

// Copies a fixed array of C strings into strings, N deduced from the array, so tables of any
// length fit one field type.
template <size_t N>
std::vector<std::string> Table(const std::array<const char*, N>& words) {
    return {words.begin(), words.end()};
}

// Both if.Compare tables share the CompareEqual and CompareUnequal constants and the single
// CompareDefault, so that default must lie in both tables; SaveCtrl and System carry no default
// here and are checked apart below.
std::vector<WordTable> AllWordTables() {
    namespace i = ck::If;
    namespace gd = ck::GraphicDraw;
    namespace vc = ck::ValueCtrl;
    namespace dl = ck::DynamicLayer;
    namespace sc = ck::SaveCtrl;
    namespace sy = ck::System;
    return {
        {"if.VariableType", Table(i::VariableTypeWords), {i::VariableTypeValue, i::VariableTypeString},
         i::VariableTypeDefault},
        {"if.Compare Value", Table(i::CompareValueWords),
         {i::CompareEqual, i::CompareUnequal, i::CompareUp, i::CompareDown, i::CompareUpEqual, i::CompareDownEqual},
         i::CompareDefault},
        {"if.Compare String", Table(i::CompareStringWords), {i::CompareEqual, i::CompareUnequal, i::CompareIn},
         i::CompareDefault},
        {"MessageDraw.Effect", Table(ck::MessageDraw::EffectWords),
         {ck::MessageDraw::EffectAuto, ck::MessageDraw::EffectNone}, ck::MessageDraw::EffectDefault},
        {"GraphicDraw.EffectType", Table(gd::EffectTypeWords),
         {gd::EffectTypeNone, gd::EffectTypeFadein, gd::EffectTypeLeftTo, gd::EffectTypeTopTo, gd::EffectTypeRndPanel,
          gd::EffectTypeMosaic, gd::EffectTypeWave, gd::EffectTypeZoomUp, gd::EffectTypeZoomDown, gd::EffectTypeBlind,
          gd::EffectTypeSquare},
         gd::EffectTypeDefault},
        {"ValueCtrl.Calc", Table(vc::CalcWords),
         {vc::CalcNone, vc::CalcAdd, vc::CalcSub, vc::CalcMul, vc::CalcDiv, vc::CalcMod}, vc::CalcDefault},
        {"Wait.Input", Table(ck::Wait::InputWords), {ck::Wait::InputKeypress, ck::Wait::InputClickable},
         ck::Wait::InputDefault},
        {"DynamicLayer.Type", Table(dl::TypeWords), {dl::TypeTransparent, dl::TypeImage, dl::TypeText},
         dl::TypeDefault},
        {"DynamicLayer.ActiveMode", Table(dl::ActiveModeWords),
         {dl::ActiveModeAuto, dl::ActiveModeDisable, dl::ActiveModeWaiting, dl::ActiveModeAlways},
         dl::ActiveModeDefault},
        {"DynamicLayer.Image.AnimeType", Table(dl::ImageAnimeTypeWords),
         {dl::ImageAnimeTypeNone, dl::ImageAnimeTypeRepeat, dl::ImageAnimeTypeOnce, dl::ImageAnimeTypeTimer},
         dl::ImageAnimeTypeDefault},
        {"DynamicLayer.Clickable.Mode", Table(dl::ClickableModeWords),
         {dl::ClickableModeNone, dl::ClickableModeOpaque, dl::ClickableModeAll}, dl::ClickableModeDefault},
        {"DynamicLayer.Clickable.Move", Table(dl::ClickableMoveWords), {dl::ClickableMoveMove, dl::ClickableMoveCall},
         dl::ClickableMoveDefault},
        {"SaveCtrl.Command", Table(sc::CommandWords),
         {sc::CommandAutoSave, sc::CommandAutoLoad, sc::CommandSaveValue, sc::CommandLoadValue, sc::CommandOpen,
          sc::CommandCreate, sc::CommandAppend, sc::CommandClose},
         std::nullopt},  // an empty command does nothing
        {"System.Command", Table(sy::CommandWords),
         {sy::CommandMessageSkip, sy::CommandMessageEffect, sy::CommandMessageDirect, sy::CommandMusicEnable,
          sy::CommandMusicDisable, sy::CommandSoundEnable, sy::CommandSoundDisable, sy::CommandMusicVolume,
          sy::CommandSoundVolume, sy::CommandFullScreen, sy::CommandWindowMode},
         std::nullopt},
    };
}

// Exact, case-sensitive match through std::string equality, unlike the case-blind SameText used
// for keys.
bool Contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

// Keys are looked up without regard to letter case, so two keys of one command that differ only
// in case would read each other's lines; a key under a foreign prefix is never found.
TEST(CommandKeys, EveryKeyCarriesItsCommandsPrefixAndNoTwoCollide) {
    for (const CommandKeys& command : AllCommands()) {
        for (size_t a = 0; a < command.keys.size(); ++a) {
            const std::string& key = command.keys[a];
            // compare returns 0 only if the key's first prefix.size() characters equal the prefix
            // exactly; a key shorter than the prefix compares unequal.
            EXPECT_EQ(key.compare(0, command.prefix.size(), command.prefix), 0) << key;
            // Rules out a key that is the prefix alone, such as "Move." with nothing after it.
            EXPECT_GT(key.size(), command.prefix.size()) << key;
            // Each pair is compared once, b starting after a; since SameText ignores case,
            // "Layer.Name" beside "layer.name" would fail.
            for (size_t b = a + 1; b < command.keys.size(); ++b)
                EXPECT_FALSE(plat::SameText(key, command.keys[b])) << key << " / " << command.keys[b];
        }
    }
}

TEST(CommandKeys, NumberedChoiceKeysRunFromOneToTwenty) {
    namespace s = ck::Select;
    // Both ends of the range are checked; the expected texts show n appended in decimal to the
    // Text and Page stems.
    EXPECT_EQ(s::MaxChoices, 20);
    EXPECT_EQ(s::Text(1), "Select.Text1");
    EXPECT_EQ(s::Page(1), "Select.Page1");
    EXPECT_EQ(s::Text(20), "Select.Text20");
    EXPECT_EQ(s::Page(20), "Select.Page20");
}

TEST(CommandKeys, EveryWordTableIsCompleteWithoutRepeatsAndHoldsItsDefault) {
    for (const WordTable& t : AllWordTables()) {
        // Table words are compared exactly, case included, each pair once.
        for (size_t a = 0; a < t.table.size(); ++a)
            for (size_t b = a + 1; b < t.table.size(); ++b) EXPECT_NE(t.table[a], t.table[b]) << t.name;
        // A table longer or shorter than its constant list fails here even when each constant is
        // found in it.
        EXPECT_EQ(t.table.size(), t.words.size()) << t.name;
        for (const std::string& word : t.words) EXPECT_TRUE(Contains(t.table, word)) << t.name << ": " << word;
        // Only tables with a default check it; nullopt marks the two whose defaults are the empty
        // strings checked below.
        if (t.defaultWord) {
            EXPECT_TRUE(Contains(t.table, *t.defaultWord)) << t.name << ": " << *t.defaultWord;
        }
    }
    EXPECT_STREQ(ck::SaveCtrl::CommandDefault, "");
    EXPECT_STREQ(ck::System::CommandDefault, "");
    // STREQ compares the texts, so the two constants may be separate arrays holding the same word.
    EXPECT_STREQ(ck::LayerCtrl::ImageFileNameDefault, ck::LayerCtrl::ImageFileNameClear);
}
