/*
 * Owns the open document and the variable, layer, help and image plug-in objects, which the
 * constructor wires to that document. Open runs Load's file and header checks, then the file type
 * and command version questions, then UpdateFromDocument, which derives the data folder and
 * refreshes the variables and layers. Save stamps the head keys and writes through a temporary
 * file, and only then takes the new name and folder. FindDataFile resolves a command's bare name
 * in the data folder first and then beside the document. ImportDataFile copies picked files in,
 * and LoadBitmap opens the Susie plug-ins on first need.
 */
#include "editor/Oqy_ctrl.h"

#include <system_error>

#include "core/archive/sfileex.h"
#include "core/head_keys.h"
#include "core/list_helpers.h"
#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"

namespace fs = std::filesystem;
namespace hk = core::headkeys;

namespace editor {

namespace {

void ErrorBox(const QString& text) { plat::Dialogs().MessageBox(text, plat::MsgKind::Error, plat::mbOK); }

// Copies source to target through a temporary file beside target; raises with the cause.
void CopyThroughTemporary(const fs::path& source, const fs::path& target) {
    // The source is opened before ReplaceFile, so a source that cannot be opened fails before any
    // temporary exists.
    plat::TFileStream input(source, plat::FileMode::OpenRead);
    plat::ReplaceFile(target, [&](const fs::path& temp) {
        plat::TFileStream output(temp, plat::FileMode::Create);
        output.CopyFrom(input, 0);
        // The output is closed inside the callback so the temporary is complete before ReplaceFile
        // puts it in place of target.
        output.Close();
    });
}

bool HasExtension(const fs::path& path, const char* ext) { return plat::SameText(path.extension().native(), ext); }

}  // namespace

// equivalent covers existing folders, including links. For a missing path it sets ec, and the
// weakly_canonical comparison then decides, so "w/d/../c" and "w/c" match even before either
// exists.
bool IsSameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    const fs::path left = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path right = fs::weakly_canonical(b, ec);
    return !ec && left == right;
}

TZorbelCtrl::TZorbelCtrl(const fs::path& programFolder)
    : File(std::make_unique<core::TZorbelFile>()),
      Variables(std::make_unique<core::TVariableCtrl>()),
      Layers(std::make_unique<core::TLayerCtrl>()),
      Help(std::make_unique<THelpControl>(programFolder)),
      SusiePlugIn(std::make_unique<core::TSusiePlugIn>()),
      programFolder_(programFolder) {
    // Plug-ins are not opened here; LoadBitmap opens them through SetSusieEnabled the first time a
    // picture that is not a bitmap is needed.
    SusiePlugIn->AutoSusie = false;
    // Variables and layers read the same document object that File owns.
    Variables->File = File.get();
    Layers->SetFile(File.get());
    // A damaged document is reported once, when it is opened, not at every lookup.
    File->QuietDamage = true;
    PlayerPath = plat::Settings().ReadPath(kRuntimeGroup, kPlayerPathKey);  // empty when setup wrote none
    // Without a registered player the plug-ins are looked for beside the editor, where the
    // player is installed too.
    PlayerFolder = PlayerPath.empty() ? programFolder_ : PlayerPath.parent_path();
}

// The explicit resets fix this order whatever order the members are declared in.
TZorbelCtrl::~TZorbelCtrl() {
    SusiePlugIn.reset();
    Help.reset();
    Layers.reset();
    Variables.reset();
    File.reset();
}

void TZorbelCtrl::New() {
    FileName = kNewFile;
    File->New();
    // With no document folder, DeriveDataFolder leaves DataFolder empty and FindDataFile finds
    // nothing until the document is saved.
    DocumentFolder.clear();
    DataFolder.clear();
    UpdateFromDocument();
}

bool TZorbelCtrl::Load(const fs::path& path) {
    if (!plat::FileExists(path)) {
        ErrorBox(plat::ShownPath(path) + plat::ToQ(plat::J("が見つかりません")));
        return false;
    }
    // The box tells the user to stop, so Return stops: a stray key never loads a file that is
    // no document, which a later save would then replace.
    if (!core::SFileEx_FileStartsWith(path, "///") &&
        plat::Dialogs().MessageDlg(plat::J("ファイルのヘッダIDが違います。\n\n読み込みを中止してください。\n"
                                           "無理に読み込むと異常動作することがあります。"),
                                   plat::MsgKind::Error, plat::mbAbortIgnore, plat::mbAbort) == plat::mrAbort)
        return false;
    try {
        File->LoadFromFile(path);  // raises before the document's lines change
    } catch (const std::exception& e) {
        plat::ShowError(e);
        return false;
    }
    // The books and pages read whole stay open for editing; the lines past the damage are kept
    // as they are and saved with the rest.
    if (!File->Damage.empty()) ErrorBox(plat::ToQ(File->Damage));
    return true;
}

bool TZorbelCtrl::HeadReachable() {
    int32_t start = 0;
    int32_t end = 0;
    return File->FindHead(hk::kZorbel, start, end) || !File->IndexStopped;
}

