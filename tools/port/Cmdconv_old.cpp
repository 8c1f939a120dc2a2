// The converters of the old commands, one per old name: which parameters each reads, in order
// and with its own default, and which current lines it writes.
#include <array>
#include <cstdio>
#include <string_view>

#include "core/cmd_keys.h"
#include "platform/bitmap.h"
#include "platform/cp932.h"
#include "tools/port/Cmdconv.h"

namespace tools::port {

namespace keys = core::cmdkeys;

namespace {

int32_t ToInt(const std::string& text, int32_t def) { return plat::StrToIntDef(text, def); }

// The colour tag's text: a name of the colour table, else "0x" and the value as 00BBGGRR.
std::string ColorText(uint32_t color) {
    std::string name;
    if (plat::ColorToIdent(color, name)) return name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(color));
    return hex;
}

struct EffectName {
    const char* oldName;
    const char* type;
    bool areaLimit;
};

// Compared with case; an old name not listed writes no effect lines.
constexpr std::array<EffectName, 19> kEffects{{
    {"None", keys::GraphicDraw::EffectTypeNone, false},
    {"FadeIn", keys::GraphicDraw::EffectTypeFadein, false},
    {"LeftTo", keys::GraphicDraw::EffectTypeLeftTo, false},
    {"TopTo", keys::GraphicDraw::EffectTypeTopTo, false},
    {"RndPanel", keys::GraphicDraw::EffectTypeRndPanel, false},
    {"Mosaic", keys::GraphicDraw::EffectTypeMosaic, false},
    {"Wave", keys::GraphicDraw::EffectTypeWave, false},
    {"ZoomUp", keys::GraphicDraw::EffectTypeZoomUp, false},
    {"ZoomDown", keys::GraphicDraw::EffectTypeZoomDown, false},
    {"Blind", keys::GraphicDraw::EffectTypeBlind, false},
    {"Square", keys::GraphicDraw::EffectTypeSquare, false},
    {"FadeInSect", keys::GraphicDraw::EffectTypeFadein, true},
    {"LeftToSect", keys::GraphicDraw::EffectTypeLeftTo, true},
    {"TopToSect", keys::GraphicDraw::EffectTypeTopTo, true},
    {"RndPanelSect", keys::GraphicDraw::EffectTypeRndPanel, true},
    {"MosaicSect", keys::GraphicDraw::EffectTypeMosaic, true},
    {"WaveSect", keys::GraphicDraw::EffectTypeWave, true},
    {"ZoomUpSect", keys::GraphicDraw::EffectTypeZoomUp, true},
    {"ZoomDownSect", keys::GraphicDraw::EffectTypeZoomDown, true},
}};

const EffectName* FindEffect(std::string_view oldName) {
    for (const auto& effect : kEffects)
        if (oldName == effect.oldName) return &effect;
    return nullptr;
}

// Indexed by the old operation number; 0 and unknown numbers: the left operand alone.
constexpr std::array<const char*, 6> kCalcWords{keys::ValueCtrl::CalcNone, keys::ValueCtrl::CalcAdd,
                                                keys::ValueCtrl::CalcSub,  keys::ValueCtrl::CalcMul,
                                                keys::ValueCtrl::CalcDiv,  keys::ValueCtrl::CalcMod};

// The whole save slot of the old system lives in this one file.
constexpr char kAutoSaveFile[] = "z_save01.svf";

// The old form writes a choice's page between dollar signs. Only a closing "$" is cut, so a
// page whose closing sign is missing keeps its last character whole.
std::string ChoicePage(const std::string& param) {
    std::string page = param.substr(1);
    if (!page.empty() && page.back() == '$') page.pop_back();
    return page;
}

}  // namespace

// ---------------------------------------------------------------- comment and plain commands

void TCommandConvert::ConvertComment(const std::string& line) {
    AddParam(keys::Rem::Text, line.substr(2));
    AddLine("@rem");
}

void TCommandConvert::ConvertMusic(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string file = GetParam(params, "");
        const std::string loop = GetParam(params, "0");
        AddParam(keys::Music::FileName, file);
        AddParam(keys::Music::Loop, loop);
        AddLine("@Music");
    });
}

void TCommandConvert::ConvertMusicStop(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string&) { AddLine("@MusicStop"); });
}

void TCommandConvert::ConvertSound(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string file = GetParam(params, "");
        const std::string wait = GetParam(params, "1");
        AddParam(keys::Sound::FileName, file);
        AddParam(keys::Sound::Wait, wait);
        AddLine("@Sound");
    });
}

