/*
 * Gives the library's exceptions their messages and failure records. The two stream errors carry a
 * TFailureKind with no file name and errno 0. The list and conversion messages are built by
 * Format, with the offending value in place of the placeholder.
 */
#include "exif/platform/exceptions.h"

#include "exif/platform/format.h"

namespace lumivo {

EReadError::EReadError() : EStreamError("Stream-Lesefehler", {TFailureKind::ShortRead, {}, 0}) {}

EWriteError::EWriteError() : EStreamError("Stream-Schreibfehler", {TFailureKind::ShortWrite, {}, 0}) {}

void RaiseBadPosition(const std::string& fileName) {
    throw EStreamError("Ungültige Stream-Position", {TFailureKind::BadPosition, fileName, 0});
}

TFailure FailureOf(const std::exception& e) {
    // Only the library's own exceptions carry a failure. Any other exception yields the default
    // record: Kind Other, an empty name and ErrorCode 0.
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Failure();
    return {};
}

ERangeError::ERangeError() : Exception("Fehler bei Bereichsprüfung") {}

EIntfCastError::EIntfCastError() : Exception("Interface nicht unterstützt") {}

EListError EListError::IndexOutOfBounds(long long index) {
    return EListError(Format("Listenindex überschreitet das Maximum (%d)", {index}));
}

std::string InvalidIntegerMessage(const std::string& text) {
    return Format("'%s' ist kein gültiger Integer-Wert", {text});
}

std::string InvalidFloatMessage(const std::string& text) {
    return Format("'%s' ist kein gültiger Gleitkommawert", {text});
}

}  // namespace lumivo
