/*
 * Reads and writes name=value lines in a plat::TStringList, maps between combo items and an index,
 * builds a time-stamped identifier and switches display modes through the platform display
 * service. The typed getters and setters all go through GetListValue and SetListValue, and
 * booleans travel as the integers 1 and 0.
 */
#include "core/list_helpers.h"

#include <cstdio>

#include "platform/cp932.h"
#include "platform/display.h"
#include "platform/services.h"

namespace core {

namespace {
std::string Line(std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    return line;
}
}  // namespace

std::string GetListValue(const plat::TStringList& list, std::string_view name, std::string_view def) {
    const int i = list.IndexOfName(name);
    if (i < 0) return std::string(def);
    const std::string& line = list[i];
    // A matching name has the same length as the one asked for, so its "=" stands right behind it.
    const size_t start = name.size() + 1;
    // For example name Speed and line Speed=12 give start 6 and the value 12; a line Speed= is
    // exactly 6 long and gives empty text.
    return start < line.size() ? line.substr(start) : std::string();
}

int32_t GetListInteger(const plat::TStringList& list, std::string_view name, int32_t def) {
    // A missing line gives empty text, which StrToIntDef turns into def.
    return plat::StrToIntDef(GetListValue(list, name, ""), def);
}

bool GetListBool(const plat::TStringList& list, std::string_view name, bool def) {
    // def is passed as 1 or 0 so a missing or non-numeric value keeps it; any non-zero number
    // reads as true.
    return GetListInteger(list, name, def ? 1 : 0) != 0;
}

void SetListValue(plat::TStringList& list, std::string_view name, std::string_view value) {
    const int i = list.IndexOfName(name);
    if (i >= 0)
        list.SetString(i, Line(name, value));
    else
        list.Add(Line(name, value));
}

void SetListInteger(plat::TStringList& list, std::string_view name, int32_t value) {
    SetListValue(list, name, plat::IntToStr(value));
}

void SetListBool(plat::TStringList& list, std::string_view name, bool value) {
    SetListValue(list, name, BoolToText(value));
}

void AddListValue(plat::TStringList& list, std::string_view name, std::string_view value) {
    list.Add(Line(name, value));
}

void AddListInteger(plat::TStringList& list, std::string_view name, int32_t value) {
    AddListValue(list, name, plat::IntToStr(value));
}

void AddListBool(plat::TStringList& list, std::string_view name, bool value) {
    AddListValue(list, name, BoolToText(value));
}

bool StrToBoolDef(std::string_view text, bool def) { return plat::StrToIntDef(text, def ? 1 : 0) != 0; }

std::string BoolToText(bool value) { return value ? "1" : "0"; }

bool ComboSelectText(const std::vector<std::string>& items, int& itemIndex, std::string_view text) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            itemIndex = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::string ComboGetText(const std::vector<std::string>& items, int itemIndex) {
    if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= items.size()) return {};
    return items[static_cast<size_t>(itemIndex)];
}

std::string MakeUniqueID() {
    const plat::LocalDateTime now = plat::Now();
    char stamp[96];
    // Each field is zero-padded to two digits and year % 100 keeps the last two, giving twelve
    // characters.
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.year % 100, now.month, now.day, now.hour,
                  now.minute, now.second);
    // The random number is appended without padding, so the identifier's length varies with it.
    return stamp + plat::IntToStr(plat::Random(10000));
}

bool SetDisplayMode(int32_t width, int32_t height) {
    plat::DisplayService& display = plat::Display();
    plat::DisplayMode mode;
    // Starting from the current mode keeps every setting except width and height.
    if (!display.CurrentMode(mode)) return false;
    mode.Width = width;
    mode.Height = height;
    // A mode that fails the test is never passed to ChangeMode.
    if (!display.TestMode(mode)) return false;
    return display.ChangeMode(mode);
}

bool RestoreDisplayMode() { return plat::Display().RestoreMode(); }

}  // namespace core