void TCommandConvert::ConvertWaitTime(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string time = GetParam(params, "");
        AddParam(keys::Wait::TimeBreak, "1");
        AddParam(keys::Wait::Time, time);
        AddLine("@Wait");
    });
}

void TCommandConvert::ConvertPageJump(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string book = GetParam(params, "");
        const std::string page = GetParam(params, "");
        AddParam(keys::Move::BookName, book);
        AddParam(keys::Move::PageName, page);
        AddLine("@Move");
    });
}

void TCommandConvert::ConvertStrInput(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string caption = GetParam(params, "");
        const std::string text = GetParam(params, "");
        const std::string variable = GetParam(params, "");
        AddParam(keys::StringInput::Caption, caption);
        AddParam(keys::StringInput::Text, text);
        AddParam(keys::StringInput::StringVar, QuoteStringVar(variable));
        AddLine("@StringInput");
    });
}

void TCommandConvert::ConvertWindowShow(const std::string& line) {
    Convert(line, [this](const TOptParam& options, std::string& params) {
        const std::string show = GetParam(params, "1");
        AddParam(keys::WindowShow::Show, show);
        AddParam(keys::WindowShow::Window, plat::IntToStr(options.Win));
        AddLine("@WindowShow");
    });
}

void TCommandConvert::ConvertClickAbleClear(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string&) { AddLine("@DynamicLayerClear"); });
}

// ---------------------------------------------------------------- message

std::string TCommandConvert::MessageText(const std::string& text, const std::string& speed, bool keyAtBreaks,
                                         bool keyAtEnd, const TOptParam& options) {
    std::string out = ReplaceText(text, "&", "$");
    if (speed == "Fast") out = "<FAST>" + out;
    else if (speed == "Slow") out = "<SLOW>" + out;
    if (keyAtBreaks) out = ReplaceText(out, "#", "<KEY>#");
    if (keyAtEnd) out += "<KEY>";
    if (options.Color != 0) out = "<" + ColorText(options.Color) + ">" + out;
    if (options.Size != 16) {
        const auto step = static_cast<int32_t>(static_cast<uint32_t>(options.Size) - 16u);
        out = "<" + std::string(step > 0 ? "+" : "") + plat::IntToStr(step) + ">" + out;
    }
    return out;
}

void TCommandConvert::ConvertMsgDlg(const std::string& line) {
    Convert(line, [this](const TOptParam& options, std::string& params) {
        const std::string text = GetParam(params, "");
        const std::string layer = GetParam(params, "0");
        const std::string effect = GetParam(params, "None");
        const std::string speed = GetParam(params, "Normal");
        const bool keyAtBreaks = StrToBool(GetParam(params, "0"), false);
        const bool keyAtEnd = StrToBool(GetParam(params, "0"), false);
        const bool waitAfter = StrToBool(GetParam(params, "0"), false);

        AddParam(keys::MessageDraw::Layer,
                 ToInt(layer, 0) == 0 ? keys::TextLayerName() : keys::BackgroundLayerName());
        AddParam(keys::MessageDraw::Effect, effect);
        // A key wait at the end is pointless when an input wait follows anyway.
        AddParam(keys::MessageDraw::Text, MessageText(text, speed, keyAtBreaks, keyAtEnd && !waitAfter, options));
        AddArea("MessageDraw", options);
        AddParam(keys::MessageDraw::LayerMove, "1");
        AddLine("@MessageDraw");
        if (waitAfter) {
            AddParam(keys::Wait::InputBreak, "1");
            AddLine("@Wait");
        }
    });
}

// ---------------------------------------------------------------- picture

void TCommandConvert::ConvertGraphic(const std::string& line) {
    Convert(line, [this, &line](const TOptParam& options, std::string& params) {
        const std::string file = GetParam(params, "");
        const std::string viewLeft = GetParam(params, "0");
        const std::string viewTop = GetParam(params, "0");
        const std::string transparent = GetParam(params, "0");
        const std::string refresh = GetParam(params, "1");
        const std::string effect = GetParam(params, "None");
        const std::string autoSize = GetParam(params, "0");
        const std::string translucent = GetParam(params, "0");

        AddParam(keys::GraphicDraw::FileName, file);
        AddParam(keys::GraphicDraw::AreaViewLeft, viewLeft);
        AddParam(keys::GraphicDraw::AreaViewTop, viewTop);
        AddParam(keys::GraphicDraw::Transparent, transparent);
        AddParam(keys::GraphicDraw::ScrnRefresh, refresh);
        if (const EffectName* found = FindEffect(effect)) {
            AddParam(keys::GraphicDraw::EffectType, found->type);
            if (found->areaLimit) AddParam(keys::GraphicDraw::EffectAreaLimit, "1");
        } else {
            Warn(TConvertWarningKind::EffectDropped, line);
        }
        AddParam(keys::GraphicDraw::AutoSize, autoSize);
        AddParam(keys::GraphicDraw::Translucent, translucent);
        AddArea("GraphicDraw", options);
        AddParam(keys::GraphicDraw::LayerMove, "1");
        AddLine("@GraphicDraw");
    });
}

