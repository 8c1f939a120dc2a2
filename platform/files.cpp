#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Host names fold every byte: UTF-8 never puts an ASCII byte inside a longer character.
std::string FoldedHostName(const std::string& name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// The first entry of folder, in the folder's own order, that differs from name only in the case
// of ASCII letters; empty when none does.
HostPath FindFolded(const HostPath& folder, const std::string& name) {
    std::error_code ec;
    const std::string key = FoldedHostName(name);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const HostPath found = entry.path().filename();
        if (FoldedHostName(found.native()) == key) return found;
    }
    return {};
}

// base joined with each component of rest; a component missing under its exact name is replaced
// by what find(folder, name) gives: an entry of its folder that differs only in the case of
// ASCII letters.
template <class Find>
HostPath ResolveCase(const HostPath& base, const HostPath& rest, Find&& find) {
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
        const HostPath found = find(current.empty() ? HostPath(".") : current, name);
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

// One spelling of a folder for the listings: without a trailing separator.
std::string FolderKey(const HostPath& folder) {
    std::string key = folder.native();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

HostPath DecodeWorkName(const std::string& workName) {
    std::string utf8 = ToUtf8(workName);
    // ToUtf8 keeps "\" of single-byte characters as "\" (CP932 0x5C maps to U+005C), and a
    // trail byte 0x5C never survives as a lone "\" after decoding, so this replace is safe.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return HostPath(utf8);
}

// WorkPath(folder, workName) with find looking up the case-folded spellings.
template <class Find>
HostPath WorkPathIn(const HostPath& folder, const std::string& workName, Find&& find) {
    const HostPath name = DecodeWorkName(workName);
    if (name.is_absolute() || folder.empty()) return WorkPath(workName);
    std::error_code ec;
    const HostPath exact = folder / name;
    if (fs::exists(exact, ec)) return exact;
    return ResolveCase(folder, name, find);
}

// path made absolute with every symbolic link on it followed, also a link whose target is
// missing; the parts from the first missing one on are kept as written. Empty after too many
// links (a loop).
HostPath RealPath(const HostPath& path) {
    std::error_code ec;
    HostPath pending = fs::absolute(path.empty() ? HostPath(".") : path, ec).lexically_normal();
    if (ec) return {};
    HostPath current = pending.root_path();
    int links = 0;
    for (;;) {
        const HostPath rest = pending.lexically_relative(pending.root_path());
        HostPath next;
        bool followed = false;
        for (auto part = rest.begin(); part != rest.end(); ++part) {
            if (followed) {
                next /= *part;
                continue;
            }
            if (part->empty() || *part == ".") continue;
            if (*part == "..") {
                current = current.parent_path();
                continue;
            }
            const HostPath candidate = current / *part;
            if (!fs::is_symlink(fs::symlink_status(candidate, ec))) {
                current = candidate;
                continue;
            }
            if (++links > 40) return {};
            const HostPath target = fs::read_symlink(candidate, ec);
            if (ec) return {};
            next = target.is_absolute() ? target : current / target;
            followed = true;
        }
        if (!followed) return current;
        pending = next.lexically_normal();
        current = pending.root_path();
    }
}

}  // namespace

bool ResolvesInside(const HostPath& folder, const HostPath& path) {
    const HostPath root = RealPath(folder);
    const HostPath target = RealPath(path);
    if (root.empty() || target.empty()) return false;
    auto t = target.begin();
    for (const HostPath& part : root) {
        if (part.empty()) continue;  // a trailing separator
        if (t == target.end() || *t != part) return false;
        ++t;
    }
    return true;
}

HostPath WorkPathWithin(const HostPath& root, const HostPath& folder, const std::string& workName) {
    HostPath path = WorkPath(folder, workName);
    return ResolvesInside(root, path) ? path : HostPath();
}

HostPath WorkPath(const HostPath& folder, const std::string& workName) {
    return WorkPathIn(folder, workName, FindFolded);
}

HostPath WorkPath(const std::string& workPath) {
    const HostPath path = DecodeWorkName(workPath);
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec)) return path;
    return ResolveCase(path.root_path(), path.relative_path(), FindFolded);
}

HostPath WorkFolders::Resolve(const HostPath& folder, const std::string& workName) {
    return WorkPathIn(folder, workName, [this](const HostPath& in, const std::string& part) { return Find(in, part); });
}

