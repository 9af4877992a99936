/*
 * Tells a picture format from a stream's leading bytes and maps formats to short names, titles and
 * whether they are containers. DetectPictureFormat reads up to 64 bytes, tries fixed signatures in
 * turn, then the brands of an ISO media 'ftyp' box, and only as a last resort reads on to 1024
 * bytes to look for an XMP packet. Both stream functions put the stream back at their starting
 * position. The helpers look only at the bytes in hand and never read further.
 */
#include "exif/formats/picture_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "exif/base/signatures.h"

namespace lumivo {

namespace {

using namespace std::string_view_literals;

// Enough for every signature and an ISO media file's brand list.
constexpr int64_t HeadSize = 64;
// How far a sidecar's text may go before its first element; editors put at most a declaration,
// a byte-order mark and a comment there.
constexpr int64_t XMPHeadSize = 1024;

// A head shorter than the signature yields a shorter substring, which never matches.
bool StartsWith(std::string_view head, std::string_view signature) {
    return head.substr(0, signature.size()) == signature;
}

// Needs at least four bytes; each goes through uint8_t so a high-bit char cannot sign-extend into
// the upper bits.
uint32_t BigEndian32(std::string_view bytes) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// An ISO media file starts with its 'ftyp' box: size, type, major brand, minor version, and the
// compatible brands up to the box's end.
TPictureFormat IsoMediaFormat(std::string_view head) {
    if (head.size() < 16 || head.substr(4, 4) != "ftyp") return pfUnknown;
    const uint32_t boxSize = BigEndian32(head);
    if (boxSize < 16) return pfUnknown;
    // Starts at the major brand and stops at the box end or the head's end, whichever is first;
    // e.g. boxSize 24 with 64 bytes in hand gives 16 bytes: major brand, minor version, one
    // compatible brand.
    const std::string_view brands = head.substr(8, std::min<size_t>(boxSize, head.size()) - 8);
    auto hasBrand = [&](std::string_view brand) {
        // Checks the major brand, skips the minor version at offset 4, then steps through
        // compatible brands from offset 8 in fours; a trailing partial brand is ignored.
        if (brands.substr(0, 4) == brand) return true;
        for (size_t at = 8; at + 4 <= brands.size(); at += 4)
            if (brands.substr(at, 4) == brand) return true;
        return false;
    };
    // CR3 is told only by its major brand, and before the HEIF list is searched.
    if (brands.substr(0, 4) == "crx ") return pfCR3;
    constexpr std::array heifBrands = {"heic"sv, "heix"sv, "heim"sv, "heis"sv, "hevc"sv, "hevx"sv,
                                       "mif1"sv, "msf1"sv, "avif"sv, "avis"sv};
    // A HEIF brand counts as major or compatible, so a file listing 'mif1' after another major
    // brand is still HEIF.
    if (std::any_of(heifBrands.begin(), heifBrands.end(), hasBrand)) return pfHEIF;
    return pfUnknown;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A bare packet: after an optional byte-order mark and blanks, the packet wrapper, the xmpmeta
// element, or an XML declaration followed by one of them.
bool IsXMPText(std::string_view text) {
    // The mark is dropped before blanks are skipped, so blanks ahead of it leave text that is not
    // XMP.
    if (StartsWith(text, "\xEF\xBB\xBF"sv)) text.remove_prefix(3);
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    auto startsElement = [](std::string_view t) {
        return StartsWith(t, "<?xpacket "sv) || StartsWith(t, "<x:xmpmeta"sv) || StartsWith(t, "<x:xapmeta"sv) ||
               StartsWith(t, "<rdf:RDF"sv);
    };
    if (startsElement(text)) return true;
    if (!StartsWith(text, "<?xml"sv)) return false;
    // Each later '<' is tried in order: a packet element means XMP, a comment or processing
    // instruction is passed over, and anything else ends the search.
    for (size_t at = text.find('<', 1); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view rest = text.substr(at);
        if (startsElement(rest)) return true;
        // A comment or a processing instruction may stand before the element; anything else may not.
        if (!StartsWith(rest, "<!--"sv) && !StartsWith(rest, "<?"sv)) return false;
    }
    // Running out of text first, e.g. a comment that fills all 1024 bytes, means not XMP.
    return false;
}

}  // namespace

// buffer is sized for the larger XMP read so that read can append right after the first 64 bytes.
TPictureFormat DetectPictureFormat(TStream& stream) {
    const int64_t start = stream.Position();
    char buffer[XMPHeadSize];
    // A negative count from Read is clamped to 0, leaving an empty head that no signature matches.
    const int64_t read = stream.Read(buffer, HeadSize);
    std::string_view head(buffer, static_cast<size_t>(std::max<int64_t>(read, 0)));
    TPictureFormat format = pfUnknown;
    if (StartsWith(head, JPEGFileSignature)) {
        format = pfJPEG;
    } else if (StartsWith(head, PSDSignature)) {
        format = pfPSD;
    } else if (StartsWith(head, "II\x2A\0"sv) || StartsWith(head, "MM\0\x2A"sv)) {
        format = pfTIFF;
    } else if (StartsWith(head, "IIU\0"sv)) {
        format = pfRW2;
    } else if (StartsWith(head, "IIRO"sv) || StartsWith(head, "IIRS"sv) || StartsWith(head, "MMOR"sv)) {
        format = pfORF;
    } else if (StartsWith(head, "FUJIFILMCCD-RAW "sv)) {
        format = pfRAF;
    } else if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv)) {
        format = pfPNG;
    } else if (head.size() >= 12 && StartsWith(head, "RIFF"sv) && head.substr(8, 4) == "WEBP") {
        format = pfWebP;
    } else if (TPictureFormat iso = IsoMediaFormat(head); iso != pfUnknown) {
        format = iso;
    } else if (read > 0) {
        const int64_t more = stream.Read(buffer + read, XMPHeadSize - read);
        if (IsXMPText(std::string_view(buffer, static_cast<size_t>(read + std::max<int64_t>(more, 0)))))
            format = pfXMP;
    }
    stream.SetPosition(start);
    return format;
}

