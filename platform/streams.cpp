/*
 * Carries error text and the name of interrupted work into exceptions, and implements memory and
 * file streams. TStream builds Size, the all-or-nothing ReadBuffer and WriteBuffer, and CopyFrom
 * on the four primitives each stream overrides; its failure texts are virtual, so a file stream
 * can name its path and cause. TActivity objects form a per-thread chain, innermost first, which
 * ShownError reads when an exception reports a shortage of memory.
 */
#include "platform/streams.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <new>
#include <stdexcept>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/files.h"

namespace plat {

// The message is stored as UTF-8 so what() can be shown directly; Message converts it back to code
// page 932.
Exception::Exception(const std::string& message) : std::runtime_error(ToUtf8(message)) {}

std::string Exception::Message() const { return FromUtf8(what()); }

namespace {
thread_local TActivity* innermostActivity = nullptr;
// The innermost activity an exception ended, named while the stack unwound: the catch that shows
// the message runs after it is gone.
thread_local std::string stoppedActivity;

std::string Describe(const std::function<std::string()>& describe) {
    try {
        return describe();
    } catch (const std::exception&) {
        return {};  // too little memory even for the name of what was going on
    }
}
}  // namespace

TActivity::TActivity(std::function<std::string()> describe)
    : describe_(std::move(describe)), outer_(innermostActivity), uncaught_(std::uncaught_exceptions()) {
    // A new activity starting means a name recorded earlier belongs to finished work, so it is
    // dropped.
    innermostActivity = this;
    stoppedActivity.clear();
}

TActivity::~TActivity() {
    innermostActivity = outer_;
    // The uncaught count exceeds the one seen at construction only while an exception unwinds
    // through this activity; inner activities end first, so the innermost names itself and the
    // outer ones leave that name alone.
    if (std::uncaught_exceptions() > uncaught_ && stoppedActivity.empty()) stoppedActivity = Describe(describe_);
}

std::string TActivity::Current() {
    if (!stoppedActivity.empty()) return stoppedActivity;
    return innermostActivity ? Describe(innermostActivity->describe_) : std::string();
}

QString ShownError(const std::exception& e) {
    // Only a shortage of memory (bad_alloc, or length_error from a container asked to grow too
    // far) gets the activity in its text; any other exception shows its own message.
    const bool memory = dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e);
    if (!memory) return QString::fromUtf8(e.what());
    const std::string activity = TActivity::Current();
    // Cleared once used, so a later message does not name this activity again.
    stoppedActivity.clear();
    if (activity.empty()) return QStringLiteral("メモリが足りないため、処理を続けられませんでした。");
    return QStringLiteral("メモリが足りないため、%1を続けられませんでした。").arg(QString::fromStdString(ToUtf8(activity)));
}

int64_t TStream::Size() {
    // Reports the end offset while leaving the position where it was: a stream at 10 of 100 bytes
    // returns 100 and is back at 10.
    const int64_t pos = Seek(0, SeekOrigin::Current);
    const int64_t end = Seek(0, SeekOrigin::End);
    Seek(pos, SeekOrigin::Beginning);
    return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count != 0 && Read(buffer, count) != count) throw EReadError(ReadFailure());
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    // Cleared so the errno passed to WriteFailure belongs to this write, or is 0 when the write
    // set none.
    errno = 0;
    if (count != 0 && Write(buffer, count) != count) throw EWriteError(WriteFailure(errno));
}

