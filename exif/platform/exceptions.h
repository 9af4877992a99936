// The exception classes that the library raises for platform-level failures. Every class carries a
// message; the library's own classes derive from Exception too.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace lumivo {

// What went wrong with a file, so that each program can word it in its own language; the message
// is the desktop program's wording.
enum class TFailureKind : uint8_t {
    // None of the below: the message says it all.
    Other,
    Open,
    Create,
    // A folder, FIFO, device or socket where a picture was expected.
    NotRegular,
    // FileName is the folder the temporary file was to be made in.
    TempFile,
    // The system refused a transfer.
    Read,
    Write,
    // The data ended before a whole transfer; FileName is empty where no file is known.
    ShortRead,
    ShortWrite,
    Resize,
    // The size or kind of an open file could not be looked up.
    Stat,
    Sync,
    Rename,
    // The mark of a temporary file could not be dropped.
    Unmark,
    // A position or size outside what a stream can hold.
    BadPosition,
    // A picture whose data cannot be decoded.
    InvalidPicture
};

struct TFailure {
    TFailureKind Kind = TFailureKind::Other;
    std::string FileName;
    // The system's errno, 0 where the system gave none.
    int ErrorCode = 0;
};

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    Exception(std::string message, TFailure failure)
        : FMessage(std::move(message)), FFailure(std::move(failure)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    const TFailure& Failure() const noexcept { return FFailure; }

private:
    std::string FMessage;
    TFailure FFailure;
};

// The failure an exception carries; Other for one that is not the library's.
TFailure FailureOf(const std::exception& e);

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
// A seek or size outside what a stream can hold; fileName where the stream is a file's.
[[noreturn]] void RaiseBadPosition(const std::string& fileName = {});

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
    explicit EInOutError(std::string message, TFailure failure)
        : Exception(std::move(message), failure), FErrorCode(failure.ErrorCode) {}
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