const char* PictureWithoutMetadataTitle(TStream& stream) {
    const int64_t start = stream.Position();
    char buffer[6];
    const int64_t read = stream.Read(buffer, sizeof buffer);
    stream.SetPosition(start);
    const std::string_view head(buffer, static_cast<size_t>(std::max<int64_t>(read, 0)));
    if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return "GIF";
    // 'BM' counts only when all six bytes were read, so a shorter stream starting with it gives
    // nullptr.
    if (StartsWith(head, "BM"sv) && read == sizeof buffer) return "BMP";
    return nullptr;
}

// Unknown, or any value outside the enum, falls out of the switch to nullptr.
const char* PictureFormatName(TPictureFormat format) {
    switch (format) {
        case pfJPEG: return "jpeg";
        case pfPSD: return "psd";
        case pfTIFF: return "tiff";
        case pfHEIF: return "heif";
        case pfCR3: return "cr3";
        case pfRAF: return "raf";
        case pfRW2: return "rw2";
        case pfORF: return "orf";
        case pfPNG: return "png";
        case pfWebP: return "webp";
        case pfXMP: return "xmp";
        case pfUnknown: break;
    }
    return nullptr;
}

const char* PictureFormatTitle(TPictureFormat format) {
    switch (format) {
        case pfJPEG: return "JPEG";
        case pfPSD: return "Photoshop (PSD)";
        case pfTIFF: return "TIFF";
        case pfHEIF: return "HEIF";
        case pfCR3: return "CR3";
        case pfRAF: return "RAF";
        case pfRW2: return "RW2";
        case pfORF: return "ORF";
        case pfPNG: return "PNG";
        case pfWebP: return "WebP";
        case pfXMP: return "XMP sidecar";
        case pfUnknown: break;
    }
    return "unknown";
}

// JPEG, PSD, TIFF, RW2, ORF and Unknown take the default and give false.
bool IsContainerFormat(TPictureFormat format) {
    switch (format) {
        case pfHEIF:
        case pfCR3:
        case pfRAF:
        case pfPNG:
        case pfWebP:
        case pfXMP:
            return true;
        default:
            return false;
    }
}

}  // namespace lumivo
