// Runs a command-line tool (zanadm, zanbackup, ...) for a test and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exitCode = -1;  // -1 when the tool could not be run; 128 + the signal that ended it
    std::string out;    // standard output
    std::string err;    // standard error

    // Returns standard output followed by standard error, for the message of a failed check.
    std::string Output() const { return out + err; }
};

// Runs program with args (no shell; program is a path) in the working folder folder ("": this
// process's), feeding input on its standard input; returns its exit code and what it wrote.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "", const std::string& folder = "");

}  // namespace testsupport
