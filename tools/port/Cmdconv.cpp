#include "tools/port/Cmdconv.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/cmd_keys.h"
#include "core/head_keys.h"
#include "core/zorbel_file.h"
#include "platform/bitmap.h"
#include "platform/cp932.h"
#include "platform/errors.h"

namespace tools::port {

namespace keys = core::cmdkeys;

namespace {

// Every text this unit searches for begins with a byte below 0x40 (blank, quote, comma, slash,
// percent, dollar, ampersand, number sign), which is never the second byte of a double-byte
// character, so plain byte searches find only real matches.

struct OperatorWords {
    const char* symbol;
    const char* valueWord;   // numeric condition
    const char* stringWord;  // string condition
};

// Indexed by operator code.
constexpr std::array<OperatorWords, 7> kOperators{{
    {"==", keys::If::CompareEqual, keys::If::CompareEqual},
    {"<>", keys::If::CompareUnequal, keys::If::CompareUnequal},
    {">=", keys::If::CompareDownEqual, ""},
    {"<=", keys::If::CompareUpEqual, ""},
    {">>", keys::If::CompareDown, ""},
    {"<<", keys::If::CompareUp, ""},
    {"<-", "", keys::If::CompareIn},
}};

int32_t OperatorCode(std::string_view symbol) {
    for (size_t i = 0; i < kOperators.size(); ++i)
        if (symbol == kOperators[i].symbol) return static_cast<int32_t>(i);
    return opNone;
}

int32_t IntOption(std::string_view value, int32_t def) { return plat::StrToIntDef(value, def); }

// POS: the first three numbers end at the next comma (0 and the text left whole when there is
// none); the fourth is whatever remains.
void ParsePos(std::string_view text, TOptParam& options) {
    int32_t* const firstThree[] = {&options.PosLeft, &options.PosTop, &options.PosRight};
    for (int32_t* target : firstThree) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            *target = 0;
            continue;
        }
        *target = IntOption(text.substr(0, comma), 0);
        text.remove_prefix(comma + 1);
    }
    options.PosBottom = IntOption(text, 0);
}

// The options a line may carry, in the order they are read.
enum OptionIndex { oIf, oIfs, oTime, oTimeHide, oPos, oColor, oSize, oWin, kOptionCount };
constexpr std::array<std::string_view, kOptionCount> kOptionKeys{"/IF:",  "/IFS:",   "/TIME:", "/TIMEHIDE:",
                                                                "/POS:", "/COLOR:", "/SIZE:", "/WIN:"};

// Where the value of each option's first key begins, npos for an absent one: one walk over the
// slashes of the line instead of a search of the whole line per option. No two keys can match
// at the same slash, since each ends with its colon.
using OptionSpots = std::array<size_t, kOptionCount>;

OptionSpots FindOptions(std::string_view line) {
    OptionSpots spots;
    spots.fill(std::string_view::npos);
    for (size_t slash = line.find('/'); slash != std::string_view::npos; slash = line.find('/', slash + 1)) {
        const std::string_view rest = line.substr(slash);
        for (size_t k = 0; k < kOptionCount; ++k) {
            if (rest.substr(0, kOptionKeys[k].size()) == kOptionKeys[k]) {
                if (spots[k] == std::string_view::npos) spots[k] = slash + kOptionKeys[k].size();
                break;
            }
        }
    }
    return spots;
}

// The text from start up to the next double quote; empty without one, or for an absent option.
std::string_view OptionValue(std::string_view line, size_t start) {
    if (start == std::string_view::npos) return {};
    const size_t quote = line.find('"', start);
    if (quote == std::string_view::npos) return {};
    return line.substr(start, quote - start);
}

// Reads the options found into options, which hold their values for absent ones already. A
// COLOR that is no colour raises, unless colorUnreadable is given: then it is set, and Color
// keeps its value for an absent option.
void ReadOptions(std::string_view line, const OptionSpots& spots, TOptParam& options, bool* colorUnreadable = nullptr) {
    // Most lines carry no option at all.
    bool any = false;
    for (const size_t spot : spots) any = any || spot != std::string_view::npos;
    if (!any) return;
    const auto value = [&](OptionIndex option) { return OptionValue(line, spots[option]); };
    if (const std::string_view v = value(oIf); !v.empty()) TCommandConvert::ParseCondition(v, options.If);
    if (const std::string_view v = value(oIfs); !v.empty()) TCommandConvert::ParseCondition(v, options.Ifs);
    if (const std::string_view v = value(oTime); !v.empty()) options.Time = IntOption(v, 0);
    if (const std::string_view v = value(oTimeHide); !v.empty()) options.TimeHide = IntOption(v, 0);
    if (const std::string_view v = value(oPos); !v.empty()) ParsePos(v, options);
    if (const std::string_view v = value(oColor); !v.empty()) {
        plat::TColor color = 0;
        if (plat::TryStringToColor(v, color)) options.Color = color;
        else if (colorUnreadable != nullptr) *colorUnreadable = true;
        else throw plat::EConvertError(plat::J("色の指定を読み取れません「") + std::string(v) + plat::J("」"));
    }
    if (const std::string_view v = value(oSize); !v.empty()) options.Size = IntOption(v, 16);
    if (const std::string_view v = value(oWin); !v.empty()) options.Win = IntOption(v, 0);
}

