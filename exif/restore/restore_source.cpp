#include "exif/restore/restore_source.h"

#include <exception>

#include "exif/base/exif_exceptions.h"
#include "exif/base/jpeg_header_parser.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/picture_format.h"
#include "exif/iptc/iptc_data.h"
#include "exif/model/exif_from_xmp.h"
#include "exif/platform/file_stream.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

// ExifImageWidth/Height, or a JPEG's frame size when one of them is missing.
std::optional<TSourcePixelSize> PixelSizeOf(const TExifData& data, TStream& file) {
    TLongWordTagValue width = data.ExifImageWidth(), height = data.ExifImageHeight();
    if (!width.MissingOrInvalid() && !height.MissingOrInvalid())
        return TSourcePixelSize{width.Value(), height.Value()};
    file.SetPosition(0);
    uint16_t frameWidth, frameHeight;
    if (StreamIsJPEG(file) && ReadJPEGFrameSize(file, frameWidth, frameHeight))
        return TSourcePixelSize{frameWidth, frameHeight};
    return std::nullopt;
}

// A failure with no file of its own (a short read) happened in the source's bytes.
TFailure FailureIn(const std::exception& e, const std::string& fileName) {
    TFailure failure = FailureOf(e);
    if (failure.Kind != TFailureKind::Other && failure.FileName.empty()) failure.FileName = fileName;
    return failure;
}

std::string SizeText(int64_t bytes) {
    constexpr int64_t MiB = int64_t{1} << 20;
    return bytes % MiB == 0 ? Format("%d MiB", {bytes / MiB}) : Format("%d bytes", {bytes});
}

}  // namespace

// Every read goes through the pages, so what the workers' loads will read is held once the file
// closes. A reader that met the cap may have taken it for damage and gone on, so the cap is looked
// at after each reader instead of being left to the readers.
TRestoreSource::TRestoreSource(const std::string& fileName, bool withIPTC, int64_t holdLimit,
                               const std::string& sidecarName) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
        FPages = std::make_unique<THeldPages>(file->Size(), holdLimit);
    } catch (const std::exception& e) {
        throw ERestoreSourceError("cannot load " + fileName + ": " + e.what(), FailureIn(e, fileName));
    }
    auto checkCap = [&] {
        if (FPages->LimitReached()) {
            throw ERestoreSourceError(Format("cannot load %s: its metadata needs more than the %s one source may hold",
                                             {fileName, SizeText(FPages->Limit())}));
        }
    };
    // Other failures pass as the readers raise them.
    auto reading = [&](auto read) {
        try {
            read();
        } catch (const std::exception&) {
            checkCap();
            throw;
        }
        checkCap();
    };
    THeldPagesStream stream(*FPages, *file);
    TExifData probe;
    bool loaded = false;
    reading([&] {
        loaded = probe.LoadFromGraphic(stream);
        stream.SetPosition(0);
        FIsSidecar = loaded && DetectPictureFormat(stream) == pfXMP;
    });
    if (FIsSidecar) LoadExifFromXMP(probe);
    // A sidecar is worth its packet even when it carries no Exif value.
    if (!loaded || (probe.Empty() && !FIsSidecar)) throw ERestoreSourceError("no Exif data in " + fileName);
    if (!sidecarName.empty()) LoadSidecar(sidecarName);
    FOrientation = probe.Orientation();
    reading([&] { FPixelSize = PixelSizeOf(probe, stream); });
    if (withIPTC) {
        try {
            reading([&] {
                stream.SetPosition(0);
                FIPTC = ReadIPTCBytes(stream);
            });
        } catch (const ERestoreSourceError&) {
            throw;
        } catch (const std::exception& e) {
            throw ERestoreSourceError("cannot read the IPTC data in " + fileName + ": " + e.what(),
                                      FailureIn(e, fileName));
        }
    }
}

void TRestoreSource::LoadSidecar(const std::string& sidecarName) {
    try {
        TFileStream sidecar(sidecarName, fmOpenRead | fmShareDenyWrite);
        if (DetectPictureFormat(sidecar) != pfXMP) throw EUnsupportedGraphicFormat();
        FSidecarXMP = ReadXMPSidecar(sidecar).XMP;
    } catch (const std::exception& e) {
        throw ERestoreSourceError("cannot load the sidecar " + sidecarName + ": " + e.what(),
                                  FailureIn(e, sidecarName));
    }
}

void TRestoreSource::Complete(TExifData& data) const {
    if (FIsSidecar) LoadExifFromXMP(data);
    if (!FSidecarXMP.empty()) data.XMPPacket().SetDataToLazyLoad(CopyToMetadataBlock(FSidecarXMP));
}

bool TRestoreSource::LoadInto(TExifData& data) const {
    THeldPagesStream stream(*FPages);
    const bool loaded = data.LoadFromGraphic(stream);
    // Loads of the same bytes read the same places; one that did not would have met damage that is
    // not in the file.
    if (stream.MissedBytes()) throw ERestoreSourceError("the source read differently than before");
    if (loaded) Complete(data);
    return loaded;
}

}  // namespace lumivo
