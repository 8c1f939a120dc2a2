// The error types that a failed read, write or open raises, as the class library's callers expect.
#ifndef PLATFORM_ERRORS_H
#define PLATFORM_ERRORS_H

#include <stdexcept>
#include <string>

namespace plat {

// Message is code page 932 text; what() gives the same bytes.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };

}  // namespace plat

#endif
