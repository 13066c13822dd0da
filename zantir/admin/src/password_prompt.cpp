/*
 * Reads one line from the terminal with echo off, or from standard input when that is redirected.
 */
#include "password_prompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace zantir::admin {

std::optional<std::string> ReadPassword(const std::string& prompt) {
  int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  // Standard input must be a terminal too, so a piped password is used even where /dev/tty can be
  // opened.
  if (tty < 0 || !::isatty(STDIN_FILENO)) {
    if (tty >= 0) ::close(tty);
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  [[maybe_unused]] ssize_t w = ::write(tty, prompt.data(), prompt.size());
  termios old{};
  bool restore = ::tcgetattr(tty, &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  std::string line;
  char c = 0;
  bool got = false;
  while (::read(tty, &c, 1) == 1) {
    got = true;
    if (c == '\n') break;
    line += c;
  }
  if (restore) ::tcsetattr(tty, TCSAFLUSH, &old);
  // Enter was not echoed, so the cursor is moved on here.
  w = ::write(tty, "\n", 1);
  ::close(tty);
  // A bare Enter gives an empty password, not nullopt.
  if (!got) return std::nullopt;
  return line;
}

}  // namespace zantir::admin
