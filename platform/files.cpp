#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "platform/cp932.h"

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

std::string Utf8Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Replaces each missing component with a case-insensitive match from its folder.
std::string ResolveCase(const std::string& native) {
    std::error_code ec;
    if (native.empty() || fs::exists(fs::path(native), ec)) return native;
    fs::path input(native);
    fs::path current = input.root_path();
    bool matched = true;
    for (const auto& part : input.relative_path()) {
        const std::string name = part.string();
        fs::path candidate = current / part;
        if (!matched || name == "." || name == ".." || fs::exists(candidate, ec)) {
            current = candidate;
            continue;
        }
        const std::string wanted = Utf8Upper(name);
        fs::path found;
        const fs::path folder = current.empty() ? fs::path(".") : current;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (Utf8Upper(entry.path().filename().string()) == wanted) {
                found = entry.path().filename();
                break;
            }
        }
        if (found.empty()) {
            matched = false;
            current = candidate;
        } else {
            current = current / found;
        }
    }
    return matched ? current.string() : native;
}

}  // namespace

std::string NativePath(const std::string& path) {
    std::string utf8 = ToUtf8(path);
    // ToUtf8 keeps "\" of single-byte characters as "\" (CP932 0x5C maps to U+005C), and a
    // trail byte 0x5C never survives as a lone "\" after decoding, so this replace is safe.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return ResolveCase(utf8);
}

std::string FromNativePath(const std::string& native) { return FromUtf8(native); }

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(NativePath(path)), ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(NativePath(path)), ec);
}

bool ForceDirectories(const std::string& path) {
    std::error_code ec;
    const fs::path p(NativePath(path));
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool DeleteFile(const std::string& path) {
    std::error_code ec;
    return fs::remove(fs::path(NativePath(path)), ec);
}

bool RenameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(fs::path(NativePath(from)), fs::path(NativePath(to)), ec);
    return !ec;
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(fs::path(NativePath(path)), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(NativePath(path)), ec))
        names.push_back(FromUtf8(entry.path().filename().string()));
    std::sort(names.begin(), names.end());
    return names;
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

std::string ApplicationDir() {
    if (QCoreApplication::instance())
        return IncludeTrailingPathDelimiter(FromUtf8(QCoreApplication::applicationDirPath().toStdString()));
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return IncludeTrailingPathDelimiter(FromUtf8(exe.parent_path().string()));
}

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& tempPath)>& writer) {
    const std::string temp = ExtractFilePath(path) + "." + ExtractFileName(path) + "." + IntToStr(getpid()) + ".tmp";
    bool ok = false;
    try {
        ok = writer(temp);
    } catch (...) {
        ok = false;
    }
    if (ok) ok = RenameFile(temp, path);
    if (!ok) DeleteFile(temp);
    return ok;
}

}  // namespace plat
