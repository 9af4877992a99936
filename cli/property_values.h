// The typed properties of an Exif container as `lumivo-cli show` prints them: a JSON value, a
// one-line raw text and a wording for people for each.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exif/model/custom_exif_data.h"

namespace lumivo::cli {

using json = nlohmann::ordered_json;

struct TShownProperty {
    std::string Name;
    json Value;
    std::string Text;
    // What the getter answers when the tag is absent or unreadable.
    bool Missing = false;
};

struct TShownExifProperty : TShownProperty {
    // The value as photographers read it (units, names); empty when missing.
    std::string Wording;
    // Derived from other properties for people only: in neither the JSON nor the raw text.
    bool ForPeopleOnly = false;
};

// Every typed property, named as its getter. A getter that raises gives a null value and a missing
// text; the first such message goes to error.
std::vector<TShownExifProperty> ShowProperties(TCustomExifData& data, std::string& error);

}  // namespace lumivo::cli
