// The user palette and the dialog dispatcher. The palette keeps commands the author stored under
// a title, with all their parameters, in "cmdpalet.dat" beside the document; the dispatcher runs
// the dialog of a command's type (or the comment's input query) for every command the author
// enters or edits.
#ifndef EDITOR_CMD_PAL_H
#define EDITOR_CMD_PAL_H

#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/cmd_obj.h"
#include "editor/Dlg_place.h"
#include "platform/strings.h"

namespace editor {

class TZorbelCtrl;

inline constexpr char kPaletteFileName[] = "cmdpalet.dat";
inline constexpr int32_t kMaxPaletteEntries = 128;

// How the dispatcher handles a command type.
enum class TDialogKind {
    Rem,       // the comment's input query
    Accept,    // a command without parameters: accepted at once, unchanged
    Dialog,    // the type's own dialog form
    Refuse,    // nothing can edit it: refused
};

class TCommandPalette;
// Runs one type's dialog for one command; true on OK.
using TDialogLauncher = bool (*)(TCommandPalette& palette, QWidget* owner, core::TZorbelCommand& command);

struct TCommandDialogEntry {
    TDialogKind kind = TDialogKind::Refuse;
    const char* form = nullptr;       // the dialog's class, for a Dialog entry
    TDialogLauncher launch = nullptr;  // runs the form of a Dialog entry
};

// The dispatcher's entry for a type (any number: unknown ones are refused).
const TCommandDialogEntry& CommandDialogFor(int32_t type);

class TCommandPalette {
public:
    // When a file exists at path: its lines replace the palette's, true; else false, unchanged.
    // A file that cannot be read, or holds a NUL byte (its text would end there and the rest be
    // lost at the next save), raises plat::EReadError and leaves the palette unchanged.
    bool LoadFromFile(const std::filesystem::path& path);
    // Writes every line (also none) through a temporary file; raises with the cause.
    void SaveToFile(const std::filesystem::path& path) const;
    // Records the first 128 lines that begin with "#".
    void BuildIndex();

    // Entries outside the index give the empty title, type 0 or false.
    std::string GetTitle(int32_t entry) const;
    bool SetTitle(int32_t entry, const std::string& title);
    int32_t GetCommandType(int32_t entry) const;
    // Appends "#" + title, the command's parameter lines and its keyword; always true.
    bool Add(const std::string& title, const core::TZorbelCommand& command);
    bool Delete(int32_t entry);
    // Fills the (cleared) command from the entry and runs its dialog.
    bool GetCommand(QWidget* owner, int32_t entry, core::TZorbelCommand& command);

    // The dispatcher: runs the dialog of the command's type; true when the author confirmed it.
    bool EditCommand(QWidget* owner, core::TZorbelCommand& command);
    // Whether EditCommand can do anything for the type: false for the types nothing edits.
    static bool CanEdit(int32_t type);
    bool EditRem(QWidget* owner, core::TZorbelCommand& command);
    // One dialog run: created with the owner, given the controller, centred, run and freed, also
    // when Execute raises.
    template <class TDialog>
    bool RunDialog(QWidget* owner, core::TZorbelCommand& command) {
        auto dialog = std::make_unique<TDialog>(owner);
        dialog->ZorbelCtrl = ZorbelCtrl;
        CenterOnOwnerWhenShown(owner, *dialog);
        return dialog->Execute(command);
    }

    TZorbelCtrl* ZorbelCtrl = nullptr;         // not owned
    core::TCommandCtrl* CommandCtrl = nullptr;  // not owned
    plat::TStringList Lines;
    int32_t Count = 0;
    std::array<int32_t, kMaxPaletteEntries> Entries{};

private:
    bool InIndex(int32_t entry) const { return entry >= 0 && entry < Count; }
    // The line of the entry's keyword (the first line beginning with "@" after its title), or
    // the number of lines when there is none.
    int32_t KeywordLine(int32_t entry) const;
};

}  // namespace editor

#endif
