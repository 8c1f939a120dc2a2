/*
 * Turns a document into a package. MakePackage loads the document and walks every page of every
 * book, collecting the names of the image and sound files its commands use, plus those named in
 * the head keys. FindDataFile resolves each name to a file in the data folder or the document's
 * folder. WriteArchive then writes the document as zorbel.zf3, the graphics, the auto-extract
 * flag, and then the sounds, while TReadAhead asks the system to prefetch files coming up. The
 * archive goes to a temporary path that replaces the output only when complete, and a self-running
 * package starts with a stub and is made executable. Errors are logged, and TAbandoned unwinds the
 * run once its cause is logged.
 */
#include "tools/bind/package_maker.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/archive/sfileex_stream.h"
#include "core/cmd_keys.h"
#include "core/head_keys.h"
#include "platform/cp932.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/streams.h"

namespace tools::pack {

using namespace core;

namespace keys = core::cmdkeys;

namespace {

namespace head = core::headkeys;
// CollectHeadKeys adds the files named by these cursor keys to the sound list.
constexpr const char* kCursorKeys[] = {head::kMouseCursorNormal, head::kMouseCursorKeyWait,
                                       head::kMouseCursorTimeCount, head::kMouseCursorClickAble};
// A document containing this book is refused as a self-running package.
constexpr char kSystemBook[] = "_system";
constexpr char kDocumentEntry[] = "zorbel.zf3";
constexpr char kPackageId[] = "QY3PKG";

// The cause already went to the log; the package is abandoned.
struct TAbandoned {};

// Asks the system to read the next data files while the current one is packed, so that a cold
// disk works on several files at once instead of waiting for each in turn. Only a hint: a file
// that cannot be opened here is reported when its turn comes.
class TReadAhead {
public:
    // sizes_ stays 0 for any file that cannot be opened or measured, so that file adds nothing to
    // the outstanding bytes.
    explicit TReadAhead(std::vector<std::filesystem::path> files)
        : files_(std::move(files)), sizes_(files_.size(), 0) {}

    // File i is about to be read.
    void Before(size_t i) {
        // Reaching file i means file i-1 has been packed, so its bytes no longer count as
        // outstanding.
        if (i > 0 && i - 1 < sizes_.size()) requested_ -= sizes_[i - 1];
        // Hints run at most kFiles past i and stop once 64 MiB are outstanding. At i=0 with small
        // files, files 0 to 64 (65 files) are hinted.
        while (next_ < files_.size() && next_ <= i + kFiles && requested_ < kBytes) {
            const int fd = ::open(files_[next_].c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd >= 0 && ::fstat(fd, &info) == 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
                // The size is recorded only after a successful fstat, so the subtraction later
                // matches what was added.
                sizes_[next_] = info.st_size;
                requested_ += info.st_size;
            }
            if (fd >= 0) ::close(fd);
            ++next_;
        }
    }

private:
    static constexpr size_t kFiles = 64;
    static constexpr int64_t kBytes = int64_t{64} << 20;
    std::vector<std::filesystem::path> files_;
    std::vector<int64_t> sizes_;
    size_t next_ = 0;
    int64_t requested_ = 0;  // asked for and not yet packed
};

// A path that does not exist yet sets ec, and this returns false, so a new output never counts as
// the source.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    return !ec && same;
}

QString Cause(int error) { return plat::ToQ(plat::J("  原因：")) + plat::SystemErrorText(error); }

// Missing and unreadable stubs both return empty with readable false. readable separates those
// cases from a stub file that really is empty.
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

// A self-running package is a program a reader starts: executable by whoever may read it.
void MakeExecutable(const std::filesystem::path& temp, const std::filesystem::path& target) {
    struct stat info {};
    // errno comes from whichever of stat or chmod failed, since the second call is skipped when
    // the first fails.
    if (::stat(temp.c_str(), &info) != 0 || ::chmod(temp.c_str(), ExecutableMode(info.st_mode)) != 0)
        throw plat::EWriteError(QStringLiteral("ファイル「%1」に実行の許可を付けられません（%2）")
                                    .arg(plat::ShownPath(target), plat::SystemErrorText(errno)));
}

}  // namespace

// The owner always gets execute permission, and group and others get it only where they can read.
// Example: 0644 gives 0755 and 0600 gives 0700. Bits above 07777 are dropped.
unsigned ExecutableMode(unsigned mode) {
    mode |= S_IXUSR;
    if (mode & S_IRGRP) mode |= S_IXGRP;
    if (mode & S_IROTH) mode |= S_IXOTH;
    return mode & 07777;
}

// The bytes must start as a program. They are rejected when a '+' follows more than 200
// consecutive '-': 201 dashes then '+' fails, while 200 dashes then '+' passes.
bool IsUsableStub(const std::string& bytes) {
    if (!core::SFileEx_StartsAsProgram(bytes)) return false;
    int dashes = 0;
    for (const char c : bytes) {
        if (c == '+' && dashes > 200) return false;
        dashes = c == '-' ? dashes + 1 : 0;
    }
    return true;
}

