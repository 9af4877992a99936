/*
 * Reads a file's IPTC datasets through the exiv2 command-line tool. Each printed line becomes a
 * record number, a dataset number and a value, and the results are sorted by record and dataset.
 * Dates and times are cut down to the digit form the datasets store, so they compare with the
 * library's values.
 */
#include "support/exiv2_iptc.h"

#include <algorithm>
#include <sstream>

#include "support/shell.h"

namespace lumivo::test {

void PrintTo(const TIPTCDataset& d, std::ostream* os) {
    *os << d.record << ':' << d.dataset << " \"" << d.value << '"';
}

std::vector<TIPTCDataset> InDatasetOrder(std::vector<TIPTCDataset> datasets) {
    // A stable sort keeps repeated datasets, such as several keywords, in the order exiv2 printed
    // them.
    std::stable_sort(datasets.begin(), datasets.end(), [](const auto& a, const auto& b) {
        return a.record != b.record ? a.record < b.record : a.dataset < b.dataset;
    });
    return datasets;
}

namespace {

// exiv2 names the records it knows; others appear by number.
int RecordOf(const std::string& key) {
    // Takes the part between "Iptc." and the next dot; for example, "Iptc.Application2.Keywords"
    // gives "Application2".
    std::string group = key.substr(5, key.find('.', 5) - 5);  // after "Iptc."
    if (group == "Envelope") return 1;
    if (group == "Application2") return 2;
    // Base 0 lets a 0x-prefixed number parse as hexadecimal.
    return std::stoi(group.substr(group.find_first_of("0123456789")), nullptr, 0);
}

}  // namespace

std::optional<std::vector<TIPTCDataset>> Exiv2IPTCDatasets(const std::filesystem::path& file) {
    if (RunCommand("command -v exiv2").status != 0) return std::nullopt;
    // Lines of "0x0019 Iptc.Application2.Keywords   String   value".
    std::istringstream lines(RunCommand("exiv2 -PIxkyv " + ShellQuote(file.string())).out);
    std::vector<TIPTCDataset> datasets;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, key, type;
        fields >> number >> key >> type;
        // Skips any line whose second field is not an Iptc key.
        if (key.rfind("Iptc.", 0) != 0) continue;
        std::string value;
        std::getline(fields >> std::ws, value);
        // exiv2 shows dates as 2013-05-01 and times as 14:03:27+02:00; the datasets hold the digits.
        if (type == "Date" || type == "Time")
            std::erase_if(value, [](char c) { return c == '-' || c == ':'; });
        // "14:03:27+02:00" becomes "140327+0200". For "14:03:27-05:00", the erase also removed the
        // offset's minus sign, leaving "1403270500", so the sign is put back: "140327-0500".
        if (type == "Time" && value.size() == 10 && value[6] != '+') value.insert(6, "-");
        // The first field is the dataset number in hex; for example, 0x0019 gives 25.
        datasets.push_back({RecordOf(key), std::stoi(number, nullptr, 16), value});
    }
    return InDatasetOrder(std::move(datasets));
}

}  // namespace lumivo::test
