// exiv2 as an outside reader of IPTC data, for tests that compare the library's reading or
// writing with it.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lumivo::test {

struct TIPTCDataset {
    int record = 0;
    int dataset = 0;
    std::string value;
    bool operator==(const TIPTCDataset&) const = default;
};
void PrintTo(const TIPTCDataset& d, std::ostream* os);

// The datasets ordered by record and dataset number; repeated datasets keep their stored order.
std::vector<TIPTCDataset> InDatasetOrder(std::vector<TIPTCDataset> datasets);

// What exiv2 reads as the file's IPTC datasets (values as exiv2 prints them plainly), in dataset
// order; nullopt when exiv2 is not installed. Values must be single lines.
std::optional<std::vector<TIPTCDataset>> Exiv2IPTCDatasets(const std::filesystem::path& file);

}  // namespace lumivo::test
