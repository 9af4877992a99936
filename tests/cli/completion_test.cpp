// The shell completions for lumivo-cli, held against the program's own --help: what they offer for
// each command, option and argument, driven in bash and fish over a folder of files, and read for
// zsh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/test_support.h"

namespace lumivo {
namespace {

namespace fs = std::filesystem;
using Words = std::set<std::string>;

const fs::path Completions = fs::path(LUMIVO_SOURCE_DIR) / "cli" / "completions";

// ---- The program's help ----

struct THelpOption {
    std::vector<std::string> Names;  // "-h", "--help"
    std::string Type;                // "TEXT:{keep,auto,reset}", "UINT:N"; empty for a flag
    std::string Description;
};

struct THelpPositional {
    std::string Name;
    std::string Description;
    bool List = false;  // "DEST TEXT ... REQUIRED": takes one or more
};

struct THelp {
    std::vector<std::string> Subcommands;
    std::vector<THelpOption> Options;
    std::vector<THelpPositional> Positionals;
};

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads the sections of `lumivo-cli [COMMAND] --help`: entries start two spaces in, the name column
// apart from the description by two spaces or more, a long one with its description on the next line.
THelp ReadHelp(const std::string& command) {
    test::TRun run = test::RunCommand(test::ShellQuote(LUMIVO_CLI) + (command.empty() ? "" : " " + command) + " --help");
    EXPECT_EQ(run.status, 0) << command;
    THelp help;
    std::string section;
    std::string* description = nullptr;
    for (const std::string& line : Split(run.out, '\n')) {
        if (!line.empty() && line[0] != ' ') {
            section = line;
            description = nullptr;
            continue;
        }
        if (line.rfind("   ", 0) == 0) {
            if (description != nullptr) *description += (description->empty() ? "" : " ") + Trim(line);
            continue;
        }
        if (line.size() < 3) continue;
        std::string head = line.substr(2);
        size_t gap = head.find("  ");
        std::string left = Trim(head.substr(0, gap));
        std::string right = gap == std::string::npos ? "" : Trim(head.substr(gap));
        std::vector<std::string> tokens = Split(left, ' ');
        if (section == "Subcommands:") {
            help.Subcommands.push_back(tokens[0]);
            description = nullptr;
        } else if (section == "Options:") {
            THelpOption option{Split(tokens[0], ','), "", right};
            if (tokens.size() > 1 && std::regex_match(tokens[1], std::regex("[A-Z]+(:.*)?"))) option.Type = tokens[1];
            help.Options.push_back(option);
            description = &help.Options.back().Description;
        } else if (section == "Positionals:") {
            help.Positionals.push_back({tokens[0], right, std::count(tokens.begin(), tokens.end(), "...") > 0});
            description = &help.Positionals.back().Description;
        }
    }
    return help;
}

const std::vector<std::string>& Subcommands() {
    static const std::vector<std::string> names = ReadHelp("").Subcommands;
    return names;
}

const THelp& HelpOf(const std::string& command) {
    static std::map<std::string, THelp> helps;
    auto found = helps.find(command);
    if (found == helps.end()) found = helps.emplace(command, ReadHelp(command)).first;
    return found->second;
}

Words OptionNames(const THelp& help) {
    Words names;
    for (const THelpOption& option : help.Options) names.insert(option.Names.begin(), option.Names.end());
    return names;
}

bool IsGroupList(const THelpOption& option) {
    return option.Type == "TEXT:GROUPS";
}

// The values of an option with a fixed set, each told in its description as "VALUE:" or
// "VALUE (default):"; the type's {...} must hold the same words.
Words FixedValues(const THelpOption& option) {
    size_t open = option.Type.find('{');
    if (open == std::string::npos) return {};
    Words values;
    std::regex told("(?:^|: |; )([a-z,]+)(?: \\(default\\))?:");
    for (auto it = std::sregex_iterator(option.Description.begin(), option.Description.end(), told);
         it != std::sregex_iterator(); ++it)
        values.insert((*it)[1]);
    Words listed, told_words;
    for (const std::string& value : Split(option.Type.substr(open + 1, option.Type.size() - open - 2), ','))
        listed.insert(value);
    for (const std::string& value : values) {
        for (const std::string& word : Split(value, ',')) told_words.insert(word);
    }
    EXPECT_EQ(told_words, listed) << option.Names.back() << ": its description tells other values than its type";
    return values;
}

// The metadata groups, as --exclude's description lists them.
Words Groups() {
    const THelpOption* exclude = nullptr;
    for (const THelpOption& option : HelpOf("restore").Options) {
        if (option.Names.back() == "--exclude") exclude = &option;
    }
    if (exclude == nullptr) return {};
    std::string list = exclude->Description.substr(exclude->Description.find(": ") + 2);
    list = std::regex_replace(list, std::regex(" \\([^)]*\\)"), "");
    Words groups;
    for (const std::string& group : Split(list, ',')) groups.insert(Trim(group));
    return groups;
}

// ---- The formats each file argument takes, as its help names them ----

const std::map<std::string, Words> FormatExtensions = {
    {"JPEG", {"jpg", "jpeg", "jpe"}}, {"PSD", {"psd"}},   {"TIFF", {"tif", "tiff"}},
    {"HEIF", {"heic", "heif", "hif"}}, {"AVIF", {"avif"}}, {"PNG", {"png"}},
    {"WebP", {"webp"}},                {"XMP", {"xmp"}},   {"xmp", {"xmp"}},
};

// The raws listed as "camera raw (DNG, CR2, ...)" in the reading commands' help.
Words CameraRaws() {
    std::smatch list;
    const std::string& text = HelpOf("show").Positionals.at(0).Description;
    Words raws;
    if (std::regex_search(text, list, std::regex("camera raw \\(([^)]*)\\)"))) {
        for (const std::string& raw : Split(list[1], ',')) {
            std::string lower = Trim(raw);
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            raws.insert(lower);
        }
    }
    return raws;
}

struct TArgumentFiles {
    Words Extensions;
    bool FoldersOnly = false;  // with --pair
};

TArgumentFiles FilesOf(const std::string& description, bool pair) {
    size_t pairPart = description.find(", or with --pair");
    if (pair) {
        EXPECT_NE(pairPart, std::string::npos) << description;
        return {{}, true};
    }
    std::string text = description.substr(0, pairPart);
    TArgumentFiles files;
    Words raws = CameraRaws();
    std::regex word("[A-Za-z0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
        std::string name = it->str();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (auto known = FormatExtensions.find(name); known != FormatExtensions.end()) {
            files.Extensions.insert(known->second.begin(), known->second.end());
        } else if (raws.count(lower) && name != lower) {
            files.Extensions.insert(lower);
        } else if (name == "raw") {
            files.Extensions.insert(raws.begin(), raws.end());
        } else if (name == "sidecar" || name == "sidecars" || name == "packet") {
            files.Extensions.insert("xmp");
        } else {
            // A new format named in the help must be known here, so that the scripts learn it too.
            bool looksLikeFormat = std::regex_match(name, std::regex("[A-Z][A-Za-z0-9]*[A-Z0-9][a-zA-Z0-9]*"));
            EXPECT_FALSE(looksLikeFormat && name != "NAME" && name != "SOURCE" && name != "DEST")
                << "the help names a format the test does not know: " << name;
        }
    }
    // "the picture or packet file": every picture the reading commands take.
    if (std::regex_search(text, std::regex("\\bpicture\\b")) && files.Extensions == Words{"xmp"})
        files = FilesOf(HelpOf("show").Positionals.at(0).Description, false);
    EXPECT_FALSE(files.Extensions.empty()) << "no format found in: " << description;
    return files;
}

// ---- A folder to complete in ----

class CompletionFolder {
public:
    CompletionFolder() : FFolder(FScratch.Path()) {
        for (const auto& [format, extensions] : FormatExtensions) {
            for (const std::string& extension : extensions) Touch("lower_" + extension + "." + extension);
        }
        for (const std::string& raw : CameraRaws()) Touch("lower_" + raw + "." + raw);
        // Extensions in any case; names that only look like pictures.
        for (const char* name : {"IMG_1.JPG", "IMG_2.Cr2", "Scan.TIF", "edit.WebP", "notes.txt",
                                        "IMG_3.jpg.bak", "jpg", "noextension", "-dash.jpg"})
            Touch(name);
        for (const char* name : {"album", "shoot.jpg", "Raw Files"}) fs::create_directory(FFolder / name);
        Touch("album/inner.png");
        Touch("album/inner.txt");
        Touch("Raw Files/frame 1.CR2");
        Touch("Raw Files/frame 1.txt");
        fs::create_directory(FFolder / "album" / "deeper");
    }

