// HEIF and AVIF keep Exif and XMP as items of the primary picture. libheif finds them; it reads
// the file through the stream, seeking past the coded pictures, which it is never asked to decode.
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "exif/base/exif_exceptions.h"
#include "exif/base/stream_helper.h"
#include "exif/formats/container_metadata.h"
#include "exif/formats/heif_stream_reader.h"
#include "exif/platform/checked_math.h"
#include "exif/platform/format.h"

namespace lumivo {

namespace {

constexpr const char* Title = "HEIF";
// Far beyond any camera's Exif item or editor's packet, and still a size the program may hold.
constexpr size_t MaxItemBytes = size_t{32} << 20;
constexpr std::string_view XMPContentType = "application/rdf+xml";
constexpr std::string_view ExifHeader("Exif\0\0", 6);

struct TContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

class THEIFFile {
public:
    explicit THEIFFile(TStream& stream) : FState(stream) {
        FContext.reset(heif_context_alloc());
        if (!FContext) throw std::bad_alloc();
        Check(heif_context_read_from_reader(FContext.get(), &HEIFStreamReader, &FState, nullptr));
        heif_image_handle* handle = nullptr;
        Check(heif_context_get_primary_image_handle(FContext.get(), &handle));
        FPrimary.reset(handle);
    }

    // The IDs of the primary picture's metadata items of the type.
    std::vector<heif_item_id> ItemsOfType(const char* type) const {
        const int count = heif_image_handle_get_number_of_metadata_blocks(FPrimary.get(), type);
        if (count <= 0) return {};
        std::vector<heif_item_id> ids(static_cast<size_t>(count));
        const int listed =
            heif_image_handle_get_list_of_metadata_block_IDs(FPrimary.get(), type, ids.data(), count);
        ids.resize(static_cast<size_t>(std::clamp(listed, 0, count)));
        return ids;
    }

    std::string ContentType(heif_item_id id) const {
        const char* type = heif_image_handle_get_metadata_content_type(FPrimary.get(), id);
        return type != nullptr ? type : "";
    }

    std::vector<uint8_t> Item(heif_item_id id, const char* what) {
        const size_t size = heif_image_handle_get_metadata_size(FPrimary.get(), id);
        if (size > MaxItemBytes || size > static_cast<uint64_t>(FState.Size))
            Damaged(Format("the %s item claims %d bytes", {what, static_cast<int64_t>(size)}));
        std::vector<uint8_t> bytes(size);
        if (size > 0) Check(heif_image_handle_get_metadata(FPrimary.get(), id, bytes.data()));
        return bytes;
    }

    [[noreturn]] static void Damaged(const std::string& what) { throw EInvalidContainer(Title, what); }

private:
    void Check(const heif_error& error) {
        if (FState.Fault) std::rethrow_exception(FState.Fault);
        if (error.code == heif_error_Ok) return;
        Damaged(error.message != nullptr && *error.message != '\0' ? error.message
                                                                   : "libheif cannot read it");
    }

    THEIFReaderState FState;
    std::unique_ptr<heif_context, TContextDeleter> FContext;
    std::unique_ptr<heif_image_handle, THandleDeleter> FPrimary;
};

// The item starts with the distance from its fifth byte to the TIFF header; writers put
// "Exif" 00 00 in between, and some count it in and some do not.
std::vector<uint8_t> TiffOfExifItem(const std::vector<uint8_t>& item) {
    if (item.size() < 4)
        THEIFFile::Damaged(Format("the Exif item has %d bytes", {static_cast<int64_t>(item.size())}));
    const uint32_t offset = UInt32At(item.data(), BigEndian);
    uint64_t start;
    if (!CheckedAdd(uint64_t{4}, offset, start) || start > item.size())
        THEIFFile::Damaged(Format("the Exif item's TIFF header offset %u lies past its %d bytes",
                                  {offset, static_cast<int64_t>(item.size())}));
    std::string_view rest(reinterpret_cast<const char*>(item.data()) + start, item.size() - start);
    if (rest.substr(0, ExifHeader.size()) == ExifHeader) start += ExifHeader.size();
    return std::vector<uint8_t>(item.begin() + static_cast<ptrdiff_t>(start), item.end());
}

}  // namespace

TContainerMetadata ReadHEIFMetadata(TStream& stream) {
    THEIFFile file(stream);
    TContainerMetadata found;
    // The first of each kind is the picture's; others are rare and not what readers show.
    if (auto exif = file.ItemsOfType("Exif"); !exif.empty())
        found.Exif = TiffOfExifItem(file.Item(exif.front(), "Exif"));
    for (heif_item_id id : file.ItemsOfType("mime")) {
        if (file.ContentType(id) != XMPContentType) continue;
        found.XMP = file.Item(id, "XMP");
        break;
    }
    return found;
}

}  // namespace lumivo
