#include "tools/bind/package_maker.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/archive/sfileex_stream.h"
#include "core/cmd_keys.h"
#include "core/head_keys.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/streams.h"

namespace tools::pack {

using namespace core;

namespace keys = core::cmdkeys;

namespace {

namespace head = core::headkeys;
constexpr const char* kCursorKeys[] = {head::kMouseCursorNormal, head::kMouseCursorKeyWait,
                                       head::kMouseCursorTimeCount, head::kMouseCursorClickAble};
constexpr char kSystemBook[] = "_system";
constexpr char kDocumentEntry[] = "zorbel.zf3";
constexpr char kPackageId[] = "QY3PKG";

// The cause already went to the log; the package is abandoned.
struct TAbandoned {};

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

QString Cause(int error) { return plat::ToQ(plat::J("  原因：")) + plat::SystemErrorText(error); }

std::string ReadStub(const std::filesystem::path& path, bool& readable) {
    readable = false;
    if (!plat::FileExists(path)) return {};
    try {
        plat::TMemoryStream stream;
        stream.LoadFromFile(path);
        readable = true;
        return std::string(stream.Memory(), static_cast<size_t>(stream.Size()));
    } catch (const plat::Exception&) {
        return {};
    }
}

}  // namespace

bool IsUsableStub(const std::string& bytes) {
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    int dashes = 0;
    for (const char c : bytes) {
        if (c == '+' && dashes > 200) return false;
        dashes = c == '-' ? dashes + 1 : 0;
    }
    return true;
}

TPackageMaker::TPackageMaker(std::filesystem::path stubPath, LogFunction log)
    : StubPath(std::move(stubPath)), log_(std::move(log)) {
    CommandCtrl.File = &ZorbelFile;
}

void TPackageMaker::Log(const std::string& line) const { Log(plat::ToQ(line)); }

void TPackageMaker::Log(const QString& line) const {
    if (log_) log_(line);
}

std::filesystem::path TPackageMaker::OutputPath(const std::filesystem::path& documentPath, bool plainPackage) {
    std::filesystem::path output = documentPath;
    return output.replace_extension(plainPackage ? ".zp3" : ".exe");
}

bool TPackageMaker::ListContains(const plat::TStringList& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (plat::SameText(list[i], name)) return true;
    return false;
}

std::filesystem::path TPackageMaker::FindDataFile(const std::string& name) const {
    // Commands hold bare names of the work's files; anything that climbs out is not one of them.
    if (!plat::IsSafeRelativeName(name)) return {};
    if (!DataDirectory.empty()) {
        // The data folder counts as the work's own only while it stays below the document's folder.
        const std::string inData = DataDirectory + "\\" + name;
        if (plat::IsSafeRelativeName(inData)) {
            const std::filesystem::path path = plat::WorkPath(BaseFolder, inData);
            if (plat::FileExists(path)) return path;
        }
    }
    const std::filesystem::path inBase = plat::WorkPath(BaseFolder, name);
    return plat::FileExists(inBase) ? inBase : std::filesystem::path();
}

bool TPackageMaker::AddGraphicFile(const std::string& name) {
    if (FindDataFile(name).empty()) return false;
    if (!ListContains(GraphicList, name)) GraphicList.Add(name);
    return true;
}

bool TPackageMaker::AddSoundFile(const std::string& name) {
    if (FindDataFile(name).empty()) return false;
    if (!ListContains(SoundList, name)) SoundList.Add(name);
    return true;
}

void TPackageMaker::CollectCommand(const core::TZorbelCommand& command, std::string& missing, bool& filesMissing) {
    std::string name;
    bool sound = false;
    switch (command.Type) {
        case core::ctGraphicDraw:
            name = command.ReadString(keys::GraphicDraw::FileName, keys::GraphicDraw::FileNameDefault);
            break;
        case core::ctLayerCtrl:
            if (command.ReadBool(keys::LayerCtrl::ImageChange, keys::LayerCtrl::ImageChangeDefault)) {
                name = command.ReadString(keys::LayerCtrl::ImageFileName, keys::LayerCtrl::ImageFileNameDefault);
                if (name == keys::LayerCtrl::ImageFileNameClear) name.clear();
            }
            break;
        case core::ctDynamicLayer:
            if (command.ReadString(keys::DynamicLayer::Type, keys::DynamicLayer::TypeDefault) ==
                keys::DynamicLayer::TypeImage)
                name = command.ReadString(keys::DynamicLayer::ImageFileName, keys::DynamicLayer::ImageFileNameDefault);
            break;
        case core::ctMusic:
            name = command.ReadString(keys::Music::FileName, keys::Music::FileNameDefault);
            sound = true;
            break;
        case core::ctSound:
            name = command.ReadString(keys::Sound::FileName, keys::Sound::FileNameDefault);
            sound = true;
            break;
        default:
            return;
    }
    if (name.empty()) return;
    if (sound ? AddSoundFile(name) : AddGraphicFile(name)) return;
    filesMissing = true;
    missing += name + ", ";
}

void TPackageMaker::CollectHeadKeys(bool& filesMissing) {
    const std::string opening = ZorbelFile.ReadString(head::kZorbel, head::kOpening, head::kDefaultFileWord);
    if (!opening.empty() && opening != head::kDefaultFileWord && !AddGraphicFile(opening)) filesMissing = true;
    const std::string document = ZorbelFile.ReadString(head::kZorbel, head::kDocument, "");
    if (!document.empty() && !AddSoundFile(document)) filesMissing = true;
    for (const char* key : kCursorKeys) {
        const std::string cursor = ZorbelFile.ReadString(head::kZorbel, key, head::kDefaultFileWord);
        if (cursor != head::kDefaultFileWord && !AddSoundFile(cursor)) filesMissing = true;
    }
}

void TPackageMaker::CollectFiles(const std::filesystem::path& documentPath) {
    std::string missing = plat::J("Zorbelファイルからアクセスされているファイルが見つかりません") + "\n";
    bool filesMissing = false;
    GraphicList.Clear();
    SoundList.Clear();
    ZorbelFile.LoadFromFile(documentPath);
    CommandCtrl.File = &ZorbelFile;
    CommandCtrl.Invalidate();
    BaseFolder = documentPath.parent_path();
    DataDirectory = ZorbelFile.ReadString(head::kZorbel, head::kDataDirectory, "");

    plat::TStringList books;
    ZorbelFile.GetBookList(books);
    for (int b = 0; b < books.Count(); ++b) {
        plat::TStringList pages;
        ZorbelFile.GetPageList(books[b], pages);
        for (int p = 0; p < pages.Count(); ++p) {
            CommandCtrl.SetBookName(books[b]);
            CommandCtrl.SetPageName(pages[p]);
            core::TZorbelCommand command;
            const int32_t count = CommandCtrl.GetCount();
            for (int32_t i = 0; i < count; ++i)
                if (CommandCtrl.GetCommand(i, command)) CollectCommand(command, missing, filesMissing);
        }
    }
    CollectHeadKeys(filesMissing);
    if (filesMissing) plat::Dialogs().MessageDlg(missing, plat::MsgKind::Warning, plat::mbOK);
}

int TPackageMaker::AddFileEntry(SatchelWriter& writer, const std::string& name) {
    const std::filesystem::path path = FindDataFile(name);
    if (path.empty()) {
        Log(plat::J("エラー：") + name + plat::J("が見つかりません"));
        return 0;
    }
    plat::TFileStream stream(path, plat::FileMode::OpenRead);
    if (SFileEx_AddStream(writer, stream, name)) return 1;
    Log(plat::J("エラー：") + name + plat::J("の追加に失敗しました"));
    return 0;
}

bool TPackageMaker::CheckOutput(const std::filesystem::path& documentPath, const std::filesystem::path& outputPath,
                                bool plainPackage) const {
    const QString cannotCreate = plat::ToQ(plat::J("エラー：")) + plat::ShownPath(outputPath) + plat::ToQ(plat::J("を作成できません。"));
    // Dropping a package on the utility must not let it overwrite the file it reads.
    if (SameFile(documentPath, outputPath)) {
        Log(plat::J("エラー：作成元と同じファイルには出力できません"));
        Log(cannotCreate);
        return false;
    }
    if (plainPackage) return true;
    bool readable = false;
    const std::string stub = ReadStub(StubPath, readable);
    if (!readable) {
        Log(cannotCreate);
        return false;
    }
    if (!IsUsableStub(stub)) {
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownPath(StubPath) + plat::ToQ(plat::J("は実行型パッケージのスタブとして使えません")));
        Log(cannotCreate);
        return false;
    }
    return true;
}

