// A console terminal for a test: over pipes (a script's input and output) or
// over a pseudo-terminal (a user's), with the other ends kept by the test to
// type into and to read what was shown.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/console_context.h"
#include "console/terminal.h"

namespace consoletest {

class TerminalPair {
  public:
    // Over pipes when tty is false, else over a pseudo-terminal.
    explicit TerminalPair(bool tty) {
        if (tty) {
            m_nMaster = posix_openpt(O_RDWR | O_NOCTTY);
            grantpt(m_nMaster);
            unlockpt(m_nMaster);
            m_nSlave = open(ptsname(m_nMaster), O_RDWR | O_NOCTTY);
            m_pTerminal = std::make_unique<console::Terminal>(m_nSlave, m_nSlave);
        } else {
            int in[2];
            int out[2];
            if (pipe(in) != 0 || pipe(out) != 0) return;
            m_nInRead = in[0];
            m_nInWrite = in[1];
            m_nOutRead = out[0];
            m_nOutWrite = out[1];
            fcntl(m_nOutRead, F_SETFL, O_NONBLOCK);
            m_pTerminal = std::make_unique<console::Terminal>(m_nInRead, m_nOutWrite);
        }
    }
    ~TerminalPair() {
        m_pTerminal.reset();
        for (int fd : {m_nMaster, m_nSlave, m_nInRead, m_nInWrite, m_nOutRead, m_nOutWrite})
            if (fd >= 0) close(fd);
    }
    TerminalPair(const TerminalPair&) = delete;
    TerminalPair& operator=(const TerminalPair&) = delete;

    console::Terminal& Terminal() { return *m_pTerminal; }
    // Types text (with its line ends) for the program to read.
    void Type(const std::string& text) {
        const int fd = m_nMaster >= 0 ? m_nMaster : m_nInWrite;
        if (write(fd, text.data(), text.size()) < 0) return;
    }
    // Ends a piped input.
    void EndInput() {
        if (m_nInWrite >= 0) close(m_nInWrite);
        m_nInWrite = -1;
    }
    // Returns what was shown since the last call.
    std::string Shown() {
        const int fd = m_nMaster >= 0 ? m_nMaster : m_nOutRead;
        std::string out;
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 20) > 0) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

  private:
    int m_nMaster = -1;
    int m_nSlave = -1;
    int m_nInRead = -1;
    int m_nInWrite = -1;
    int m_nOutRead = -1;
    int m_nOutWrite = -1;
    std::unique_ptr<console::Terminal> m_pTerminal;
};

// The US language library, loaded once for the test binary.
inline console::LanguageTexts& UsTexts() {
    static console::LanguageTexts texts;
    static const bool loaded = texts.LoadFrom(ZR_RSTRS_MODULE);
    EXPECT_TRUE(loaded) << ZR_RSTRS_MODULE;
    return texts;
}

}  // namespace consoletest
