// The access controller's part of the Za_ctrl unit (the MAG decoder is in Za_ctrl.cpp).
#include <cstring>
#include <string_view>
#include <system_error>

#include "core/archive/sfileex_stream.h"
#include "core/head_keys.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "player/Rtm_self.h"
#include "player/Za_ctrl.h"

namespace player {

namespace head = core::headkeys;

namespace {

// The book name under which the library's document is imported into the work's document.
constexpr char kSystemBook[] = "_system";
// The archive entry holding the library's document.
constexpr char kLibraryDocument[] = "system.zf3";
// The leading bytes a library file or a built-in library must start with.
constexpr char kLibraryId[] = "QY3LIB";
// The archive entry read as the work's document when the work is a package.
constexpr char kPackageDocument[] = "zorbel.zf3";

bool ExtensionIs(const std::string& name, const char* ext) { return plat::SameText(plat::ExtractFileExt(name), ext); }

// A reader counts as open while its File member is set; CloseReader closes only an open one, so it
// may be called on a reader never opened.
bool IsOpen(const core::SatchelReader& reader) { return static_cast<bool>(reader.File); }

void CloseReader(core::SatchelReader& reader) {
    if (IsOpen(reader)) core::SFileEx_CloseReader(reader);
}

}  // namespace

// The command, variable and layer controllers all get the same ZorbelFile, so a document loaded
// into it later is seen by all three. Process takes Stack.get(), which is valid only because Stack
// is declared, and so built, before Process.
TZorbelAccessControl::TZorbelAccessControl()
    : ZorbelFile(std::make_unique<core::TZorbelFile>()),
      Stack(std::make_unique<TZorbelProcessStack>()),
      Process(std::make_unique<TZorbelProcess>(Stack.get())),
      Commands(std::make_unique<core::TCommandCtrl>()),
      Variables(std::make_unique<core::TVariableCtrl>()),
      Layers(std::make_unique<core::TLayerCtrl>()),
      SusiePlugIn(std::make_unique<core::TSusiePlugIn>(nullptr)),
      FontName(plat::J("ＭＳ ゴシック")),
      ProgramFolder(plat::ApplicationDir()) {
    Commands->File = ZorbelFile.get();
    Variables->File = ZorbelFile.get();
    Layers->SetFile(ZorbelFile.get());
    // A damaged document is reported once, by LoadDocument, not at every lookup.
    ZorbelFile->QuietDamage = true;
}

TZorbelAccessControl::~TZorbelAccessControl() {
    CloseReader(LibraryReader);
    CloseReader(PackageReader);
}

// The steps run in this order: ScriptFile is set before loading; the document is loaded and
// version-checked; the folders are set; packaged files are extracted; the position moves to the
// start book and page; the process, variables and layers are reset. A failed load or an aborted
// check returns false before BaseFolder or DataFolder is touched.
bool TZorbelAccessControl::Open(const std::filesystem::path& path) {
    FileName = path;
    std::string scriptFile;
    plat::ToWorkName(path.filename(), scriptFile);
    Variables->ScriptFile = scriptFile;
    if (!LoadDocument(path)) return false;
    if (!CheckFileVersion()) return false;
    BaseFolder = path.parent_path();
    const std::string dataDirectory = ZorbelFile->ReadString(head::kZorbel, head::kDataDirectory, "");
    // The document names its data folder; it counts only while it stays inside the work's folder.
    if (!dataDirectory.empty() && plat::IsSafeRelativeName(dataDirectory))
        DataFolder = plat::WorkPath(BaseFolder, dataDirectory);
    else
        DataFolder = FolderNamedAfter(path, ProgramFile);
    // Runs after DataFolder is chosen and, for an auto-extracting package, replaces it with the
    // folder named after the file.
    AutoExtract(path);
    Stack->ClearFrame();
    // A document with no start book or page starts at these default names.
    Commands->SetBookName(ZorbelFile->ReadString(head::kZorbel, head::kStartBook, plat::J("スタートブック")));
    Commands->SetPageName(ZorbelFile->ReadString(head::kZorbel, head::kStartPage, plat::J("スタートページ")));
    CommandIndex = 0;
    Process->EndStep();
    Variables->Invalidate();
    Layers->Load();
    return true;
}

// Three kinds of file are told apart by their first bytes: a package ("QY3PKG" or a program
// carrying one), a plain document ("///"), or anything else, which is refused. Each failure shows
// a message and calls Terminate before returning false.
bool TZorbelAccessControl::LoadDocument(const std::filesystem::path& path) {
    if (!plat::FileExists(path)) {
        plat::Dialogs().MessageBox(plat::ShownPath(path) + plat::ToQ(plat::J("が見つかりません")), plat::MsgKind::Error,
                                   plat::mbOK);
        plat::Terminate();
        return false;
    }
    // The previous package is closed first so that its entries cannot stand in for the new file's.
    CloseReader(PackageReader);
    if (core::SFileEx_FileStartsWith(path, "QY3PKG") || core::SFileEx_FileStartsWithProgram(path)) {
        core::SFileEx_OpenReader(path, PackageReader);
    } else if (!core::SFileEx_FileStartsWith(path, "///")) {
        plat::Dialogs().MessageDlg(
            plat::J("ファイルのヘッダIDが違います。\nこのファイルはQuillery３で利用できるファイルではありません"),
            plat::MsgKind::Error, plat::mbOK);
        plat::Terminate();
        return false;
    }
    // If opening the package reader failed, it stays closed and the path is loaded as a plain
    // document below.
    if (IsOpen(PackageReader)) {
        plat::TMemoryStream stream;
        core::SFileEx_ReadToMemoryStream(stream, kPackageDocument, PackageReader);
        stream.SetPosition(0);
        ZorbelFile->LoadFromStream(stream);
    } else {
        ZorbelFile->LoadFromFile(path);
    }
    // Damage is reported here once, since the constructor set QuietDamage; Damaged marks the run
    // as failed.
    if (!ZorbelFile->Damage.empty()) {
        plat::Dialogs().MessageDlg(ZorbelFile->Damage, plat::MsgKind::Error, plat::mbOK);
        Damaged = true;
        plat::Terminate();
        return false;
    }
    return true;
}

// Each check shows its dialog only when the check fails, thanks to &&. Ignore is the default
// button and only Abort ends the run.
bool TZorbelAccessControl::CheckFileVersion() {
    if (ZorbelFile->ReadString(head::kZorbel, head::kFileType, "") != head::kFileTypeValue &&
        plat::Dialogs().MessageDlg(plat::J("ファイルタイプが違います\nこのファイルは正常に読み込めないかもしれません"),
                                   plat::MsgKind::Error, plat::mbAbortIgnore, plat::mbIgnore) == plat::mrAbort) {
        plat::Terminate();
        return false;
    }
    // Command versions above 19 warn: 20 asks, 19 does not. A document without the key uses
    // kCommandVersionDefault.
    if (ZorbelFile->ReadInteger(head::kZorbel, head::kCommandVersion, head::kCommandVersionDefault) > 19 &&
        plat::Dialogs().MessageDlg(plat::J("このファイルには現バージョンで対応していない\nコマンドが含まれている可能性があります\n"
                                           "最新版のQuilleryを入手することをおすすめします"),
                                   plat::MsgKind::Error, plat::mbAbortIgnore, plat::mbIgnore) == plat::mrAbort) {
        plat::Terminate();
        return false;
    }
    return true;
}

// Only for an open package whose document asks for auto-extraction. DataFolder is switched to the
// folder named after the file even when the document names its own. Declining to create the
// folder, or failing to create it, leaves that switch in place with nothing extracted.
void TZorbelAccessControl::AutoExtract(const std::filesystem::path& path) {
    if (!IsOpen(PackageReader) || !ZorbelFile->ReadBool(head::kZorbel, head::kAutoExtract, false)) return;
    DataFolder = FolderNamedAfter(path, ProgramFile);
    if (!plat::DirectoryExists(DataFolder)) {
        const QString question = plat::ToQ(plat::J("実行に必要なファイルの展開や、セーブファイルの保存のため\r\n\"")) +
                                 plat::ShownPath(DataFolder) + plat::ToQ(plat::J("\" フォルダを作成します。\r\nよろしいですか？"));
        if (plat::Dialogs().MessageBox(question, plat::MsgKind::Warning, plat::mbYesNo) != plat::mrYes) return;
        std::error_code ec;
        if (!std::filesystem::create_directory(DataFolder, ec) || ec) {
            plat::Dialogs().MessageDlg(plat::J("フォルダの作成に失敗しました"), plat::MsgKind::Error, plat::mbOK);
            return;
        }
    }
    // Only flagged entries are written, and only those whose file does not exist yet; files
    // already in the folder are never overwritten.
    for (int i = 0; i < PackageReader.Count; ++i) {
        const core::SatchelEntry* entry = core::SFileEx_GetEntry(PackageReader, i);
        if (!entry || !entry->Flags.AutoExtract) continue;
        // Entry names come from the package: only a bare name may become a file of the folder.
        if (!plat::IsBareName(entry->Name)) continue;
        const std::filesystem::path target = DataFile(entry->Name);
        if (!target.empty() && !plat::FileExists(target)) ExtractEntry(i);
    }
}

// Repeats the bare-name and target checks because it may be called with any index, not only from
// AutoExtract.
void TZorbelAccessControl::ExtractEntry(int index) {
    const core::SatchelEntry* entry = core::SFileEx_GetEntry(PackageReader, index);
    if (!entry || !plat::IsBareName(entry->Name)) return;
    const std::filesystem::path target = DataFile(entry->Name);
    if (target.empty()) return;
    // Written whole or not at all: a half file would pass for "already there" at the next start.
    try {
        plat::ReplaceFile(target, [&](const std::filesystem::path& temp) {
            plat::TFileStream stream(temp, plat::FileMode::Create);
            // A failed read is turned into an exception so that ReplaceFile does not put the
            // half-written temporary file in place.
            if (!core::SFileEx_ReadToStream(stream, index, PackageReader))
                throw plat::EReadError(plat::J("パッケージのデータが壊れています：") + entry->Name);
            // The stream is closed before the callback returns to ReplaceFile.
            stream.Close();
        });
    } catch (const plat::Exception&) {
        // The file stays missing; whoever needs it reports it as not found.
    }
}

// The library and save readers stay open; only the package and the Susie plug-ins are closed.
void TZorbelAccessControl::CloseDocument() {
    CloseReader(PackageReader);
    if (SusieOpen) SetSusieEnabled(false);
}

// Any open library is closed first. The file must start with "QY3LIB" and open as an archive
// before its books are imported.
bool TZorbelAccessControl::OpenLibrary(const std::filesystem::path& path) {
    CloseReader(LibraryReader);
    if (!core::SFileEx_FileStartsWith(path, kLibraryId) || !core::SFileEx_OpenReader(path, LibraryReader)) return false;
    return ImportLibraryBooks();
}

bool TZorbelAccessControl::OpenBuiltInLibrary(std::span<const uint8_t> library) {
    CloseReader(LibraryReader);
    const std::string_view id(kLibraryId);
    // A buffer shorter than the id is refused before memcmp could read past it.
    if (library.size() < id.size() || std::memcmp(library.data(), id.data(), id.size()) != 0 ||
        !core::SFileEx_OpenReaderFromMemory(library.data(), library.size(), LibraryReader))
        return false;
    return ImportLibraryBooks();
}

// The library's document is loaded into a separate TZorbelFile, and only its books are imported
// under "_system". Commands is invalidated after the import. A library without system.zf3 gives
// false.
bool TZorbelAccessControl::ImportLibraryBooks() {
    if (core::SFileEx_FindEntry(LibraryReader, kLibraryDocument) < 0) return false;
    plat::TMemoryStream stream;
    if (!core::SFileEx_ReadToMemoryStream(stream, kLibraryDocument, LibraryReader)) return false;
    stream.SetPosition(0);
    core::TZorbelFile library;
    library.LoadFromStream(stream);
    ZorbelFile->ImportBook(kSystemBook, library);
    Commands->Invalidate();
    return true;
}

void TZorbelAccessControl::CloseLibrary() { CloseReader(LibraryReader); }

bool TZorbelAccessControl::OpenSaveArchive(const std::filesystem::path& path) {
    CloseReader(SaveReader);
    if (!core::SFileEx_FileStartsWith(path, "QY3SAVE")) return false;
    // Only a result of exactly 1 from SFileEx_OpenReader counts as opened.
    return core::SFileEx_OpenReader(path, SaveReader) == 1;
}

void TZorbelAccessControl::CloseSaveArchive() { CloseReader(SaveReader); }

// Sources are tried in order: the save archive, then the package if one is open (otherwise loose
// files through FindDataFile), then the library. So with a package open, a loose file beside it is
// never used. For example, "bg.png" found in neither the save nor the package comes from the
// library. PNGs load straight into the picture; other formats go through a bitmap, which is
// assigned only on success.
bool TZorbelAccessControl::LoadImage(const std::string& name, core::TVekGraphic& picture) {
    if (ExtensionIs(name, ".png")) {
        bool loaded = IsOpen(SaveReader) && picture.LoadFromSatchel(name, SaveReader);
        if (!loaded) {
            if (IsOpen(PackageReader)) {
                loaded = picture.LoadFromSatchel(name, PackageReader);
            } else {
                const std::filesystem::path path = FindDataFile(name);
                loaded = !path.empty() && picture.LoadFromFile(path);
            }
        }
        if (!loaded && IsOpen(LibraryReader)) loaded = picture.LoadFromSatchel(name, LibraryReader);
        return loaded;
    }
    plat::TBitmap bitmap;
    bool loaded = IsOpen(SaveReader) && LoadBitmapFromArchive(name, bitmap, SaveReader);
    if (!loaded) loaded = IsOpen(PackageReader) ? LoadBitmapFromArchive(name, bitmap, PackageReader)
                                                : LoadBitmapFromFile(name, bitmap);
    if (!loaded && IsOpen(LibraryReader)) loaded = LoadBitmapFromArchive(name, bitmap, LibraryReader);
    if (loaded) picture.Assign(bitmap);
    return loaded;
}

// .bmp entries load directly; every other extension, .mag included, goes to the Susie plug-ins,
// which are opened on first need. Any exception gives false.
bool TZorbelAccessControl::LoadBitmapFromArchive(const std::string& name, plat::TBitmap& bitmap,
                                                 core::SatchelReader& reader) {
    plat::TMemoryStream stream;
    if (!core::SFileEx_ReadToMemoryStream(stream, name, reader)) return false;
    stream.SetPosition(0);
    try {
        if (ExtensionIs(name, ".bmp")) {
            bitmap.LoadFromStream(stream);
            return true;
        }
        if (!SusieOpen) SetSusieEnabled(true);
        return SusiePlugIn->LoadFromStream(stream, stream.Size(), bitmap);
    } catch (const plat::Exception&) {
        // A damaged picture counts as not loaded; the caller reports the picture.
        return false;
    }
}

// Here, unlike archive entries, a .mag file is decoded by TM2BC first and falls back to the
// plug-ins when that fails.
bool TZorbelAccessControl::LoadBitmapFromFile(const std::string& name, plat::TBitmap& bitmap) {
    const std::filesystem::path path = FindDataFile(name);
    if (path.empty()) return false;
    try {
        if (ExtensionIs(name, ".bmp")) {
            bitmap.LoadFromFile(path);
            return true;
        }
        if (ExtensionIs(name, ".mag") && TM2BC().LoadFromFile(path, bitmap)) return true;
        if (!SusieOpen) SetSusieEnabled(true);
        return SusiePlugIn->LoadFromFile(path, bitmap);
    } catch (const plat::Exception&) {
        return false;
    }
}

// The first of save, package and library that holds the list wins; loose files are not searched.
bool TZorbelAccessControl::LoadTextList(const std::string& name, plat::TStringList& list) {
    for (core::SatchelReader* reader : {&SaveReader, &PackageReader, &LibraryReader})
        if (IsOpen(*reader) && core::SFileEx_LoadStrings(name, list, *reader)) return true;
    return false;
}

// Turning on opens every *.SPI in ProgramFolder. SusieOpen records the new state whatever
// OpenPlugIn does, so a second request for the same state does nothing.
void TZorbelAccessControl::SetSusieEnabled(bool on) {
    if (on == SusieOpen) return;
    if (on)
        SusiePlugIn->OpenPlugIn(ProgramFolder / "*.SPI");
    else
        SusiePlugIn->ClosePlugIn();
    SusieOpen = on;
}

// The data folder is searched before BaseFolder. A name present in both, e.g. "se.wav", resolves
// to the data folder's copy.
std::filesystem::path TZorbelAccessControl::FindDataFile(const std::string& name) const {
    // Names come from the work: none may lead outside its folders.
    if (!plat::IsSafeRelativeName(name)) return {};
    if (!DataFolder.empty()) {
        const std::filesystem::path inData = DataFile(name);
        if (plat::FileExists(inData)) return inData;
    }
    const std::filesystem::path inBase = plat::WorkPathWithin(BaseFolder, BaseFolder, name);
    return plat::FileExists(inBase) ? inBase : std::filesystem::path();
}

// Existence is not checked, so the same path serves for reading and for writing. The name is held
// within BaseFolder.
std::filesystem::path TZorbelAccessControl::DataFile(const std::string& name) const {
    if (!plat::IsSafeRelativeName(name)) return {};
    return plat::WorkPathWithin(BaseFolder, DataFolder, name);
}

// The position is whatever Commands holds; Move, Call and Return change it.
std::string TZorbelAccessControl::BookName() const { return Commands->BookName; }
std::string TZorbelAccessControl::PageName() const { return Commands->PageName; }

// Jumps to the first command of the page without touching the call stack.
void TZorbelAccessControl::Move(const std::string& book, const std::string& page) {
    Commands->SetBookName(book);
    Commands->SetPageName(page);
    CommandIndex = 0;
}

// The caller's book, page and command index are written into the current frame before PushFrame,
// so the pushed frame carries them for Return.
void TZorbelAccessControl::PushCaller() {
    Stack->WriteString(kStackBookName, Commands->BookName);
    Stack->WriteString(kStackPageName, Commands->PageName);
    Stack->WriteInteger(kStackCommandIndex, CommandIndex);
    Stack->PushFrame();
}

// ClearFrame leaves only the three caller values in the new frame; the process is reset without
// its state being saved.
void TZorbelAccessControl::Call(const std::string& book, const std::string& page) {
    Stack->ClearFrame();
    PushCaller();
    Process->Reset();
    Move(book, page);
}

// Unlike Call, the process state is saved before the frame is pushed, so Return's LoadState can
// bring it back.
void TZorbelAccessControl::KeepCall(const std::string& book, const std::string& page) {
    Stack->ClearFrame();
    Process->SaveState();
    PushCaller();
    Process->Reset();
    Move(book, page);
}

// With no frame to pop this returns false and leaves the position as it is; missing values come
// back as empty names and index 0.
bool TZorbelAccessControl::Return() {
    if (!Stack->PopFrame()) return false;
    Process->LoadState();
    Commands->SetBookName(Stack->ReadString(kStackBookName, ""));
    Commands->SetPageName(Stack->ReadString(kStackPageName, ""));
    CommandIndex = Stack->ReadInteger(kStackCommandIndex, 0);
    return true;
}

// The current position comes first as three values, then kStackBorder, then the stack's own
// frames.
void TZorbelAccessControl::DumpStack(plat::TStringList& list) const {
    list.SetValue(kStackBookName, Commands->BookName);
    list.SetValue(kStackPageName, Commands->PageName);
    list.SetValue(kStackCommandIndex, plat::IntToStr(CommandIndex));
    list.Add(kStackBorder);
    Stack->AppendTo(list);
}

}  // namespace player
