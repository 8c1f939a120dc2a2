// Small helpers the tests share.
#ifndef TESTS_TESTUTIL_H
#define TESTS_TESTUTIL_H

#include <string>
#include <vector>

namespace testutil {

// A folder of its own under TMPDIR, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Native (UTF-8, here ASCII) path with the trailing "/"; also valid as code page 932.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// UTF-8 literal → code page 932 bytes.
std::string sj(const std::string& utf8);

std::string ReadFileBytes(const std::string& nativePath);
void WriteFileBytes(const std::string& nativePath, const std::string& bytes);

// Folder of the checked-in fixtures (tests/fixtures) and of the built programs.
std::string FixturesDir();
std::string BinDir();

}  // namespace testutil

#endif