bool TPackageMaker::WriteArchive(const std::filesystem::path& documentPath, const std::filesystem::path& tempPath,
                                 const std::filesystem::path& outputPath, bool plainPackage) {
    SatchelWriter writer;
    SFileEx_InitWriter(writer);
    SFileEx_SetId(writer, kPackageId);
    errno = 0;
    const int created = plainPackage ? SFileEx_CreateWriter(writer, tempPath)
                                     : SFileEx_CreateWriterAfterExe(writer, tempPath, StubPath);
    if (!created) {
        const int error = errno;
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownPath(outputPath) + plat::ToQ(plat::J("を作成できません。")));
        if (error) Log(Cause(error));
        return false;
    }
    Log(std::string("  addfile - ") + kDocumentEntry);
    if (!SFileEx_AddFile(writer, documentPath, kDocumentEntry)) {
        Log(plat::J("エラー：zorbel.zf3の追加に失敗しました"));
        return false;
    }
    for (int i = 0; i < GraphicList.Count(); ++i) {
        Log("  addfile - " + GraphicList[i]);
        if (!AddFileEntry(writer, GraphicList[i])) return false;
    }
    Log(plat::J("パッケージの自動展開を許可に設定します"));
    writer.Flags.AutoExtract = 1;
    for (int i = 0; i < SoundList.Count(); ++i) {
        Log("  addfile - " + SoundList[i]);
        if (!AddFileEntry(writer, SoundList[i])) return false;
    }
    errno = 0;
    if (!SFileEx_FileSatchel_End(writer)) {
        const int error = errno;
        Log("Error : SFileEx_FileSatchel_End()");
        if (error) Log(Cause(error));
        return false;
    }
    return true;
}