HostPath WorkFolders::Find(const HostPath& folder, const std::string& name) {
    const auto [it, fresh] = listings_.try_emplace(FolderKey(folder));
    if (fresh) {
        std::error_code ec;
        // The first of several spellings in the folder's order wins, as in WorkPath.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const HostPath found = entry.path().filename();
            it->second.try_emplace(FoldedHostName(found.native()), found);
        }
    }
    const auto hit = it->second.find(FoldedHostName(name));
    return hit == it->second.end() ? HostPath() : hit->second;
}

void WorkFolders::Remember(const HostPath& path) {
    const auto it = listings_.find(FolderKey(path.has_parent_path() ? path.parent_path() : HostPath(".")));
    if (it != listings_.end()) it->second.try_emplace(FoldedHostName(path.filename().native()), path.filename());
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

int WriteAccessError(const HostPath& file) {
    std::error_code ec;
    // The nearest part of the path that exists decides whether the rest can be made in it.
    for (HostPath folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder, ec)) {
            if (!fs::is_directory(folder, ec)) return ENOTDIR;
            if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
            break;
        }
        if (folder == folder.parent_path()) break;
    }
    if (fs::is_directory(file, ec)) return EISDIR;
    if (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0) return errno;
    return 0;
}

namespace {

// ReplaceFile's named temporary files: this prefix and mkstemp's six letters or digits.
constexpr char kTempPrefix[] = ".zorbel-replace-";
constexpr size_t kTempRandom = 6;
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// File times come from the coarse clock; the start taken from it too can never be later than
// the time of a file made after it.
const timespec kProcessStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

std::atomic<bool> useUnnamed{true};

bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

mode_t CurrentUmask() {
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

[[noreturn]] void RaiseCreate(const HostPath& path, int error) {
    throw EFCreateError(QStringLiteral("ファイル「%1」を作成できません（%2）").arg(ShownPath(path), SystemErrorText(error)));
}

[[noreturn]] void RaiseWrite(const HostPath& path, int error) {
    throw EWriteError(QStringLiteral("ファイル「%1」に書き込めません（%2）").arg(ShownPath(path), SystemErrorText(error)));
}

[[noreturn]] void RaiseReplace(const HostPath& path, int error) {
    throw EWriteError(QStringLiteral("ファイル「%1」を置き換えられません（%2）").arg(ShownPath(path), SystemErrorText(error)));
}

// The writer's failure as the user should read it: about the file being saved, not about the
// temporary file it was writing. Called while the failure is being handled.
[[noreturn]] void RethrowNaming(const Exception& e, const HostPath& temp, const HostPath& target) {
    const QString from = QStringLiteral("「%1」").arg(ShownPath(temp));
    QString text = e.Shown();
    if (!text.contains(from)) throw;
    text.replace(from, QStringLiteral("「%1」").arg(ShownPath(target)));
    if (dynamic_cast<const EReadError*>(&e)) throw EReadError(text);
    if (dynamic_cast<const EWriteError*>(&e)) throw EWriteError(text);
    if (dynamic_cast<const EFOpenError*>(&e)) throw EFOpenError(text);
    if (dynamic_cast<const EFCreateError*>(&e)) throw EFCreateError(text);
    if (dynamic_cast<const EStreamError*>(&e)) throw EStreamError(text);
    if (dynamic_cast<const EConvertError*>(&e)) throw EConvertError(text);
    if (dynamic_cast<const EOutOfMemory*>(&e)) throw EOutOfMemory(text);
    throw Exception(text);
}

std::string RandomLetters() {
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kTempLetters - 2);
    std::string letters;
    for (size_t i = 0; i < kTempRandom; ++i) letters += kTempLetters[pick(engine)];
    return letters;
}

void SyncFolder(const HostPath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a folder; the file itself is already safe then.
    ::fsync(fd);
    ::close(fd);
}

// Each folder is cleaned once per run; later replacements there only add files that are ours.
void RemoveStaleTemporariesOnce(const HostPath& folder) {
    static std::mutex guard;
    static std::unordered_set<std::string> cleaned;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (!cleaned.insert(FolderKey(folder)).second) return;
    }
    RemoveStaleTemporaries(folder);
}

