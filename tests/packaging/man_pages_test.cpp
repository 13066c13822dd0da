// The manual pages against the programs: every option a page lists is one
// that --help lists and the other way round, zanadm's commands are the same in
// both, each page carries the version that --version prints, and the options
// that the guide and the README use with a tool are the tool's own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_runner.h"

namespace {

using Options = std::set<std::string>;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns roff source as the reader sees it: escapes of dashes, quotes and
// backslashes undone, font changes dropped.
std::string RoffText(const std::string& roff) {
    std::string text = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
    text = std::regex_replace(text, std::regex(R"(\\\(dq)"), "\"");
    text = std::regex_replace(text, std::regex(R"(\\&)"), "");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// Returns the options text names: --long-names and single-letter -x, each on
// its own (not the dash inside a word or a number).
Options OptionsIn(const std::string& text) {
    static const std::regex option(
        R"((^|[^A-Za-z0-9_\-\\])(--[a-z][a-z0-9-]*|-[a-zA-Z])(?![A-Za-z0-9_-]))");
    Options found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// Returns the text of section name (".SH name" up to the next .SH) of a page.
std::string Section(const std::string& page, const std::string& name) {
    const auto at = page.find("\n.SH " + name + "\n");
    if (at == std::string::npos) return {};
    const auto start = at + 5 + name.size() + 1;
    const auto end = page.find("\n.SH ", start);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string Page(const std::string& name) { return RoffText(ReadText(ZR_MAN_DIR "/" + name)); }

// Returns zanadm's commands as its usage lists them: "  NAME  ..." lines.
std::set<std::string> UsageCommands(const std::string& usage) {
    static const std::regex line(R"(\n  ([a-z]+) )");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), line);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

// Returns zanadm's commands as its page lists them: the ".B NAME" items of COMMANDS.
std::set<std::string> PageCommands(const std::string& page) {
    static const std::regex item(R"(\n\.TP\n\.B ([a-z]+))");
    const std::string commands = "\n" + Section(page, "COMMANDS");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(commands.begin(), commands.end(), item);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

struct Tool {
    std::string name;
    std::string path;
    std::string page;
    std::string section;  // the page's section number
};

const std::vector<Tool>& Tools() {
    static const std::vector<Tool> tools = {
        {"zanrecover", ZR_ZANRECOVER, "zanrecover.1", "1"},
        {"zanadm", ZR_ZANADM, "zanadm.1", "1"},
        {"zanbackup", ZR_ZANBACKUP, "zanbackup.1", "1"},
        {"zantird", ZR_ZANTIRD, "zantird.8", "8"},
    };
    return tools;
}

// Returns everything tool prints for --help: for zanadm also each command's.
std::string HelpText(const Tool& tool) {
    const auto help = testsupport::RunTool(tool.path, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << tool.name << " --help: " << help.Output();
    std::string text = help.out;
    if (tool.name == "zanadm") {
        for (const std::string& command : UsageCommands(help.out)) {
            const auto one = testsupport::RunTool(tool.path, {command, "--help"});
            EXPECT_EQ(one.exitCode, 0) << "zanadm " << command << " --help: " << one.Output();
            text += one.out;
        }
    }
    return text;
}

TEST(ManPages, ListTheOptionsThatHelpLists) {
    for (const Tool& tool : Tools()) {
        const std::string page = Page(tool.page);
        ASSERT_FALSE(page.empty()) << tool.page << " was not built";
        const Options inHelp = OptionsIn(HelpText(tool));
        EXPECT_TRUE(inHelp.count("--help") && inHelp.count("--version"))
            << tool.name << "'s usage names neither --help nor --version";
        // The options listed, and those the synopsis and the commands show.
        const Options onPage = OptionsIn(Section(page, "SYNOPSIS") + Section(page, "OPTIONS") +
                                         Section(page, "COMMANDS"));
        EXPECT_EQ(onPage, inHelp) << tool.page << " and " << tool.name << " --help differ";
        // Nothing elsewhere on the page (examples, descriptions) names another.
        for (const std::string& option : OptionsIn(page))
            EXPECT_TRUE(inHelp.count(option)) << tool.page << " names " << option;
    }
}

TEST(ManPages, ZanadmsCommandsAreThoseOfItsUsage) {
    const Tool& zanadm = Tools()[1];
    const auto help = testsupport::RunTool(zanadm.path, {"--help"});
    const auto commands = UsageCommands(help.out);
    EXPECT_EQ(commands.size(), 6u) << help.out;
    EXPECT_EQ(PageCommands(Page(zanadm.page)), commands);
}

TEST(ManPages, EachPageHasItsSectionsAndTheVersionTheToolPrints) {
    for (const Tool& tool : Tools()) {
        const std::string page = Page(tool.page);
        const auto version = testsupport::RunTool(tool.path, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << tool.name << " --version: " << version.Output();
        EXPECT_EQ(version.out, tool.name + " " ZR_PROJECT_VERSION "\n");
        std::string upper;
        for (char c : tool.name)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::regex header("(^|\n)\\.TH " + upper + " " + tool.section +
                                " \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"[a-z]+ " ZR_PROJECT_VERSION
                                "\"");
        EXPECT_TRUE(std::regex_search(page, header)) << tool.page << ": no header with the version";
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT",
                                    "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"})
            EXPECT_FALSE(Section(page, section).empty()) << tool.page << " lacks " << section;
        EXPECT_EQ(page.find('@'), std::string::npos) << tool.page << ": a value was not put in";
    }
}

// The command lines that the guide and the README show (in their code
// blocks, up to a comment) use only the options of the tool they run.
TEST(ManPages, TheGuideAndTheReadmeUseOnlyTheToolsOwnOptions) {
    std::map<std::string, Options> own;
    for (const Tool& tool : Tools()) own[tool.name] = OptionsIn(HelpText(tool));
    int lines = 0;
    for (const char* document : {ZR_SOURCE_DIR "/docs/guide.md", ZR_SOURCE_DIR "/README.md"}) {
        std::istringstream in(ReadText(document));
        bool code = false;
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("```")) {
                code = !code;
                continue;
            }
            if (!code) continue;
            const std::string command = line.substr(0, line.find(" #"));
            const std::string first = command.substr(0, command.find(' '));
            if (!own.count(first)) continue;
            ++lines;
            for (const std::string& option : OptionsIn(command))
                EXPECT_TRUE(own[first].count(option))
                    << document << ": '" << line << "' gives " << first << " " << option;
        }
    }
    EXPECT_GT(lines, 5) << "the guide and the README show the tools' command lines";
}

}  // namespace