// ---------------------------------------------------------------- variables

void TCommandConvert::AddFlagLines(const std::string& variable, const char* value) {
    AddParam(keys::ValueCtrl::ValueVar, variable);
    AddParam(keys::ValueCtrl::LeftValue, value);
    AddParam(keys::ValueCtrl::RightValue, value);
    AddParam(keys::ValueCtrl::Calc, keys::ValueCtrl::CalcMul);
    AddLine("@ValueCtrl");
}

void TCommandConvert::ConvertFlagCtrl(const std::string& line) {
    Convert(line, [this, &line](const TOptParam&, std::string& params) {
        const std::string variable = GetParam(params, "");
        switch (ToInt(GetParam(params, "0"), 0)) {
            case 0:  // set: 1 x 1
                AddFlagLines(variable, "1");
                break;
            case 1:  // clear: 0 x 0
                AddFlagLines(variable, "0");
                break;
            case 2:  // toggle
                AddParam(keys::If::VariableType, keys::If::VariableTypeValue);
                AddParam(keys::If::Variable1, variable);
                AddParam(keys::If::Variable2, "0");
                AddParam(keys::If::Compare, keys::If::CompareEqual);
                AddLine("@if");
                AddFlagLines(variable, "1");
                AddLine("@else");
                AddFlagLines(variable, "0");
                AddLine("@endif");
                break;
            default:
                Warn(TConvertWarningKind::NothingWritten, line);
                break;
        }
    });
}

void TCommandConvert::ConvertValueCtrl(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string variable = GetParam(params, "");
        const int32_t operation = ToInt(GetParam(params, "0"), 0);
        const std::string left = GetParam(params, "");
        const std::string right = GetParam(params, "");
        const bool known = operation >= 0 && operation < static_cast<int32_t>(kCalcWords.size());
        AddParam(keys::ValueCtrl::ValueVar, QuoteValueVar(variable));
        AddParam(keys::ValueCtrl::Calc, known ? kCalcWords[static_cast<size_t>(operation)] : keys::ValueCtrl::CalcNone);
        AddParam(keys::ValueCtrl::LeftValue, left);
        AddParam(keys::ValueCtrl::RightValue, right);
        AddLine("@ValueCtrl");
    });
}

void TCommandConvert::ConvertStringCtrl(const std::string& line) {
    Convert(line, [this](const TOptParam&, std::string& params) {
        const std::string variable = GetParam(params, "");
        const std::string text = GetParam(params, "");
        AddParam(keys::StringCtrl::StringVar, QuoteStringVar(variable));
        AddParam(keys::StringCtrl::Text, ReplaceText(text, "&", "$"));
        AddLine("@StringCtrl");
    });
}

// ---------------------------------------------------------------- choices and waits

void TCommandConvert::ConvertSelectDlg(const std::string& line) {
    Convert(line, [this, &line](const TOptParam& options, std::string& params) {
        const auto isPage = [](const std::string& page) { return !page.empty() && page[0] == '$'; };
        for (int32_t n = 1; n <= keys::Select::MaxChoices; ++n) {
            const std::string text = GetParam(params, "");
            const std::string page = GetParam(params, "");
            if (!isPage(page)) break;
            AddParam(keys::Select::Text(n), ReplaceText(text, "&", "$"));
            AddParam(keys::Select::Page(n), ChoicePage(page));
            if (n == keys::Select::MaxChoices) {
                GetParam(params, "");
                if (isPage(GetParam(params, ""))) Warn(TConvertWarningKind::ChoicesDropped, line);
            }
        }
        AddArea("Select", options);
        // TIME limits the choice with the gauge shown, TIMEHIDE without it.
        const int32_t time = options.Time > 0 ? options.Time : options.TimeHide > 0 ? options.TimeHide : 0;
        if (time > 0) {
            AddParam(keys::Select::Timeout, "1");
            AddParam(keys::Select::Time, plat::IntToStr(time));
            AddParam(keys::Select::TimerGauge, options.Time > 0 ? "1" : "0");
        }
        AddLine("@Select");
    });
}

