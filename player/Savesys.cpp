/*
 * Keeps two string lists, the settings list System and the save-value list SaveValues, and moves
 * them and the full state of play to and from archives. Value files follow an Open, Write or Read,
 * Close order. OpenWrite only records the target, and Close writes it through WritePending,
 * StartArchive and FinishArchive inside plat::ReplaceFile. AutoSave gathers the thumbnail,
 * process, screen, music and variable state into one archive, while AutoLoad reads and checks
 * every member into a TLoadedSave before any of it touches the running play. Mode picks which list
 * ReadValue and WriteValue use, and write failures raise plat::EWriteError, which the callers
 * catch and report.
 */
#include "player/Savesys.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "core/archive/sfileex_stream.h"
#include "core/cmd_obj.h"
#include "core/head_keys.h"
#include "core/list_helpers.h"
#include "core/zorbel_file.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/services.h"
#include "player/Mus_ctrl.h"
#include "player/Scrnctrl.h"
#include "player/Scrnsave.h"
#include "player/Za_ctrl.h"

namespace player {

namespace fs = std::filesystem;
namespace head = core::headkeys;

namespace {

// AutoSave writes these keys into SaveValues next to the author's values; AutoLoad refuses a save
// whose version key reads 2 or more, and a missing version key counts as kSaveVersion.
constexpr char kVersion[] = "SaveSystem.Version";
constexpr char kZorbelId[] = "SaveSystem.ZorbelID";
constexpr char kBuildId[] = "SaveSystem.BuildID";
constexpr char kSaveDate[] = "Supplement.SaveDate";
constexpr int32_t kSaveVersion = 1;

// Keys of the System list, read by LoadSystemSettings and written by SaveSystemSettings;
// LoadSystemSettings gives each a default when it is absent.
constexpr char kUseMusic[] = "System.UseMusic";
constexpr char kUseSound[] = "System.UseSound";
constexpr char kMusicVolume[] = "System.MusicVolume";
constexpr char kSoundVolume[] = "System.SoundVolume";
constexpr char kLeft[] = "System.Left";
constexpr char kTop[] = "System.Top";
constexpr char kFont[] = "System.Font";


// Archive entries holding the two variable lists of a full save, read back by ReadFullSave after
// the stack entry.
constexpr char kValueVarsEntry[] = "valuevar.info";
constexpr char kTextVarsEntry[] = "stringvar.info";

// Size in pixels the thumbnail is scaled to, ignoring the window's aspect ratio.
constexpr int kThumbnailWidth = 80;
constexpr int kThumbnailHeight = 60;

std::string DefaultFontName() { return plat::J("ＭＳ ゴシック"); }

// The system's short date and long time.
std::string SaveDateText() {
    // The hour is not zero-padded and the other fields are, so seven minutes and two seconds past
    // nine reads as 9:07:02 after the date part.
    const plat::LocalDateTime now = plat::Now();
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    return text;
}

// Builds the message from the target's shown path and, when error is nonzero, the system's text
// for that errno value; it never returns, so the throw unwinds out of ReplaceFile's callback.
[[noreturn]] void RaiseWrite(const fs::path& target, int error) {
    QString text = plat::ToQ(plat::J("セーブファイル「")) + plat::ShownPath(target) + plat::ToQ(plat::J("」を書き込めません"));
    if (error != 0) text += QStringLiteral("（%1）").arg(plat::SystemErrorText(error));
    throw plat::EWriteError(text);
}

// A new archive for a save in the temporary file, or (append) a copy of the old one opened at its end.
void StartArchive(core::SatchelWriter& writer, const fs::path& temp, const fs::path& target, bool append) {
    // The writer is set up and tagged with kSaveId before either branch, so fresh and appended
    // archives carry the same id that OpenWrite and AutoLoad test for.
    core::SFileEx_InitWriter(writer);
    core::SFileEx_SetId(writer, kSaveId);
    // errno is cleared so that RaiseWrite gets 0, and adds no system text, when a call fails
    // without setting it.
    errno = 0;
    if (!append) {
        if (!core::SFileEx_CreateWriter(writer, temp)) RaiseWrite(target, errno);
        return;
    }
    {
        // The old save is copied byte for byte into the temporary file inside this block, so both
        // streams are closed before the writer reopens the copy; the target itself is replaced
        // only by ReplaceFile afterwards.
        std::ifstream in(target, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!in || !out || !(out << in.rdbuf()) || !out.flush()) RaiseWrite(target, errno);
    }
    if (!core::SFileEx_OpenWriterForAppend(writer, temp)) RaiseWrite(target, errno);
}

void FinishArchive(core::SatchelWriter& writer, const fs::path& target) {
    errno = 0;
    if (!core::SFileEx_FileSatchel_End(writer)) RaiseWrite(target, errno);
}

// A page of the work, and how many commands it has; false when it does not exist.
bool PageCommandCount(core::TZorbelFile& file, const std::string& book, const std::string& page, int32_t& count) {
    // A missing page returns false without touching count; otherwise a command list bound to that
    // book and page gives the count, which ReadFullSave also accepts as an index, the page's end.
    if (!file.PageExists(book, page)) return false;
    core::TCommandCtrl commands;
    commands.File = &file;
    commands.SetBookName(book);
    commands.SetPageName(page);
    count = commands.GetCount();
    return true;
}

// "what「file」doing" for the message shown when memory runs out meanwhile; the texts are UTF-8.
std::string FileActivity(const fs::path& path, const char* what, const char* doing) {
    return plat::J(what) + plat::FromQ(plat::ShownPath(path)) + plat::J(doing);
}

// A full save, read and checked, not applied yet.
struct TLoadedSave {
    // Values is the save-value entry, Stack the process stack lines, ValueVars and TextVars the
    // two variable lists, and Screen what ReadScreenSave decoded; AutoLoad applies them only after
    // everything has been read.
    plat::TStringList Values;
    plat::TStringList Stack;
    plat::TStringList ValueVars;
    plat::TStringList TextVars;
    TScreenSave Screen;
};

}  // namespace

TSaveSystem::TSaveSystem() = default;

TSaveSystem::~TSaveSystem() = default;

bool TSaveSystem::IsSaveFileName(const std::string& name) {
    // A name that IsBareName refuses never reaches the segment test.
    if (!plat::IsBareName(name)) return false;
    // Read byte by byte, a "\" that is the second half of a character would separate a "..".
    size_t start = 0;
    // pos runs up to and including name.size() so the last segment is tested too: for a\.. the
    // segments are a and .., and the second refuses the name, while ..a is one three-byte segment
    // and passes.
    for (size_t pos = 0; pos <= name.size(); ++pos) {
        if (pos < name.size() && name[pos] != '\\') continue;
        if (name.compare(start, pos - start, "..") == 0 && pos - start == 2) return false;
        start = pos + 1;
    }
    return true;
}

void TSaveSystem::Report(const std::string& note) const {
    // With no handler set, the note is dropped.
    if (OnReport) OnReport(note);
}

void TSaveSystem::ReportFailure(const std::exception& e) const {
    // The error box comes first, then the same text goes to OnReport.
    plat::ShowError(e);
    Report(plat::FromQ(plat::ShownError(e)));
}

bool TSaveSystem::ReadLegacyMode() const {
    // Without AccessControl legacy mode is off; otherwise the work's head key decides, defaulting
    // to false.
    return AccessControl && AccessControl->ZorbelFile->ReadBool(head::kZorbel, head::kLegacyMode, false);
}

// ---------------------------------------------------------------- values

std::string TSaveSystem::ReadSaveValue(const std::string& key) const { return core::GetListValue(SaveValues, key, ""); }

void TSaveSystem::WriteSaveValue(const std::string& key, const std::string& value) {
    core::SetListValue(SaveValues, key, value);
}

std::string TSaveSystem::ReadSystemValue(const std::string& key) const { return core::GetListValue(System, key, ""); }

void TSaveSystem::WriteSystemValue(const std::string& key, const std::string& value) {
    core::SetListValue(System, key, value);
}

std::string TSaveSystem::ReadValue(const std::string& key) const {
    // Every mode other than smClosed, reading or writing, uses SaveValues; only smClosed uses the
    // System list that SaveSystemSettings stores.
    return Mode == smClosed ? ReadSystemValue(key) : ReadSaveValue(key);
}

void TSaveSystem::WriteValue(const std::string& key, const std::string& value) {
    if (Mode == smClosed)
        WriteSystemValue(key, value);
    else
        WriteSaveValue(key, value);
}

// ---------------------------------------------------------------- value files

int TSaveSystem::Open(const fs::path& path, int32_t mode) {
    // Any mode other than omRead, omCreate included, goes to OpenWrite.
    return mode == omRead ? OpenRead(path) : OpenWrite(path, mode);
}

int TSaveSystem::OpenRead(const fs::path& path) {
    // A file open for writing is finished first: its values are not lost to the new file.
    if (Mode == smWriting) Close();
    // The values are cleared even when the archive then fails to open, so a failed read keeps
    // nothing from the earlier file.
    SaveValues.Clear();
    if (!AccessControl || !AccessControl->OpenSaveArchive(path)) return 0;
    // Mode becomes smReading once the archive has opened, even when the entry could not be loaded;
    // the 0 then tells the caller that SaveValues stayed empty.
    const bool read = AccessControl->LoadTextList(kSaveValueEntry, SaveValues);
    Mode = smReading;
    return read ? 1 : 0;
}

int TSaveSystem::OpenWrite(const fs::path& path, int32_t mode) {
    if (Mode == smWriting) Close();
    SaveValues.Clear();
    // omAppend on a file that does not exist behaves like omCreate.
    const bool append = mode == omAppend && plat::FileExists(path);
    if (append) {
        // A file that is not a readable save is never overwritten by an Append.
        core::SatchelReader reader;
        if (!core::SFileEx_FileStartsWith(path, kSaveId) || !core::SFileEx_OpenReader(path, reader)) {
            Report(plat::J("セーブファイル「") + plat::FromQ(plat::ShownPath(path)) +
                   plat::J("」はセーブファイルとして読めないため、追記しません"));
            return 0;
        }
        plat::TStringList values;
        // The old values become the start of SaveValues, so keys written now add to them or
        // replace them; when the entry is missing, writing starts from an empty list.
        if (core::SFileEx_LoadStrings(kSaveValueEntry, values, reader)) SaveValues = std::move(values);
    }
    // Any archive open for reading is closed before the write is recorded.
    if (AccessControl) AccessControl->CloseSaveArchive();
    // Nothing is written here. With the folder present, only the path and the append flag are kept
    // for Close; with it missing, 0 is returned and Mode is left as it was.
    if (!plat::DirectoryExists(path.parent_path())) return 0;
    writePath_ = path;
    writeAppend_ = append;
    Mode = smWriting;
    return 1;
}

void TSaveSystem::WritePending() {
    // Copies are taken so the lambda works on fixed values while ReplaceFile decides when the
    // temporary file takes the target's place.
    const fs::path target = writePath_;
    const bool append = writeAppend_;
    plat::ReplaceFile(target, [&](const fs::path& temp) {
        core::SatchelWriter writer;
        StartArchive(writer, temp, target, append);
        errno = 0;
        // SFileEx_AddStrings counts as success only when it returns 1; any other result raises.
        if (core::SFileEx_AddStrings(writer, SaveValues, kSaveValueEntry) != 1) RaiseWrite(target, errno);
        FinishArchive(writer, target);
    });
}

bool TSaveSystem::Close() {
    // The activity text names writePath_ as it stands when the message is built, which is the file
    // being written.
    const plat::TActivity activity([this] { return FileActivity(writePath_, "セーブファイル「", "」の書き込み"); });
    if (AccessControl) AccessControl->CloseSaveArchive();
    bool written = true;
    // Only a Close in write mode with a recorded path writes anything; a read-mode Close just
    // closes the archive and clears state.
    if (Mode == smWriting && !writePath_.empty()) {
        try {
            WritePending();
        } catch (const std::exception& e) {
            ReportFailure(e);
            written = false;
        }
    }
    // State is reset whether or not the write succeeded, so a failed Close still leaves the system
    // closed, with the old file untouched.
    writePath_.clear();
    writeAppend_ = false;
    SaveValues.Clear();
    Mode = smClosed;
    return written;
}

// ---------------------------------------------------------------- full saves

bool TSaveSystem::SaveThumbnail(core::SatchelWriter& writer) {
    // The thumbnail comes from window 0; GetWindow builds it if it is still pending.
    TZorbelWindow* window = FScreenControl ? FScreenControl->GetWindow(0) : nullptr;
    if (!window || !window->Screen) return false;
    const TVekScreen& screen = *window->Screen;
    core::TVekGraphic picture;
    // A picture the size of the window's image receives the drawn layers before scaling; a size it
    // cannot take means no thumbnail, and AutoSave then fails.
    if (!picture.SetSize(window->ImageWidth, window->ImageHeight)) return false;
    // The topmost layer (the message layer) is left out.
    const int32_t count = screen.GetLayerCount();
    // With four layers (base, background, one of the work's, message), index 2 is used, the one
    // under the top; with fewer than three, layer 0 is used.
    screen.GetLayer(count >= 3 ? count - 2 : 0)->DrawChainTo(picture);
    const QImage small = picture.Image->ToQImage().scaled(kThumbnailWidth, kThumbnailHeight, Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation);
    // The scaled image is stored as a BMP entry under kThumbnailEntry, and that result is
    // SaveThumbnail's.
    return AddBmpEntry(writer, small, kThumbnailEntry);
}

int TSaveSystem::AutoSave(const fs::path& path) {
    const plat::TActivity activity([&path] { return FileActivity(path, "セーブファイル「", "」の書き込み"); });
    // All three controls must be attached; otherwise nothing is asked or written.
    if (!AccessControl || !FScreenControl || !MusicCtrl) return 0;
    const fs::path folder = path.parent_path();
    if (!plat::DirectoryExists(folder)) {
        const QString question = plat::ToQ(plat::J("セーブファイルの保存のため\r\n")) + QLatin1Char('"') +
                                 plat::ShownPath(folder) + QLatin1Char('"') +
                                 plat::ToQ(plat::J(" フォルダを作成します。\r\nよろしいですか？"));
        // Any answer but Yes leaves the folder and the save file as they were.
        if (plat::Dialogs().MessageBox(question, plat::MsgKind::Warning, plat::mbYesNo) != plat::mrYes) return 0;
        std::error_code error;
        // create_directory makes only the last level, so a folder whose parent is missing fails
        // and is reported here.
        if (!fs::create_directory(folder, error)) {
            plat::Dialogs().MessageDlg(plat::J("フォルダの作成に失敗しました"), plat::MsgKind::Error, plat::mbOK);
            return 0;
        }
    }
    // Legacy mode is read once outside the callback and passed to the screen's SaveInfo.
    const bool legacy = ReadLegacyMode();
    core::TZorbelFile& file = *AccessControl->ZorbelFile;
    try {
        plat::ReplaceFile(path, [&](const fs::path& temp) {
            core::SatchelWriter writer;
            StartArchive(writer, temp, path, false);
            errno = 0;
            // Every member or none: a save that lacks one could not be loaded.
            if (!SaveThumbnail(writer) || !AccessControl->Process->SaveInfo(writer) ||
                !FScreenControl->SaveInfo(writer, legacy))
                RaiseWrite(path, errno);
            // The music state goes into SaveValues rather than into an entry of its own, so it is
            // stored with the author's values and the version keys written below.
            MusicCtrl->SaveInfo(SaveValues);
            if (!AccessControl->Variables->SaveToArchive(writer)) RaiseWrite(path, errno);
            // These keys overwrite any author values of the same names before SaveValues is
            // written as the last entry.
            core::SetListInteger(SaveValues, kVersion, kSaveVersion);
            core::SetListValue(SaveValues, kZorbelId, file.ReadString(head::kZorbel, head::kZorbelID, ""));
            core::SetListValue(SaveValues, kBuildId, file.ReadString(head::kZorbel, head::kBuildID, ""));
            core::SetListValue(SaveValues, kSaveDate, SaveDateText());
            if (core::SFileEx_AddStrings(writer, SaveValues, kSaveValueEntry) != 1) RaiseWrite(path, errno);
            FinishArchive(writer, path);
        });
    } catch (const std::exception& e) {
        ReportFailure(e);
        return 0;
    }
    return 1;
}

namespace {

// Reads every member of a full save and checks it against the work; why says what is wrong.
bool ReadFullSave(TZorbelAccessControl& ac, TScreenControl& screen, core::SatchelReader& reader, bool legacy,
                  TLoadedSave& save, std::string& why) {
    // Members are read in a fixed order, and the first failure stops the read with why set by the
    // reader that failed.
    if (!ReadSaveList(reader, kStackInfoEntry, save.Stack, why)) return false;
    // Every frame must lead back into the work: an existing page, a command of it (or its
    // end), a mode and a window the player has.
    TZorbelProcessStack stack;
    stack.SetLines(save.Stack);
    bool first = true;
    // On the first pass the body runs even when PopFrame finds nothing, so the frame as it then
    // stands is tested and an empty one is refused; later passes run once per popped frame.
    while (stack.PopFrame() || first) {
        if (stack.Frame.Count() == 0) {
            why = plat::J("スタックの取得に失敗しました。");
            return false;
        }
        first = false;
        const std::string book = stack.ReadString(kStackBookName, "");
        const std::string page = stack.ReadString(kStackPageName, "");
        int32_t count = 0;
        const int32_t index = stack.ReadInteger(kStackCommandIndex, 0);
        const int32_t mode = stack.ReadInteger(kStackPlayerMode, 0);
        const int32_t window = stack.ReadInteger(kStackWindowIndex, 0);
        // index may equal count, the page's end; mode must lie between pmReady and pmMessageWait,
        // and window between 0 and kWindowCount - 1.
        if (!PageCommandCount(*ac.ZorbelFile, book, page, count) || index < 0 || index > count || mode < pmReady ||
            mode > pmMessageWait || window < 0 || window >= kWindowCount) {
            why = plat::J("スタックの内容が作品と合いません。");
            return false;
        }
    }
    if (!ReadSaveList(reader, kValueVarsEntry, save.ValueVars, why) ||
        !ReadSaveList(reader, kTextVarsEntry, save.TextVars, why))
        return false;
    // The music file name comes from the save values and must pass IsSafeRelativeName unless it is
    // empty.
    const std::string music = save.Values.Values(kInfoMusicFileName);
    if (!music.empty() && !plat::IsSafeRelativeName(music)) {
        why = plat::J("音楽ファイル名「") + music + plat::J("」が不正です。");
        return false;
    }
    // The screen part is decoded last and, like the rest, is only stored in save here.
    return ReadScreenSave(screen, reader, legacy, save.Screen, why);
}

}  // namespace

int TSaveSystem::AutoLoad(const fs::path& path) {
    const plat::TActivity activity([&path] { return FileActivity(path, "セーブファイル「", "」の読み込み"); });
    // Without the three controls nothing is read.
    if (!AccessControl || !FScreenControl || !MusicCtrl) return 0;
    TZorbelAccessControl& ac = *AccessControl;
    const bool legacy = ReadLegacyMode();
    // A missing or foreign file is passed over in silence.
    if (!core::SFileEx_FileStartsWith(path, kSaveId)) return 0;
    core::SatchelReader reader;
    TLoadedSave save;
    std::string why;
    // sound carries success from step to step, and why keeps the reason given by the step that
    // failed.
    bool sound = core::SFileEx_OpenReader(path, reader) == 1;
    if (!sound) why = plat::J("ファイルが壊れています。");
    if (sound) sound = ReadSaveList(reader, kSaveValueEntry, save.Values, why);
    // A save of a later version is not loaded.
    if (sound && core::GetListInteger(save.Values, kVersion, kSaveVersion) >= 2) return 0;
    if (sound) sound = ReadFullSave(ac, *FScreenControl, reader, legacy, save, why);
    if (!sound) {
        // Nothing has changed: the play goes on where it was.
        plat::Dialogs().ShowMessage(plat::J("セーブファイルが異常です。") + why + plat::J("\n読み込みを中止しました。"));
        return 0;
    }
    // The stack, and the position of the page that was running when the save was made.
    ac.Stack->SetLines(save.Stack);
    ac.Return();  // the checked save holds this frame
    // The layer name is read after Return and before the reload page is called.
    const std::string messageLayer = ac.Process->LayerName;
    // The library's page runs first and returns to the saved wait; without it the play resumes
    // there at once.
    if (ac.ZorbelFile->PageExists("_system", "_reload")) ac.KeepCall("_system", "_reload");
    ApplyScreenSave(*FScreenControl, save.Screen);
    MusicCtrl->LoadInfo(save.Values, ac);
    *ac.Variables->ValueList = std::move(save.ValueVars);
    *ac.Variables->TextList = std::move(save.TextVars);
    // The restored picture is shown without the message until the next compose.
    if (!messageLayer.empty()) {
        // The message layer is hidden only for this compose and its visibility is then put back,
        // so the next compose shows it as the save left it.
        const bool visible = FScreenControl->IsLayerVisible(0, messageLayer);
        FScreenControl->SetLayerVisible(0, messageLayer, false);
        FScreenControl->Compose(0);
        FScreenControl->SetLayerVisible(0, messageLayer, visible);
    } else {
        FScreenControl->Compose(0);
    }
    // Present shows window 0's composed picture.
    FScreenControl->Present(0);
    return 1;
}

// ---------------------------------------------------------------- settings

void TSaveSystem::LoadSystemSettings(const fs::path& path) {
    const plat::TActivity activity([&path] { return FileActivity(path, "設定ファイル「", "」の読み込み"); });
    // A missing file leaves System as it stood; a file that fails to load is shown, and the keys
    // read below fall back to their defaults where absent.
    if (plat::FileExists(path)) {
        try {
            System.LoadFromFile(path);
        } catch (const std::exception& e) {
            plat::ShowError(e);
        }
    }
    // Without AccessControl the list is loaded but nothing is applied, the music settings
    // included.
    if (!AccessControl) return;
    if (MusicCtrl) {
        // Defaults are music and sound on, with both volumes at 100.
        MusicCtrl->SetMusicEnabled(core::GetListBool(System, kUseMusic, true));
        MusicCtrl->SetSoundEnabled(core::GetListBool(System, kUseSound, true));
        MusicCtrl->SetMusicVolume(core::GetListInteger(System, kMusicVolume, 100));
        MusicCtrl->SetSoundVolume(core::GetListInteger(System, kSoundVolume, 100));
    }
    // The window position defaults to 0, 0 and the font to DefaultFontName.
    AccessControl->WindowLeft = core::GetListInteger(System, kLeft, 0);
    AccessControl->WindowTop = core::GetListInteger(System, kTop, 0);
    AccessControl->FontName = core::GetListValue(System, kFont, DefaultFontName());
}

void TSaveSystem::SaveSystemSettings(const fs::path& path) {
    const plat::TActivity activity([&path] { return FileActivity(path, "設定ファイル「", "」の書き込み"); });
    // A missing folder returns silently, without writing or reporting.
    if (!plat::DirectoryExists(path.parent_path())) return;
    // The current settings are copied into System first, so SaveToFile stores them together with
    // any author values kept there.
    if (AccessControl) {
        if (MusicCtrl) {
            core::SetListBool(System, kUseMusic, MusicCtrl->MusicEnabled);
            core::SetListBool(System, kUseSound, MusicCtrl->SoundEnabled);
            core::SetListInteger(System, kMusicVolume, MusicCtrl->MusicVolume);
            core::SetListInteger(System, kSoundVolume, MusicCtrl->SoundVolume);
        }
        core::SetListInteger(System, kLeft, AccessControl->WindowLeft);
        core::SetListInteger(System, kTop, AccessControl->WindowTop);
        core::SetListValue(System, kFont, AccessControl->FontName);
    }
    try {
        System.SaveToFile(path);
    } catch (const std::exception& e) {
        // A write error reaches the error box and OnReport, and the method then returns normally.
        ReportFailure(e);
    }
}

}  // namespace player
