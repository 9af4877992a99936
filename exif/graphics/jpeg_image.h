// A JPEG picture held as its file bytes, the way the Exif thumbnail travels. Width and height come
// from the JPEG header (libjpeg-turbo reads it); the picture itself is not decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "exif/platform/stream_persist.h"

namespace lumivo {

class TJPEGImage : public IStreamPersist {
public:
    // Takes every byte from the position to the end; raises EInvalidGraphic (and keeps the old
    // picture) when they do not start with a JPEG header libjpeg-turbo can read.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    bool Empty() const { return FBytes.empty(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    void Assign(const TJPEGImage& source);
    void Clear();

    std::function<void(TJPEGImage&)> OnChange;

private:
    void Changed();

    std::vector<uint8_t> FBytes;
    int FWidth = 0;
    int FHeight = 0;
};

}  // namespace lumivo
