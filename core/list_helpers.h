// Small helpers many units share: name=value lines in a string list (save-file members, the
// player's settings, stack frames), the editor's combo-box lookups, the identifier of the
// document stamps and the display-mode switch of the player's full screen.
#ifndef CORE_LIST_HELPERS_H
#define CORE_LIST_HELPERS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings.h"

namespace core {

// Names match without regard to ASCII letter case and the first matching line counts; the value
// is everything behind the name's "=", further "=" included.
std::string GetListValue(const plat::TStringList& list, std::string_view name, std::string_view def);
int32_t GetListInteger(const plat::TStringList& list, std::string_view name, int32_t def);
bool GetListBool(const plat::TStringList& list, std::string_view name, bool def);

// Replace the matching line by name "=" value (the name spelled as passed), else append it.
void SetListValue(plat::TStringList& list, std::string_view name, std::string_view value);
void SetListInteger(plat::TStringList& list, std::string_view name, int32_t value);
void SetListBool(plat::TStringList& list, std::string_view name, bool value);

// Append name "=" value without looking for an existing line.
void AddListValue(plat::TStringList& list, std::string_view name, std::string_view value);
void AddListInteger(plat::TStringList& list, std::string_view name, int32_t value);
void AddListBool(plat::TStringList& list, std::string_view name, bool value);

// The text as an integer, def when it is none; true when not 0.
bool StrToBoolDef(std::string_view text, bool def);
// "1" or "0".
std::string BoolToText(bool value);

// A combo box as the helpers see it: its items and the selected index (-1: none). The editor's
// Qt combos hand over their items and take the index back.
// Selects the first item equal to text (exact); false and itemIndex unchanged when none is.
bool ComboSelectText(const std::vector<std::string>& items, int& itemIndex, std::string_view text);
// The selected item's text, empty when nothing (or nothing valid) is selected.
std::string ComboGetText(const std::vector<std::string>& items, int itemIndex);

// The local date and time as "yymmddhhnnss" followed by a pseudo-random number 0 to 9999
// without leading zeros.
std::string MakeUniqueID();

// Full screen on: the current mode with only its pixel size changed, tested, then set.
// True only when all three steps succeed.
bool SetDisplayMode(int32_t width, int32_t height);
// Full screen off: the display's stored mode again.
bool RestoreDisplayMode();

}  // namespace core

#endif
