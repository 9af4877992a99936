// Taking properties of one packet into another, property by property: what a sidecar update needs
// to keep a file's own properties beside those it is given.
#pragma once

#include "exif/xmp/xmp_packet.h"

namespace lumivo {

// Whether two properties hold the same: kind, name, namespace, value and sub-properties alike.
bool SameProperty(TXMPProperty& a, TXMPProperty& b);

// Puts a copy of the property in place of the property of its name in the packet's schema of the
// same namespace (added at the end when there is none); answers false, touching nothing, when that
// property already holds the same.
bool ReplaceProperty(TXMPPacket& into, TXMPSchema& fromSchema, TXMPProperty& from);

}  // namespace lumivo
