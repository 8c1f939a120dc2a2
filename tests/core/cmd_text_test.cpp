/*
 * Checks CommandToText, which turns one TZorbelCommand into the single line of text that describes
 * it. Each test lists cases: a command type, its parameters in order, and the expected line.
 * MakeCommand builds the command from a case, and Check renders it and compares the result with
 * the expected line. The cases cover unknown types, defaults for absent keys, exact-case value
 * words, the 60-byte cut on a character boundary, and a key lookup that ignores case.
 * TCommandCtrl's own CommandToText must give the same line.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/cmd_keys.h"
#include "core/cmd_obj.h"
#include "core/cmd_text.h"
#include "platform/cp932.h"
#include "testutil.h"

using namespace core;
using testutil::sj;
namespace ck = core::cmdkeys;

namespace {

// One command to render and the line it must give; params keep their order, and each pair becomes
// one "key=value" entry of Params.
struct Case {
    int32_t type;
    std::vector<std::pair<std::string, std::string>> params;  // key, UTF-8 value
    std::string expected;                                      // UTF-8
};

// Only the value goes through sj; the key is joined as it stands, so keys in these cases are the
// spellings from ck.
TZorbelCommand MakeCommand(const Case& c) {
    TZorbelCommand command;
    command.Type = c.type;
    for (const auto& [key, value] : c.params) command.Params.Add(key + "=" + sj(value));
    return command;
}

// The expected text goes through sj as the values do, so the comparison is byte for byte; on a
// mismatch the message prints the line through plat::ToUtf8 so it can be read.
void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const std::string line = CommandToText(MakeCommand(c));
        EXPECT_EQ(line, sj(c.expected)) << "type " << c.type << ": " << plat::ToUtf8(line);
    }
}

// The parameter key of the n-th choice of a select command, as ck::Select::Page gives it.
std::string Page(int n) { return ck::Select::Page(n); }

}  // namespace

// Any type without a line of its own, including 26, -1 and known types such as ctEffect and
// ctGraphicCtrl, falls back to the same unknown-command text.
TEST(CommandText, CommandsWithoutParametersAndUnknownTypes) {
    Check({
        {ctUnknown, {}, "不明なコマンド"},
        {ctEffect, {}, "不明なコマンド"},
        {ctGraphicCtrl, {}, "不明なコマンド"},
        {26, {}, "不明なコマンド"},
        {-1, {}, "不明なコマンド"},
        {ctElse, {}, "そうでなければ、"},
        {ctEndif, {}, "ここまで。"},
        {ctMusicStop, {}, "音楽を止める"},
        {ctReturn, {}, "サブルーチンから復帰する"},
    });
}

// A remark with no Text key shows the placeholder, but an empty Text shows an empty line, so
// presence and emptiness differ. Compare words match only in their exact case: "equal" and "in"
// give no symbol, and only the space before the second value remains.
TEST(CommandText, CommentsAndBranches) {
    namespace i = ck::If;
    Check({
        {ctRem, {}, "-- 注釈 --"},
        {ctRem, {{ck::Rem::Text, ""}}, ""},
        {ctRem, {{ck::Rem::Text, "ここから=第二章"}}, "ここから=第二章"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "Equal"}, {i::Variable2, "3"}}, "もし、%a%＝ 3ならば、"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "Unequal"}, {i::Variable2, "3"}}, "もし、%a%≠ 3ならば、"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "Up"}, {i::Variable2, "3"}}, "もし、%a%＜ 3ならば、"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "Down"}, {i::Variable2, "3"}}, "もし、%a%＞ 3ならば、"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "UpEqual"}, {i::Variable2, "3"}}, "もし、%a%≦ 3ならば、"},
        {ctIf, {{i::Variable1, "%a%"}, {i::Compare, "DownEqual"}, {i::Variable2, "3"}}, "もし、%a%≧ 3ならば、"},
        {ctIf,
         {{i::VariableType, "String"}, {i::Variable1, "$名前$"}, {i::Compare, "in"}, {i::Variable2, "太郎"}},
         "もし、$名前$ 太郎ならば、"},
        {ctIf, {{i::Variable1, "1"}, {i::Compare, "equal"}, {i::Variable2, "1"}}, "もし、1 1ならば、"},
        {ctIf, {}, "もし、 ならば、"},
    });
}

// The 60-byte limit counts the text alone, not the prefix. For example, 58 'a' plus "あ" (two
// bytes) is 60, so "あ" stays, while 59 plus 2 is 61, so it goes. The "ソ表" text has 32 characters,
// each of two bytes, whose second byte is a backslash in code page 932; it is cut to 30
// characters, exactly 60 bytes.
TEST(CommandText, MessagesAndStringsAreCutAt60BytesOnACharacterBoundary) {
    const std::string a59(59, 'a'), a60(60, 'a'), a58(58, 'a');
    namespace m = ck::MessageDraw;
    namespace s = ck::StringCtrl;
    Check({
        {ctMessageDraw, {}, "メッセージ表示："},
        {ctMessageDraw, {{m::Text, "\\c[255,0,0]こんにちは#次の行"}}, "メッセージ表示：\\c[255,0,0]こんにちは#次の行"},
        {ctMessageDraw, {{m::Text, a60 + "b"}}, "メッセージ表示：" + a60},
        // "あ" would end at byte 61: it is left out whole rather than cut in half.
        {ctMessageDraw, {{m::Text, a59 + "あいう"}}, "メッセージ表示：" + a59},
        {ctMessageDraw, {{m::Text, a58 + "あいう"}}, "メッセージ表示：" + a58 + "あ"},
        {ctMessageDraw, {{m::Text, "ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表"}},
         "メッセージ表示：ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表ソ表"},
        {ctStringCtrl, {{s::StringVar, "$s$"}, {s::Text, "短い"}}, "「$s$」←「短い"},
        {ctStringCtrl, {{s::StringVar, "$s$"}, {s::Text, a59 + "漢字"}}, "「$s$」←「" + a59},
        {ctStringCtrl, {}, "「」←「"},
    });
}

// The music line shows only the file name: the Loop value never appears in it.
TEST(CommandText, PicturesMusicAndSound) {
    namespace g = ck::GraphicDraw;
    Check({
        {ctGraphicDraw, {{g::FileName, "bg01.png"}, {g::Layer, "背景レイヤー"}},
         "グラフィックを表示：bg01.png　－　表示先：背景レイヤー"},
        // The line shows what is stored: an absent layer is empty here, not the player's default.
        {ctGraphicDraw, {{g::FileName, "a.png"}}, "グラフィックを表示：a.png　－　表示先："},
        {ctMusic, {{ck::Music::FileName, "曲.mid"}, {ck::Music::Loop, "2"}}, "音楽を演奏：曲.mid"},
        {ctSound, {{ck::Sound::FileName, "se.wav"}}, "効果音を再生：se.wav"},
        {ctSound, {}, "効果音を再生："},
    });
}

// In the case table, an empty calc word leaves only the left value, an operator word in the wrong
// case ("add") joins both values with nothing between them, and with no Calc key or right value
// the line ends after the left value.
TEST(CommandText, Calculations) {
    namespace v = ck::ValueCtrl;
    // Builds ValueCtrl parameters that differ only in the Calc word, so each case isolates how
    // that word is shown.
    auto calc = [](const char* word) {
        return std::vector<std::pair<std::string, std::string>>{
            {v::ValueVar, "%x%"}, {v::LeftValue, "%y%"}, {v::Calc, word}, {v::RightValue, "10"}};
    };
    Check({
        {ctValueCtrl, calc(""), "「%x%」←「%y%」"},
        {ctValueCtrl, calc("Add"), "「%x%」←「%y%」＋「10」"},
        {ctValueCtrl, calc("Sub"), "「%x%」←「%y%」－「10」"},
        {ctValueCtrl, calc("Mul"), "「%x%」←「%y%」×「10」"},
        {ctValueCtrl, calc("Div"), "「%x%」←「%y%」÷「10」"},
        {ctValueCtrl, calc("Mod"), "「%x%」←「%y%」mod「10」"},
        {ctValueCtrl, calc("add"), "「%x%」←「%y%」「10」"},
        {ctValueCtrl, {{v::ValueVar, "%x%"}, {v::LeftValue, "5"}}, "「%x%」←「5」"},
    });
}

// Changed parts come out in a fixed order (image, visibility, position, size, view position),
// whatever the order of the keys. "2" counts as a change but "0" and "x" do not. An image change
// with no file name shows "(Clear)", and a file name is ignored while ImageChange is "0".
TEST(CommandText, LayerControl) {
    namespace l = ck::LayerCtrl;
    Check({
        {ctLayerCtrl, {{l::Name, "立ち絵"}}, "レイヤー制御：「立ち絵」の、を変更します"},
        {ctLayerCtrl,
         {{l::Name, "A"}, {l::ViewPosChange, "1"}, {l::SizeChange, "1"}, {l::PosChange, "1"}, {l::VisibleChange, "2"},
          {l::ImageChange, "1"}, {l::ImageFileName, "face.png"}},
         "レイヤー制御：「A」の、画像(face.png)、表示状態、位置、サイズ、内部表示座標、を変更します"},
        {ctLayerCtrl, {{l::Name, "A"}, {l::ImageChange, "1"}}, "レイヤー制御：「A」の、画像(Clear)、を変更します"},
        {ctLayerCtrl, {{l::Name, "A"}, {l::ImageChange, "0"}, {l::ImageFileName, "x.png"}, {l::PosChange, "x"}},
         "レイヤー制御：「A」の、を変更します"},
    });
}

// Without TimeBreak, or with it at "0", the wait is endless even when Time is set. A whole number
// of seconds is shown in seconds: 2000 gives 2, an absent Time gives 0 and -3000 gives -3. Times
// such as 1500 and 250 stay in milliseconds. Input "Clickable" matches only in that exact case,
// and "clickable" falls back to the mouse click.
TEST(CommandText, Waits) {
    namespace w = ck::Wait;
    Check({
        {ctWait, {}, "いつまでも待ち続ける"},
        {ctWait, {{w::TimeBreak, "0"}, {w::Time, "2000"}, {w::InputBreak, "0"}}, "いつまでも待ち続ける"},
        {ctWait, {{w::TimeBreak, "1"}, {w::Time, "2000"}}, "2秒経過するまで待つ"},
        {ctWait, {{w::TimeBreak, "1"}}, "0秒経過するまで待つ"},
        {ctWait, {{w::TimeBreak, "1"}, {w::Time, "-3000"}}, "-3秒経過するまで待つ"},
        {ctWait, {{w::TimeBreak, "1"}, {w::Time, "1500"}, {w::InputBreak, "1"}, {w::Input, "Clickable"}},
         "1500ミリ秒経過するか、クリッカブル領域をクリックされるまで待つ"},
        {ctWait, {{w::InputBreak, "1"}}, "マウスクリックされるまで待つ"},
        {ctWait, {{w::InputBreak, "1"}, {w::Input, "clickable"}}, "マウスクリックされるまで待つ"},
        {ctWait, {{w::TimeBreak, "1"}, {w::Time, "250"}, {w::InputBreak, "1"}},
         "250ミリ秒経過するか、マウスクリックされるまで待つ"},
    });
}

TEST(CommandText, ChoicesMovesAndCalls) {
    // Twelve choice pages, p1 to p12, so that the list runs past its cap of nine.
    std::vector<std::pair<std::string, std::string>> twelve;
    for (int n = 1; n <= 12; ++n) twelve.emplace_back(Page(n), "p" + std::to_string(n));
    // Listing stops at the first absent page: pages 1 and 3 show only "a". A page past nine still
    // adds "など", as pages 1 and 10 show.
    Check({
        {ctSelect, {}, "選択肢の表示：移動先は"},
        {ctSelect, {{Page(1), "右"}, {Page(2), "左"}, {Page(3), "戻る"}}, "選択肢の表示：移動先は「右」「左」「戻る」"},
        {ctSelect, twelve, "選択肢の表示：移動先は「p1」「p2」「p3」「p4」「p5」「p6」「p7」「p8」「p9」など"},
        {ctSelect, {{Page(1), "a"}, {Page(3), "c"}}, "選択肢の表示：移動先は「a」"},
        {ctSelect, {{Page(1), "a"}, {Page(10), "j"}}, "選択肢の表示：移動先は「a」など"},
        {ctMove, {{ck::Move::BookName, "本"}, {ck::Move::PageName, "頁"}}, "「本」「頁」に移動する"},
        {ctCall, {{ck::Call::BookName, "_system"}, {ck::Call::PageName, "_init"}},
         "サブルーチン「_system」「_init」を呼び出す"},
    });
}

// The AttrID part appears only when the key is given. Mode "None" shows the image file, and any
// other mode shows the target instead, with "Call" turning it into a call target. Window numbers 1
// to 5 have names and 6 is unknown. Show "0", or no Show key, means show, "1" means hide, and "2"
// leaves nothing after "を".
TEST(CommandText, OverlayItemsWindowsAndInput) {
    namespace d = ck::DynamicLayer;
    namespace ws = ck::WindowShow;
    Check({
        {ctDynamicLayer, {}, "ダイナミックレイヤーの作成："},
        {ctDynamicLayer, {{d::ImageFileName, "btn.png"}}, "ダイナミックレイヤーの作成：btn.png"},
        {ctDynamicLayer, {{d::AttrID, "5"}, {d::ClickableMode, "None"}, {d::ImageFileName, "b.png"}},
         "ダイナミックレイヤーの作成：AttrID=5：b.png"},
        {ctDynamicLayer,
         {{d::AttrID, "12"}, {d::ClickableMode, "Opaque"}, {d::ClickableBookName, "本"}, {d::ClickablePageName, "頁"}},
         "ダイナミックレイヤーの作成：AttrID=12：移動先は「本」「頁」"},
        {ctDynamicLayer,
         {{d::ClickableMode, "All"}, {d::ClickableMove, "Call"}, {d::ClickableBookName, "b"},
          {d::ClickablePageName, "p"}, {d::ImageFileName, "x.png"}},
         "ダイナミックレイヤーの作成：コール先は「b」「p」"},
        {ctDynamicLayerClear, {}, "ダイナミックレイヤーの消去"},
        {ctDynamicLayerClear, {{ck::DynamicLayerClear::AttrID, "-3"}}, "ダイナミックレイヤーの消去：AttrID=-3："},
        {ctWindowShow, {{ws::Window, "1"}, {ws::Show, "0"}}, "「メッセージウィンドウ」を表示します"},
        {ctWindowShow, {{ws::Window, "2"}, {ws::Show, "1"}}, "「セレクトウィンドウ」を非表示にします"},
        {ctWindowShow, {{ws::Window, "3"}}, "「ユーザーウィンドウ１」を表示します"},
        {ctWindowShow, {{ws::Window, "4"}, {ws::Show, "2"}}, "「ユーザーウィンドウ２」を"},
        {ctWindowShow, {{ws::Window, "5"}, {ws::Show, "1"}}, "「ユーザーウィンドウ３」を非表示にします"},
        {ctWindowShow, {{ws::Window, "6"}, {ws::Show, "0"}}, "「不明なウィンドウ」を表示します"},
        {ctStringInput, {{ck::StringInput::StringVar, "$名前$"}}, "文字列の入力：「$名前$」に代入する"},
    });
}

// Save commands match only in their exact case: "close", like an absent Command, is an invalid
// parameter. A missing or non-numeric Volume shows 100, and "Quit" is not a system command here.
TEST(CommandText, SaveAndSystemCommands) {
    namespace s = ck::SaveCtrl;
    namespace y = ck::System;
    // Every save case carries all five keys, so each line shows only the keys its command word
    // picks.
    auto save = [](const char* word) {
        return std::vector<std::pair<std::string, std::string>>{
            {s::Command, word}, {s::FileName, "save01"}, {s::Key, "鍵"}, {s::Value, "値"}, {s::Variable, "%v%"}};
    };
    Check({
        {ctSaveCtrl, save("AutoSave"), "セーブファイル「save01」に保存する"},
        {ctSaveCtrl, save("AutoLoad"), "セーブファイル「save01」から読み込む"},
        {ctSaveCtrl, save("SaveValue"), "セーブファイルの「鍵」に「値」を書き込む"},
        {ctSaveCtrl, save("LoadValue"), "セーブファイルの「鍵」から読み込み、「%v%」に代入する"},
        {ctSaveCtrl, save("Open"), "セーブファイル「save01」を開く"},
        {ctSaveCtrl, save("Create"), "セーブファイル「save01」を新規作成する"},
        {ctSaveCtrl, save("Append"), "セーブファイル「save01」に追記する"},
        {ctSaveCtrl, save("Close"), "セーブファイルを閉じる"},
        {ctSaveCtrl, save("close"), "セーブコントロール：不正なパラメータ"},
        {ctSaveCtrl, {}, "セーブコントロール：不正なパラメータ"},
        {ctSystem, {{y::Command, "MessageSkip"}}, "メッセージスキップ"},
        {ctSystem, {{y::Command, "MessageEffect"}}, "メッセージ表示モード：エフェクト"},
        {ctSystem, {{y::Command, "MessageDirect"}}, "メッセージ表示モード：ダイレクト"},
        {ctSystem, {{y::Command, "MusicEnable"}}, "ＢＧＭ演奏：有効"},
        {ctSystem, {{y::Command, "MusicDisable"}}, "ＢＧＭ演奏：無効"},
        {ctSystem, {{y::Command, "SoundEnable"}}, "効果音再生：有効"},
        {ctSystem, {{y::Command, "SoundDisable"}}, "効果音再生：無効"},
        {ctSystem, {{y::Command, "MusicVolume"}}, "ＢＧＭ音量：100"},
        {ctSystem, {{y::Command, "SoundVolume"}, {y::Volume, "35"}}, "効果音音量：35"},
        {ctSystem, {{y::Command, "SoundVolume"}, {y::Volume, "loud"}}, "効果音音量：100"},
        {ctSystem, {{y::Command, "FullScreen"}}, "画面モード：フルスクリーン"},
        {ctSystem, {{y::Command, "WindowMode"}}, "画面モード：ウィンドウ表示"},
        {ctSystem, {{y::Command, "Quit"}}, "不明なシステムコマンド"},
        {ctSystem, {}, "不明なシステムコマンド"},
    });
}

// Keys written in lower or upper case are still found. The same command passed through a
// TCommandCtrl must give an identical line.
TEST(CommandText, KeysAreFoundWhateverTheirCaseAndTheControllerGivesTheSameLine) {
    TZorbelCommand command;
    command.Type = ctLayerCtrl;
    // The key is lower-cased, but the value keeps its own bytes.
    command.Params.Add(plat::LowerAscii(ck::LayerCtrl::Name) + "=" + sj("絵"));
    command.Params.Add(plat::UpperAscii(ck::LayerCtrl::PosChange) + "=1");
    const std::string expected = sj("レイヤー制御：「絵」の、位置、を変更します");
    EXPECT_EQ(CommandToText(command), expected);
    const TCommandCtrl ctrl;
    EXPECT_EQ(ctrl.CommandToText(command), expected);
}
