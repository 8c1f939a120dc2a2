/*
 * Holds the document's number and text variables as two string lists of name=value lines and
 * evaluates the names used in messages and command operands. The editor side fills the lists from
 * head blocks ValueFlag and StringFlag through Refresh, which reloads a list only after Invalidate
 * or a Define or Delete call has marked it stale. The player side reads and writes the same lists.
 * Names starting with @ are computed from the clock, the random generator or the document instead,
 * and writes to them are dropped. ExpandMessage replaces $name$ and then %name% in a text, and
 * SaveToArchive and LoadFromArchive carry both lists as archive members.
 */
#include "core/var_ctrl.h"

#include <string_view>

#include "core/archive/sfileex_stream.h"
#include "core/head_keys.h"
#include "core/list_helpers.h"
#include "core/zorbel_file.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace core {

namespace {

using headkeys::kStringFlag;
using headkeys::kValueFlag;
// Member names of the two lists inside an archive; SaveToArchive and LoadFromArchive must agree on
// them.
const char kValueMember[] = "valuevar.info";
const char kStringMember[] = "stringvar.info";

// The system names in code page 932, converted once.
struct SystemNames {
    std::string random = plat::J("@乱数");
    std::string elapsed = plat::J("@経過時間");
    std::string ymd = plat::J("@年月日");
    std::string year = plat::J("@年");
    std::string month = plat::J("@月");
    std::string day = plat::J("@日");
    std::string hms = plat::J("@時分秒");
    std::string hour = plat::J("@時");
    std::string minute = plat::J("@分");
    std::string second = plat::J("@秒");
    std::string weekday = plat::J("@曜日");
    std::string weekdays[7] = {plat::J("日"), plat::J("月"), plat::J("火"), plat::J("水"),
                               plat::J("木"), plat::J("金"), plat::J("土")};
    std::string dollarError = plat::J("メッセージ解析エラー：\"$\"の数が合いません。");
    std::string percentError = plat::J("メッセージ解析エラー：\"%\"の数が合いません。");
};

const SystemNames& Names() {
    // Built on first use and kept, so each conversion runs once per program.
    static const SystemNames names;
    return names;
}

bool IsSystemName(std::string_view name) { return !name.empty() && name[0] == '@'; }

// "@" head ":" key → head and key; false when the name has no ":".
bool SplitHeadKey(const std::string& name, std::string& head, std::string& key) {
    // The search starts at index 1, after the @; for example @Zorbel:Title gives head Zorbel and
    // key Title.
    const size_t colon = plat::FindChar(name, ':', 1);
    if (colon == std::string::npos) return false;
    head = name.substr(1, colon - 1);
    key = name.substr(colon + 1);
    return true;
}

// The text between an operand's first and last character; empty when it has only one, so a
// lone sign never reaches past the text.
std::string InnerName(const std::string& operand) {
    size_t last = 0;
    // last ends at the start of the final character, so a double-byte closing character is cut
    // whole; for example %hp% gives last 3 and the name hp.
    for (size_t pos = 0; pos < operand.size(); pos = plat::NextChar(operand, pos)) last = pos;
    return last == 0 ? std::string() : operand.substr(1, last - 1);
}

// The next single-byte sign at or after from (a character boundary); never a trail byte.
size_t FindSign(std::string_view text, char sign, size_t from) {
    for (size_t pos = from; pos < text.size(); pos = plat::NextChar(text, pos))
        if (text[pos] == sign && plat::CharLen(text, pos) == 1) return pos;
    return std::string_view::npos;
}

// One expansion pass: every sign-name-sign is replaced by lookup(name). False on an unmatched sign.
template <typename Lookup>
bool ExpandPass(const std::string& text, char sign, Lookup lookup, std::string& out) {
    out.clear();
    size_t pos = 0;
    for (;;) {
        const size_t open = FindSign(text, sign, pos);
        if (open == std::string::npos) break;
        // Each check compares against the room left, kMaxTextLength - out.size(), which cannot
        // underflow because out never grows past the limit.
        if (open - pos > kMaxTextLength - out.size()) throw ETextTooLong();
        out.append(text, pos, open - pos);
        const size_t close = FindSign(text, sign, open + 1);
        // An opening sign with no partner fails the whole pass, as in a$b.
        if (close == std::string::npos) return false;
        const std::string value = lookup(text.substr(open + 1, close - open - 1));
        if (value.size() > kMaxTextLength - out.size()) throw ETextTooLong();
        out += value;
        // Scanning resumes after the closing sign, so text taken from a value is never scanned
        // again in this pass.
        pos = close + 1;
    }
    if (text.size() - pos > kMaxTextLength - out.size()) throw ETextTooLong();
    out.append(text, pos, std::string::npos);
    return true;
}

std::string WithSigns(const std::string& name, char sign, bool decorate) {
    return decorate ? sign + name + sign : name;
}

}  // namespace

ETextTooLong::ETextTooLong()
    : plat::Exception(plat::J("文字列が長すぎます：変数を展開した文字列が上限の16MiBを超えるため、"
                              "このコマンドは実行しませんでした")) {}

