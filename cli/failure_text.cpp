/*
 * Words a failure as an English sentence chosen by its kind, naming its file and, when ErrorCode
 * is non-zero, the system's reason. Kind Other and unlisted kinds fall back to the message given.
 * The exception and restore-result overloads supply a failure and a fallback message and defer to
 * the first overload.
 */
#include "cli/failure_text.h"

#include <cstring>

namespace lumivo::cli {

namespace {

// ": No such file or directory", or nothing where the system gave no reason.
std::string Reason(int error) {
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

}  // namespace

std::string FailureText(const TFailure& failure, const std::string& message) {
    const std::string& file = failure.FileName;
    const std::string reason = Reason(failure.ErrorCode);
    switch (failure.Kind) {
        case TFailureKind::Open:
            return "cannot open " + file + reason;
        case TFailureKind::Create:
            return "cannot create " + file + reason;
        case TFailureKind::NotRegular:
            // This kind never appends a system reason, and the file name is quoted.
            return "\"" + file + "\" is not a regular file; only regular files are used";
        case TFailureKind::TempFile:
            return "cannot create a temporary file in " + file + reason;
        case TFailureKind::Read:
            return "cannot read " + file + reason;
        case TFailureKind::Write:
            return "cannot write " + file + reason;
        case TFailureKind::ShortRead:
            // With no file name, this kind and ShortWrite, BadPosition and InvalidPicture use a
            // sentence that names no file.
            return file.empty() ? "unexpected end of data" : "cannot read " + file + ": it ends early";
        case TFailureKind::ShortWrite:
            return file.empty() ? "not all of the data could be written"
                                : "cannot write " + file + ": not all of the data was taken";
        case TFailureKind::Resize:
            return "cannot change the size of " + file + reason;
        case TFailureKind::Stat:
            return "cannot look up the size of " + file + reason;
        case TFailureKind::Sync:
            return "cannot write " + file + " to the disk" + reason;
        case TFailureKind::Rename:
            return "cannot rename " + file + reason;
        case TFailureKind::Unmark:
            return "cannot drop the temporary mark of " + file + reason;
        case TFailureKind::BadPosition:
            return file.empty() ? "invalid stream position" : "invalid position in " + file;
        case TFailureKind::InvalidPicture:
            return file.empty() ? "the JPEG picture cannot be decoded"
                                : "the JPEG picture in " + file + " cannot be decoded";
        // Other, and any kind value not listed, leaves the switch and returns message unchanged.
        case TFailureKind::Other:
            break;
    }
    return message;
}

std::string FailureText(const std::exception& e) {
    // e.what() becomes the fallback text used when the failure's kind has no wording of its own.
    return FailureText(FailureOf(e), e.what());
}

std::string FailureText(const TRestoreResult& result) {
    // The result's Error text is the fallback when its failure kind has no wording.
    return FailureText(result.Failure, result.Error);
}

}  // namespace lumivo::cli
