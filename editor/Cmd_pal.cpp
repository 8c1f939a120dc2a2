/*
 * A table indexed by command type decides how each command is edited: with the comment's input
 * query, accepted unchanged, through its own dialog class, or refused. TCommandPalette keeps the
 * palette as plain text lines. Each entry is a "#" title line, then its parameter lines, then a
 * keyword line starting with "@". BuildIndex records the title lines' numbers in Entries after
 * every change in line count, and all entry methods address entries through that index. GetCommand
 * rebuilds a command from an entry and hands it to EditCommand, which looks up the table.
 */
#include "editor/Cmd_pal.h"

#include <algorithm>
#include <string_view>

#include "core/cmd_keys.h"
#include "editor/Cmd_call.h"
#include "editor/Cmd_dyna.h"
#include "editor/Cmd_dync.h"
#include "editor/Cmd_grf.h"
#include "editor/Cmd_if.h"
#include "editor/Cmd_lay.h"
#include "editor/Cmd_mes.h"
#include "editor/Cmd_move.h"
#include "editor/Cmd_mus.h"
#include "editor/Cmd_save.h"
#include "editor/Cmd_sel.h"
#include "editor/Cmd_sou.h"
#include "editor/Cmd_strc.h"
#include "editor/Cmd_stri.h"
#include "editor/Cmd_valc.h"
#include "editor/Cmd_wait.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/streams.h"

