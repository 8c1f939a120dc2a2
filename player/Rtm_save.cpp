// The main window's @SaveCtrl: the author's values, value files and full saves.
#include "core/cmd_keys.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "player/Rtm_main.h"

namespace player {

namespace keys = core::cmdkeys;

namespace {

// The file commands, with how Open opens the file (-1: not Open).
struct FileCommand {
    // The @SaveCtrl command word this entry answers to.
    const char* word;
    // Passed to TSaveSystem::Open; -1 sends the word to AutoSave or AutoLoad instead.
    int32_t openMode;
};
// ExecSaveCtrl scans these in order, and the first entry whose word matches handles the command.
constexpr FileCommand kFileCommands[] = {
    {keys::SaveCtrl::CommandOpen, omRead},      {keys::SaveCtrl::CommandCreate, omCreate},
    {keys::SaveCtrl::CommandAppend, omAppend},  {keys::SaveCtrl::CommandAutoSave, -1},
    {keys::SaveCtrl::CommandAutoLoad, -1},
};

}  // namespace

// Returns 1 when the command is handled, even when it only reports a bad file name. It returns 0
// after the warning about a bad target variable, and for a word it does not know.
int TfrmMain::ExecSaveCtrl(const core::TZorbelCommand& command) {
    namespace sc = keys::SaveCtrl;
    TSaveSystem& saves = *SaveSystem;
    core::TVariableCtrl& variables = *AccessControl->Variables;
    const std::string what = command.ReadString(sc::Command, sc::CommandDefault);
    if (what == sc::CommandLoadValue) {
        const std::string target = command.ReadString(sc::Variable, sc::TextDefault);
        // An empty target gives '\0', which fails the check below and leads to the warning.
        const char sign = target.empty() ? '\0' : target[0];
        if (sign != '%' && sign != '$') {
            plat::Dialogs().MessageDlg(plat::J("セーブコントロール：\n代入先の変数名が不正です"), plat::MsgKind::Warning,
                                       plat::mbOK);
            return 0;
        }
        const std::string value = saves.ReadValue(command.ReadString(sc::Key, sc::TextDefault));
        // A stored value that is not an integer becomes 0 in a '%' variable.
        if (sign == '%')
            variables.Set_Value(target, plat::StrToIntDef(value, 0));
        else
            variables.Set_Text(target, value);
        return 1;
    }
    if (what == sc::CommandSaveValue) {
        // The value text is evaluated before it is written.
        saves.WriteValue(command.ReadString(sc::Key, sc::TextDefault),
                         variables.EvalText(command.ReadString(sc::Value, sc::TextDefault)));
        return 1;
    }
    if (what == sc::CommandClose) {
        saves.Close();
        return 1;
    }
    // These five words share the file-name check and the folder check before anything is opened or
    // saved.
    for (const FileCommand& file : kFileCommands) {
        if (what != file.word) continue;
        const std::string name = command.ReadString(sc::FileName, sc::TextDefault);
        // The work names a file of its data folder, and nothing else.
        if (!TSaveSystem::IsSaveFileName(name)) {
            saves.Report(plat::J("SaveCtrl ") + what + plat::J("：ファイル名「") + name +
                         plat::J("」はデータフォルダのファイル名ではないため、何もしません"));
            return 1;
        }
        const std::filesystem::path path = AccessControl->DataFile(name);
        // An empty path means the name resolves outside the work's folder.
        if (path.empty()) {
            saves.ReportFailure(plat::EFOpenError(plat::J("SaveCtrl ") + what + plat::J("：ファイル「") + name +
                                                  plat::J("」の場所は作品のフォルダの外にあるため、読み書きしません")));
            return 1;
        }
        // Open, Create and Append differ only in the mode given to Open.
        if (file.openMode >= 0)
            saves.Open(path, file.openMode);
        else if (what == sc::CommandAutoSave)
            saves.AutoSave(path);
        else
            saves.AutoLoad(path);
        return 1;
    }
    // None of the command words matched.
    return 0;
}

}  // namespace player
