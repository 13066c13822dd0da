/*
 * Checks that exported variables survive the trip through text and file, with a real shell as the
 * judge of the quoting. Every value is formatted, parsed from memory, written, sourced by sh and
 * read back, and all routes must agree. A second table covers lines the parser skips.
 */
#include "zancommon/environment_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zancommon/file_util.h"

namespace zantir::common {
namespace {

// Returns what /bin/sh sets NAME to after sourcing the file at path.
std::string ShellValue(const std::string& path) {
    // The path reaches the inner script as $0 and stands unquoted on the outer command line, so it
    // must hold no blanks or shell characters. printf %s adds no newline that would spoil the
    // comparison.
    const std::string command = "sh -c '. \"$0\" && printf %s \"$NAME\"' " + path;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "<no shell>";
    std::string out;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

TEST(EnvironmentFile, WhatIsWrittenReadsBackAsAShellSetsIt) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zanenv-" + std::to_string(::getpid())))
            .string();
    const char* const kValues[] = {
        "/opt/zantir/database", "", "it's", "''", "a b\tc", "$HOME `id` \"x\"", "back\\slash",
        "#not a comment",
    };
    for (const char* value : kValues) {
        SCOPED_TRACE(value);
        const std::string text = "# comment\n" + ExportLine("NAME", value);
        EXPECT_EQ(ParseEnvironmentText(text), (EnvironmentVariables{{"NAME", value}}));
        ASSERT_TRUE(WriteFileAtomic(path, text, 0600).ok());
        EXPECT_EQ(ShellValue(path), value);
        const auto read = ReadEnvironmentFile(path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, (EnvironmentVariables{{"NAME", value}}));
    }
    std::filesystem::remove(path);
    // A missing file gives no value at all, which differs from an empty list of variables.
    EXPECT_FALSE(ReadEnvironmentFile(path).has_value());
}

TEST(EnvironmentFile, LinesThatSetNothingArePassedOver) {
    struct Case {
        const char* text;
        EnvironmentVariables vars;
    };
    // An unclosed quote costs only its own line: B on the next one is still set. In the row with x
    // and y the quote closes, an escaped quote follows and a new quote opens, giving x'y.
    const Case cases[] = {
        {"export A='1'\nexport B=2\n", {{"A", "1"}, {"B", "2"}}},
        {"export A='1'\nexport A='2'", {{"A", "1"}, {"A", "2"}}},  // in order: the last one wins
        {"A='1'\n  export B='2'\n#export C='3'\n", {}},
        {"export ='1'\nexport 9A='1'\nexport A-B='1'\nexport A\n", {}},
        {"export A='open\nexport B='closed'\n", {{"B", "closed"}}},
        {"export A='x'\\''y'\n", {{"A", "x'y"}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseEnvironmentText(c.text), c.vars) << c.text;
}

}  // namespace
}  // namespace zantir::common
