// ReadConsoleOptions: every option with its value, the console chosen by
// what only the console does, and each wrong command line refused with why.
#include "console_app/console_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using consoleapp::ReadConsoleOptions;
using recovery::RecoveryMode;

// Taking a vector by value lets each test write its command line as a braced list. The views point
// at string literals, so they stay valid after the call.
std::optional<consoleapp::ConsoleOptions> Read(std::vector<std::string_view> args,
                                               std::string& error) {
    return ReadConsoleOptions(args, error);
}

TEST(ConsoleOptions, ModesSourcesAndAnswers) {
    std::string error;
    // No --console is given here: --mode alone must choose the console and mark the run
    // unattended.
    auto o = Read({"--mode", "auto", "--yes", "--no-input"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->mode, RecoveryMode::kAutomatic);
    EXPECT_TRUE(o->console);
    EXPECT_TRUE(o->answers.unattended);
    EXPECT_TRUE(o->answers.yes);
    EXPECT_TRUE(o->answers.noInput);
    EXPECT_FALSE(o->answers.acceptLoss);
    // No --backup was given, so this is the default.
    EXPECT_EQ(o->answers.backup, "newest");

    // Both spellings are mixed on purpose: a value after "=" and a value as the next argument.
    // Only the first "=" ends the option's name, so --from=tape=TAPE1 gives the value tape=TAPE1,
    // which splits again into kTape and "TAPE1". The space in the path must survive.
    o = Read({"--mode=datafile=/db/usr 1.zan", "--backup", "2026-12-18,14:12:18",
              "--from=tape=TAPE1", "--yes", "--accept-loss", "--verbose"},
             error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->mode, RecoveryMode::kDataFile);
    EXPECT_EQ(o->dataFile, "/db/usr 1.zan");
    EXPECT_EQ(o->answers.backup, "2026-12-18,14:12:18");
    EXPECT_EQ(o->answers.from, console::BackupFrom::kTape);
    EXPECT_EQ(o->answers.fromValue, "TAPE1");
    EXPECT_TRUE(o->answers.acceptLoss);
    EXPECT_TRUE(o->answers.verbose);

    const std::pair<const char*, RecoveryMode> modes[] = {
        {"full", RecoveryMode::kFullRestore}, {"controlfile", RecoveryMode::kControlFile}};
    for (const auto& [text, mode] : modes) {
        // Unlike tape and folder, recreate is given without a value of its own.
        o = Read({"--mode", text, "--from", "recreate"}, error);
        ASSERT_TRUE(o) << text << error;
        EXPECT_EQ(o->mode, mode);
        EXPECT_EQ(o->answers.from, console::BackupFrom::kRecreate);
    }
    o = Read({"--mode", "full", "--from", "folder=/backups/mon"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->answers.from, console::BackupFrom::kFolder);
    EXPECT_EQ(o->answers.fromValue, "/backups/mon");
}

TEST(ConsoleOptions, WhichFrontEndAndWhatGoesToTheWindow) {
    std::string error;
    auto o = Read({}, error);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->console);
    EXPECT_FALSE(o->answers.unattended);
    // The console by itself is still interactive; unattended follows from --mode, not from the
    // front end.
    o = Read({"--console"}, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->console);
    EXPECT_FALSE(o->answers.unattended);
    // Options the reader doesn't know are kept in their order while nothing chooses the console.
    // With --mode or --plan the same -platform is an error, as the refused cases below show.
    o = Read({"-platform", "offscreen"}, error);  // the window's toolkit takes these
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->console);
    EXPECT_EQ(o->others, (std::vector<std::string>{"-platform", "offscreen"}));
    o = Read({"--plan"}, error);  // only the console plans
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->plan);
    EXPECT_TRUE(o->console);
    EXPECT_FALSE(o->answers.unattended);
    o = Read({"--help"}, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->help);
    o = Read({"--version", "--console"}, error);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->version);
}

TEST(ConsoleOptions, WrongCommandLinesAreRefusedWithTheReason) {
    // Each case pairs a command line with a fragment its error must contain. An empty value
    // (datafile=, folder=) is refused like a missing one, and a backup date without its time is
    // refused too.
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"--mode"}, "--mode takes"},
        {{"--mode", "sometimes"}, "--mode takes"},
        {{"--mode", "datafile="}, "--mode takes"},
        {{"--mode=auto", "--backup", "yesterday"}, "--backup takes"},
        {{"--mode=auto", "--backup", "2026-12-18"}, "--backup takes"},
        {{"--mode=auto", "--from", "floppy"}, "--from takes"},
        {{"--mode=auto", "--from", "folder="}, "--from takes"},
        {{"--backup", "newest"}, "with --mode"},
        {{"--from", "recreate"}, "with --mode"},
        {{"--mode=auto", "--accept-loss"}, "goes with --yes"},
        {{"--console", "--colour"}, "unknown option --colour"},
        {{"--mode=full", "-platform", "xcb"}, "unknown option -platform"},
        {{"--plan", "--mode=auto"}, "goes with no --mode"},
        {{"--plan", "-platform", "xcb"}, "unknown option -platform"},
    };
    for (const auto& [args, why] : cases) {
        // A fresh string for each case, so that an earlier case's message cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(Read(args, error)) << why;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

}  // namespace