// StartTick is the base of the elapsed-seconds system value; ScriptFile is the value @ScriptFile
// returns.
TVariableCtrl::TVariableCtrl()
    : ValueList(std::make_unique<plat::TStringList>()),
      TextList(std::make_unique<plat::TStringList>()),
      ScriptFile("unknown file"),
      StartTick(plat::GetTickCount()) {}

TVariableCtrl::~TVariableCtrl() = default;

void TVariableCtrl::Invalidate() {
    // Only marks the lists; the head blocks are read again at the next Refresh.
    TextListStale = true;
    ValueListStale = true;
}

// ---- editor: lists and declarations ----

void TVariableCtrl::Refresh() {
    // Without a document both lists keep whatever they hold.
    if (!File) return;
    if (ValueListStale) {
        File->GetHeadKeys(kValueFlag, *ValueList);
        ValueListStale = false;
    }
    if (TextListStale) {
        File->GetHeadKeys(kStringFlag, *TextList);
        TextListStale = false;
    }
    // Read on every Refresh, even when both lists are current, so a changed bound for the random
    // system value takes effect at once.
    RandomFlagMax = File->ReadInteger(headkeys::kZorbel, headkeys::kRandomFlagMax, headkeys::kRandomFlagMaxDefault);
}

void TVariableCtrl::FilterVarList(const plat::TStringList& names, plat::TStringList& list,
                                  TVariableListOption option, char sign) const {
    for (const std::string& line : names.Lines()) {
        const size_t slash = plat::FindChar(line, '/');
        std::string name;
        // A line without / is plain, and one starting with / is scoped and listed without the /. A
        // / anywhere else drops the line whatever the options. For example /hp with Scoped and
        // Decorate gives %hp%.
        if (slash == std::string::npos) {
            if (!option.Plain) continue;
            name = line;
        } else {
            if (!option.Scoped || slash != 0) continue;
            name = line.substr(1);
        }
        list.Add(WithSigns(name, sign, option.Decorate));
    }
}

void TVariableCtrl::AddSystemValueVars(plat::TStringList& list, TVariableListOption option) const {
    const SystemNames& n = Names();
    // Ten number names, appended after the document's own in GetValueVarList.
    for (const std::string* name : {&n.random, &n.ymd, &n.year, &n.month, &n.day, &n.hms, &n.hour,
                                    &n.minute, &n.second, &n.elapsed})
        list.Add(WithSigns(*name, '%', option.Decorate));
}

void TVariableCtrl::AddSystemStringVars(plat::TStringList& list, TVariableListOption option) const {
    list.Add(WithSigns(Names().weekday, '$', option.Decorate));
}

void TVariableCtrl::GetValueVarList(plat::TStringList& list, TVariableListOption option) {
    Refresh();
    // The list is cleared before filling, so callers get only the names from this call.
    list.Clear();
    FilterVarList(*ValueList, list, option, '%');
    if (option.System) AddSystemValueVars(list, option);
}

void TVariableCtrl::GetStringVarList(plat::TStringList& list, TVariableListOption option) {
    Refresh();
    list.Clear();
    FilterVarList(*TextList, list, option, '$');
    if (option.System) AddSystemStringVars(list, option);
}

void TVariableCtrl::DefineValueVar(const std::string& name, int32_t value) {
    if (!File) return;
    File->WriteString(kValueFlag, name, plat::IntToStr(value));
    // Marks the list stale so the next Refresh reads the head block again and picks up the new
    // declaration.
    ValueListStale = true;
}

void TVariableCtrl::DefineStringVar(const std::string& name, const std::string& value) {
    if (!File) return;
    File->WriteString(kStringFlag, name, value);
    TextListStale = true;
}

void TVariableCtrl::DeleteValueVar(const std::string& name) {
    if (!File) return;
    File->DeleteKey(kValueFlag, name);
    ValueListStale = true;
}

void TVariableCtrl::DeleteStringVar(const std::string& name) {
    if (!File) return;
    File->DeleteKey(kStringFlag, name);
    TextListStale = true;
}

// ---- values ----

int32_t TVariableCtrl::GetSystemValue(const std::string& name) {
    const SystemNames& n = Names();
    if (name == n.random) return plat::Random(RandomFlagMax);
    // Whole seconds since construction, when StartTick was taken.
    if (name == n.elapsed) return static_cast<int32_t>((plat::GetTickCount() - StartTick) / 1000u);
    if (name == "@Version") return 3100;
    if (name == "@CommandVersion") return 19;

    const bool isDate = name == n.ymd || name == n.year || name == n.month || name == n.day;
    const bool isTime = name == n.hms || name == n.hour || name == n.minute || name == n.second;
    if (isDate || isTime) {
        const plat::LocalDateTime t = plat::Now();
        // Unsigned so that no calendar value can overflow into undefined behaviour.
        const auto compose = [](int a, int b, int c) {
            // For example hour 9, minute 5 and second 7 give 90507; a four-digit year gives an
            // eight-digit date.
            return static_cast<int32_t>(static_cast<uint32_t>(a) * 10000u + static_cast<uint32_t>(b) * 100u +
                                        static_cast<uint32_t>(c));
        };
        if (name == n.ymd) return compose(t.year, t.month, t.day);
        if (name == n.year) return t.year;
        if (name == n.month) return t.month;
        if (name == n.day) return t.day;
        if (name == n.hms) return compose(t.hour, t.minute, t.second);
        if (name == n.hour) return t.hour;
        if (name == n.minute) return t.minute;
        return t.second;
    }

    std::string head, key;
    // Any other @ name with a colon reads the document's head block directly, with 0 as the
    // default.
    if (File && SplitHeadKey(name, head, key)) return File->ReadInteger(head, key, 0);
    return 0;
}

