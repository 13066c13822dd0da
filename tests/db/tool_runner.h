// Runs one of the platform's command-line tools for a test and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace dbtest {

struct ToolResult {
    int exitCode = -1;   // -1 when the tool could not be run or did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs program with args (no shell), feeding input on its standard input.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "");

// Returns the variables an environment file of "export NAME='value'" lines sets.
std::vector<std::pair<std::string, std::string>> ReadEnvironmentFile(const std::string& path);

}  // namespace dbtest
