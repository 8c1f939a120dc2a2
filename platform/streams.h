// Memory and file streams: Read/Write return counts,
// ReadBuffer/WriteBuffer raise EReadError/EWriteError on a short transfer.
#ifndef PLATFORM_STREAMS_H
#define PLATFORM_STREAMS_H

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace plat {

enum class SeekOrigin { Beginning, Current, End };

class TStream {
public:
    virtual ~TStream() = default;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t Position() { return Seek(0, SeekOrigin::Current); }
    void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Beginning); }
    int64_t Size();

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (all of it from its start when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);

protected:
    // The texts of a short read or write (error: errno of the failed write, 0 when unknown).
    virtual QString ReadFailure() const;
    virtual QString WriteFailure(int error) const;
};

class TMemoryStream : public TStream {
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetSize(int64_t size) override;

    char* Memory() { return data_.data(); }
    const char* Memory() const { return data_.data(); }
    const std::vector<char>& Bytes() const { return data_; }
    void Clear();
    void LoadFromFile(const std::filesystem::path& path);
    void SaveToFile(const std::filesystem::path& path);
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);

private:
    std::vector<char> data_;
    int64_t pos_ = 0;
};

enum class FileMode { OpenRead, OpenWrite, OpenReadWrite, Create };

class TFileStream : public TStream {
public:
    // Raises EFOpenError (EFCreateError for Create) when the file cannot be opened.
    TFileStream(const std::filesystem::path& path, FileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetSize(int64_t size) override;
    // Flushes and closes; raises EWriteError when the data did not reach the file.
    void Close();

protected:
    QString ReadFailure() const override;
    QString WriteFailure(int error) const override;

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

}  // namespace plat

#endif
