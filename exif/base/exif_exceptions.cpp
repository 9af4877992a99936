/*
 * Builds ETagAlreadyExists's message by formatting STagAlreadyExists with the tag's number.
 */
#include "exif/base/exif_exceptions.h"

#include "exif/platform/format.h"

namespace lumivo {

ETagAlreadyExists::ETagAlreadyExists(int tagID) : EInvalidTiffData(Format(STagAlreadyExists, {tagID})) {}

}  // namespace lumivo
