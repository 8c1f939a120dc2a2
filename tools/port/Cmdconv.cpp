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

int32_t IntOption(const std::string& value, int32_t def) { return plat::StrToIntDef(value, def); }

// POS: the first three numbers end at the next comma (0 and the text left whole when there is
// none); the fourth is whatever remains.
void ParsePos(std::string text, TOptParam& options) {
    int32_t* const firstThree[] = {&options.PosLeft, &options.PosTop, &options.PosRight};
    for (int32_t* target : firstThree) {
        const size_t comma = text.find(',');
        if (comma == std::string::npos) {
            *target = 0;
            continue;
        }
        *target = IntOption(text.substr(0, comma), 0);
        text.erase(0, comma + 1);
    }
    options.PosBottom = IntOption(text, 0);
}

uint32_t ParseColor(const std::string& value) {
    plat::TColor color = 0;
    if (!plat::TryStringToColor(value, color))
        throw plat::EConvertError(plat::J("色の指定を読み取れません「") + value + plat::J("」"));
    return color;
}

void AddCondition(TCommandConvert& out, const TOptIfParam& condition, bool isString) {
    const OperatorWords& words = kOperators[static_cast<size_t>(condition.Operator)];
    if (isString) {
        out.AddParam(keys::If::VariableType, keys::If::VariableTypeString);
        out.AddParam(keys::If::Variable1, TCommandConvert::ReplaceText(condition.Variable, "%", "$"));
        out.AddParam(keys::If::Variable2, TCommandConvert::ReplaceText(condition.Value, "%", "$"));
        out.AddParam(keys::If::Compare, words.stringWord);
    } else {
        out.AddParam(keys::If::VariableType, keys::If::VariableTypeValue);
        out.AddParam(keys::If::Variable1, condition.Variable);
        out.AddParam(keys::If::Variable2, condition.Value);
        out.AddParam(keys::If::Compare, words.valueWord);
    }
    out.AddLine("@if");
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
    TOptParam options;
    ParseOptions(line, options);
    WarnUnreadConditions(line, options);
    AddIfBegin(options);
    std::string params = GetParamText(line);
    body(options, params);
    AddIfEnd(options);
}

void TCommandConvert::Warn(TConvertWarningKind kind, const std::string& line) {
    Warnings.push_back({kind, book_, page_, lineNo_, line});
}

// An IF or IFS that is there but yields no operator (unquoted, or an operator we do not know)
// would silently make the command unconditional.
void TCommandConvert::WarnUnreadConditions(const std::string& line, const TOptParam& options) {
    const bool ifGiven = line.find("/IF:") != std::string::npos;
    const bool ifsGiven = line.find("/IFS:") != std::string::npos;
    if ((ifGiven && options.If.Operator == opNone) || (ifsGiven && options.Ifs.Operator == opNone))
        Warn(TConvertWarningKind::ConditionDropped, line);
}

// ---------------------------------------------------------------- line syntax

std::string TCommandConvert::GetParamText(const std::string& line) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return {};
    const size_t start = line.find_first_not_of(' ', blank);
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::string TCommandConvert::GetParam(std::string& text, const std::string& def) {
    size_t lead = 0;
    while (lead < text.size() && static_cast<unsigned char>(text[lead]) <= 0x20) ++lead;
    text.erase(0, lead);

    std::string value;
    if (!text.empty() && text[0] == '"') {
        text.erase(0, 1);
        const size_t close = text.find('"');
        if (close != std::string::npos) {
            value = text.substr(0, close);
            text.erase(0, close + 1);
        }
        const size_t comma = text.find(',');
        if (comma != std::string::npos) text.erase(0, comma + 1);
    } else {
        const size_t comma = text.find(',');
        if (comma != std::string::npos) {
            value = text.substr(0, comma);
            text.erase(0, comma + 1);
        } else {
            value = std::move(text);
            text.clear();
        }
    }
    if (value.empty() || value[0] == '/') return def;
    return value;
}

