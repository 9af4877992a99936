// The typed properties of IPTC data as `lumivo-cli iptc` prints them.
#pragma once

#include <vector>

#include "cli/property_values.h"
#include "exif/iptc/iptc_data.h"

namespace lumivo::cli {

// Records 1 and 2's properties in record and dataset order, named as their getters. A missing one
// (no dataset, or one its type cannot read) has a null value.
std::vector<TShownProperty> ShowIPTCProperties(TIPTCData& data);

}  // namespace lumivo::cli
