// Reading a password: from the terminal without echo when there is one,
// else one line of standard input (as scripts and tests feed it).
#pragma once

#include <optional>
#include <string>

namespace zantir::common {

// Marks the process not dumpable (no core file, no ptrace attach by the same
// user) for the rest of its life, as a tool holding a password is.
void KeepSecretsOutOfDumps();
// Returns one password line, prompted for and read without echo on the
// terminal when standard input is one, else the next line of standard
// input (a carriage return before its line feed dropped); nullopt at end of
// input. The process is not dumpable from then on.
std::optional<std::string> ReadPassword(const std::string& prompt);
// Returns one line read from the terminal fd with echo off (restored after),
// prompt written to promptFd first; nullopt when nothing could be read.
std::optional<std::string> ReadTerminalLineQuietly(int fd, int promptFd, const std::string& prompt);

}  // namespace zantir::common