bool TZorbelCtrl::CheckFileVersion() {
    // A head block past a damaged line cannot be read: the damage box has said so already.
    if (!HeadReachable()) return true;
    // These boxes only warn, and Abort ends the program: Return goes on.
    const auto ask = [](const char* utf8) {
        if (plat::Dialogs().MessageDlg(plat::J(utf8), plat::MsgKind::Error, plat::mbAbortIgnore, plat::mbIgnore) !=
            plat::mrAbort)
            return true;
        plat::Terminate();
        return false;
    };
    // A missing file type reads as "" and so also draws the warning.
    if (File->ReadString(hk::kZorbel, hk::kFileType, "") != hk::kFileTypeValue &&
        !ask("ファイルタイプが違います。\nこのファイルは正常に編集できないかもしれません"))
        return false;
    // A missing command version reads as the default. Only a version newer than
    // kEditorCommandVersion warns.
    if (File->ReadInteger(hk::kZorbel, hk::kCommandVersion, hk::kCommandVersionDefault) > kEditorCommandVersion &&
        !ask("このファイルには現バージョンで編集できない\nコマンドが含まれている可能性があります\n"
             "最新版のQuilleryを入手することをおすすめします"))
        return false;
    return true;
}

bool TZorbelCtrl::Open(const fs::path& path) {
    if (!Load(path)) return false;
    // The name and folder are set before the version questions, so a false result from them leaves
    // the new name in place while UpdateFromDocument is skipped.
    FileName = path;
    DocumentFolder = path.parent_path();
    if (!CheckFileVersion()) return false;
    UpdateFromDocument();
    return true;
}

void TZorbelCtrl::Save(const fs::path& path) {
    core::TZorbelFile& file = *File;
    // The stamps go into the in-memory document before the write, so they stay there even when
    // writing raises.
    file.WriteString(hk::kZorbel, hk::kFileType, hk::kFileTypeValue);
    file.WriteInteger(hk::kZorbel, hk::kCommandVersion, kEditorCommandVersion);
    // The document ID is written only when absent, while the build ID changes on every save.
    if (file.ReadString(hk::kZorbel, hk::kZorbelID, "").empty())
        file.WriteString(hk::kZorbel, hk::kZorbelID, core::MakeUniqueID());
    file.WriteString(hk::kZorbel, hk::kBuildID, core::MakeUniqueID());
    if (file.ReadString(hk::kZorbel, hk::kAutoExtract, "").empty()) file.WriteString(hk::kZorbel, hk::kAutoExtract, "1");
    plat::ReplaceFile(path, [&](const fs::path& temp) {
        // A stream from OpenSaveStream is used instead of the file stream. It is closed here only
        // when it is a TFileStream; any other stream is freed by its unique_ptr.
        if (OpenSaveStream) {
            const std::unique_ptr<plat::TStream> stream = OpenSaveStream(temp);
            file.SaveToStream(*stream);
            if (auto* onDisk = dynamic_cast<plat::TFileStream*>(stream.get())) onDisk->Close();
            return;
        }
        plat::TFileStream stream(temp, plat::FileMode::Create);
        file.SaveToStream(stream);
        stream.Close();
    });
    // Only a document that reached the disk takes the new name.
    FileName = path;
    DocumentFolder = path.parent_path();
    // false keeps the unsafe-folder warning for opening; a save only re-derives the folder
    // silently.
    DeriveDataFolder(false);
}

void TZorbelCtrl::UpdateFromDocument() {
    DeriveDataFolder(true);
    Variables->Invalidate();
    Layers->Load();
}

// A name that plat::IsSafeRelativeName rejects leaves DataFolder empty, so data files are then
// looked for only in the document's folder.
void TZorbelCtrl::DeriveDataFolder(bool report) {
    DataFolder.clear();
    const std::string name = File->ReadString(hk::kZorbel, hk::kDataDirectory, "");
    if (name.empty() || DocumentFolder.empty()) return;
    if (!plat::IsSafeRelativeName(name)) {
        if (report)
            plat::Dialogs().MessageDlg(plat::J("データフォルダ「") + name +
                                           plat::J("」は作品のフォルダの外を指しているため使いません。\n"
                                                   "データファイルは作品のフォルダから探します。"),
                                       plat::MsgKind::Warning, plat::mbOK);
        return;
    }
    DataFolder = plat::WorkPath(DocumentFolder, name);
}

// For DataFolder "w/data" and name "a.png", this tries w/data/a.png, then w/a.png, and returns an
// empty path when neither exists.
fs::path TZorbelCtrl::FindDataFile(const std::string& name) {
    if (DocumentFolder.empty() || !plat::IsSafeRelativeName(name)) return {};
    if (!DataFolder.empty()) {
        const fs::path inData = plat::WorkPath(DataFolder, name);
        if (plat::FileExists(inData)) return inData;
    }
    const fs::path inDocument = plat::WorkPath(DocumentFolder, name);
    return plat::FileExists(inDocument) ? inDocument : fs::path();
}

bool TZorbelCtrl::CheckSaved() {
    if (!IsNewFile()) return true;
    plat::Dialogs().MessageDlg(plat::J("この機能を使うためには\nファイルを一度セーブする必要があります"),
                               plat::MsgKind::Warning, plat::mbOK);
    return false;
}

