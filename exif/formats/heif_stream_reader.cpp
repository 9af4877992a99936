/*
 * Serves libheif's reads from Window, which holds up to WindowSize bytes starting at WindowStart.
 * A read outside it refills the window at Position, and one larger than the window goes straight
 * to the stream. The callbacks keep Position themselves and touch the stream only through ReadAt.
 */
#include "exif/formats/heif_stream_reader.h"

#include <algorithm>
#include <cstring>

#include "exif/platform/checked_math.h"
#include "exif/platform/exceptions.h"

namespace lumivo {

void THEIFReaderState::ReadAt(uint8_t* data, int64_t count) {
    if (count == 0) return;
    const int64_t windowEnd = WindowStart + static_cast<int64_t>(Window.size());
    // With 4096 bytes held from 8192, a 16-byte read at 12280 ends at 12296, past 12288, so the
    // window refills from 12280.
    if (Position < WindowStart || Position + count > windowEnd) {
        Stream->SetPosition(Position);
        if (count > WindowSize) {
            Stream->ReadBuffer(data, count);
            return;
        }
        // With Size 5000 and Position 4000, the window holds 1000 bytes.
        Window.resize(static_cast<size_t>(std::min(WindowSize, Size - Position)));
        WindowStart = Position;
        Stream->ReadBuffer(Window.data(), static_cast<int64_t>(Window.size()));
    }
    std::memcpy(data, Window.data() + (Position - WindowStart), static_cast<size_t>(count));
}

namespace {

int64_t GetPosition(void* userdata) {
    return static_cast<THEIFReaderState*>(userdata)->Position;
}

int Read(void* data, size_t size, void* userdata) {
    auto& state = *static_cast<THEIFReaderState*>(userdata);
    int64_t end;
    // An overflowing read, a read past the end, or any read after a fault records one fault only
    // and is answered with zeros.
    if (!state.Fault && CheckedAdd(state.Position, size, end) && end <= state.Size) {
        try {
            state.ReadAt(static_cast<uint8_t*>(data), end - state.Position);
            state.Position = end;
            return 0;
        } catch (...) {
            state.Fault = std::current_exception();
        }
    } else if (!state.Fault) {
        state.Fault = std::make_exception_ptr(EReadError());
    }
    std::memset(data, 0, size);
    return 0;
}

int Seek(int64_t position, void* userdata) {
    auto& state = *static_cast<THEIFReaderState*>(userdata);
    // Seeks outside the file are clamped to [0, Size].
    state.Position = std::clamp<int64_t>(position, 0, state.Size);
    return 0;
}

heif_reader_grow_status WaitForFileSize(int64_t targetSize, void* userdata) {
    const auto& state = *static_cast<THEIFReaderState*>(userdata);
    return targetSize <= state.Size ? heif_reader_grow_status_size_reached
                                    : heif_reader_grow_status_size_beyond_eof;
}

}  // namespace

const heif_reader HEIFStreamReader = {1, GetPosition, Read, Seek, WaitForFileSize};

}  // namespace lumivo