std::string TCommandConvert::GetOption(const std::string& text, const std::string& name) {
    const std::string key = "/" + name + ":";
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t start = at + key.size();
    const size_t quote = text.find('"', start);
    if (quote == std::string::npos) return {};
    return text.substr(start, quote - start);
}

void TCommandConvert::ClearOptions(TOptParam& options) { options = TOptParam{}; }

void TCommandConvert::ParseOptions(const std::string& line, TOptParam& options) {
    ClearOptions(options);
    if (const std::string v = GetOption(line, "IF"); !v.empty()) ParseCondition(v, options.If);
    if (const std::string v = GetOption(line, "IFS"); !v.empty()) ParseCondition(v, options.Ifs);
    options.Time = IntOption(GetOption(line, "TIME"), 0);
    options.TimeHide = IntOption(GetOption(line, "TIMEHIDE"), 0);
    if (const std::string v = GetOption(line, "POS"); !v.empty()) ParsePos(v, options);
    if (const std::string v = GetOption(line, "COLOR"); !v.empty()) options.Color = ParseColor(v);
    if (const std::string v = GetOption(line, "SIZE"); !v.empty()) options.Size = IntOption(v, 16);
    if (const std::string v = GetOption(line, "WIN"); !v.empty()) options.Win = IntOption(v, 0);
}

void TCommandConvert::ParseCondition(const std::string& text, TOptIfParam& condition) {
    // The opening percent sign goes; stepping a whole character keeps a stray double-byte
    // character there from leaving half of itself behind.
    const std::string rest = text.empty() ? std::string() : text.substr(plat::CharLen(text, 0));
    const size_t percent = rest.find('%');
    const size_t nameEnd = percent == std::string::npos ? 0 : percent + 1;
    condition.Variable = "%" + rest.substr(0, nameEnd);
    const std::string symbol = rest.substr(nameEnd, 2);
    condition.Value = nameEnd + 2 < rest.size() ? rest.substr(nameEnd + 2) : std::string();
    condition.Operator = OperatorCode(symbol);
}

// ---------------------------------------------------------------- output

void TCommandConvert::AddIfBegin(const TOptParam& options) {
    if (options.If.Operator != opNone) AddCondition(*this, options.If, false);
    if (options.Ifs.Operator != opNone) AddCondition(*this, options.Ifs, true);
}

void TCommandConvert::AddIfEnd(const TOptParam& options) {
    if (options.Ifs.Operator != opNone) AddLine("@endif");
    if (options.If.Operator != opNone) AddLine("@endif");
}

void TCommandConvert::AddParam(std::string_view key, std::string_view value) {
    // One allocation per line: a converted script writes several lines for each old one.
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append(1, '=').append(value);
    Output.Add(std::move(line));
}

void TCommandConvert::AddLine(const std::string& line) { Output.Add(line); }

void TCommandConvert::AddArea(const std::string& prefix, const TOptParam& options) {
    // Edges far apart wrap in 32 bits rather than overflow.
    const auto span = [](int32_t from, int32_t to) {
        return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
    };
    AddParam(prefix + ".Area.Left", plat::IntToStr(options.PosLeft));
    AddParam(prefix + ".Area.Top", plat::IntToStr(options.PosTop));
    AddParam(prefix + ".Area.Width", plat::IntToStr(span(options.PosLeft, options.PosRight)));
    AddParam(prefix + ".Area.Height", plat::IntToStr(span(options.PosTop, options.PosBottom)));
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

std::string TCommandConvert::QuoteValueVar(const std::string& name) {
    return !name.empty() && name[0] == '%' ? name : "%" + name + "%";
}

std::string TCommandConvert::QuoteStringVar(const std::string& name) {
    return !name.empty() && name[0] == '$' ? name : "$" + name + "$";
}

bool TCommandConvert::StrToBool(const std::string& text, bool def) {
    return plat::StrToIntDef(text, def ? 1 : 0) != 0;
}

}  // namespace tools::port
