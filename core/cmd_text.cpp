/*
 * Turns a command into the one-line Japanese description the editor's command list shows.
 * CommandToText switches on the command type; simple types join fixed pieces with parameter values
 * read by key, and richer types go through one helper each that picks pieces from flags, mode
 * strings or numbers. All fixed text comes from one Pieces object built on first use, and long
 * free text is cut to kCommandTextCut bytes. Missing parameters read as empty strings unless a
 * default is given, so a command with no parameters still yields a line.
 */
#include "core/cmd_text.h"

#include "core/cmd_keys.h"
#include "core/cmd_obj.h"
#include "platform/cp932.h"

namespace core {

namespace {

using plat::J;
namespace ck = cmdkeys;

// The line's Japanese pieces, converted once: the command list asks for every row on each redraw.
struct Pieces {
    std::string unknown = J("不明なコマンド");
    std::string remDefault = J("-- 注釈 --");
    std::string ifHead = J("もし、");
    std::string ifTail = J("ならば、");
    std::string signEqual = J("＝"), signUnequal = J("≠"), signUp = J("＜"), signDown = J("＞"),
                signUpEqual = J("≦"), signDownEqual = J("≧");
    std::string elseLine = J("そうでなければ、");
    std::string endifLine = J("ここまで。");
    std::string message = J("メッセージ表示：");
    std::string graphic = J("グラフィックを表示："), graphicTarget = J("　－　表示先：");
    std::string music = J("音楽を演奏："), sound = J("効果音を再生："), musicStop = J("音楽を止める");
    std::string open = J("「"), close = J("」"), assign = J("」←「");
    std::string calcAdd = J("＋"), calcSub = J("－"), calcMul = J("×"), calcDiv = J("÷"), calcMod = "mod";
    std::string layerHead = J("レイヤー制御：「"), layerOf = J("」の、"), layerImage = J("画像("),
                layerImageEnd = J(")、"), layerVisible = J("表示状態、"), layerPos = J("位置、"),
                layerSize = J("サイズ、"), layerViewPos = J("内部表示座標、"), layerTail = J("を変更します");
    std::string seconds = J("秒"), milliseconds = J("ミリ秒"), elapse = J("経過する"), orElse = J("か、"),
                clickable = J("クリッカブル領域をクリックされる"), click = J("マウスクリックされる"),
                until = J("まで待つ"), forever = J("いつまでも待ち続ける");
    std::string select = J("選択肢の表示：移動先は"), andMore = J("など");
    std::string moveTail = J("」に移動する"), callHead = J("サブルーチン「"), callTail = J("」を呼び出す"),
                returnLine = J("サブルーチンから復帰する"), between = J("」「");
    std::string dynamic = J("ダイナミックレイヤーの作成："), colon = J("："), callTo = J("コール先は"),
                moveTo = J("移動先は"), dynamicClear = J("ダイナミックレイヤーの消去"), colonAttr = J("：AttrID=");
    std::string windowMessage = J("「メッセージウィンドウ」を"), windowSelect = J("「セレクトウィンドウ」を"),
                windowUser1 = J("「ユーザーウィンドウ１」を"), windowUser2 = J("「ユーザーウィンドウ２」を"),
                windowUser3 = J("「ユーザーウィンドウ３」を"), windowUnknown = J("「不明なウィンドウ」を"),
                show = J("表示します"), hide = J("非表示にします");
    std::string input = J("文字列の入力：「"), inputTail = J("」に代入する");
    std::string saveFile = J("セーブファイル「"), saveTo = J("」に保存する"), loadFrom = J("」から読み込む"),
                saveOf = J("セーブファイルの「"), saveValueMid = J("」に「"), saveValueTail = J("」を書き込む"),
                loadValueMid = J("」から読み込み、「"), openTail = J("」を開く"), createTail = J("」を新規作成する"),
                appendTail = J("」に追記する"), closeLine = J("セーブファイルを閉じる"),
                saveBad = J("セーブコントロール：不正なパラメータ");
    std::string messageSkip = J("メッセージスキップ"), messageEffect = J("メッセージ表示モード：エフェクト"),
                messageDirect = J("メッセージ表示モード：ダイレクト"), musicEnable = J("ＢＧＭ演奏：有効"),
                musicDisable = J("ＢＧＭ演奏：無効"), soundEnable = J("効果音再生：有効"),
                soundDisable = J("効果音再生：無効"), musicVolume = J("ＢＧＭ音量："),
                soundVolume = J("効果音音量："), fullScreen = J("画面モード：フルスクリーン"),
                windowMode = J("画面モード：ウィンドウ表示"), systemUnknown = J("不明なシステムコマンド");
};

const Pieces& P() {
    // Function-local static: built on the first call, after which every row reuses the same
    // converted strings.
    static const Pieces pieces;
    return pieces;
}

// Missing keys yield def, empty unless given, so a line still forms from a command with no
// parameters.
std::string Str(const TZorbelCommand& c, const char* key, const std::string& def = {}) {
    return c.ReadString(key, def);
}

// At most kCommandTextCut bytes, dropping a double-byte character the cut would split.
std::string Cut(const std::string& text) { return text.substr(0, plat::SafeCut(text, kCommandTextCut)); }

// Move, Call and DynamicLayer build their own brackets with between so two names share one pair.
std::string Bracket(const std::string& text) { return P().open + text + P().close; }

std::string IfText(const TZorbelCommand& c) {
    const std::string compare = Str(c, ck::If::Compare);
    std::string sign;
    // An unrecognised or missing comparison leaves sign empty, so only a space separates the two
    // operands.
    if (compare == ck::If::CompareEqual) sign = P().signEqual;
    else if (compare == ck::If::CompareUnequal) sign = P().signUnequal;
    else if (compare == ck::If::CompareUp) sign = P().signUp;
    else if (compare == ck::If::CompareDown) sign = P().signDown;
    else if (compare == ck::If::CompareUpEqual) sign = P().signUpEqual;
    else if (compare == ck::If::CompareDownEqual) sign = P().signDownEqual;
    // Worked: Variable1 "a", an equal comparison and Variable2 "b" give ifHead + "a" + signEqual +
    // " b" + ifTail; the space comes only after the sign.
    return P().ifHead + Str(c, ck::If::Variable1) + sign + " " + Str(c, ck::If::Variable2) + P().ifTail;
}

std::string ValueCtrlText(const TZorbelCommand& c) {
    std::string line =
        P().open + Str(c, ck::ValueCtrl::ValueVar) + P().assign + Str(c, ck::ValueCtrl::LeftValue) + P().close;
    const std::string calc = Str(c, ck::ValueCtrl::Calc);
    // An unrecognised calc string adds no operator.
    if (calc == ck::ValueCtrl::CalcAdd) line += P().calcAdd;
    else if (calc == ck::ValueCtrl::CalcSub) line += P().calcSub;
    else if (calc == ck::ValueCtrl::CalcMul) line += P().calcMul;
    else if (calc == ck::ValueCtrl::CalcDiv) line += P().calcDiv;
    else if (calc == ck::ValueCtrl::CalcMod) line += P().calcMod;
    // The right operand is appended whenever calc is non-empty, even if no operator above matched;
    // an empty calc shows a plain assignment.
    if (!calc.empty()) line += Bracket(Str(c, ck::ValueCtrl::RightValue));
    return line;
}

std::string LayerCtrlText(const TZorbelCommand& c) {
    namespace lc = ck::LayerCtrl;
    std::string line = P().layerHead + Str(c, lc::Name) + P().layerOf;
    // Each change flag appends its own piece in a fixed order, so with no flag set the head runs
    // straight into layerTail; the image piece falls back to ImageFileNameDefault.
    if (c.ReadBool(lc::ImageChange, false))
        line += P().layerImage + Str(c, lc::ImageFileName, lc::ImageFileNameDefault) + P().layerImageEnd;
    if (c.ReadBool(lc::VisibleChange, false)) line += P().layerVisible;
    if (c.ReadBool(lc::PosChange, false)) line += P().layerPos;
    if (c.ReadBool(lc::SizeChange, false)) line += P().layerSize;
    if (c.ReadBool(lc::ViewPosChange, false)) line += P().layerViewPos;
    return line + P().layerTail;
}

std::string WaitText(const TZorbelCommand& c) {
    const bool timeBreak = c.ReadBool(ck::Wait::TimeBreak, false);
    const bool inputBreak = c.ReadBool(ck::Wait::InputBreak, false);
    // With neither break set the wait never ends, shown as one fixed phrase.
    if (!timeBreak && !inputBreak) return P().forever;
    std::string line;
    if (timeBreak) {
        const int32_t ms = c.ReadInteger(ck::Wait::Time, 0);
        // Whole seconds show in seconds, anything else in milliseconds: 3000 shows 3 seconds, 1500
        // shows 1500 milliseconds, and 0 shows 0 seconds.
        line += ms % 1000 == 0 ? plat::IntToStr(ms / 1000) + P().seconds : plat::IntToStr(ms) + P().milliseconds;
        line += P().elapse;
    }
    if (inputBreak) {
        // With both breaks, orElse joins the time part and the input part.
        if (timeBreak) line += P().orElse;
        // Only the clickable-area input gets its own phrase; any other value reads as a mouse
        // click, and a missing key uses InputDefault.
        line += Str(c, ck::Wait::Input, ck::Wait::InputDefault) == ck::Wait::InputClickable ? P().clickable
                                                                                             : P().click;
    }
    return line + P().until;
}

std::string SelectText(const TZorbelCommand& c) {
    // The list shows at most nine destinations and hints at more with the tenth.
    std::string line = P().select;
    for (int32_t n = 1; n <= 9; ++n) {
        const std::string page = Str(c, ck::Select::Page(n).c_str());
        // Stops at the first empty slot, so with pages 1, 2 and 4 set and 3 empty only two
        // brackets show.
        if (page.empty()) break;
        line += Bracket(page);
    }
    // Slot 10 is checked on its own, apart from the gap rule: slot 10 set after an empty slot 5
    // still adds andMore.
    if (!Str(c, ck::Select::Page(10).c_str()).empty()) line += P().andMore;
    return line;
}

std::string DynamicLayerText(const TZorbelCommand& c) {
    namespace dl = ck::DynamicLayer;
    std::string line = P().dynamic;
    const int32_t id = c.ReadInteger(dl::AttrID, 0);
    // An AttrID of 0, whether stored or missing, leaves the id part out.
    if (id != 0) line += "AttrID=" + plat::IntToStr(id) + P().colon;
    // A clickable layer shows its jump target as book and page in one bracket pair, with callTo or
    // moveTo chosen by ClickableMove; a non-clickable one shows the image file name instead.
    if (Str(c, dl::ClickableMode, dl::ClickableModeDefault) != dl::ClickableModeNone) {
        line += Str(c, dl::ClickableMove, dl::ClickableMoveDefault) == dl::ClickableMoveCall ? P().callTo
                                                                                              : P().moveTo;
        line += P().open + Str(c, dl::ClickableBookName) + P().between + Str(c, dl::ClickablePageName) + P().close;
    } else {
        line += Str(c, dl::ImageFileName);
    }
    return line;
}

std::string DynamicLayerClearText(const TZorbelCommand& c) {
    std::string line = P().dynamicClear;
    const int32_t id = c.ReadInteger(ck::DynamicLayerClear::AttrID, 0);
    // As in DynamicLayerText, an id of 0 is left out; here the separator and label come as one
    // piece, colonAttr.
    if (id != 0) line += P().colonAttr + plat::IntToStr(id) + P().colon;
    return line;
}

std::string WindowShowText(const TZorbelCommand& c) {
    namespace ws = ck::WindowShow;
    std::string line;
    // Values outside the five window constants give the unknown-window piece, and the show or hide
    // part is still appended.
    switch (c.ReadInteger(ws::Window, 0)) {
        case ws::WindowMessage: line = P().windowMessage; break;
        case ws::WindowSelect: line = P().windowSelect; break;
        case ws::WindowUser1: line = P().windowUser1; break;
        case ws::WindowUser2: line = P().windowUser2; break;
        case ws::WindowUser3: line = P().windowUser3; break;
        default: line = P().windowUnknown; break;
    }
    // The stored value is read as written: 0 says "show", 1 "hide".
    switch (c.ReadInteger(ws::Show, 0)) {
        case 0: line += P().show; break;
        case 1: line += P().hide; break;
        default: break;
    }
    return line;
}

std::string SaveCtrlText(const TZorbelCommand& c) {
    namespace sc = ck::SaveCtrl;
    const std::string command = Str(c, sc::Command);
    const std::string file = Str(c, sc::FileName);
    // Dispatch on the Command string: file operations use FileName, value operations use Key with
    // Value or Variable, and any other or missing command gives the bad-parameter line.
    if (command == sc::CommandAutoSave) return P().saveFile + file + P().saveTo;
    if (command == sc::CommandAutoLoad) return P().saveFile + file + P().loadFrom;
    if (command == sc::CommandSaveValue)
        return P().saveOf + Str(c, sc::Key) + P().saveValueMid + Str(c, sc::Value) + P().saveValueTail;
    if (command == sc::CommandLoadValue)
        return P().saveOf + Str(c, sc::Key) + P().loadValueMid + Str(c, sc::Variable) + P().inputTail;
    if (command == sc::CommandOpen) return P().saveFile + file + P().openTail;
    if (command == sc::CommandCreate) return P().saveFile + file + P().createTail;
    if (command == sc::CommandAppend) return P().saveFile + file + P().appendTail;
    if (command == sc::CommandClose) return P().closeLine;
    return P().saveBad;
}

std::string SystemText(const TZorbelCommand& c) {
    namespace sy = ck::System;
    const std::string command = Str(c, sy::Command);
    // Each system command maps to one fixed line; only the two volume commands append a number,
    // read from Volume with VolumeDefault when missing.
    if (command == sy::CommandMessageSkip) return P().messageSkip;
    if (command == sy::CommandMessageEffect) return P().messageEffect;
    if (command == sy::CommandMessageDirect) return P().messageDirect;
    if (command == sy::CommandMusicEnable) return P().musicEnable;
    if (command == sy::CommandMusicDisable) return P().musicDisable;
    if (command == sy::CommandSoundEnable) return P().soundEnable;
    if (command == sy::CommandSoundDisable) return P().soundDisable;
    if (command == sy::CommandMusicVolume)
        return P().musicVolume + plat::IntToStr(c.ReadInteger(sy::Volume, sy::VolumeDefault));
    if (command == sy::CommandSoundVolume)
        return P().soundVolume + plat::IntToStr(c.ReadInteger(sy::Volume, sy::VolumeDefault));
    if (command == sy::CommandFullScreen) return P().fullScreen;
    if (command == sy::CommandWindowMode) return P().windowMode;
    return P().systemUnknown;
}

}  // namespace

std::string CommandToText(const TZorbelCommand& c) {
    switch (c.Type) {
        // A Rem without a Text key shows remDefault; a present but empty Text shows an empty line.
        case ctRem: return Str(c, ck::Rem::Text, P().remDefault);
        case ctIf: return IfText(c);
        case ctElse: return P().elseLine;
        case ctEndif: return P().endifLine;
        // Only the message text is cut; the fixed head is added in front of the cut text and
        // nothing follows it.
        case ctMessageDraw: return P().message + Cut(Str(c, ck::MessageDraw::Text));
        case ctGraphicDraw:
            // File name and target layer are joined by graphicTarget, with no brackets.
            return P().graphic + Str(c, ck::GraphicDraw::FileName) + P().graphicTarget +
                   Str(c, ck::GraphicDraw::Layer);
        case ctMusic: return P().music + Str(c, ck::Music::FileName);
        case ctSound: return P().sound + Str(c, ck::Sound::FileName);
        case ctMusicStop: return P().musicStop;
        case ctValueCtrl: return ValueCtrlText(c);
        case ctStringCtrl:
            // No closing bracket: the text may go on beyond the cut.
            return P().open + Str(c, ck::StringCtrl::StringVar) + P().assign + Cut(Str(c, ck::StringCtrl::Text));
        case ctLayerCtrl: return LayerCtrlText(c);
        case ctWait: return WaitText(c);
        case ctSelect: return SelectText(c);
        case ctMove:
            // Book and page share one bracket pair separated by between, and moveTail closes it.
            return P().open + Str(c, ck::Move::BookName) + P().between + Str(c, ck::Move::PageName) + P().moveTail;
        case ctCall:
            return P().callHead + Str(c, ck::Call::BookName) + P().between + Str(c, ck::Call::PageName) +
                   P().callTail;
        case ctReturn: return P().returnLine;
        case ctDynamicLayer: return DynamicLayerText(c);
        case ctDynamicLayerClear: return DynamicLayerClearText(c);
        case ctWindowShow: return WindowShowText(c);
        case ctStringInput: return P().input + Str(c, ck::StringInput::StringVar) + P().inputTail;
        case ctSaveCtrl: return SaveCtrlText(c);
        case ctSystem: return SystemText(c);
        default: return P().unknown;  // 0, @Effect and @GraphicCtrl say nothing more
    }
}

// The member only forwards and reads none of the control's state, so every control gives the same
// text for the same command.
std::string TCommandCtrl::CommandToText(const TZorbelCommand& command) const { return core::CommandToText(command); }

}  // namespace core
