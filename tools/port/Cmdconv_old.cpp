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

// Shorthand for numeric parameters, each caller passing the default it uses when the text is not
// taken as a number.
int32_t ToInt(std::string_view text, int32_t def) { return plat::StrToIntDef(text, def); }

// The colour tag's text: a name of the colour table, else "0x" and the value as 00BBGGRR.
std::string ColorText(uint32_t color) {
    std::string name;
    // A colour the table names is written by that name; any other is written in hex, so 0x123456
    // with no name becomes "0x00123456".
    if (plat::ColorToIdent(color, name)) return name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(color));
    return hex;
}

// One row of the effect table: the old effect name, the current effect type it maps to, and
// whether the effect is limited to the drawn area.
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

// Linear search over the table in order, returning the first exact match or nullptr; the caller
// treats nullptr as an unknown effect.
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
std::string_view ChoicePage(std::string_view param) {
    // ConvertSelectDlg only calls this for a page starting with "$", so substr(1) drops that
    // opening sign: "$p1$" and "$p1" both give "p1".
    std::string_view page = param.substr(1);
    if (!page.empty() && page.back() == '$') page.remove_suffix(1);
    return page;
}


}  // namespace

// ---------------------------------------------------------------- comment and plain commands

void TCommandConvert::ConvertComment(const std::string& line) {
    // Drops the old line's first two characters and keeps the rest unchanged as the remark text;
    // unlike every other converter this one does not go through Convert, so a comment line gets no
    // options and no @if wrapping.
    AddParam(keys::Rem::Text, std::string_view(line).substr(2));
    AddLine("@rem");
}

void TCommandConvert::ConvertMusic(const std::string& line) {
    // Parameters are read in the old order, file then loop flag, and a missing loop flag gives
    // "0".
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view file = params.Next("");
        const std::string_view loop = params.Next("0");
        AddParam(keys::Music::FileName, file);
        AddParam(keys::Music::Loop, loop);
        AddLine("@Music");
    });
}

void TCommandConvert::ConvertMusicStop(const std::string& line) {
    // Reads no parameters, but still goes through Convert so IF and IFS options wrap it.
    Convert(line, [this](const TOptParam&, TParams&) { AddLine("@MusicStop"); });
}

void TCommandConvert::ConvertSound(const std::string& line) {
    // A missing wait flag gives "1", so an old sound line without it waits.
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view file = params.Next("");
        const std::string_view wait = params.Next("1");
        AddParam(keys::Sound::FileName, file);
        AddParam(keys::Sound::Wait, wait);
        AddLine("@Sound");
    });
}

void TCommandConvert::ConvertWaitTime(const std::string& line) {
    // TimeBreak is always "1"; a missing time is written as an empty value.
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view time = params.Next("");
        AddParam(keys::Wait::TimeBreak, "1");
        AddParam(keys::Wait::Time, time);
        AddLine("@Wait");
    });
}

void TCommandConvert::ConvertPageJump(const std::string& line) {
    Convert(line, [this](const TOptParam&, TParams& params) {
        // Book first, then page, both written as given with an empty default.
        const std::string_view book = params.Next("");
        const std::string_view page = params.Next("");
        AddParam(keys::Move::BookName, book);
        AddParam(keys::Move::PageName, page);
        AddLine("@Move");
    });
}

void TCommandConvert::ConvertStrInput(const std::string& line) {
    // Only the variable is rewritten, through QuoteStringVar; caption and text pass unchanged.
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view caption = params.Next("");
        const std::string_view text = params.Next("");
        const std::string_view variable = params.Next("");
        AddParam(keys::StringInput::Caption, caption);
        AddParam(keys::StringInput::Text, text);
        AddParam(keys::StringInput::StringVar, QuoteStringVar(variable));
        AddLine("@StringInput");
    });
}

void TCommandConvert::ConvertWindowShow(const std::string& line) {
    // Only the show flag is a parameter (default "1"); the window number comes from the WIN
    // option, 0 when absent.
    Convert(line, [this](const TOptParam& options, TParams& params) {
        const std::string_view show = params.Next("1");
        AddParam(keys::WindowShow::Show, show);
        AddParamInt(keys::WindowShow::Window, options.Win);
        AddLine("@WindowShow");
    });
}

void TCommandConvert::ConvertClickAbleClear(const std::string& line) {
    // Reads no parameters; conditions on the old line still wrap the single @DynamicLayerClear
    // line.
    Convert(line, [this](const TOptParam&, TParams&) { AddLine("@DynamicLayerClear"); });
}

// ---------------------------------------------------------------- message

