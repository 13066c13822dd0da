// The terminal the console front end talks through: lines read from its
// input, a secret read without echo, text written to its output, and whether
// each side is a terminal at all (a script or a pipe gets plain lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

class Terminal {
  public:
    // Talks over the file descriptors in and out (not owned; they outlive the object).
    Terminal(int in, int out);

    // Returns true when the input is a terminal (a user types).
    bool InputIsTerminal() const;
    // Returns true when the output is a terminal (a bar may be redrawn in place).
    bool OutputIsTerminal() const;
    // Returns the output terminal's width in columns, 80 when it cannot be read.
    int Columns() const;

    // Returns the next line of input without its line end, nullopt at its end.
    std::optional<std::string> ReadLine();
    // Returns the next line with echo off while it is typed (a terminal only;
    // other input is read as a line), nullopt at the end of the input.
    std::optional<std::string> ReadSecret();

    // Writes text as it stands (a closed output loses it).
    void Write(std::string_view text);

  private:
    int m_nIn;
    int m_nOut;
};

}  // namespace console