bool TPackageMaker::MakePackage(const std::filesystem::path& documentPath, bool plainPackage) {
    try {
        Log(plat::J("Zorbelファイルを解析中..."));
        CollectFiles(documentPath);
        if (!plainPackage && ZorbelFile.BookExists(kSystemBook)) {
            Log(plat::J("警告：_systemブックが含まれているため、ランタイム互換性を保証できません"));
            Log(" ");
            Log(plat::J("実行型パッケージの作成を中止します"));
            Log(plat::J("作成する形式をZorbelパッケージに変更して再度実行してください"));
            return false;
        }
        const std::filesystem::path outputPath = OutputPath(documentPath, plainPackage);
        Log(plat::J("パッケージの作成を開始します"));
        if (!CheckOutput(documentPath, outputPath, plainPackage)) return false;

        // The package is written beside its target and takes its place only when complete.
        plat::ReplaceFile(outputPath, [&](const std::filesystem::path& tempPath) {
            if (!WriteArchive(documentPath, tempPath, outputPath, plainPackage)) throw TAbandoned{};
        });
        Log(plat::J("終了しました。"));
        return true;
    } catch (const TAbandoned&) {
        return false;
    } catch (const std::exception& e) {
        // The run ends here; the log tells why (a tool shows its failures in the log, not in boxes).
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownError(e));
        return false;
    }
}

}  // namespace tools::pack