namespace editor {

namespace {

// An empty line is never a title or a keyword line.
bool BeginsWith(const std::string& line, char c) { return !line.empty() && line[0] == c; }

// Slot 0 of the table, and the answer for every type outside it.
const TCommandDialogEntry kRefused{TDialogKind::Refuse, nullptr, nullptr};

// One dialog run of the type's form.
template <class TDialog>
bool Launch(TCommandPalette& palette, QWidget* owner, core::TZorbelCommand& command) {
    // One instantiation per dialog class, so each table slot holds a plain function pointer.
    return palette.RunDialog<TDialog>(owner, command);
}

// By type number: how the command of each type is entered and edited.
const std::array<TCommandDialogEntry, core::ctSystem + 1> kDialogs = {{
    kRefused,                                                                      // 0: any other keyword
    {TDialogKind::Rem, nullptr, nullptr},                                          // @rem
    {TDialogKind::Dialog, "TfrmCmdIf", &Launch<TfrmCmdIf>},                        // @if
    {TDialogKind::Accept, nullptr, nullptr},                                       // @else
    {TDialogKind::Accept, nullptr, nullptr},                                       // @endif
    {TDialogKind::Dialog, "TfrmCmdMessageDraw", &Launch<TfrmCmdMessageDraw>},
    {TDialogKind::Dialog, "TfrmCmdGraphicDraw", &Launch<TfrmCmdGraphicDraw>},
    kRefused,                                                                      // @Effect
    {TDialogKind::Dialog, "TfrmCmdMusic", &Launch<TfrmCmdMusic>},
    {TDialogKind::Dialog, "TfrmCmdSound", &Launch<TfrmCmdSound>},
    {TDialogKind::Accept, nullptr, nullptr},                                       // @MusicStop
    {TDialogKind::Dialog, "TfrmCmdValueCtrl", &Launch<TfrmCmdValueCtrl>},
    {TDialogKind::Dialog, "TfrmCmdStringCtrl", &Launch<TfrmCmdStringCtrl>},
    {TDialogKind::Dialog, "TfrmCmdLayerCtrl", &Launch<TfrmCmdLayerCtrl>},
    kRefused,                                                                      // @GraphicCtrl
    {TDialogKind::Dialog, "TfrmCmdWait", &Launch<TfrmCmdWait>},
    {TDialogKind::Dialog, "TfrmCmdSelect", &Launch<TfrmCmdSelect>},
    {TDialogKind::Dialog, "TfrmCmdMove", &Launch<TfrmCmdMove>},
    {TDialogKind::Dialog, "TfrmCmdCall", &Launch<TfrmCmdCall>},
    {TDialogKind::Accept, nullptr, nullptr},                                       // @Return
    {TDialogKind::Dialog, "TfrmCmdDynamicLayer", &Launch<TfrmCmdDynamicLayer>},
    {TDialogKind::Dialog, "TfrmCmdDynamicLayerClear", &Launch<TfrmCmdDynamicLayerClear>},
    kRefused,                                                                      // @WindowShow
    {TDialogKind::Dialog, "TfrmCmdStringInput", &Launch<TfrmCmdStringInput>},
    {TDialogKind::Dialog, "TfrmCmdSaveCtrl", &Launch<TfrmCmdSaveCtrl>},
    {TDialogKind::Accept, nullptr, nullptr},                                       // @System
}};

}  // namespace

const TCommandDialogEntry& CommandDialogFor(int32_t type) {
    // Example: type -1, or ctSystem + 1, gets kRefused; 0 through ctSystem index the table
    // directly.
    if (type < 0 || type >= static_cast<int32_t>(kDialogs.size())) return kRefused;
    return kDialogs[static_cast<size_t>(type)];
}

// ---------------------------------------------------------------- the palette file

bool TCommandPalette::LoadFromFile(const std::filesystem::path& path) {
    // A missing file is not an error: false, and the palette keeps its lines.
    if (!plat::FileExists(path)) return false;
    plat::TMemoryStream bytes;
    bytes.LoadFromFile(path);  // raises before the palette changes
    const std::string_view text(bytes.Memory(), bytes.Bytes().size());
    // Checked before SetText, so a file that would be cut off at the NUL leaves the palette
    // untouched.
    if (text.find('\0') != std::string_view::npos)
        throw plat::EReadError(plat::ToQ(plat::J("コマンドパレット「")) + plat::ShownPath(path) +
                               plat::ToQ(plat::J("」は壊れているため読み込めません。\n"
                                                 "このファイルは上書きせずにそのまま残します。")));
    // The old lines are replaced only after the read and the check have passed; the index must be
    // rebuilt because every line number may have changed.
    Lines.SetText(text);
    BuildIndex();
    return true;
}

void TCommandPalette::SaveToFile(const std::filesystem::path& path) const { Lines.SaveToFile(path); }

// Example: lines "#A", "Text=hi", "@MessageDraw", "#B" give Entries {0, 3} and Count 2. A 129th
// title line stays in Lines and is saved, but it has no entry.
void TCommandPalette::BuildIndex() {
    Count = 0;
    for (int32_t i = 0; i < Lines.Count() && Count < kMaxPaletteEntries; ++i)
        if (BeginsWith(Lines[i], '#')) Entries[static_cast<size_t>(Count++)] = i;
}

// ---------------------------------------------------------------- entries

int32_t TCommandPalette::KeywordLine(int32_t entry) const {
    int32_t line = Entries[static_cast<size_t>(entry)] + 1;
    while (line < Lines.Count() && !BeginsWith(Lines[line], '@')) ++line;
    return line;
}

std::string TCommandPalette::GetTitle(int32_t entry) const {
    if (!InIndex(entry)) return {};
    // substr(1) is always valid, because BuildIndex indexes only lines that start with "#".
    return Lines[Entries[static_cast<size_t>(entry)]].substr(1);
}

bool TCommandPalette::SetTitle(int32_t entry, const std::string& title) {
    if (!InIndex(entry)) return false;
    // No BuildIndex here: the line count is unchanged and the line still starts with "#".
    Lines[Entries[static_cast<size_t>(entry)]] = "#" + title;
    return true;
}

int32_t TCommandPalette::GetCommandType(int32_t entry) const {
    if (!InIndex(entry)) return core::ctUnknown;
    const int32_t line = KeywordLine(entry);
    // An entry with no keyword line has type ctUnknown.
    return line < Lines.Count() ? core::TCommandCtrl::KeywordToType(Lines[line]) : core::ctUnknown;
}

bool TCommandPalette::Add(const std::string& title, const core::TZorbelCommand& command) {
    Lines.Add("#" + title);
    for (const std::string& line : command.Params.Lines()) Lines.Add(line);
    // The keyword goes last, matching the layout KeywordLine scans for. Past 128 titles, the
    // appended lines are stored but not indexed.
    Lines.Add(core::TCommandCtrl::TypeToKeyword(command.Type));
    BuildIndex();
    return true;
}

bool TCommandPalette::Delete(int32_t entry) {
    if (!InIndex(entry)) return false;
    const int32_t first = Entries[static_cast<size_t>(entry)];
    const int32_t last = std::min(KeywordLine(entry), Lines.Count() - 1);
    // Deleting from the end keeps the numbers of the lines still to delete valid.
    for (int32_t i = last; i >= first; --i) Lines.Delete(i);
    BuildIndex();
    return true;
}

bool TCommandPalette::GetCommand(QWidget* owner, int32_t entry, core::TZorbelCommand& command) {
    if (!InIndex(entry)) return false;
    command.Clear();
    const int32_t keyword = KeywordLine(entry);
    // The parameters are exactly the lines strictly between the title and the keyword.
    for (int32_t i = Entries[static_cast<size_t>(entry)] + 1; i < keyword; ++i) command.Params.Add(Lines[i]);
    command.Type = keyword < Lines.Count() ? core::TCommandCtrl::KeywordToType(Lines[keyword]) : core::ctUnknown;
    // The result is the dialog's answer: for example, false for a refused type or a cancelled
    // dialog.
    return EditCommand(owner, command);
}

// ---------------------------------------------------------------- the dispatcher

bool TCommandPalette::CanEdit(int32_t type) {
    const TCommandDialogEntry& entry = CommandDialogFor(type);
    switch (entry.kind) {
        case TDialogKind::Rem:
        case TDialogKind::Accept: return true;
        // A Dialog slot without a launcher cannot be edited.
        case TDialogKind::Dialog: return entry.launch != nullptr;
        case TDialogKind::Refuse: return false;
    }
    // Reached only by a value outside the enumerators.
    return false;
}

bool TCommandPalette::EditCommand(QWidget* owner, core::TZorbelCommand& command) {
    const TCommandDialogEntry& entry = CommandDialogFor(command.Type);
    switch (entry.kind) {
        case TDialogKind::Rem: return EditRem(owner, command);
        case TDialogKind::Accept: return true;
        // Checks the launcher as CanEdit does, so a Dialog slot without one refuses instead of
        // crashing.
        case TDialogKind::Dialog: return entry.launch != nullptr && entry.launch(*this, owner, command);
        case TDialogKind::Refuse: return false;
    }
    return false;
}

bool TCommandPalette::EditRem(QWidget*, core::TZorbelCommand& command) {
    std::string text = command.ReadString(core::cmdkeys::Rem::Text, "");
    // The query starts from the stored comment text; on cancel the command is left unchanged and
    // false is returned.
    if (!plat::Dialogs().InputQuery(plat::J("注釈の入力"), plat::J("この項目はZorbelの動作に影響を与えません。"), text))
        return false;
    command.WriteString(core::cmdkeys::Rem::Text, text);
    return true;
}

}  // namespace editor
