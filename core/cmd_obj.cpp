/*
 * Reads and edits the commands of one page, where each command is its parameter lines followed by
 * a keyword line starting with '@'. Make_CommandCache scans the page once and records, for each
 * keyword line, its line index, type and nesting depth. Every query and edit first rebuilds that
 * cache if a name change, Invalidate or an earlier edit marked it dirty. Edits delete and insert
 * whole line ranges through the file object; command i runs from just after command i-1's keyword
 * line to its own. The clipboard holds raw page lines and pastes them back without parsing.
 */
#include "core/cmd_obj.h"

#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"

namespace core {

namespace {

// Keywords in type order; index + 1 is the type.
const char* const kKeywords[] = {
    "@rem",          "@if",          "@else",       "@endif",        "@MessageDraw",      "@GraphicDraw",
    "@Effect",       "@Music",       "@Sound",      "@MusicStop",    "@ValueCtrl",        "@StringCtrl",
    "@LayerCtrl",    "@GraphicCtrl", "@Wait",       "@Select",       "@Move",             "@Call",
    "@Return",       "@DynamicLayer", "@DynamicLayerClear", "@WindowShow", "@StringInput", "@SaveCtrl",
    "@System",
};
// The last enum value must equal the table's entry count, so adding a keyword without its enum
// value, or the reverse, fails this check.
constexpr int32_t kKeywordCount = static_cast<int32_t>(sizeof(kKeywords) / sizeof(kKeywords[0]));
static_assert(kKeywordCount == ctSystem);

}  // namespace

// ---------------------------------------------------------------- TZorbelCommand

void TZorbelCommand::Clear() {
    // Depth -1 matches what GetCommandDepth returns for an index out of range.
    Type = ctUnknown;
    Depth = -1;
    Params.Clear();
}

std::string TZorbelCommand::ReadString(const std::string& key, const std::string& def) const {
    const int i = Params.IndexOfName(key);
    // A missing key yields def, but a present key with an empty value yields an empty string, not
    // def.
    if (i < 0) return def;
    // The matched name has the key's length, so this is everything behind "key=".
    return Params[i].substr(key.size() + 1);
}

void TZorbelCommand::WriteString(const std::string& key, const std::string& value) {
    // Only the first line whose name matches is replaced, so a later duplicate key stays as it
    // was; with no match the pair goes at the end.
    std::string line = key + "=" + value;
    const int i = Params.IndexOfName(key);
    if (i >= 0)
        Params[i] = std::move(line);
    else
        Params.Add(std::move(line));
}

int32_t TZorbelCommand::ReadInteger(const std::string& key, int32_t def) const {
    // A missing key and a value StrToIntDef cannot parse both fall back to def through this one
    // call.
    return plat::StrToIntDef(ReadString(key, ""), def);
}

void TZorbelCommand::WriteInteger(const std::string& key, int32_t value) { WriteString(key, plat::IntToStr(value)); }

// Any non-zero integer counts as true, so "2" or "-1" read as true; def travels as 1 or 0, so an
// absent key still gives def.
bool TZorbelCommand::ReadBool(const std::string& key, bool def) const { return ReadInteger(key, def ? 1 : 0) != 0; }

void TZorbelCommand::WriteBool(const std::string& key, bool value) { WriteInteger(key, value ? 1 : 0); }

// ---------------------------------------------------------------- TCommandCtrl: page and cache

void TCommandCtrl::SetBookName(const std::string& name) {
    // Setting the same name keeps the cache; a new name marks it dirty so the next query rescans
    // the new page.
    if (name == BookName) return;
    BookName = name;
    CacheDirty = true;
}

void TCommandCtrl::SetPageName(const std::string& name) {
    if (name == PageName) return;
    PageName = name;
    CacheDirty = true;
}

void TCommandCtrl::Invalidate() { CacheDirty = true; }

void TCommandCtrl::EnsureCache() {
    if (CacheDirty) Make_CommandCache();
}

int32_t TCommandCtrl::KeywordToType(const std::string& line) {
    // Exact, case-sensitive match of the whole line, so a keyword followed by any other text reads
    // as ctUnknown.
    for (int32_t t = 0; t < kKeywordCount; ++t)
        if (line == kKeywords[t]) return t + 1;
    return ctUnknown;
}

std::string TCommandCtrl::TypeToKeyword(int32_t type) {
    // Type 0 and anything outside 1..25 are written as "@unknown", which KeywordToType later reads
    // back as ctUnknown.
    if (type < 1 || type > kKeywordCount) return "@unknown";
    return kKeywords[type - 1];
}

int32_t TCommandCtrl::NestLevel(int32_t type, int32_t& level) {
    // Worked: from level 0, @if gets depth 0 and raises level to 1, a command inside gets 1, @else
    // gets 0 like its @if, and @endif lowers level to 0 and gets 0.
    switch (type) {
        case ctIf: return level++;
        case ctElse: return level - 1;
        case ctEndif: return --level;
        default: return level;
    }
}

void TCommandCtrl::Make_CommandCache() {
    // Without a file the dialog shows and the cache stays dirty, so every later query repeats the
    // attempt.
    if (File == nullptr) {
        plat::Dialogs().MessageDlg("Error : Make_CommandCache()\nCan't access \"ZorbelFile\"", plat::MsgKind::Error,
                                   plat::mbOK);
        return;
    }
    const int32_t n = File->GetCommandLineCount(BookName, PageName);
    int32_t count = 0;
    int32_t level = 0;
    for (int32_t j = 0; j < n; ++j) {
        // Lines are trimmed before the '@' test, so indented keywords still count; lines not
        // starting with '@' are parameters of the next keyword line.
        const std::string line = plat::Trim(File->GetCommandLine(BookName, PageName, j));
        if (count == kMaxCommands) {
            plat::Dialogs().MessageDlg(plat::J("１ページあたりのコマンド数が多すぎます"), plat::MsgKind::Error,
                                       plat::mbOK);
            // The first 500 entries describe this page; keep them so the message comes once per build.
            break;
        }
        if (!line.empty() && line[0] == '@') {
            const int32_t type = KeywordToType(line);
            // An unrecognised '@' line still gets an entry with type 0, so it counts as a command
            // and bounds its neighbours' line ranges.
            Cache[static_cast<size_t>(count)] = {j, type, NestLevel(type, level)};
            ++count;
        }
    }
    CacheCount = count;
    CacheDirty = false;
}

int32_t TCommandCtrl::GetCount() {
    EnsureCache();
    return CacheCount;
}

bool TCommandCtrl::InRange(int32_t i) {
    EnsureCache();
    return File != nullptr && i >= 0 && i < CacheCount;
}

int32_t TCommandCtrl::FirstLine(int32_t i) const {
    return i == 0 ? 0 : Cache[static_cast<size_t>(i - 1)].LastLine + 1;
}

int32_t TCommandCtrl::GetCommandDepth(int32_t i) {
    if (!InRange(i)) return -1;
    return Cache[static_cast<size_t>(i)].Depth;
}

// ---------------------------------------------------------------- TCommandCtrl: commands

bool TCommandCtrl::GetCommand(int32_t i, TZorbelCommand& command) {
    if (!InRange(i)) return false;
    const int32_t first = FirstLine(i);
    const int32_t last = Cache[static_cast<size_t>(i)].LastLine;
    // The type is read again from the page line, not from the cache; parameter lines are copied
    // into Params in page order.
    command.Type = KeywordToType(File->GetCommandLine(BookName, PageName, last));
    command.Depth = Cache[static_cast<size_t>(i)].Depth;
    command.Params.Clear();
    for (int32_t j = first; j < last; ++j) command.Params.Add(File->GetCommandLine(BookName, PageName, j));
    return true;
}

void TCommandCtrl::Changed() {
    Modified = true;
    CacheDirty = true;
}

// Each line goes in at the same position, so the page reads the parameters last to first, then
// the keyword.
void TCommandCtrl::InsertLines(int32_t at, const TZorbelCommand& command) {
    File->InsertCommandLine(BookName, PageName, at, TypeToKeyword(command.Type));
    for (const std::string& line : command.Params.Lines()) File->InsertCommandLine(BookName, PageName, at, line);
}

bool TCommandCtrl::AddCommand(const TZorbelCommand& command) {
    // The page must exist; parameters go to the page end in their own order, then the keyword.
    if (GetCount() >= kMaxCommands || File == nullptr) return false;
    int32_t start = 0;
    int32_t end = 0;
    if (!File->FindPage(BookName, PageName, start, end)) return false;
    for (const std::string& line : command.Params.Lines()) File->AppendCommandLine(BookName, PageName, line);
    File->AppendCommandLine(BookName, PageName, TypeToKeyword(command.Type));
    Changed();
    return true;
}

bool TCommandCtrl::InsertCommand(int32_t i, const TZorbelCommand& command) {
    // The limit is checked before the insert, so a page with 499 commands takes one more; InRange
    // needs an existing index, so appending after the last command goes through AddCommand.
    if (GetCount() >= kMaxCommands || !InRange(i)) return false;
    InsertLines(FirstLine(i), command);
    Changed();
    return true;
}

bool TCommandCtrl::SetCommand(int32_t i, const TZorbelCommand& command) {
    if (!InRange(i)) return false;
    const int32_t first = FirstLine(i);
    const int32_t last = Cache[static_cast<size_t>(i)].LastLine;
    // Deleting at first again and again removes last-first+1 lines as later lines shift up; the
    // bounds come from the cache built before this edit.
    for (int32_t k = first; k <= last; ++k) File->DeleteCommandLine(BookName, PageName, first);
    InsertLines(first, command);
    // The cache goes dirty because every later command's line numbers have moved.
    Changed();
    return true;
}

bool TCommandCtrl::DeleteCommand(int32_t i) {
    if (!InRange(i)) return false;
    const int32_t first = FirstLine(i);
    const int32_t last = Cache[static_cast<size_t>(i)].LastLine;
    for (int32_t k = first; k <= last; ++k) File->DeleteCommandLine(BookName, PageName, first);
    Changed();
    return true;
}

// ---------------------------------------------------------------- TCommandCtrl: clipboard

void TCommandCtrl::ClearClipboard() { Clipboard.Clear(); }

int32_t TCommandCtrl::GetClipboardCount() const {
    int32_t count = 0;
    // Counts '@' lines without trimming, unlike the cache scan.
    for (const std::string& line : Clipboard.Lines())
        if (!line.empty() && line[0] == '@') ++count;
    return count;
}

void TCommandCtrl::CopyToClipboard(int32_t i) {
    if (!InRange(i)) return;
    const int32_t last = Cache[static_cast<size_t>(i)].LastLine;
    // Appends without clearing, so successive copies gather several commands until ClearClipboard.
    for (int32_t j = FirstLine(i); j <= last; ++j) Clipboard.Add(File->GetCommandLine(BookName, PageName, j));
}

void TCommandCtrl::PasteBefore(int32_t i) {
    // Refuses once the sum reaches 500: a page of 498 commands with a two-command clipboard is
    // refused.
    if (GetClipboardCount() + GetCount() >= kMaxCommands || !InRange(i)) return;
    const int32_t at = FirstLine(i);
    // Inserting from the last clipboard line backwards at one position keeps the clipboard's order
    // in the page.
    for (int k = Clipboard.Count() - 1; k >= 0; --k) File->InsertCommandLine(BookName, PageName, at, Clipboard[k]);
    Changed();
}

void TCommandCtrl::PasteAtEnd() {
    if (GetClipboardCount() + GetCount() >= kMaxCommands || File == nullptr) return;
    int32_t start = 0;
    int32_t end = 0;
    // FindPage only confirms the page exists; start and end are not used.
    if (!File->FindPage(BookName, PageName, start, end)) return;
    for (const std::string& line : Clipboard.Lines()) File->AppendCommandLine(BookName, PageName, line);
    Changed();
}

}  // namespace core
