/*
 * Creates a private temporary folder and deletes it with its contents on destruction, reads and
 * writes whole files as raw bytes, turns UTF-8 literals into code page 932, and finds the fixture
 * and program folders from environment variables, falling back to paths relative to the working
 * directory.
 */
#include "testutil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/cp932.h"

namespace testutil {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorbel-XXXXXX";
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X's in place, so the pattern
    // string becomes the created folder's path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    std::filesystem::remove_all(path_, ec);
}

std::string sj(const std::string& utf8) { return plat::FromUtf8(utf8); }

std::string ReadFileBytes(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + nativePath);
    // Reading through istreambuf_iterator in binary mode keeps every byte, zero bytes and CR LF
    // pairs included.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& nativePath, const std::string& bytes) {
    // Missing parent folders are made first, so a file can be written straight into a new
    // subfolder.
    std::filesystem::create_directories(std::filesystem::path(nativePath).parent_path());
    std::ofstream out(nativePath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write catches both a failed open and a failed write.
    if (!out) throw std::runtime_error("cannot write " + nativePath);
}

std::string FixturesDir() {
    const char* dir = std::getenv("ZORBEL_FIXTURES");
    return std::string(dir ? dir : "tests/fixtures") + "/";
}

std::string BinDir() {
    const char* dir = std::getenv("ZORBEL_BIN");
    return std::string(dir ? dir : "build/bin") + "/";
}

}  // namespace testutil