std::string TZorbelCtrl::ImportDataFile(const fs::path& source) {
    if (!CheckSaved()) return {};
    std::string name;
    if (!CheckDataFileName(source.filename(), name)) return {};
    const fs::path folder = DataFolder.empty() ? DocumentFolder : DataFolder;
    // A file already in the target folder is not copied; only its name is returned.
    if (IsSameFolder(source.parent_path(), folder)) return name;
    const fs::path target = folder / source.filename();
    std::error_code ec;
    // symlink_status counts even a link whose target is missing as present, so nothing is written
    // over it.
    if (fs::exists(fs::symlink_status(target, ec))) return name;  // the file already there stays
    try {
        // A folder that cannot be created raises here, and the catch below shows the error like a
        // failed copy.
        if (!plat::ForceDirectories(folder))
            throw plat::EFCreateError(QStringLiteral("フォルダ「%1」を作成できません").arg(plat::ShownPath(folder)));
        CopyThroughTemporary(source, target);
    } catch (const std::exception& e) {
        plat::ShowError(e);
        return {};
    }
    return name;
}

bool TZorbelCtrl::LoadImage(const std::string& name, core::TVekGraphic& picture) {
    // PNG files load straight into the vector graphic. Any other extension goes through LoadBitmap
    // and is then assigned.
    if (!plat::SameText(plat::ExtractFileExt(name), ".png")) {
        plat::TBitmap bitmap;
        if (!LoadBitmap(name, bitmap)) return false;
        picture.Assign(bitmap);
        return true;
    }
    const fs::path path = FindDataFile(name);
    return !path.empty() && picture.LoadFromFile(path);
}

bool TZorbelCtrl::LoadBitmap(const std::string& name, plat::TBitmap& bitmap) {
    const fs::path path = FindDataFile(name);
    if (path.empty()) return false;
    // Bitmaps load without plug-ins. Every other format goes to the Susie plug-ins found in
    // PlayerFolder.
    if (HasExtension(path, ".bmp")) {
        try {
            bitmap.LoadFromFile(path);
            return true;
        } catch (const plat::Exception&) {
            return false;  // a damaged picture shows no preview
        }
    }
    if (!SusieOpen) SetSusieEnabled(true);
    return SusiePlugIn->LoadFromFile(path, bitmap);
}

void TZorbelCtrl::SetSusieEnabled(bool on) {
    // Asking for the state already set does nothing, so the plug-ins are opened at most once until
    // they are closed.
    if (on == SusieOpen) return;
    if (on)
        SusiePlugIn->OpenPlugIn(PlayerFolder / "*.spi");
    else
        SusiePlugIn->ClosePlugIn();
    SusieOpen = on;
}

// ---------------------------------------------------------------- names

namespace {

// Characters the document's tags and block index use: a name holding one could not be read back.
constexpr char kTagCharacters[] = "\">/:";

bool InCodePage932(const QString& text, std::string& cp932) {
    // The text is converted to code page 932 and back; the two match only when every character
    // survived the round trip.
    cp932 = plat::FromQ(text);
    return plat::ToQ(cp932) == text;
}

}  // namespace

bool CheckDocumentName(TNameKind kind, const QString& typed, std::string& name) {
    const char* what = kind == TNameKind::Book ? "ブック名" : "ページ名";
    if (typed.isEmpty()) {
        plat::Dialogs().MessageDlg(plat::J(what) + plat::J("を入力してください"), plat::MsgKind::Error, plat::mbOK);
        return false;
    }
    bool usable = InCodePage932(typed, name);
    // Control characters below 0x20 are refused, and ASCII characters are checked against the tag
    // characters. For example, "a:b" is refused because of ':'.
    for (const QChar ch : typed)
        if (ch.unicode() < 0x20 || (ch.unicode() < 0x80 && std::string_view(kTagCharacters).find(static_cast<char>(ch.unicode())) != std::string_view::npos))
            usable = false;
    if (usable) return true;
    plat::Dialogs().MessageBox(plat::ToQ(plat::J("「")) + typed + plat::ToQ(plat::J("」は")) + plat::ToQ(plat::J(what)) +
                                   plat::ToQ(plat::J("に使えません\n\" > / : と、Shift_JISで表せない文字は使えません")),
                               plat::MsgKind::Error, plat::mbOK);
    return false;
}

bool CheckDataFileName(const fs::path& file, std::string& name) {
    // ToWorkName must convert the file name, and IsBareName must accept the result, for the name
    // to be stored.
    if (plat::ToWorkName(file, name) && plat::IsBareName(name)) return true;
    plat::Dialogs().MessageBox(
        plat::ToQ(plat::J("ファイル名「")) + plat::ShownPath(file) +
            plat::ToQ(plat::J("」はZorbelファイルに記録できません\n"
                              "Shift_JISで表せない文字や : / \\ を含まない名前に変えてから選んでください")),
        plat::MsgKind::Error, plat::mbOK);
    return false;
}

}  // namespace editor