// The text after the first blank, with the blanks right after it skipped.
std::string_view ParamText(std::string_view line) {
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    const size_t start = line.find_first_not_of(' ', blank);
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// The name unchanged when it begins with sign, else between two of them.
std::string Quoted(std::string_view name, char sign) {
    std::string quoted;
    if (!name.empty() && name[0] == sign) return quoted.assign(name);
    quoted.reserve(name.size() + 2);
    quoted.push_back(sign);
    quoted.append(name);
    quoted.push_back(sign);
    return quoted;
}

// "book／page N行目：", or nothing for a line converted outside a page.
std::string Location(const std::string& book, const std::string& page, int32_t line) {
    if (line == 0) return {};
    return book + plat::J("／") + page + " " + plat::IntToStr(line) + plat::J("行目：");
}

const char* WarningMessage(TConvertWarningKind kind) {
    switch (kind) {
        case TConvertWarningKind::UnknownCommand: return "変換できない行を削除しました";
        case TConvertWarningKind::NothingWritten: return "変換できない指定のため何も出力していません";
        case TConvertWarningKind::ConditionDropped: return "条件を読み取れないため条件なしで変換しました";
        case TConvertWarningKind::EffectDropped: return "効果を読み取れないため効果なしで変換しました";
        case TConvertWarningKind::ChoicesDropped: return "21個目以降の選択肢は変換していません";
        case TConvertWarningKind::ColorDropped: return "色の指定を読み取れないため色の指定なしで変換しました";
    }
    return "";
}

}  // namespace

std::string WarningText(const TConvertWarning& warning) {
    return plat::J("警告：") + Location(warning.Book, warning.Page, warning.Line) + plat::J(WarningMessage(warning.Kind)) + plat::J("「") +
           warning.Text + plat::J("」");
}

// ---------------------------------------------------------------- page and document

std::vector<TConvertWarning> TCommandConvert::ConvertPage(const std::string& book, const std::string& page) {
    Output.Clear();
    Warnings.clear();
    if (!File) return {};
    const int32_t n = File->GetCommandLineCount(book, page);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) lines.push_back(File->GetCommandLine(book, page, i));
    ConvertLines(book, page, lines);
    // The page is changed only once every line has been read, so a failure above leaves it whole.
    for (int32_t i = 0; i < n; ++i) File->DeleteCommandLine(book, page, 0);
    for (const std::string& line : Output.Lines()) File->AppendCommandLine(book, page, line);
    return Warnings;
}

void TCommandConvert::ConvertLines(const std::string& book, const std::string& page,
                                   std::span<const std::string> lines) {
    Output.Clear();
    ConvertEach(book, page, lines);
}

void TCommandConvert::ConvertLinesTo(const std::string& book, const std::string& page,
                                     std::span<const std::string> lines, TLineText& out) {
    sink_ = &out;
    try {
        ConvertEach(book, page, lines);
    } catch (...) {
        sink_ = &lineOut_;
        throw;
    }
    sink_ = &lineOut_;
}

void TCommandConvert::ConvertEach(const std::string& book, const std::string& page,
                                  std::span<const std::string> lines) {
    Warnings.clear();
    book_ = book;
    page_ = page;
    const auto forget = [this] {
        book_.clear();
        page_.clear();
        lineNo_ = 0;
    };
    try {
        for (size_t i = 0; i < lines.size(); ++i) {
            lineNo_ = static_cast<int32_t>(i + 1);
            ConvertLine(lines[i]);
        }
    } catch (const plat::EConvertError& e) {
        const std::string where = Location(book_, page_, lineNo_);
        forget();
        throw plat::EConvertError(where + e.Message());
    }
    forget();
}

void TCommandConvert::UpdateHeader() {
    if (!File) return;
    namespace head = core::headkeys;
    File->WriteBool(head::kZorbel, head::kLegacyMode, true);
    File->WriteInteger(head::kZorbel, head::kConvertVersion, kConvertVersion);
    File->WriteInteger(head::kZorbel, head::kCommandVersion, kConvertCommandVersion);
    File->WriteString(head::kZorbel, head::kFileType, head::kFileTypeValue);
}

