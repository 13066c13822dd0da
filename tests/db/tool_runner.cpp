/*
 * Runs a program as a child process and parses files of shell export lines. RunTool feeds the
 * input through one pipe and gathers both output streams through another. It writes all input,
 * closes that end so the child sees end of file, reads until the output closes, and only then
 * waits for the exit status.
 */
#include "tests/db/tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace dbtest {

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input) {
    ToolResult result;
    int in[2];
    int out[2];
    // Close-on-exec drops the original pipe ends in the tool, while the dup2 copies on 0, 1 and 2
    // survive. An inherited write end of its own input would keep the tool from seeing end of
    // file.
    if (::pipe2(in, O_CLOEXEC) != 0) return result;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return result;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // Holds pointers into the strings of all, which must not change after this.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    // If execv fails, _exit ends the child with 127 without running the parent's exit handlers.
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (child > 0) {
        // Inputs are small: they fit the pipe, so writing first cannot block for long.
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
    }
    ::close(in[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (child < 0) return result;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exitCode at -1.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::vector<std::pair<std::string, std::string>> ReadEnvironmentFile(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> vars;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::string prefix = "export ";
        if (line.rfind(prefix, 0) != 0) continue;
        line.erase(0, prefix.size());
        // Splits at the first '=', so the value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        std::string quoted = line.substr(eq + 1);
        // Shell single quotes: a quote inside the value is written '\''.
        std::string value;
        // For 'it'\''s' the quote closes after it, the escaped quote is added, and a new quoted
        // part adds s, giving it's. Inside quotes a backslash is an ordinary character.
        bool inQuote = false;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            const char c = quoted[i];
            if (c == '\'') {
                inQuote = !inQuote;
            } else if (c == '\\' && !inQuote && i + 1 < quoted.size()) {
                value += quoted[++i];
            } else {
                value += c;
            }
        }
        vars.emplace_back(std::move(name), std::move(value));
    }
    return vars;
}

}  // namespace dbtest
