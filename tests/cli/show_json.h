// What show --json gives, and the shapes of its values the show tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/cli_runner.h"

namespace lumivo::test {

using ShownJson = nlohmann::ordered_json;

// A GPS coordinate as show --json gives it.
inline ShownJson Coordinate(const std::string& degrees, const std::string& minutes,
                            const std::string& seconds, const std::string& direction, const std::string& text,
                            ShownJson decimal = nullptr) {
    return {{"degrees", degrees},     {"minutes", minutes}, {"seconds", seconds},
            {"direction", direction}, {"text", text},       {"decimal", std::move(decimal)}};
}

// Equal, except that decimal degrees, computed on both sides, need only agree to a millionth of
// a second.
inline void ExpectSameValue(const ShownJson& ours, const ShownJson& expected) {
    auto decimalOf = [](const ShownJson& value) {
        return value.is_object() && value.contains("decimal") && value["decimal"].is_number()
                   ? std::optional<double>(value["decimal"].get<double>())
                   : std::nullopt;
    };
    std::optional<double> ourDecimal = decimalOf(ours), expectedDecimal = decimalOf(expected);
    if (!ourDecimal || !expectedDecimal) {
        EXPECT_EQ(ours, expected);
        return;
    }
    EXPECT_NEAR(*ourDecimal, *expectedDecimal, 1e-6 / 3600);
    ShownJson oursRest = ours, expectedRest = expected;
    oursRest["decimal"] = expectedRest["decimal"] = nullptr;
    EXPECT_EQ(oursRest, expectedRest);
}

// show --json on the file, its exit status checked.
inline ShownJson ShowJson(const std::filesystem::path& file, int expectedStatus = 0) {
    auto run = RunCli({"show", "--json", file.string()});
    EXPECT_EQ(run.status, expectedStatus) << file;
    return ShownJson::parse(run.out);
}

}  // namespace lumivo::test