bool TCommandConvert::ConvertLine(const std::string& line) {
    using Converter = void (TCommandConvert::*)(const std::string&);
    static constexpr std::pair<std::string_view, Converter> kConverters[] = {
        {"MsgDlg", &TCommandConvert::ConvertMsgDlg},
        {"Graphic", &TCommandConvert::ConvertGraphic},
        {"Music", &TCommandConvert::ConvertMusic},
        {"Sound", &TCommandConvert::ConvertSound},
        {"MusicStop", &TCommandConvert::ConvertMusicStop},
        {"WaitTime", &TCommandConvert::ConvertWaitTime},
        {"FlagCtrl", &TCommandConvert::ConvertFlagCtrl},
        {"SelectDlg", &TCommandConvert::ConvertSelectDlg},
        {"PageJump", &TCommandConvert::ConvertPageJump},
        {"MouseClick", &TCommandConvert::ConvertMouseClick},
        {"ValueCtrl", &TCommandConvert::ConvertValueCtrl},
        {"StringCtrl", &TCommandConvert::ConvertStringCtrl},
        {"ClickAble", &TCommandConvert::ConvertClickAble},
        {"ClickAbleClear", &TCommandConvert::ConvertClickAbleClear},
        {"StrInput", &TCommandConvert::ConvertStrInput},
        {"WindowShow", &TCommandConvert::ConvertWindowShow},
        {"System", &TCommandConvert::ConvertSystem},
    };
    if (line.compare(0, 2, "//") == 0) {
        ConvertComment(line);
        return true;
    }
    const std::string_view name = std::string_view(line).substr(0, line.find(' '));
    for (const auto& [oldName, convert] : kConverters) {
        if (name == oldName) {
            (this->*convert)(line);
            return true;
        }
    }
    // Blank lines carry nothing, so only lines with text are worth a word.
    if (!plat::Trim(line).empty()) Warn(TConvertWarningKind::UnknownCommand, line);
    return false;
}

void TCommandConvert::Convert(const std::string& line, const TBody& body) {
    const OptionSpots spots = FindOptions(line);
    TOptParam options;
    // One unreadable option costs the line that option only, never the rest of the work.
    bool colorUnreadable = false;
    ReadOptions(line, spots, options, &colorUnreadable);
    if (colorUnreadable) Warn(TConvertWarningKind::ColorDropped, line);
    // An IF or IFS that is there but yields no operator (unquoted, or an operator we do not
    // know) would silently make the command unconditional.
    if ((spots[oIf] != std::string_view::npos && options.If.Operator == opNone) ||
        (spots[oIfs] != std::string_view::npos && options.Ifs.Operator == opNone))
        Warn(TConvertWarningKind::ConditionDropped, line);
    AddIfBegin(options);
    TParams params{ParamText(line)};
    body(options, params);
    AddIfEnd(options);
}

void TCommandConvert::Warn(TConvertWarningKind kind, const std::string& line) {
    Warnings.push_back({kind, book_, page_, lineNo_, line});
}

// ---------------------------------------------------------------- line syntax

std::string TCommandConvert::GetParamText(std::string_view line) { return std::string(ParamText(line)); }

std::string_view TCommandConvert::TParams::Next(std::string_view def) {
    size_t lead = 0;
    while (lead < rest.size() && static_cast<unsigned char>(rest[lead]) <= 0x20) ++lead;
    rest.remove_prefix(lead);

    std::string_view value;
    if (!rest.empty() && rest[0] == '"') {
        rest.remove_prefix(1);
        const size_t close = rest.find('"');
        if (close != std::string_view::npos) {
            value = rest.substr(0, close);
            rest.remove_prefix(close + 1);
        }
        const size_t comma = rest.find(',');
        if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
    } else {
        const size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            value = rest.substr(0, comma);
            rest.remove_prefix(comma + 1);
        } else {
            value = rest;
            rest = {};
        }
    }
    if (value.empty() || value[0] == '/') return def;
    return value;
}

std::string TCommandConvert::GetParam(std::string& text, const std::string& def) {
    TParams params{text};
    std::string value(params.Next(def));
    // What is left is always the end of the text.
    text.erase(0, text.size() - params.rest.size());
    return value;
}

std::string TCommandConvert::GetOption(std::string_view text, std::string_view name) {
    std::string key;
    key.append("/").append(name).append(":");
    const size_t at = text.find(key);
    return std::string(OptionValue(text, at == std::string_view::npos ? at : at + key.size()));
}

