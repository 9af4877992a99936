// The exception classes of the metadata library.
#pragma once

#include "exif/base/messages.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

class EVelkExifException : public Exception {
public:
    using Exception::Exception;
};

class EUnsupportedGraphicFormat : public EVelkExifException {
public:
    EUnsupportedGraphicFormat() : EVelkExifException(SUnsupportedGraphicFormat) {}
    using EVelkExifException::EVelkExifException;
};

// A TIFF-based camera raw given as a target: its maker's private structures are not rewritten.
class ECameraRawTarget : public EUnsupportedGraphicFormat {
public:
    // name: the file, or "The picture" where no file is known.
    explicit ECameraRawTarget(const std::string& name)
        : EUnsupportedGraphicFormat(name + " " + SCameraRawTarget) {}
};

class EInvalidJPEGHeader : public EVelkExifException {
public:
    EInvalidJPEGHeader() : EVelkExifException(SInvalidJPEGHeader) {}
    using EVelkExifException::EVelkExifException;
};

class EInvalidPSDHeader : public EVelkExifException {
public:
    EInvalidPSDHeader() : EVelkExifException(SInvalidPSDHeader) {}
    using EVelkExifException::EVelkExifException;
};

class EInvalidTiffData : public EVelkExifException {
public:
    EInvalidTiffData() : EVelkExifException(SInvalidTiffData) {}
    using EVelkExifException::EVelkExifException;
};

class ETagAlreadyExists : public EInvalidTiffData {
public:
    explicit ETagAlreadyExists(int tagID);
};

class ENotOnlyASCIIError : public EInvalidTiffData {
public:
    ENotOnlyASCIIError() : EInvalidTiffData(SNotOnlyASCII) {}
};

class EExifDataPatcherError : public EVelkExifException {
public:
    using EVelkExifException::EVelkExifException;
};

class EIllegalEditOfExifData : public EExifDataPatcherError {
public:
    EIllegalEditOfExifData() : EExifDataPatcherError(SIllegalEditOfExifData) {}
};

// A picture the graphics layer cannot read.
class EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception("JPEG-Bild ist ungültig", {TFailureKind::InvalidPicture, {}, 0}) {}
    using Exception::Exception;
};

// A picture container (HEIF, CR3, RAF, PNG, WebP, an XMP sidecar) whose structure is damaged.
class EInvalidContainer : public EVelkExifException {
public:
    // title: the format as PictureFormatTitle names it; what: the damage, as "chunk iTXt runs past
    // the end of the file".
    EInvalidContainer(const std::string& title, const std::string& what)
        : EVelkExifException(title + " file is damaged: " + what) {}
};

class EInvalidMakerNoteFormat : public EInvalidTiffData {
public:
    EInvalidMakerNoteFormat() : EInvalidTiffData("Invalid MakerNote format") {}
};

// The XMP exceptions derive from the platform's classes, not from EVelkExifException.
class EInvalidXMPPacket : public Exception {
public:
    EInvalidXMPPacket() : Exception(SInvalidXMPPacket) {}
};

class EInvalidXMPOperation : public EInvalidOperation {
public:
    using EInvalidOperation::EInvalidOperation;
};

}  // namespace lumivo
