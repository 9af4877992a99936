// The metadata the container writers' tests put into a file and find in it again: an old and a
// new part of each kind, told apart by their values.
#pragma once

#include "exif/tiff/tag_ids.h"
#include "support/test_support.h"
#include "support/tiff_builder.h"

namespace lumivo::test {

inline const Bytes& NewExif() {
    static const Bytes tiff = BuildTiff(false, {{{{ttMake, tdAscii, 6, Ascii("Canon")}}}});
    return tiff;
}

inline const Bytes& OldExif() {
    static const Bytes tiff = BuildTiff(true, {{{{ttModel, tdAscii, 4, Ascii("X-T")}}}});
    return tiff;
}

inline const Bytes NewPacket =
    BytesOf("<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">new</x:xmpmeta><?xpacket end=\"w\"?>");
inline const Bytes OldPacket =
    BytesOf("<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">old</x:xmpmeta><?xpacket end=\"w\"?>");

}  // namespace lumivo::test
