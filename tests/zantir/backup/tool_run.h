// Running a command-line tool with text on its standard input, collecting
// what it writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace backuptest {

struct ToolOutput {
    // Stays -1 when a pipe could not be made or the program could not be started, so it differs
    // from every status a finished child gives.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program with args (argv[0] is program), feeding input; returns its
// exit code and output.
inline ToolOutput RunTool(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "") {
    ToolOutput result;
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps the raw pipe ends out of the child. The copies made below as 0, 1 and 2 do
    // not inherit the flag and survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0) return result;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // Points into the strings of all, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent still held out[1] or err[1], the loop below would never see end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc == 0) {
        [[maybe_unused]] ssize_t w = write(in[1], input.data(), input.size());
    }
    // Gives the child end of file on its standard input, also when input is empty.
    close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    // Counts the pipes not yet at end of file. poll skips a negative fd, so a finished pipe is set
    // to -1.
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    if (rc != 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 plus its number: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace backuptest