void TCommandConvert::ClearOptions(TOptParam& options) { options = TOptParam{}; }

void TCommandConvert::ParseOptions(std::string_view line, TOptParam& options) {
    ClearOptions(options);
    ReadOptions(line, FindOptions(line), options);
}

void TCommandConvert::ParseCondition(std::string_view text, TOptIfParam& condition) {
    // The opening percent sign goes; stepping a whole character keeps a stray double-byte
    // character there from leaving half of itself behind.
    const std::string_view rest = text.empty() ? std::string_view() : text.substr(plat::CharLen(text, 0));
    const size_t percent = rest.find('%');
    const size_t nameEnd = percent == std::string_view::npos ? 0 : percent + 1;
    // Both parts are taken before either is stored: text may be one of them.
    std::string variable(1, '%');
    variable.append(rest.substr(0, nameEnd));
    std::string value(nameEnd + 2 < rest.size() ? rest.substr(nameEnd + 2) : std::string_view());
    condition.Operator = OperatorCode(rest.substr(nameEnd, 2));
    condition.Variable = std::move(variable);
    condition.Value = std::move(value);
}

// ---------------------------------------------------------------- output

void TCommandConvert::AddIfBegin(const TOptParam& options) {
    const auto add = [this](const TOptIfParam& condition, bool isString) {
        const OperatorWords& words = kOperators[static_cast<size_t>(condition.Operator)];
        if (isString) {
            AddParam(keys::If::VariableType, keys::If::VariableTypeString);
            AddParamReplaced(keys::If::Variable1, condition.Variable, '%', "$");
            AddParamReplaced(keys::If::Variable2, condition.Value, '%', "$");
            AddParam(keys::If::Compare, words.stringWord);
        } else {
            AddParam(keys::If::VariableType, keys::If::VariableTypeValue);
            AddParam(keys::If::Variable1, condition.Variable);
            AddParam(keys::If::Variable2, condition.Value);
            AddParam(keys::If::Compare, words.valueWord);
        }
        AddLine("@if");
    };
    if (options.If.Operator != opNone) add(options.If, false);
    if (options.Ifs.Operator != opNone) add(options.Ifs, true);
}

void TCommandConvert::AddIfEnd(const TOptParam& options) {
    if (options.Ifs.Operator != opNone) AddLine("@endif");
    if (options.If.Operator != opNone) AddLine("@endif");
}

void TCommandConvert::EndLine() {
    sink_->EndLine();
    if (sink_ == &lineOut_) {
        Output.Add(std::string(lineOut_.Line(0)));
        lineOut_.Clear();
    }
}

void TCommandConvert::AddParam(std::string_view key, std::string_view value) {
    if (sink_ != &lineOut_) {
        sink_->AddParam(key, value);
        return;
    }
    Line().Put(key);
    Line().Put('=');
    Line().Put(value);
    EndLine();
}

void TCommandConvert::AddParamInt(std::string_view key, int64_t value) {
    Line().Put(key);
    Line().Put('=');
    Line().PutInt(value);
    EndLine();
}

void TCommandConvert::AddParamReplaced(std::string_view key, std::string_view value, char from, std::string_view to) {
    Line().Put(key);
    Line().Put('=');
    Line().PutReplaced(value, from, to);
    EndLine();
}

void TCommandConvert::AddLine(std::string_view line) {
    Line().Put(line);
    EndLine();
}

void TCommandConvert::AddArea(std::string_view prefix, const TOptParam& options) {
    // Edges far apart wrap in 32 bits rather than overflow.
    const auto span = [](int32_t from, int32_t to) {
        return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    };
    const auto add = [&](std::string_view edge, int32_t value) {
        Line().Put(prefix);
        Line().Put(edge);
        Line().PutInt(value);
        EndLine();
    };
    add(".Area.Left=", options.PosLeft);
    add(".Area.Top=", options.PosTop);
    add(".Area.Width=", span(options.PosLeft, options.PosRight));
    add(".Area.Height=", span(options.PosTop, options.PosBottom));
}

// ---------------------------------------------------------------- shared text operations

std::string TCommandConvert::ReplaceText(const std::string& text, const std::string& search,
                                         const std::string& replacement) {
    if (search.empty()) return text;
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        out.append(text, from, at - from);
        out += replacement;
        from = at + search.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string TCommandConvert::QuoteValueVar(std::string_view name) { return Quoted(name, '%'); }

std::string TCommandConvert::QuoteStringVar(std::string_view name) { return Quoted(name, '$'); }

bool TCommandConvert::StrToBool(std::string_view text, bool def) {
    return plat::StrToIntDef(text, def ? 1 : 0) != 0;
}

}  // namespace tools::port
