// The exception classes that the library raises for platform-level failures. Every class carries a
// message; the library's own classes derive from Exception too.
#pragma once

#include <exception>
#include <string>

namespace lumivo {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// A stream delivered fewer bytes than asked for.
class EReadError : public EStreamError {
public:
    EReadError();
    using EStreamError::EStreamError;
};

// A stream took fewer bytes than given.
class EWriteError : public EStreamError {
public:
    EWriteError();
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class ERangeError : public Exception {
public:
    ERangeError();
    using Exception::Exception;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    using Exception::Exception;
    // The message for an index outside 0 .. Count - 1.
    static EListError IndexOutOfBounds(long long index);
};

class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// An operating system call on a file failed; ErrorCode is its errno.
class EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode) : Exception(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// An object does not implement the interface a caller required of it.
class EIntfCastError : public Exception {
public:
    EIntfCastError();
    using Exception::Exception;
};

// Messages of the conversion errors, with the offending text in place of %s.
std::string InvalidIntegerMessage(const std::string& text);
std::string InvalidFloatMessage(const std::string& text);

}  // namespace lumivo
