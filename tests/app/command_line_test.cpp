// The program's own options: what each command line asks for, the texts they
// print, and the real program answering them where no display exists.
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/tool_runner.h"

namespace {

using ui::CommandLineAction;

TEST(CommandLine, ReadsWhatTheArgumentsAskFor) {
    struct Case {
        std::vector<std::string_view> args;
        CommandLineAction action;
    };
    const Case cases[] = {
        {{}, CommandLineAction::kRunWindow},
        {{"--help"}, CommandLineAction::kPrintHelp},
        {{"-h"}, CommandLineAction::kPrintHelp},
        {{"--version"}, CommandLineAction::kPrintVersion},
        // Qt's own options stay Qt's; one of ours after them still counts.
        {{"-platform", "offscreen"}, CommandLineAction::kRunWindow},
        {{"-style", "fusion", "--version"}, CommandLineAction::kPrintVersion},
        // The first of ours decides.
        {{"--version", "--help"}, CommandLineAction::kPrintVersion},
        {{"-h", "--version"}, CommandLineAction::kPrintHelp},
        // After "--" nothing is an option; near misses are not ours.
        {{"--", "--help"}, CommandLineAction::kRunWindow},
        {{"--helpme"}, CommandLineAction::kRunWindow},
        {{"-help"}, CommandLineAction::kRunWindow},
        {{"--Version"}, CommandLineAction::kRunWindow},
        {{"-v"}, CommandLineAction::kRunWindow},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (std::string_view arg : c.args) shown += std::string(arg) + " ";
        EXPECT_EQ(ui::ReadCommandLine(c.args), c.action) << "arguments: " << shown;
    }
}

TEST(CommandLine, VersionIsTheProjectsVersion) {
    EXPECT_EQ(ui::VersionText(), std::string("zanrecover ") + ZR_PROJECT_VERSION + "\n");
}

TEST(CommandLine, UsageListsEveryOptionOnALineOfItsOwn) {
    const std::string usage = ui::UsageText();
    EXPECT_TRUE(usage.starts_with("Usage: zanrecover [OPTION]...\n")) << usage;
    ASSERT_FALSE(ui::ProgramOptions().empty());
    for (const ui::ProgramOption& option : ui::ProgramOptions()) {
        std::string line = std::string(option.names);
        if (!option.argument.empty()) line += " " + std::string(option.argument);
        const auto at = usage.find("  " + line + " ");
        ASSERT_NE(at, std::string::npos) << option.names << " missing in:\n" << usage;
        const auto end = usage.find('\n', at);
        EXPECT_NE(usage.substr(at, end - at).find(option.text), std::string::npos)
            << option.names << ": its text is not on its line";
    }
    for (const std::string_view line : {"--help", "--version"})
        EXPECT_NE(usage.find(line), std::string::npos) << line;
}

// A stream buffer that takes nothing, as a full disk or a closed pipe.
class RefusingBuffer : public std::streambuf {
  protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CommandLine, AnswersHelpAndVersionAndFailsWhenTheTextCannotBeWritten) {
    struct Case {
        std::vector<const char*> argv;
        std::optional<int> exit;
        std::string printed;
    };
    const Case cases[] = {
        {{"zanrecover", "--help"}, 0, ui::UsageText()},
        {{"zanrecover", "-platform", "offscreen", "--version"}, 0, ui::VersionText()},
        {{"zanrecover"}, std::nullopt, ""},
        {{"zanrecover", "--", "--version"}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        const auto exit =
            ui::AnswerCommandLine(static_cast<int>(c.argv.size()), c.argv.data(), out);
        EXPECT_EQ(exit, c.exit) << c.argv.back();
        EXPECT_EQ(out.str(), c.printed) << c.argv.back();
    }

    RefusingBuffer refusing;
    std::ostream full(&refusing);
    const char* const argv[] = {"zanrecover", "--version"};
    EXPECT_EQ(ui::AnswerCommandLine(2, argv, full), 1);
}

// The real programs, both front ends, where Qt could find no display: with
// --help or --version they answer and exit 0; without them the window cannot
// start, which shows the answer came before Qt looked for a display.
TEST(CommandLineRun, HelpAndVersionNeedNoDisplay) {
    testsupport::ScopedEnv env;
    env.Unset("DISPLAY");
    env.Unset("WAYLAND_DISPLAY");
    env.Set("QT_QPA_PLATFORM", "xcb");

    for (const char* program : {ZR_ZANRECOVER, ZR_ZANRECOVER_WINDOW}) {
        const auto help = testsupport::RunTool(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << program << help.Output();
        EXPECT_EQ(help.out, ui::UsageText()) << program;
        EXPECT_EQ(help.err, "") << program;

        const auto version = testsupport::RunTool(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program << version.Output();
        EXPECT_EQ(version.out, ui::VersionText()) << program;
        EXPECT_EQ(version.err, "") << program;

        const auto window = testsupport::RunTool(program, {});
        EXPECT_NE(window.exitCode, 0) << program << " started a window without a display";
    }
}

}  // namespace
