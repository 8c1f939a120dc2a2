#include "tools/unbind/package_extractor.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/archive/sfileex.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/qtext.h"

namespace tools::unpack {

using namespace core;

namespace {

// Kind 0 takes any program a self-running package may begin with: "MZ" or our own ELF player.
const char* const kKindIds[] = {nullptr, "QY3PKG", "QY3LIB"};

bool StartsAsKind(const std::filesystem::path& path, int kind) {
    return kind == pkExecutePackage ? SFileEx_FileStartsWithProgram(path) : SFileEx_FileStartsWith(path, kKindIds[kind]);
}


// Only a folder that did not exist: a second run must not mix with the first one's files.
bool CreateNewFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::create_directory(folder, ec) && !ec;
}

// The entry's data turned out damaged or short; the entry's own line says so.
struct TDamaged {};

struct TFdCloser {
    int fd;
    ~TFdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void RaiseWrite(const std::filesystem::path& path, int error) {
    throw plat::EWriteError(QStringLiteral("ファイル「%1」に書き込めません（%2）").arg(plat::ShownPath(path), plat::SystemErrorText(error)));
}

struct TReaderCloser {
    SatchelReader& reader;
    ~TReaderCloser() {
        if (reader.File) SFileEx_CloseReader(reader);
    }
};

}  // namespace

TPackageExtractor::TPackageExtractor(LogFunction log) : log_(std::move(log)) {}

void TPackageExtractor::Log(const std::string& line) const { Log(plat::ToQ(line)); }

void TPackageExtractor::Log(const QString& line) const {
    if (log_) log_(line);
}

void TPackageExtractor::CopyEntry(SatchelReader& reader, int index, const std::filesystem::path& temp,
                                  const std::filesystem::path& target, uint32_t size) {
    // The file is new and empty. Truncating it would make ext4 start writing it out at close
    // (its guard for files rewritten in place), one small write per entry.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw plat::EFCreateError(QStringLiteral("ファイル「%1」を作成できません（%2）").arg(plat::ShownPath(target), plat::SystemErrorText(errno)));
    TFdCloser closer{fd};
    if (!SFileEx_OpenEntry(index, reader)) throw TDamaged{};
    const int64_t written = SFileEx_CopyEntryToFd(reader, fd);
    if (written < 0) RaiseWrite(target, errno);
    // Whole means: a stored entry gave all its bytes, a compressed one reached the end of its
    // stream with a good checksum. The older layout records 0 as a compressed entry's size,
    // so the size is compared only where one was recorded.
    if (!SFileEx_EntryComplete(reader) || (size != 0 && written != int64_t{size})) throw TDamaged{};
    closer.fd = -1;
    if (::close(fd) != 0) RaiseWrite(target, errno);
}

bool TPackageExtractor::ExtractEntry(SatchelReader& reader, int index) {
    const SatchelEntry* entry = SFileEx_GetEntry(reader, index);
    if (!entry) return false;
    const std::string name = entry->Name;
    const uint32_t size = entry->UncompressedSize;
    Log("FileID(" + plat::IntToStr(index) + ") : " + plat::PrintableName(name));
    if (!plat::IsBareName(name)) {
        Log(plat::J("エラー：") + plat::PrintableName(name) + plat::J("は展開できないファイル名です"));
        return false;
    }
    const std::filesystem::path target = folders_.Resolve(OutputFolder, name);
    try {
        plat::ReplaceFile(
            target, [&](const std::filesystem::path& temp) { CopyEntry(reader, index, temp, target, size); },
            plat::ReplaceSync::Later);
    } catch (const TDamaged&) {
        Log(plat::J("エラー：") + plat::PrintableName(name) + plat::J("の展開に失敗しました"));
        return false;
    } catch (const std::exception& e) {
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownError(e));
        return false;
    }
    folders_.Remember(target);
    return true;
}

bool TPackageExtractor::ExtractPackage(const std::filesystem::path& path, int kind) {
    if (kind < pkExecutePackage || kind > pkSystemLibrary || !StartsAsKind(path, kind)) {
        Log(plat::J("エラー：ヘッダIDが違います"));
        return false;
    }
    SatchelReader reader;
    if (!SFileEx_OpenReader(path, reader)) {
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownPath(path.filename()) + plat::ToQ(plat::J("が開けません (normal mode)")));
        return false;
    }
    const TReaderCloser closer{reader};
    OutputFolder = std::filesystem::path(path).replace_extension();
    Log(plat::ShownPath(OutputFolder) + QLatin1Char('/') + plat::ToQ(plat::J("フォルダを作成します")));
    if (!CreateNewFolder(OutputFolder)) {
        Log(plat::J("フォルダの作成に失敗しました"));
        return false;
    }
    folders_.Clear();
    bool allWritten = true;
    for (int i = 0; i < reader.Count; ++i)
        if (!ExtractEntry(reader, i)) allWritten = false;
    // One flush for every file: a flush per file would cost more than the writing itself.
    try {
        plat::SyncFileSystem(OutputFolder);
    } catch (const std::exception& e) {
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownError(e));
        allWritten = false;
    }
    if (!allWritten) {
        Log(plat::J("エラー：展開できなかったファイルがあります"));
        return false;
    }
    Log(plat::J("完了しました"));
    return true;
}

}  // namespace tools::unpack
