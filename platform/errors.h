// The error types that a failed read, write or open raises. The text is what the user reads:
// what() gives it as UTF-8 (it may name host paths that code page 932 cannot hold).
#ifndef PLATFORM_ERRORS_H
#define PLATFORM_ERRORS_H

#include <QString>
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

// The text of any exception as the user reads it.
inline QString ShownError(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace plat

#endif