QString TStream::ReadFailure() const { return QStringLiteral("データの読み込みに失敗しました"); }
QString TStream::WriteFailure(int) const { return QStringLiteral("データの書き込みに失敗しました"); }

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // With count 0 the source is rewound and copied whole; otherwise copying starts at its current
    // position.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    char buf[65536];
    while (count > 0) {
        // Copied through a 64 KiB buffer: 150000 bytes go as 65536, 65536 and 18928; a short read
        // or write raises before count reaches zero.
        const int64_t n = std::min<int64_t>(count, sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        count -= n;
    }
    return total;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= static_cast<int64_t>(data_.size())) return 0;
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = pos_ + count;
    // A write starting past the end grows the vector, and the bytes between the old end and the
    // position come out zero.
    if (end > static_cast<int64_t>(data_.size())) data_.resize(static_cast<size_t>(end));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    int64_t base = 0;
    if (origin == SeekOrigin::Current) base = pos_;
    if (origin == SeekOrigin::End) base = static_cast<int64_t>(data_.size());
    // Offsets before the start clamp to 0; positions past the end are kept, and the next Write
    // fills the gap.
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)), 0);
    if (pos_ > static_cast<int64_t>(data_.size())) pos_ = static_cast<int64_t>(data_.size());
}

void TMemoryStream::Clear() {
    data_.clear();
    pos_ = 0;
}

void TMemoryStream::LoadFromFile(const HostPath& path) {
    TFileStream file(path, FileMode::OpenRead);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const HostPath& path) {
    ReplaceFile(path, [this](const HostPath& temp) {
        TFileStream file(temp, FileMode::Create);
        SaveToStream(file);
        // Closed inside the callback so a failed flush raises there; the destructor's close
        // reports nothing.
        file.Close();
    });
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Reads the whole source from its start, whatever its position was, and leaves this stream at
    // 0.
    source.SetPosition(0);
    const int64_t size = source.Size();
    SetSize(size);
    pos_ = 0;
    source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::SaveToStream(TStream& target) {
    target.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

TFileStream::TFileStream(const HostPath& path, FileMode mode) : path_(path) {
    const char* how = "rb";
    switch (mode) {
        case FileMode::OpenRead: how = "rb"; break;
        // r+b rather than w, so existing contents are not truncated; the file must already exist.
        case FileMode::OpenWrite: how = "r+b"; break;
        case FileMode::OpenReadWrite: how = "r+b"; break;
        case FileMode::Create: how = "w+b"; break;
    }
    file_ = std::fopen(path.c_str(), how);
    int error = errno;
    // A folder opens like a file here and reports a size no read can fill: refuse it.
    struct stat info {};
    if (file_ && fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file_);
        file_ = nullptr;
        error = EISDIR;
    }
    if (!file_) {
        if (mode == FileMode::Create)
            throw EFCreateError(QStringLiteral("ファイル「%1」を作成できません（%2）").arg(ShownPath(path), SystemErrorText(error)));
        throw EFOpenError(QStringLiteral("ファイル「%1」を開けません（%2）").arg(ShownPath(path), SystemErrorText(error)));
    }
}

QString TFileStream::ReadFailure() const {
    return QStringLiteral("ファイル「%1」を読み込めません").arg(ShownPath(path_));
}

QString TFileStream::WriteFailure(int error) const {
    const QString cause = error ? SystemErrorText(error) : QStringLiteral("書き込みが途中で止まりました");
    return QStringLiteral("ファイル「%1」に書き込めません（%2）").arg(ShownPath(path_), cause);
}

TFileStream::~TFileStream() {
    if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (!file_ || count <= 0) return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (!file_ || count <= 0) return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
    if (!file_) return -1;
    const int whence = origin == SeekOrigin::Beginning ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (fseeko(file_, offset, whence) != 0) return -1;
    return ftello(file_);
}

void TFileStream::SetSize(int64_t size) {
    if (!file_) return;
    // Buffered writes are flushed first so they land before the truncation rather than after it.
    std::fflush(file_);
    if (ftruncate(fileno(file_), size) != 0) throw EWriteError(WriteFailure(errno));
}

void TFileStream::Close() {
    if (!file_) return;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    // Each step's errno is saved at once, since the next call may change it; the flush's is
    // reported in preference.
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    // Cleared before any raise so the destructor does not close the file a second time.
    file_ = nullptr;
    if (!flushed || !closed) throw EWriteError(WriteFailure(!flushed ? flushError : closeError));
}

}  // namespace plat
