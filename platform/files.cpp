#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/errors.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

bool IsSeparator(std::string_view s, size_t pos) {
    return (s[pos] == '/' || s[pos] == '\\') && CharLen(s, pos) == 1;
}

// Position of the last separator, or npos.
size_t LastSeparator(std::string_view s) {
    size_t found = std::string_view::npos;
    for (size_t pos = 0; pos < s.size(); pos = NextChar(s, pos))
        if (IsSeparator(s, pos)) found = pos;
    return found;
}

bool SameAsciiFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// base joined with each component of rest; a component missing under its exact name is replaced
// by an entry of its folder that differs only in the case of ASCII letters.
HostPath ResolveCase(const HostPath& base, const HostPath& rest) {
    std::error_code ec;
    HostPath current = base;
    bool matching = true;
    for (const auto& part : rest) {
        const HostPath candidate = current / part;
        const std::string name = part.native();
        if (!matching || name == "." || name == ".." || name == "/" || fs::exists(candidate, ec)) {
            current = candidate;
            continue;
        }
        HostPath found;
        const HostPath folder = current.empty() ? HostPath(".") : current;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (SameAsciiFolded(entry.path().filename().native(), name)) {
                found = entry.path().filename();
                break;
            }
        }
        if (found.empty()) {
            // Nothing deeper can match once a folder is missing.
            matching = false;
            current = candidate;
        } else {
            current /= found;
        }
    }
    return current;
}

HostPath DecodeWorkName(const std::string& workName) {
    std::string utf8 = ToUtf8(workName);
    // ToUtf8 keeps "\" of single-byte characters as "\" (CP932 0x5C maps to U+005C), and a
    // trail byte 0x5C never survives as a lone "\" after decoding, so this replace is safe.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return HostPath(utf8);
}

}  // namespace

HostPath WorkPath(const HostPath& folder, const std::string& workName) {
    const HostPath name = DecodeWorkName(workName);
    if (name.is_absolute() || folder.empty()) return WorkPath(workName);
    std::error_code ec;
    const HostPath exact = folder / name;
    if (fs::exists(exact, ec)) return exact;
    return ResolveCase(folder, name);
}

HostPath WorkPath(const std::string& workPath) {
    const HostPath path = DecodeWorkName(workPath);
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec)) return path;
    return ResolveCase(path.root_path(), path.relative_path());
}

bool ToWorkName(const HostPath& name, std::string& workName) {
    const std::string& native = name.native();
    std::string converted = FromUtf8(native);
    if (ToUtf8(converted) != native) return false;
    workName = std::move(converted);
    return true;
}

QString ShownPath(const HostPath& path) { return QFile::decodeName(path.c_str()); }
HostPath HostPathFromQ(const QString& path) { return HostPath(QFile::encodeName(path).toStdString()); }

bool FileExists(const HostPath& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const HostPath& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool ForceDirectories(const HostPath& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool DeleteFile(const HostPath& path) {
    std::error_code ec;
    return fs::remove(path, ec);
}

bool RenameFile(const HostPath& from, const HostPath& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

int64_t FileSize(const HostPath& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::vector<HostPath> ListFolder(const HostPath& path) {
    std::vector<HostPath> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end(), [](const HostPath& a, const HostPath& b) { return a.native() < b.native(); });
    return names;
}

HostPath ApplicationDir() {
    if (QCoreApplication::instance()) return HostPathFromQ(QCoreApplication::applicationDirPath());
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

std::string ExtractFilePath(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string ExtractFileName(const std::string& path) {
    const size_t sep = LastSeparator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ExtractFileExt(const std::string& path) {
    const std::string name = ExtractFileName(path);
    const size_t dot = FindLastChar(name, '.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const std::string name = ExtractFileName(path);
    const size_t dot = FindLastChar(name, '.');
    const std::string folder = path.substr(0, path.size() - name.size());
    return folder + (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && IsSeparator(path, path.size() - 1) && LastSeparator(path) == path.size() - 1) return path;
    return path + "/";
}

namespace {

// The name's components hold no "." or "..", it is not absolute and has no drive letter.
// sep tells which positions separate components.
template <typename IsSep>
bool StaysInside(const std::string& name, IsSep sep) {
    if (name.empty() || sep(0)) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (size_t pos = 0;; ++pos) {
        if (pos < name.size() && !sep(pos)) continue;
        const std::string part = name.substr(start, pos - start);
        if (part == "." || part == "..") return false;
        if (pos >= name.size()) return true;
        start = pos + 1;
    }
}

bool DecodedStaysInside(const std::string& name) {
    // A lead byte without a valid second byte decodes to a replacement character and frees a
    // following "/" or "\", so the decoded text is checked as well as the code-page-932 one.
    const std::string decoded = ToUtf8(name);
    return StaysInside(decoded, [&](size_t pos) { return decoded[pos] == '/' || decoded[pos] == '\\'; });
}

bool HasBadByte(std::string_view text, bool stepOverDoubleByte) {
    for (size_t pos = 0; pos < text.size(); pos = stepOverDoubleByte ? NextChar(text, pos) : pos + 1) {
        if (stepOverDoubleByte && CharLen(text, pos) == 2) continue;
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c < 0x20 || c == 0x7F || c == ':' || c == '/' || c == '\\') return true;
    }
    return false;
}

}  // namespace

bool IsSafeRelativeName(const std::string& name) {
    // Components split at single-byte separators only: 0x5C as a second byte is part of a character.
    std::vector<bool> separator(name.size(), false);
    for (size_t pos = 0; pos < name.size(); pos = NextChar(name, pos)) separator[pos] = IsSeparator(name, pos);
    return StaysInside(name, [&](size_t pos) { return static_cast<bool>(separator[pos]); }) && DecodedStaysInside(name);
}

bool IsBareName(const std::string& name) {
    return IsSafeRelativeName(name) && !HasBadByte(name, true) && !HasBadByte(ToUtf8(name), false);
}

QString SystemErrorText(int error) { return QString::fromStdString(std::generic_category().message(error)); }

namespace {

mode_t CurrentUmask() {
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

[[noreturn]] void RaiseWrite(const HostPath& path, int error) {
    throw EWriteError(QStringLiteral("ファイル「%1」に書き込めません（%2）").arg(ShownPath(path), SystemErrorText(error)));
}

// Flushes a file's data to the device (the rename must never publish a file still in the cache).
void SyncFile(const HostPath& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) RaiseWrite(path, errno);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0) RaiseWrite(path, error);
}

void SyncFolder(const HostPath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is already safe then.
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void ReplaceFile(const HostPath& target, const std::function<void(const HostPath& temp)>& writer) {
    const HostPath folder = target.has_parent_path() ? target.parent_path() : HostPath(".");
    std::string pattern = (folder / ("." + target.filename().native() + ".XXXXXX")).native();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EFCreateError(QStringLiteral("ファイル「%1」を作成できません（%2）").arg(ShownPath(target), SystemErrorText(errno)));
    // The new file gets the old one's permissions, or the usual ones for a new file.
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    ::fchmod(fd, mode);
    ::close(fd);
    const HostPath temp(pattern);
    try {
        writer(temp);
        SyncFile(temp);
        if (::rename(temp.c_str(), target.c_str()) != 0)
            throw EWriteError(QStringLiteral("ファイル「%1」を置き換えられません（%2）").arg(ShownPath(target), SystemErrorText(errno)));
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    SyncFolder(folder);
}

}  // namespace plat
