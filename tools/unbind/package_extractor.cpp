#include "tools/unbind/package_extractor.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/archive/sfileex_stream.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/qtext.h"
#include "platform/streams.h"

namespace tools::unpack {

using namespace core;

namespace {

const char* const kKindIds[] = {"MZ", "QY3PKG", "QY3LIB"};

// Control bytes of a damaged name would break the log line apart.
std::string ShownName(const std::string& name) {
    std::string shown = name;
    for (size_t pos = 0; pos < shown.size(); pos = plat::NextChar(shown, pos)) {
        const unsigned char c = static_cast<unsigned char>(shown[pos]);
        if (plat::CharLen(shown, pos) == 1 && (c < 0x20 || c == 0x7F)) shown[pos] = '?';
    }
    return shown;
}

// Only a folder that did not exist: a second run must not mix with the first one's files.
bool CreateNewFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::create_directory(folder, ec) && !ec;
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

bool TPackageExtractor::ExtractEntry(SatchelReader& reader, int index) {
    const SatchelEntry* entry = SFileEx_GetEntry(reader, index);
    if (!entry) return false;
    const std::string name = entry->Name;
    const uint32_t size = entry->UncompressedSize;
    Log("FileID(" + plat::IntToStr(index) + ") : " + ShownName(name));
    if (!plat::IsBareName(name)) {
        Log(plat::J("エラー：") + ShownName(name) + plat::J("は展開できないファイル名です"));
        return false;
    }
    const std::filesystem::path target = plat::WorkPath(OutputFolder, name);
    bool copied = false;
    try {
        plat::TFileStream stream(target, plat::FileMode::Create);
        // Whole means: a stored entry gave all its bytes, a compressed one reached the end of its
        // stream with a good checksum. The older layout records 0 as a compressed entry's size,
        // so the size is compared only where one was recorded.
        copied = SFileEx_ReadToStream(stream, index, reader);
        stream.Close();
        if (copied && size != 0 && plat::FileSize(target) != static_cast<int64_t>(size)) copied = false;
    } catch (const std::exception& e) {
        plat::DeleteFile(target);
        Log(plat::ToQ(plat::J("エラー：")) + plat::ShownError(e));
        return false;
    }
    if (!copied) {
        // A half-written file must not pass for the entry.
        plat::DeleteFile(target);
        Log(plat::J("エラー：") + ShownName(name) + plat::J("の展開に失敗しました"));
        return false;
    }
    return true;
}

bool TPackageExtractor::ExtractPackage(const std::filesystem::path& path, int kind) {
    if (kind < pkExecutePackage || kind > pkSystemLibrary || !SFileEx_FileStartsWith(path, kKindIds[kind])) {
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
    bool allWritten = true;
    for (int i = 0; i < reader.Count; ++i)
        if (!ExtractEntry(reader, i)) allWritten = false;
    if (!allWritten) {
        Log(plat::J("エラー：展開できなかったファイルがあります"));
        return false;
    }
    Log(plat::J("完了しました"));
    return true;
}

}  // namespace tools::unpack