    const fs::path& Path() const { return FFolder; }

    // What a file argument should offer at the folder's top: its folders and the files it takes.
    Words Expected(const TArgumentFiles& files) const {
        Words expected;
        for (const fs::directory_entry& entry : fs::directory_iterator(FFolder)) {
            std::string name = entry.path().filename().string();
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_directory() ||
                (!files.FoldersOnly && !extension.empty() && files.Extensions.count(extension.substr(1))))
                expected.insert(name);
        }
        return expected;
    }

private:
    void Touch(const std::string& name) { std::ofstream(FFolder / name) << "x"; }

    test::TScratchDir FScratch;
    fs::path FFolder;
};

// ---- Driving the shells ----

enum class EShell { Bash, BashWithPackage, Fish, Zsh };

std::string ShellName(EShell shell) {
    switch (shell) {
        case EShell::Bash: return "bash";
        case EShell::BashWithPackage: return "bash with bash-completion";
        case EShell::Fish: return "fish";
        case EShell::Zsh: return "zsh";
    }
    return {};
}

const char* BashCompletionPackage = "/usr/share/bash-completion/bash_completion";

// bash splits the command line into COMP_WORDS at blanks and at '=' and ':'; the driver does the
// same for the lines of the table, then reads what the function left in COMPREPLY.
const char* BashDriver = R"(
complete_line() {
    local line=$1 split
    COMP_LINE=$line
    COMP_POINT=${#line}
    split=${line//=/ = }
    split=${split//:/ : }
    read -ra COMP_WORDS <<<"$split"
    [[ -z $line || $line == *[[:space:]] ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local function=$(complete -p lumivo-cli | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" lumivo-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf '%s\n' "${COMPREPLY[@]}"
}
while IFS= read -r line; do
    complete_line "$line"
    echo '<end>'
done <lines
)";

// zsh completes only in its line editor: an interactive zsh under zpty types each line and a Tab,
// its compadd noting the words that match before it adds them.
const char* ZshDriver = R"zsh(
zmodload zsh/zpty
local out=$PWD/offered line chunk count=0 tries
local -a ends
: >$out
zpty z zsh -f -i
zpty -w z "PS1=''; bindkey -e; unsetopt auto_list auto_menu list_beep beep"
zpty -w z "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi; local -a matched; builtin compadd -O matched \"\$@\"; print -rl -- \$matched >>${(q)out}; builtin compadd \"\$@\"; }"
zpty -w z "offered-complete() { zle complete-word; print -r -- '<end>' >>${(q)out} }; zle -N offered-complete; bindkey '^I' offered-complete"
while IFS= read -r line; do
    (( count++ ))
    zpty -w -n z "$line"$'\t'
    for (( tries = 0; tries < 1000; tries++ )); do
        ends=(${(M)${(f)"$(<$out)"}:#\<end\>})
        (( $#ends >= count )) && break
        while zpty -rt z chunk; do :; done
        sleep 0.01
    done
    zpty -w -n z $'\C-u'
done <lines
zpty -d z
cat $out
rm -f $out
)zsh";

// Completes each line (the cursor at its end) in the folder; per line the words offered, a
// folder's trailing '/' and fish's descriptions left out.
// zsh keeps a folder, "--exclude=" or a list's groups so far out of the words it matches, and
// quotes blanks in file names.
std::string Unqualified(std::string word) {
    word.erase(std::remove(word.begin(), word.end(), '\\'), word.end());
    size_t cut = word.find_last_of("/,=");
    return cut == std::string::npos || cut + 1 == word.size() ? word : word.substr(cut + 1);
}

std::vector<Words> Complete(EShell shell, const fs::path& folder, const std::vector<std::string>& lines) {
    {
        std::ofstream out(folder / "lines");
        for (const std::string& line : lines) out << line << '\n';
    }
    std::string command;
    if (shell == EShell::Zsh) {
        command = "zsh -f -c " + test::ShellQuote(ZshDriver) + " zsh " + test::ShellQuote(Completions.string());
    } else if (shell == EShell::Fish) {
        std::string script = "source " + (Completions / "lumivo-cli.fish").string() +
                             "; for line in (cat lines); complete -C $line; echo '<end>'; end";
        command = "fish --no-config -c " + test::ShellQuote(script);
    } else {
        std::string script = (shell == EShell::BashWithPackage ? std::string("source ") + BashCompletionPackage + "\n"
                                                                 : std::string()) +
                             "source " + (Completions / "lumivo-cli.bash").string() + "\n" + BashDriver;
        command = "bash --norc --noprofile -c " + test::ShellQuote(script);
    }
    // What a script says on standard error would show on the user's terminal: here it shows among
    // the words offered.
    test::TRun run = test::RunCommand("cd " + test::ShellQuote(folder.string()) + " && { " + command + " 2>&1; }");
    fs::remove(folder / "lines");
    std::vector<Words> offered(1);
    for (std::string line : Split(run.out, '\n')) {
        if (line == "<end>") {
            offered.emplace_back();
            continue;
        }
        line = line.substr(0, line.find('\t'));
        if (shell == EShell::Zsh) line = Unqualified(line);
        if (line.size() > 1 && line.back() == '/') line.pop_back();
        if (!line.empty()) offered.back().insert(line);
    }
    offered.pop_back();
    EXPECT_EQ(offered.size(), lines.size()) << ShellName(shell) << " did not answer every line:\n" << run.out;
    offered.resize(lines.size());
    return offered;
}

std::string Show(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return "{" + text + "}";
}

struct TCase {
    std::string Line;
    Words Expected;
};

// The table every shell must answer alike: built from the help, so that a command, option,
// value or format the program gains or loses shows here.
std::vector<TCase> CasesFromHelp(const CompletionFolder& folder, EShell shell) {
    std::vector<TCase> cases;
    cases.push_back({"lumivo-cli ", Words(Subcommands().begin(), Subcommands().end())});
    cases.push_back({"lumivo-cli -", OptionNames(HelpOf(""))});
    for (const std::string& command : Subcommands()) {
        const THelp& help = HelpOf(command);
        const std::string start = "lumivo-cli " + command + " ";
        cases.push_back({start + "-", OptionNames(help)});
        bool pairs = OptionNames(help).count("--pair") > 0;
        // Each argument's files, and with --pair its folders.
        for (bool pair : pairs ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            std::string before = start + (pair ? "--pair " : "");
            for (const THelpPositional& positional : help.Positionals) {
                Words expected = folder.Expected(FilesOf(positional.Description, pair));
                cases.push_back({before, expected});
                // A list takes more than one.
                if (positional.List) cases.push_back({before + "more.jpg ", expected});
                before += "some.file ";
            }
            // No argument left: zsh offers the options then, the others nothing.
            if (!help.Positionals.back().List)
                cases.push_back({before, shell == EShell::Zsh ? OptionNames(help) : Words{}});
        }
        const Words sourceFiles = folder.Expected(FilesOf(help.Positionals.at(0).Description, false));
        for (const THelpOption& option : help.Options) {
            const std::string& name = option.Names.back();
            if (name == "--help") continue;
            if (option.Type.empty()) {
                // A flag takes no value: the next word is an argument.
                cases.push_back({start + name + " ", name == "--pair" ? folder.Expected({{}, true}) : sourceFiles});
                continue;
            }
            Words values = IsGroupList(option) ? Groups() : FixedValues(option);
            cases.push_back({start + name + " ", values});
            // Its value is no argument.
            cases.push_back({start + name + " value ", sourceFiles});
        }
    }
    return cases;
}

class CompletionShells : public ::testing::TestWithParam<EShell> {
protected:
    void SetUp() override {
        // install-deps installs it: missing, the scripts' life beside it would go untested.
        if (GetParam() == EShell::BashWithPackage)
            ASSERT_TRUE(fs::exists(BashCompletionPackage)) << "the bash-completion package is not installed";
    }

    void ExpectAnswers(const std::vector<TCase>& cases) {
        std::vector<std::string> lines;
        for (const TCase& c : cases) lines.push_back(c.Line);
        std::vector<Words> offered = Complete(GetParam(), FFolder.Path(), lines);
        for (size_t i = 0; i < cases.size(); ++i) {
            Words expected = cases[i].Expected;
            if (GetParam() == EShell::Zsh) {
                expected.clear();
                for (const std::string& word : cases[i].Expected) expected.insert(Unqualified(word));
            }
            EXPECT_EQ(Show(offered[i]), Show(expected)) << ShellName(GetParam()) << ": " << cases[i].Line;
        }
    }

    CompletionFolder FFolder;
};

TEST_P(CompletionShells, OfferWhatTheHelpTells) {
    ASSERT_EQ(Subcommands().size(), 8u) << "the program's help was not read";
    ExpectAnswers(CasesFromHelp(FFolder, GetParam()));
}

TEST_P(CompletionShells, CompleteWordsAlreadyBegun) {
    const Words groups = Groups();
    Words afterTwo;
    for (const std::string& group : groups) {
        if (group != "gps" && group != "xmp") afterTwo.insert("gps,xmp," + group);
    }
    ExpectAnswers({
        {"lumivo-cli re", {"restore"}},
        {"lumivo-cli restore --s", {"--shift-gps-time", "--shift-time", "--sidecars", "--strict"}},
        {"lumivo-cli restore --orientation a", {"auto"}},
        {"lumivo-cli restore --match name", {"name", "name,picture"}},
        // A comma-separated list offers each group once.
        {"lumivo-cli restore --exclude gps,m", {"gps,makernote"}},
        {"lumivo-cli write --keep gps,xmp,", afterTwo},
        {"lumivo-cli write --only gps,gps", {}},
        {"lumivo-cli write --only xmp", {"xmp"}},
        // A folder is walked into, its files filtered too.
        {"lumivo-cli show album/", {"album/deeper", "album/inner.png"}},
        {"lumivo-cli restore --pair album/", {"album/deeper"}},
        {"lumivo-cli segments lower_jp", {"lower_jpe.jpe", "lower_jpeg.jpeg", "lower_jpg.jpg"}},
        {"lumivo-cli thumbnail IMG_2.Cr2 I", {"IMG_1.JPG"}},
        {"lumivo-cli show R", {"Raw Files"}},
        // Options and their values anywhere before the arguments.
        {"lumivo-cli restore --jobs 2 --orientation keep --backup IMG_2.Cr2 --dry-run lower_jp",
         {"lower_jpe.jpe", "lower_jpeg.jpeg", "lower_jpg.jpg"}},
        {"lumivo-cli restore --pair --recursive originals edits", {}},
        {"lumivo-cli restore originals --pair ", FFolder.Expected({{}, true})},
        // After "--" a word is an argument however it starts.
        {"lumivo-cli segments -- -", {"-dash.jpg"}},
        {"lumivo-cli thumbnail -- x.jpg I", {"IMG_1.JPG"}},
        {"lumivo-cli segments IMG_1.JPG I", {}},
        {"lumivo-cli show lower_jpg.jpg -", {"--all", "--help", "--json", "--raw", "-h"}},
        {"lumivo-cli xmp -", {"--json", "--regenerate", "--tree", "--help", "-h"}},
    });
}

TEST_P(CompletionShells, ValuesJoinedWithTheEqualsSign) {
    // bash replaces only what follows the '=', fish the whole word.
    const bool whole = GetParam() == EShell::Fish;
    const std::string orientation = whole ? "--orientation=" : "";
    const std::string exclude = whole ? "--exclude=" : "";
    ExpectAnswers({
        {"lumivo-cli restore --orientation=", {orientation + "auto", orientation + "keep", orientation + "reset"}},
        {"lumivo-cli restore --orientation=r", {orientation + "reset"}},
        {"lumivo-cli write --exclude=iptc,t", {exclude + "iptc,thumbnail"}},
        // A value with ':' in it is one word, and no argument.
        {"lumivo-cli restore --time-zone=+01:00 lower_jpe", {"lower_jpe.jpe", "lower_jpeg.jpeg"}},
        {"lumivo-cli write --shift-time=-01:00 ", FFolder.Expected(FilesOf(HelpOf("write").Positionals.at(0).Description, false))},
    });
}

std::string TestName(const ::testing::TestParamInfo<EShell>& shell) {
    switch (shell.param) {
        case EShell::Bash: return "Bash";
        case EShell::BashWithPackage: return "BashWithPackage";
        case EShell::Fish: return "Fish";
        case EShell::Zsh: return "Zsh";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionShells,
                         ::testing::Values(EShell::Bash, EShell::BashWithPackage, EShell::Fish, EShell::Zsh),
                         TestName);

// bash hands the function a file name's blank escaped or inside an opened quote, as one word;
// the table's lines cannot say that, so these give COMP_WORDS as bash would.
TEST(CompletionBash, NamesWithBlanksEscapedOrQuoted) {
    CompletionFolder folder;
    struct TTyped {
        const char* Line;
        const char* Word;
    };
    for (const TTyped& typed : {TTyped{"lumivo-cli show Raw\\ Files/f", "Raw\\ Files/f"},
                                TTyped{"lumivo-cli show \"Raw Files/f", "\"Raw Files/f"},
                                TTyped{"lumivo-cli show 'Raw Files/", "'Raw Files/"}}) {
        std::string script = "source " + (Completions / "lumivo-cli.bash").string() +
                             "\nCOMP_LINE=" + test::ShellQuote(typed.Line) + "; COMP_POINT=${#COMP_LINE}" +
                             "\nCOMP_WORDS=(lumivo-cli show " + test::ShellQuote(typed.Word) + "); COMP_CWORD=2" +
                             "\n_lumivo_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
        test::TRun run = test::RunCommand("cd " + test::ShellQuote(folder.Path().string()) +
                                          " && bash --norc --noprofile -c " + test::ShellQuote(script));
        EXPECT_EQ(run.out, "Raw Files/frame 1.CR2\n") << typed.Line;
    }
}

// ---- The scripts read as text: zsh's too ----

std::string ReadScript(const std::string& name) {
    std::ifstream in(Completions / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The long options a script names: "--name" in bash and zsh, "complete ... -l name" in fish.
Words NamedOptions(const std::string& script, bool fish) {
    std::regex named(fish ? "^complete .* -l ([a-z][a-z0-9-]*)" : "(--[a-z][a-z0-9-]*)", std::regex::multiline);
    Words names;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), named); it != std::sregex_iterator(); ++it)
        names.insert(fish ? "--" + (*it)[1].str() : (*it)[1].str());
    return names;
}

TEST(CompletionScripts, NameEveryCommandOptionAndValueAndNothingElse) {
    Words programOptions = OptionNames(HelpOf(""));
    std::vector<std::string> mustName(Subcommands());
    for (const std::string& command : Subcommands()) {
        for (const THelpOption& option : HelpOf(command).Options) {
            programOptions.insert(option.Names.begin(), option.Names.end());
            for (const std::string& value : FixedValues(option)) mustName.push_back(value);
        }
    }
    for (const std::string& group : Groups()) mustName.push_back(group);
    for (const std::string name : {"lumivo-cli.bash", "_lumivo-cli", "lumivo-cli.fish"}) {
        std::string script = ReadScript(name);
        ASSERT_FALSE(script.empty()) << name;
        for (const std::string& word : mustName) {
            EXPECT_TRUE(std::regex_search(script, std::regex("(^|[^a-z-])" + word + "([^a-z-]|$)")))
                << name << " lacks " << word;
        }
        Words named = NamedOptions(script, name == "lumivo-cli.fish");
        for (const std::string& option : programOptions) {
            if (option.rfind("--", 0) == 0) {
                EXPECT_TRUE(named.count(option)) << name << " lacks " << option;
            }
        }
        for (const std::string& option : named)
            EXPECT_TRUE(programOptions.count(option)) << name << " offers " << option << ", which the program lacks";
    }
}

TEST(CompletionScripts, ZshScriptParses) {
    test::TRun run = test::RunCommand("zsh -n " + test::ShellQuote((Completions / "_lumivo-cli").string()) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ReadScript("_lumivo-cli").rfind("#compdef lumivo-cli\n", 0), 0u);
}

}  // namespace
}  // namespace lumivo
