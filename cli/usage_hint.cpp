/*
 * Builds a "did you mean" hint for the first unknown subcommand or long option on a command line.
 * UsageHint walks the arguments: the first word not starting with '-' must name a subcommand, and
 * each long option is checked against that subcommand and the top-level app. The first unknown
 * name is handed to ClosestName, which picks the name with the smallest edit distance within an
 * allowance that grows with the length of the typed word.
 */
#include "cli/usage_hint.h"

#include <algorithm>

namespace lumivo::cli {

namespace {

// Edits (change, insertion, deletion, swap of neighbours) that make a into b. Names are short, so
// the table is small.
size_t EditDistance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b; row and
    // column zero count pure insertions or deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Swapping two neighbours counts as one edit: "sohw" is 1 away from "show", not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

CLI::App* FindSubcommand(CLI::App& app, const std::string& name) {
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        if (sub->get_name() == name) return sub;
    return nullptr;
}

std::vector<std::string> SubcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        // Only long names are offered, each with "--", to match the names UsageHint checks.
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

std::string Hint(std::string_view kind, std::string_view typed, std::span<const std::string> names) {
    std::string closest = ClosestName(typed, names);
    std::string hint = "unknown " + std::string(kind) + " '" + std::string(typed) + "'";
    return closest.empty() ? hint : hint + "; did you mean '" + closest + "'?";
}

}  // namespace

std::string ClosestName(std::string_view typed, std::span<const std::string> names) {
    // Too long a word for the table is no typo of a short name.
    if (typed.size() > 64) return {};
    // A 9-letter word allows 3 edits; any word of up to 8 letters allows 2.
    const size_t allowed = std::max<size_t>(2, typed.size() / 3);
    std::string best;
    // Starting one above the allowance means only names within it can win; on a tie the earlier
    // name in names is kept.
    size_t bestDistance = allowed + 1;
    for (const std::string& name : names) {
        size_t distance = EditDistance(typed, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string UsageHint(CLI::App& app, const std::vector<std::string>& args) {
    CLI::App* command = nullptr;
    for (const std::string& arg : args) {
        // Words after "--" are positional and are never checked as names.
        if (arg == "--") break;
        if (arg.starts_with("-")) {
            // A value given with '=' is no part of the name; a short option or a negative number
            // is left to the parser.
            std::string name = arg.substr(0, arg.find('='));
            if (!name.starts_with("--")) continue;
            CLI::App& owner = command != nullptr ? *command : app;
            // A long option counts as known when either the subcommand or the top-level app
            // defines it.
            if (owner.get_option_no_throw(name) != nullptr || app.get_option_no_throw(name) != nullptr)
                continue;
            // Inside a subcommand the suggestions include the top-level options as well.
            std::vector<std::string> names = OptionNames(owner);
            if (command != nullptr) {
                std::vector<std::string> global = OptionNames(app);
                names.insert(names.end(), global.begin(), global.end());
            }
            return Hint("option", name, names);
        }
        // Once the subcommand is found, further plain words are its positional arguments.
        if (command != nullptr) continue;
        command = FindSubcommand(app, arg);
        // The first plain word must name a subcommand.
        if (command == nullptr) return Hint("command", arg, SubcommandNames(app));
    }
    return {};
}

}  // namespace lumivo::cli
