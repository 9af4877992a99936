// Speed of loading a picture's metadata: the Exif container with its maker note, and XMP parsing.
#include <benchmark/benchmark.h>

#include "exif/model/exif_data.h"
#include "exif/platform/file_stream.h"
#include "exif/xmp/xmp_packet.h"

namespace {

using namespace lumivo;

// Copies the whole file into memory before timing, so the timed loops never touch the disk.
void ReadSample(const char* name, TMemoryStream& into) {
    TFileStream file(std::string(LUMIVO_CORPUS_DIR) + "/jpeg/" + name, fmOpenRead | fmShareDenyWrite);
    into.CopyFrom(file, 0);
}

// Each pass rewinds the stream and loads it into a fresh TExifData. The maker note count keeps
// that load from being optimised away.
void LoadExifWithMakerNote(benchmark::State& state) {
    TMemoryStream picture;
    ReadSample("35-empty.jpg", picture);
    for (auto _ : state) {
        picture.SetPosition(0);
        TExifData data;
        data.LoadFromGraphic(picture);
        benchmark::DoNotOptimize(data.GetSection(esMakerNote).Count());
    }
}
BENCHMARK(LoadExifWithMakerNote);

// Same pattern for XMP, using a sample without Exif, so that mostly the packet parse is timed.
void ParseXMPPacket(benchmark::State& state) {
    TMemoryStream picture;
    ReadSample("no_exif.jpg", picture);
    for (auto _ : state) {
        picture.SetPosition(0);
        TXMPPacket packet;
        packet.LoadFromGraphic(picture);
        benchmark::DoNotOptimize(packet.SchemaCount());
    }
}
BENCHMARK(ParseXMPPacket);

}  // namespace