TPackageMaker::TPackageMaker(std::filesystem::path stubPath, LogFunction log)
    : StubPath(std::move(stubPath)), log_(std::move(log)) {}

void TPackageMaker::Log(const std::string& line) const { Log(plat::ToQ(line)); }

void TPackageMaker::Log(const QString& line) const {
    if (log_) log_(line);
}

std::filesystem::path TPackageMaker::OutputPath(const std::filesystem::path& documentPath, bool plainPackage) {
    std::filesystem::path output = documentPath;
    // replace_extension swaps only the last extension: dir/a.zf3 becomes dir/a.exe.
    return output.replace_extension(plainPackage ? ".zp3" : ".exe");
}

bool TPackageMaker::ListContains(const plat::TStringList& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
        if (plat::SameText(list[i], name)) return true;
    return false;
}

// Returns false only when the file is not found. A name already listed, compared
// case-insensitively, returns true and is not added a second time.
bool TPackageMaker::AddFile(plat::TStringList& list, std::unordered_set<std::string>& names,
                            std::vector<std::filesystem::path>& paths, const std::string& name) {
    std::filesystem::path path = FindDataFile(name);
    if (path.empty()) return false;
    // UpperAscii folds exactly what SameText folds, so the set answers ListContains at once.
    if (names.insert(plat::UpperAscii(name)).second) {
        list.Add(name);
        paths.push_back(std::move(path));
    }
    return true;
}

std::filesystem::path TPackageMaker::FindDataFile(const std::string& name) const {
    // Commands hold bare names of the work's files; anything that climbs out is not one of them.
    if (!plat::IsSafeRelativeName(name)) return {};
    // A name found in the data folder wins over a file of the same name in the document's folder.
    if (!DataDirectory.empty()) {
        // The data folder counts as the work's own only while it stays below the document's folder.
        const std::string inData = DataDirectory + "\\" + name;
        if (plat::IsSafeRelativeName(inData)) {
            const std::filesystem::path path = folders_.Resolve(BaseFolder, inData);
            if (plat::FileExists(path)) return path;
        }
    }
    const std::filesystem::path inBase = folders_.Resolve(BaseFolder, name);
    return plat::FileExists(inBase) ? inBase : std::filesystem::path();
}

bool TPackageMaker::AddGraphicFile(const std::string& name) {
    return AddFile(GraphicList, graphicNames_, graphicPaths_, name);
}

bool TPackageMaker::AddSoundFile(const std::string& name) { return AddFile(SoundList, soundNames_, soundPaths_, name); }

// Only commands that draw, change a layer image, show an image layer, or play music or sound name
// a file. Every other type returns at once.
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
                // This value clears the layer and names no file, so the command adds nothing.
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
    // A name that cannot be found is added to the warning text, with ", " after it.
    if (sound ? AddSoundFile(name) : AddGraphicFile(name)) return;
    filesMissing = true;
    missing += name + ", ";
}

void TPackageMaker::CollectHeadKeys(bool& filesMissing) {
    const std::string opening = ZorbelFile.ReadString(head::kZorbel, head::kOpening, head::kDefaultFileWord);
    // The default word means no file is named, and a name that cannot be found only sets the flag.
    if (!opening.empty() && opening != head::kDefaultFileWord && !AddGraphicFile(opening)) filesMissing = true;
    const std::string document = ZorbelFile.ReadString(head::kZorbel, head::kDocument, "");
    if (!document.empty() && !AddSoundFile(document)) filesMissing = true;
    for (const char* key : kCursorKeys) {
        const std::string cursor = ZorbelFile.ReadString(head::kZorbel, key, head::kDefaultFileWord);
        if (cursor != head::kDefaultFileWord && !AddSoundFile(cursor)) filesMissing = true;
    }
}

void TPackageMaker::CollectPage(const std::string& book, const std::string& page, std::string& missing,
                                bool& filesMissing) {
    // Straight from the page's lines, read as the command reader reads them but without the
    // editor's limit of commands per page: a package that silently lacked the files of the
    // commands past it would be lost data.
    const int32_t lines = ZorbelFile.GetCommandLineCount(book, page);
    // One command object is reused, and its Params are cleared for each '@' line.
    core::TZorbelCommand command;
    int32_t first = 0;
    for (int32_t j = 0; j < lines; ++j) {
        const std::string line = ZorbelFile.GetCommandLine(book, page, j);
        const std::string trimmed = plat::Trim(line);
        if (trimmed.empty() || trimmed[0] != '@') continue;
        // The lines after the previous '@' line become the parameters of this one. With "a=1",
        // "b=2", "@x", the command of "@x" gets a=1 and b=2, and the next command's parameters
        // start after "@x". The type is read from the untrimmed line.
        command.Type = core::TCommandCtrl::KeywordToType(line);
        command.Params.Clear();
        for (int32_t k = first; k < j; ++k) command.Params.Add(ZorbelFile.GetCommandLine(book, page, k));
        CollectCommand(command, missing, filesMissing);
        first = j + 1;
    }
}