// The tags stand in the order size, colour, speed before the text.
void TCommandConvert::PutMessageText(std::string_view text, std::string_view speed, bool keyAtBreaks,
                                     bool keyAtEnd, const TOptParam& options) {
    // Everything goes into the line already under construction: the caller has put "Text=" in
    // front and ends the line afterwards.
    TLineText& out = Line();
    if (options.Size != 16) {
        // The tag carries the difference from size 16: Size 20 gives step 4 and "<+4>", Size 12
        // gives step -4 and "<" followed by "-4", that is "<-4>".
        const auto step = static_cast<int32_t>(static_cast<uint32_t>(options.Size) - 16u);
        out.Put(step > 0 ? "<+" : "<");
        out.PutInt(step);
        out.Put('>');
    }
    // A colour of 0 writes no tag, while the default 0xFFFFFF does.
    if (options.Color != 0) {
        // The name is computed only when the colour changes or nothing is cached yet, since
        // consecutive messages mostly share one colour.
        if (tagColorText_.empty() || tagColor_ != options.Color) {
            tagColor_ = options.Color;
            tagColorText_ = ColorText(options.Color);
        }
        out.Put('<');
        out.Put(tagColorText_);
        out.Put('>');
    }
    // Any other speed, including the default "Normal", adds no speed tag.
    if (speed == "Fast") out.Put("<FAST>");
    else if (speed == "Slow") out.Put("<SLOW>");
    // "&" becomes "$" first; neither it nor the tags hold a "#".
    if (!keyAtBreaks) {
        out.PutReplaced(text, '&', "$");
    } else {
        // Each "#" is preceded by a key wait, so "a&b#c" becomes "a$b<KEY>#c".
        for (const char c : text) {
            if (c == '&') out.Put('$');
            else if (c == '#') out.Put("<KEY>#");
            else out.Put(c);
        }
    }
    // Appended after the whole text, so the key wait comes last.
    if (keyAtEnd) out.Put("<KEY>");
}

void TCommandConvert::ConvertMsgDlg(const std::string& line) {
    // Parameters in old order: text, layer, effect, speed, key at breaks, key at end, wait after;
    // the three flags default to false.
    Convert(line, [this](const TOptParam& options, TParams& params) {
        const std::string_view text = params.Next("");
        const std::string_view layer = params.Next("0");
        const std::string_view effect = params.Next("None");
        const std::string_view speed = params.Next("Normal");
        const bool keyAtBreaks = StrToBool(params.Next("0"), false);
        const bool keyAtEnd = StrToBool(params.Next("0"), false);
        const bool waitAfter = StrToBool(params.Next("0"), false);

        // Layer 0 selects the text layer; any other number selects the background layer.
        AddParam(keys::MessageDraw::Layer,
                 ToInt(layer, 0) == 0 ? keys::TextLayerName() : keys::BackgroundLayerName());
        AddParam(keys::MessageDraw::Effect, effect);
        // A key wait at the end is pointless when an input wait follows anyway.
        Line().Put(keys::MessageDraw::Text);
        // The text value is built in place rather than through AddParam so that PutMessageText can
        // put the tags and the "&" replacement straight into it.
        Line().Put('=');
        PutMessageText(text, speed, keyAtBreaks, keyAtEnd && !waitAfter, options);
        EndLine();
        // Position options go out with the "MessageDraw" prefix; LayerMove is always "1".
        AddArea("MessageDraw", options);
        AddParam(keys::MessageDraw::LayerMove, "1");
        AddLine("@MessageDraw");
        // The input wait is a second command after the draw; Convert places both inside the same
        // @if/@endif when the line has conditions.
        if (waitAfter) {
            AddParam(keys::Wait::InputBreak, "1");
            AddLine("@Wait");
        }
    });
}

// ---------------------------------------------------------------- picture

