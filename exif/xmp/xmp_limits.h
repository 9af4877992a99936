// Caps on packet text, so that the work a packet causes stays in proportion to its size. libxml2
// compares every attribute of an element with every other one, looks each prefix up through all
// namespace declarations in scope and keeps names in a dictionary that degrades as it fills. The
// size and attributes are checked on the text; scope and names while libxml2 runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumivo {

// Real packets are a few kB, rarely a few MB; the text is copied once and parsed once.
inline constexpr int64_t MaxXMPPacketSize = int64_t{32} << 20;
// Real packets carry at most a few hundred attributes on one element (camera raw settings).
inline constexpr size_t MaxXMPAttributesPerElement = 4096;
// The sum over all elements of the square of their attribute count, which libxml2's time grows
// with: two elements at the cap above, hundreds of times what real packets need.
inline constexpr uint64_t MaxXMPAttributeWork =
    2 * uint64_t{MaxXMPAttributesPerElement} * MaxXMPAttributesPerElement;
// Real packets have a few dozen namespaces in scope at most.
inline constexpr size_t MaxXMPNamespacesInScope = 256;
// Distinct names, namespace URIs and short or blank texts, which libxml2 keeps in a dictionary
// that slows down past some ten thousand; real packets have hundreds.
inline constexpr size_t MaxXMPDictionaryNames = 16384;

struct TXMPAttributeLoad {
    size_t MostOnOneElement = 0;
    uint64_t Work = 0;
};

// An upper bound of the attributes libxml2 finds, in one linear pass over the bytes. Each "<" that
// can open a start tag counts as one, with every "=" outside quotes up to its ">" or the next "<".
// Comments, CDATA sections and processing instructions need no care: libxml2 ends an attribute
// value at a raw "<" at the latest, so none of its tags reaches past the next "<", and text taken
// for a tag here only adds to the count.
TXMPAttributeLoad MeasureXMPAttributes(std::string_view text);

// True when libxml2 reads the text in an encoding whose markup is the ASCII bytes the measure above
// looks for: none declared, UTF-8, ASCII, or a single-byte family that keeps ASCII in its lower
// half (ISO-8859-*, Latin-*, Windows-125*, KOI8-*); not when the first bytes make libxml2 take it
// for EBCDIC or UTF-16, nor for any other encoding declared.
bool XMPTextIsASCIIBased(std::string_view text);

// Size, encoding and attributes within the caps.
bool XMPTextWithinLimits(std::string_view text);

}  // namespace lumivo