// All state from an earlier run is cleared first, so one maker can pack several documents. Missing
// files produce a warning dialog but do not stop the package.
void TPackageMaker::CollectFiles(const std::filesystem::path& documentPath) {
    std::string missing = plat::J("Zorbelファイルからアクセスされているファイルが見つかりません") + "\n";
    bool filesMissing = false;
    GraphicList.Clear();
    SoundList.Clear();
    graphicNames_.clear();
    soundNames_.clear();
    graphicPaths_.clear();
    soundPaths_.clear();
    folders_.Clear();
    ZorbelFile.LoadFromFile(documentPath);
    BaseFolder = documentPath.parent_path();
    DataDirectory = ZorbelFile.ReadString(head::kZorbel, head::kDataDirectory, "");

    plat::TStringList books;
    ZorbelFile.GetBookList(books);
    for (int b = 0; b < books.Count(); ++b) {
        plat::TStringList pages;
        ZorbelFile.GetPageList(books[b], pages);
        for (int p = 0; p < pages.Count(); ++p) CollectPage(books[b], pages[p], missing, filesMissing);
    }
    CollectHeadKeys(filesMissing);
    if (filesMissing) plat::Dialogs().MessageDlg(missing, plat::MsgKind::Warning, plat::mbOK);
}

// Returns 1 if the entry was added and 0 otherwise, and logs the reason for any failure.
int TPackageMaker::AddFileEntry(SatchelWriter& writer, const std::string& name) {
    const std::filesystem::path path = FindDataFile(name);
    if (path.empty()) {
        Log(plat::J("エラー：") + name + plat::J("が見つかりません"));
        return 0;
    }
    plat::TFileStream stream(path, plat::FileMode::OpenRead);
    if (AddStreamEntry(writer, stream, name)) return 1;
    Log(plat::J("エラー：") + name + plat::J("の追加に失敗しました"));
    return 0;
}

bool TPackageMaker::AddStreamEntry(SatchelWriter& writer, plat::TStream& stream, const std::string& name) {
    // As SFileEx_AddStream, in blocks large enough that the copy runs at the disk's speed; a
    // file that gives fewer bytes than it holds (a read error) fails instead of passing short.
    constexpr size_t kBlock = size_t{1} << 20;
    // The 1 MiB buffer is kept between entries and resized only on first use.
    if (block_.size() != kBlock) block_.resize(kBlock);
    // The expected size is what remains from the current position. A short read leaves copied
    // below size, and the entry then fails.
    const int64_t size = stream.Size() - stream.Position();
    bool ok = SFileEx_BeginEntry(writer, name) == 1;
    int64_t copied = 0;
    for (;;) {
        const int64_t n = stream.Read(block_.data(), static_cast<int64_t>(kBlock));
        if (n <= 0) break;
        if (SFileEx_WriteEntry(block_.data(), 1, static_cast<size_t>(n), writer) != static_cast<size_t>(n)) ok = false;
        copied += n;
        // A read shorter than the block ends the loop without one more read.
        if (n < static_cast<int64_t>(kBlock)) break;
    }
    // The entry is ended even after a failed write, so the writer is not left inside an entry.
    if (SFileEx_EndEntry(writer) != 1) ok = false;
    return ok && copied == size;
}

// The source and output must differ. For the self-running kind, the stub must also be readable and
// usable. Each refusal logs its reason and then the "cannot create" line.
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
    // errno is cleared first, so a stale value is not logged as the cause of this failure.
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
    // The prefetch order matches the write order: graphics take indexes 0 to G-1, and sounds take
    // G+i.
    std::vector<std::filesystem::path> order = graphicPaths_;
    order.insert(order.end(), soundPaths_.begin(), soundPaths_.end());
    TReadAhead readAhead(std::move(order));
    for (int i = 0; i < GraphicList.Count(); ++i) {
        Log("  addfile - " + GraphicList[i]);
        readAhead.Before(static_cast<size_t>(i));
        if (!AddFileEntry(writer, GraphicList[i])) return false;
    }
    Log(plat::J("パッケージの自動展開を許可に設定します"));
    // The flag is set after all the graphics are written and before the first sound.
    writer.Flags.AutoExtract = 1;
    for (int i = 0; i < SoundList.Count(); ++i) {
        Log("  addfile - " + SoundList[i]);
        readAhead.Before(static_cast<size_t>(GraphicList.Count() + i));
        if (!AddFileEntry(writer, SoundList[i])) return false;
    }
    // errno is cleared again so that only a failure in closing the archive is reported as its
    // cause.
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
        // The _system check comes before any output is touched.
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
            if (!plainPackage) MakeExecutable(tempPath, outputPath);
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