// The file a replacing write fills: without a name where the file system allows it, so that a
// run killed on the way leaves nothing; else under a temporary name. While it has a temporary
// name it is locked, which tells RemoveStaleTemporaries that its maker still runs.
class TempFile {
public:
    TempFile(const HostPath& folder, const HostPath& target) : folder_(folder) {
        if (!useUnnamed || !OpenUnnamed()) OpenNamed(target);
    }
    ~TempFile() {
        if (!name_.empty()) ::unlink(name_.c_str());
        ::close(fd_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return fd_; }
    const HostPath& WriterPath() const { return writerPath_; }
    bool Named() const { return !name_.empty(); }

    // Puts the file in target's place: the old file or the new one, whole, at every moment.
    void Publish(const HostPath& target, bool targetExists) {
        if (name_.empty()) {
            // A new target takes the file directly, so no other name ever shows.
            if (!targetExists && Link(target)) return;
            if (!targetExists && errno != EEXIST) RaiseReplace(target, errno);
            // Linking cannot replace; renaming a temporary name over the target can.
            LinkUnderTemporaryName(target);
        }
        if (::rename(name_.c_str(), target.c_str()) != 0) RaiseReplace(target, errno);
        name_.clear();
    }

private:
    bool OpenUnnamed() {
        // Without /proc the writer could not open the file, nor could it be linked into place.
        static const bool haveProc = ::access("/proc/self/fd", F_OK) == 0;
        if (!haveProc) return false;
        const int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0) return false;  // no unnamed files here; the named way reports real failures
        fd_ = fd;
        writerPath_ = "/proc/self/fd/" + std::to_string(fd);
        return true;
    }

    void OpenNamed(const HostPath& target) {
        for (;;) {
            std::string pattern = (folder_ / (std::string(kTempPrefix) + std::string(kTempRandom, 'X'))).native();
            const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (fd < 0) RaiseCreate(target, errno);
            ::flock(fd, LOCK_EX);
            // Another program's clean-up may have removed it between its making and the lock.
            struct stat info {};
            if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            name_ = writerPath_ = HostPath(pattern);
            return;
        }
    }

    bool Link(const HostPath& to) const {
        return ::linkat(AT_FDCWD, writerPath_.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    void LinkUnderTemporaryName(const HostPath& target) {
        // From now on the file has a name a clean-up could find; the lock keeps it off.
        ::flock(fd_, LOCK_EX);
        for (int attempt = 0; attempt < 100; ++attempt) {
            HostPath name = folder_ / (kTempPrefix + RandomLetters());
            if (Link(name)) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) RaiseReplace(target, errno);
        }
        RaiseReplace(target, EEXIST);
    }

    HostPath folder_;
    int fd_ = -1;
    HostPath writerPath_;
    HostPath name_;  // the temporary name while the file has one
};

}  // namespace

bool IsReplaceTemporary(const std::string& name) {
    const std::string_view prefix(kTempPrefix);
    if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0) return false;
    return name.find_first_not_of(kTempLetters, prefix.size()) == std::string::npos;
}

void RemoveStaleTemporaries(const HostPath& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsReplaceTemporary(entry->d_name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // Made before this process began, and nobody holds it: its maker is gone.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && Before(info.st_mtim, kProcessStart) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void UseUnnamedTemporaries(bool use) { useUnnamed = use; }

void ReplaceFile(const HostPath& target, const std::function<void(const HostPath& temp)>& writer, ReplaceSync sync) {
    const HostPath folder = target.has_parent_path() ? target.parent_path() : HostPath(".");
    RemoveStaleTemporariesOnce(folder);
    // The new file gets the old one's permissions, or the usual ones for a new file.
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    const mode_t mode = exists && ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    TempFile temp(folder, target);
    // An unnamed file was made with the usual mode already.
    if (exists || temp.Named()) ::fchmod(temp.Fd(), mode);
    try {
        writer(temp.WriterPath());
    } catch (const Exception& e) {
        RethrowNaming(e, temp.WriterPath(), target);
    }
    // The new name must never publish a file whose data is still only in the cache.
    if (sync == ReplaceSync::Now && ::fsync(temp.Fd()) != 0) RaiseWrite(target, errno);
    temp.Publish(target, exists);
    if (sync == ReplaceSync::Now) SyncFolder(folder);
}

void SyncFileSystem(const HostPath& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::syncfs(fd) == 0) {
        ::close(fd);
        return;
    }
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw EWriteError(QStringLiteral("フォルダ「%1」の内容をディスクに書き込めません（%2）").arg(ShownPath(folder), SystemErrorText(error)));
}

}  // namespace plat