void TCommandConvert::ConvertMouseClick(const std::string& line) {
    Convert(line, [this](const TOptParam& options, std::string& params) {
        const bool clickable = StrToBool(GetParam(params, "0"), false);
        const int32_t time = options.Time > 0 ? options.Time : options.TimeHide > 0 ? options.TimeHide : 0;
        if (time > 0) {
            AddParam(keys::Wait::TimeBreak, "1");
            AddParam(keys::Wait::Time, plat::IntToStr(time));
            AddParam(keys::Wait::TimerGauge, options.Time > 0 ? "1" : "0");
        }
        AddParam(keys::Wait::InputBreak, "1");
        AddParam(keys::Wait::Input, clickable ? keys::Wait::InputClickable : keys::Wait::InputKeypress);
        AddLine("@Wait");
    });
}

// ---------------------------------------------------------------- overlay items

void TCommandConvert::ConvertClickAble(const std::string& line) {
    Convert(line, [this](const TOptParam& options, std::string& params) {
        const std::string book = GetParam(params, "");
        const std::string page = GetParam(params, "");
        const std::string picture = GetParam(params, "");
        const int32_t pieces = ToInt(GetParam(params, "1"), 1);
        const std::string clear = GetParam(params, "");
        const std::string cursor = GetParam(params, "1");
        const bool call = ToInt(GetParam(params, "0"), 0) != 0;

        AddParam(keys::DynamicLayer::ClickableMode, keys::DynamicLayer::ClickableModeAll);
        AddParam(keys::DynamicLayer::ClickableBookName, book);
        AddParam(keys::DynamicLayer::ClickablePageName, page);
        AddParam(keys::DynamicLayer::ImageFileName, picture);
        AddParam(keys::DynamicLayer::ImageDivideCount, plat::IntToStr(pieces));
        if (pieces > 1) AddParam(keys::DynamicLayer::ImageIndexActive, "1");
        AddParam(keys::DynamicLayer::ClickableClear, clear);
        AddParam(keys::DynamicLayer::ClickableCursor, cursor);
        AddParam(keys::DynamicLayer::ClickableMove,
                 call ? keys::DynamicLayer::ClickableMoveCall : keys::DynamicLayer::ClickableMoveMove);
        AddArea("DynamicLayer", options);
        AddParam(keys::DynamicLayer::Type,
                 picture.empty() ? keys::DynamicLayer::TypeTransparent : keys::DynamicLayer::TypeImage);
        AddLine("@DynamicLayer");
    });
}

// ---------------------------------------------------------------- system

void TCommandConvert::ConvertSystem(const std::string& line) {
    Convert(line, [this, &line](const TOptParam&, std::string& params) {
        const std::string sub = GetParam(params, "");
        const std::string p2 = GetParam(params, "");
        const std::string p3 = GetParam(params, "");
        const auto is = [&sub](const char* name) { return plat::SameText(sub, name); };
        const auto saveCtrl = [this](const char* command, const char* key, const std::string& value,
                                     const std::string* entryKey) {
            AddParam(keys::SaveCtrl::Command, command);
            AddParam(key, value);
            if (entryKey) AddParam(keys::SaveCtrl::Key, *entryKey);
            AddLine("@SaveCtrl");
        };
        namespace sc = keys::SaveCtrl;
        if (is("AllDataSave")) saveCtrl(sc::CommandAutoSave, sc::FileName, kAutoSaveFile, nullptr);
        else if (is("AllDataLoad")) saveCtrl(sc::CommandAutoLoad, sc::FileName, kAutoSaveFile, nullptr);
        else if (is("ValDataSave")) saveCtrl(sc::CommandSaveValue, sc::Value, QuoteValueVar(p2), &p3);
        else if (is("ValDataLoad")) saveCtrl(sc::CommandLoadValue, sc::Variable, QuoteValueVar(p2), &p3);
        else if (is("StrDataSave")) saveCtrl(sc::CommandSaveValue, sc::Value, QuoteStringVar(p2), &p3);
        else if (is("StrDataLoad")) saveCtrl(sc::CommandLoadValue, sc::Variable, QuoteStringVar(p2), &p3);
        else if (is("Call")) {
            AddParam(keys::Call::BookName, p2);
            AddParam(keys::Call::PageName, p3);
            AddLine("@Call");
        } else if (is("Return")) {
            AddLine("@Return");
        } else {
            Warn(TConvertWarningKind::NothingWritten, line);
        }
    });
}

}  // namespace tools::port