void TCommandConvert::ConvertGraphic(const std::string& line) {
    // Captures the line so that an unknown effect can be warned about with the old text.
    Convert(line, [this, &line](const TOptParam& options, TParams& params) {
        const std::string_view file = params.Next("");
        const std::string_view viewLeft = params.Next("0");
        const std::string_view viewTop = params.Next("0");
        const std::string_view transparent = params.Next("0");
        const std::string_view refresh = params.Next("1");
        const std::string_view effect = params.Next("None");
        const std::string_view autoSize = params.Next("0");
        const std::string_view translucent = params.Next("0");

        AddParam(keys::GraphicDraw::FileName, file);
        AddParam(keys::GraphicDraw::AreaViewLeft, viewLeft);
        AddParam(keys::GraphicDraw::AreaViewTop, viewTop);
        AddParam(keys::GraphicDraw::Transparent, transparent);
        AddParam(keys::GraphicDraw::ScrnRefresh, refresh);
        // Names are compared with case, so "fadein" is not found; a "Sect" name maps to the same
        // type as its plain form and adds EffectAreaLimit=1.
        if (const EffectName* found = FindEffect(effect)) {
            AddParam(keys::GraphicDraw::EffectType, found->type);
            if (found->areaLimit) AddParam(keys::GraphicDraw::EffectAreaLimit, "1");
        } else {
            // The other picture parameters are still written; only the effect lines are missing.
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

void TCommandConvert::AddFlagLines(std::string_view variable, const char* value) {
    // Sets the variable to value times value, so "1" gives 1 and "0" gives 0; the variable is
    // written as given, not through QuoteValueVar as in ConvertValueCtrl.
    AddParam(keys::ValueCtrl::ValueVar, variable);
    AddParam(keys::ValueCtrl::LeftValue, value);
    AddParam(keys::ValueCtrl::RightValue, value);
    AddParam(keys::ValueCtrl::Calc, keys::ValueCtrl::CalcMul);
    AddLine("@ValueCtrl");
}

void TCommandConvert::ConvertFlagCtrl(const std::string& line) {
    Convert(line, [this, &line](const TOptParam&, TParams& params) {
        const std::string_view variable = params.Next("");
        // The mode defaults to 0, so a flag line without a mode sets the flag.
        switch (ToInt(params.Next("0"), 0)) {
            case 0:  // set: 1 x 1
                AddFlagLines(variable, "1");
                break;
            case 1:  // clear: 0 x 0
                AddFlagLines(variable, "0");
                break;
            // Tests the variable against 0: when it is 0 it becomes 1, otherwise it becomes 0.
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
                // Modes other than 0, 1 and 2 write nothing inside the condition wrapping.
                Warn(TConvertWarningKind::NothingWritten, line);
                break;
        }
    });
}

void TCommandConvert::ConvertValueCtrl(const std::string& line) {
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view variable = params.Next("");
        const int32_t operation = ToInt(params.Next("0"), 0);
        const std::string_view left = params.Next("");
        const std::string_view right = params.Next("");
        // Operation numbers 0 to 5 index kCalcWords, so 4 gives CalcDiv; negative numbers and
        // numbers from 6 up fall back to CalcNone.
        const bool known = operation >= 0 && operation < static_cast<int32_t>(kCalcWords.size());
        AddParam(keys::ValueCtrl::ValueVar, QuoteValueVar(variable));
        AddParam(keys::ValueCtrl::Calc, known ? kCalcWords[static_cast<size_t>(operation)] : keys::ValueCtrl::CalcNone);
        AddParam(keys::ValueCtrl::LeftValue, left);
        AddParam(keys::ValueCtrl::RightValue, right);
        AddLine("@ValueCtrl");
    });
}

void TCommandConvert::ConvertStringCtrl(const std::string& line) {
    Convert(line, [this](const TOptParam&, TParams& params) {
        const std::string_view variable = params.Next("");
        const std::string_view text = params.Next("");
        AddParam(keys::StringCtrl::StringVar, QuoteStringVar(variable));
        // "&" becomes "$" in the text, as in message and choice texts.
        AddParamReplaced(keys::StringCtrl::Text, text, '&', "$");
        AddLine("@StringCtrl");
    });
}

// ---------------------------------------------------------------- choices and waits

void TCommandConvert::ConvertSelectDlg(const std::string& line) {
    Convert(line, [this, &line](const TOptParam& options, TParams& params) {
        // A page parameter counts only when it starts with "$"; this is also what ends the list of
        // choices.
        const auto isPage = [](std::string_view page) { return !page.empty() && page[0] == '$'; };
        // Reads text and page in pairs and stops at the first pair whose page is not a "$" page:
        // "Yes,$p1$,No,$p2$" gives two choices, and the empty third pair ends the loop.
        for (int32_t n = 1; n <= keys::Select::MaxChoices; ++n) {
            const std::string_view text = params.Next("");
            const std::string_view page = params.Next("");
            if (!isPage(page)) break;
            AddParamReplaced(keys::Select::Text(n), text, '&', "$");
            AddParam(keys::Select::Page(n), ChoicePage(page));
            // After the last allowed choice one more pair is read; a "$" page there means further
            // choices existed and were left out, which is recorded as a warning.
            if (n == keys::Select::MaxChoices) {
                params.Next("");
                if (isPage(params.Next(""))) Warn(TConvertWarningKind::ChoicesDropped, line);
            }
        }
        AddArea("Select", options);
        // TIME limits the choice with the gauge shown, TIMEHIDE without it.
        const int32_t time = options.Time > 0 ? options.Time : options.TimeHide > 0 ? options.TimeHide : 0;
        // With TIME 0 and TIMEHIDE 5 the choice times out after 5 with TimerGauge "0"; if both are
        // set, TIME wins and the gauge is shown.
        if (time > 0) {
            AddParam(keys::Select::Timeout, "1");
            AddParamInt(keys::Select::Time, time);
            AddParam(keys::Select::TimerGauge, options.Time > 0 ? "1" : "0");
        }
        AddLine("@Select");
    });
}

void TCommandConvert::ConvertMouseClick(const std::string& line) {
    Convert(line, [this](const TOptParam& options, TParams& params) {
        // The only parameter is the clickable flag; a false or missing flag waits for a key press
        // instead.
        const bool clickable = StrToBool(params.Next("0"), false);
        const int32_t time = options.Time > 0 ? options.Time : options.TimeHide > 0 ? options.TimeHide : 0;
        // Same timeout rule as the choice: TIME shows the gauge, TIMEHIDE hides it, and TIME wins
        // if both are set.
        if (time > 0) {
            AddParam(keys::Wait::TimeBreak, "1");
            AddParamInt(keys::Wait::Time, time);
            AddParam(keys::Wait::TimerGauge, options.Time > 0 ? "1" : "0");
        }
        // InputBreak is always "1", with or without a timeout.
        AddParam(keys::Wait::InputBreak, "1");
        AddParam(keys::Wait::Input, clickable ? keys::Wait::InputClickable : keys::Wait::InputKeypress);
        AddLine("@Wait");
    });
}

// ---------------------------------------------------------------- overlay items

void TCommandConvert::ConvertClickAble(const std::string& line) {
    Convert(line, [this](const TOptParam& options, TParams& params) {
        const std::string_view book = params.Next("");
        const std::string_view page = params.Next("");
        const std::string_view picture = params.Next("");
        // The piece count defaults to 1; only more than one piece turns on ImageIndexActive.
        const int32_t pieces = ToInt(params.Next("1"), 1);
        const std::string_view clear = params.Next("");
        const std::string_view cursor = params.Next("1");
        // Any nonzero value makes the click call the page rather than move to it.
        const bool call = ToInt(params.Next("0"), 0) != 0;

        AddParam(keys::DynamicLayer::ClickableMode, keys::DynamicLayer::ClickableModeAll);
        AddParam(keys::DynamicLayer::ClickableBookName, book);
        AddParam(keys::DynamicLayer::ClickablePageName, page);
        AddParam(keys::DynamicLayer::ImageFileName, picture);
        AddParamInt(keys::DynamicLayer::ImageDivideCount, pieces);
        if (pieces > 1) AddParam(keys::DynamicLayer::ImageIndexActive, "1");
        AddParam(keys::DynamicLayer::ClickableClear, clear);
        AddParam(keys::DynamicLayer::ClickableCursor, cursor);
        AddParam(keys::DynamicLayer::ClickableMove,
                 call ? keys::DynamicLayer::ClickableMoveCall : keys::DynamicLayer::ClickableMoveMove);
        AddArea("DynamicLayer", options);
        // An empty picture name gives a transparent layer; any picture gives an image layer.
        AddParam(keys::DynamicLayer::Type,
                 picture.empty() ? keys::DynamicLayer::TypeTransparent : keys::DynamicLayer::TypeImage);
        AddLine("@DynamicLayer");
    });
}

// ---------------------------------------------------------------- system

void TCommandConvert::ConvertSystem(const std::string& line) {
    Convert(line, [this, &line](const TOptParam&, TParams& params) {
        // Sub-command first, then two generic parameters whose meaning depends on it: file
        // variable and entry key for the data commands, book and page for Call.
        const std::string_view sub = params.Next("");
        const std::string_view p2 = params.Next("");
        const std::string_view p3 = params.Next("");
        // Sub-commands are matched through plat::SameText.
        const auto is = [&sub](const char* name) { return plat::SameText(sub, name); };
        // Writes the save command, one key with its value and, when entryKey is given, the entry
        // key, then @SaveCtrl.
        const auto saveCtrl = [this](const char* command, const char* key, std::string_view value,
                                     const std::string_view* entryKey) {
            AddParam(keys::SaveCtrl::Command, command);
            AddParam(key, value);
            if (entryKey) AddParam(keys::SaveCtrl::Key, *entryKey);
            AddLine("@SaveCtrl");
        };
        namespace sc = keys::SaveCtrl;
        // Whole-data save and load always use kAutoSaveFile and write no entry key; p2 and p3 are
        // ignored for them.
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
            // An unknown sub-command writes nothing inside the condition wrapping and is recorded
            // as a warning.
            Warn(TConvertWarningKind::NothingWritten, line);
        }
    });
}

}  // namespace tools::port