std::string TVariableCtrl::GetSystemText(const std::string& name) {
    const SystemNames& n = Names();
    if (name == n.weekday) {
        const int wd = plat::Now().weekday;
        // Weekday 0 maps to the first name of the table; a value outside 0 to 6 gives empty text.
        return wd >= 0 && wd < 7 ? n.weekdays[wd] : std::string();
    }
    if (name == "@ScriptFile") return ScriptFile;
    std::string head, key;
    if (File && SplitHeadKey(name, head, key)) return File->ReadString(head, key, "");
    return {};
}

int32_t TVariableCtrl::Get_Value(const std::string& name) {
    if (IsSystemName(name)) return GetSystemValue(name);
    // Names without @ come from the list, with 0 for a missing or non-numeric value.
    return GetListInteger(*ValueList, name, 0);
}

std::string TVariableCtrl::Get_Text(const std::string& name) {
    if (IsSystemName(name)) return GetSystemText(name);
    return GetListValue(*TextList, name, "");
}

std::string TVariableCtrl::ExpandMessage(const std::string& text, bool& error) {
    std::string strings;
    // Text variables are expanded first, so a text value holding %name% is expanded by the second
    // pass as well.
    if (!ExpandPass(text, '$', [this](const std::string& name) { return Get_Text(name); }, strings)) {
        error = true;
        // On an unmatched sign the error text is returned in place of the message, and error is
        // set.
        return Names().dollarError;
    }
    std::string result;
    if (!ExpandPass(strings, '%', [this](const std::string& name) { return plat::IntToStr(Get_Value(name)); },
                    result)) {
        error = true;
        return Names().percentError;
    }
    error = false;
    return result;
}

// ---- player ----

int32_t TVariableCtrl::EvalValue(const std::string& operand) {
    // %hp% reads variable hp; anything else is taken as a number, and gives 0 when it is not one.
    if (!operand.empty() && operand[0] == '%') return Get_Value(InnerName(operand));
    return plat::StrToIntDef(operand, 0);
}

std::string TVariableCtrl::EvalText(const std::string& text) {
    bool error = false;
    // The error flag is dropped, so a faulty text yields the error message itself.
    return ExpandMessage(text, error);
}

void TVariableCtrl::Set_Value(const std::string& operand, int32_t value) {
    // Only an operand in % signs names a variable; any other is reported in a message box and
    // nothing is stored.
    if (operand.empty() || operand[0] != '%') {
        plat::Dialogs().ShowMessage("debug - TVariableCtrl::Set_Value()\r\nsyntax error : VarName=" + operand);
        return;
    }
    WriteValue(InnerName(operand), value);
}

void TVariableCtrl::Set_Text(const std::string& operand, const std::string& text) {
    if (operand.empty() || operand[0] != '$') {
        plat::Dialogs().ShowMessage("debug - TVariableCtrl::Set_Text()\r\nsyntax error : VarName=" + operand);
        return;
    }
    WriteText(InnerName(operand), text);
}

void TVariableCtrl::WriteValue(const std::string& name, int32_t value) {
    // Writes to @ names are dropped without notice.
    if (IsSystemName(name)) return;
    SetListValue(*ValueList, name, plat::IntToStr(value));
}

void TVariableCtrl::WriteText(const std::string& name, const std::string& text) {
    // The length is checked before the @ test, so an over-long text throws even for a system name.
    if (text.size() > kMaxTextLength) throw ETextTooLong();
    if (IsSystemName(name)) return;
    SetListValue(*TextList, name, text);
}

void TVariableCtrl::DumpValues(plat::TStringList& list) const { list.AddStrings(*ValueList); }

void TVariableCtrl::DumpTexts(plat::TStringList& list) const { list.AddStrings(*TextList); }

bool TVariableCtrl::SaveToArchive(SatchelWriter& writer) const {
    // A member that could not be written makes the save a failure, not a silent loss.
    const int values = SFileEx_AddStrings(writer, *ValueList, kValueMember);
    const int texts = SFileEx_AddStrings(writer, *TextList, kStringMember);
    // Both members are written before the result is tested, so a failed first member does not skip
    // the second.
    return values != 0 && texts != 0;
}

bool TVariableCtrl::LoadFromArchive(SatchelReader& reader) {
    // A member that is missing keeps the list as it was.
    SFileEx_LoadStrings(kValueMember, *ValueList, reader);
    SFileEx_LoadStrings(kStringMember, *TextList, reader);
    return true;
}

}  // namespace core
