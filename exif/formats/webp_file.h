// The bytes of a WebP file as libwebpmux takes them: the RIFF form whole, in memory, its header
// checked against the file and a bound before anything is read.
#pragma once

#include <webp/mux.h>

#include <cstdint>
#include <string>
#include <vector>

#include "exif/platform/stream.h"

namespace lumivo {

// Raises EInvalidContainer for WebP with the damage as its text.
[[noreturn]] void RaiseWebPDamage(const std::string& what);

// The RIFF form from the stream's start: the RIFF header and the size it declares. Bytes behind
// the form are not read. Raises EInvalidContainer when the header is not that of a WebP file,
// declares more than the file holds, or more than the bound of what is read into memory.
std::vector<uint8_t> ReadWebPForm(TStream& stream);

struct TWebPMuxDeleter {
    void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};

}  // namespace lumivo
