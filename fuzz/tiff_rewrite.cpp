// Rebuilding a TIFF structure, bare and with a block added to its main directory, and saving an
// Exif container into the file in memory.
#include <cstddef>
#include <cstdint>

#include "exif/model/exif_data.h"
#include "exif/tiff/tag_ids.h"
#include "exif/tiff/tiff_rewriter.h"
#include "exif/xmp/xmp_packet.h"
#include "fuzz/exif_touch.h"
#include "fuzz/fuzz_support.h"

using namespace lumivo;
using namespace lumivo::fuzz;

namespace {

// What the library rebuilt must be a sound TIFF structure: it rebuilds again, keeping every
// directory.
void CheckRebuildsAgain(TMemoryStream& rebuilt, const TTiffRebuildResult& first) {
    // The rebuild left the stream at its end, so reading starts again at zero.
    rebuilt.SetPosition(0);
    TMemoryStream again;
    // No callback this time, so nothing is added and the directory count must equal the first
    // rebuild's.
    TTiffRebuildResult second;
    Require(Tolerating([&] { second = RebuildTiffStream(rebuilt, again, nullptr); }),
            "a rebuilt TIFF structure does not rebuild");
    Require(second.DirectoriesWritten == first.DirectoriesWritten,
            "a rebuilt TIFF structure rebuilds with another number of directories");
}

void Rebuild(TStream& input, ITiffRewriteCallback* callback) {
    // Rebuild runs twice over the same input stream, so each run starts from zero.
    input.SetPosition(0);
    TMemoryStream output;
    TTiffRebuildResult result;
    // Input the rebuild refuses is tolerated; only a finished rebuild is checked again.
    if (Tolerating([&] { result = RebuildTiffStream(input, output, callback); })) {
        CheckRebuildsAgain(output, result);
    }
}

void SaveExifInto(const uint8_t* data, size_t size) {
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    TExifData exif;
    bool loaded = false;
    // loaded stays false both when loading throws and when it reports no Exif data.
    Tolerating([&] { loaded = exif.LoadFromGraphic(stream); });
    if (!loaded) return;
    TouchContainer(exif);
    TMemoryStream picture;
    // SaveToGraphic writes into the stream, so it gets an in-memory copy of the input instead of
    // the input's own bytes.
    picture.WriteBuffer(data, static_cast<int64_t>(size));
    if (!Tolerating([&] { exif.SaveToGraphic(picture); })) return;
    picture.SetPosition(0);
    TExifData saved;
    bool reloaded = false;
    // Once saving succeeded, loading must neither throw nor report failure.
    Require(Tolerating([&] { reloaded = saved.LoadFromGraphic(picture); }) && reloaded,
            "a picture the Exif data was saved into does not load");
    TouchContainer(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has nothing to rebuild.
    if (size == 0) return 0;
    TUserMemoryStream stream(data, static_cast<int64_t>(size));
    Rebuild(stream, nullptr);

    TXMPPacket packet;
    // A packet with a single property; the callback carries it under the XMP tag.
    packet.UpdateProperty(xsXMPBasic, "Rating", int32_t{3});
    TSimpleTiffRewriteCallbackImpl withPacket(packet, ttXMP);
    Rebuild(stream, &withPacket);

    SaveExifInto(data, size);
    return 0;
}
