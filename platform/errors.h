// The error types that a failed read, write or open raises. The text is what the user reads:
// what() gives it as UTF-8 (it may name host paths that code page 932 cannot hold).
#ifndef PLATFORM_ERRORS_H
#define PLATFORM_ERRORS_H

#include <QString>
#include <functional>
#include <stdexcept>
#include <string>

namespace plat {

class Exception : public std::runtime_error {
public:
    // message: code page 932 text.
    explicit Exception(const std::string& message);
    explicit Exception(const char* message) : Exception(std::string(message)) {}
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    // The text in code page 932 (characters it cannot hold become "?").
    std::string Message() const;
    QString Shown() const { return QString::fromUtf8(what()); }
};

class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };

// What the program is doing while it lives: the text a message names when memory runs out
// meanwhile (code page 932, a noun phrase such as "セーブファイルの書き込み"). Made only when
// needed. The innermost one counts.
class TActivity {
public:
    explicit TActivity(std::function<std::string()> describe);
    ~TActivity();
    TActivity(const TActivity&) = delete;
    TActivity& operator=(const TActivity&) = delete;
    // The text of the innermost activity, or of the one the exception being handled ended;
    // empty when none.
    static std::string Current();

private:
    std::function<std::string()> describe_;
    TActivity* outer_;
    int uncaught_;
};

// The text of any exception as the user reads it. Running out of memory is said in Japanese,
// with the activity it stopped, never by the exception's own name.
QString ShownError(const std::exception& e);

}  // namespace plat

#endif
