// A program run on a pseudo-terminal, driven as a user types (the tests and
// the demo's console player drive the console front end so):
// wait for a text to appear on its screen, type a line, read what it showed,
// and collect its exit code. Its input and output are the terminal; echo is
// on, as on a real one, so what it shows includes what was typed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

class PtySession {
  public:
    // Starts program (a path) with args on a new terminal of columns x 24; ok() tells.
    PtySession(const std::string& program, const std::vector<std::string>& args, int columns = 100);
    // Kills the program if it still runs.
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Returns true when the program was started.
    bool ok() const { return m_nPid > 0; }
    // Reads the screen until text appears after what earlier waits used up;
    // returns true when it did within seconds (false at the end of the output or the timeout).
    bool WaitFor(const std::string& text, double seconds = 60);
    // Reads what the program shows within ms milliseconds; returns false at the end of its output.
    bool ReadFor(int ms) { return ReadSome(ms); }
    // Types line and Enter.
    void Type(const std::string& line);
    // Ends the input (Ctrl-D on an empty line).
    void EndInput();
    // Waits for the program to end, reading the rest of its output; returns its
    // exit code, 128 + the signal that ended it, or -1 after the timeout (then killed).
    int Finish(double seconds = 120);
    // Returns everything the program showed so far.
    const std::string& Screen() const { return m_strScreen; }

  private:
    // Reads what is there within ms milliseconds; returns false at the end of the output.
    bool ReadSome(int ms);

    int m_nMaster = -1;
    pid_t m_nPid = -1;
    std::string m_strScreen;
    std::size_t m_nSeen = 0;  // where the next WaitFor looks from
};

}  // namespace platform
