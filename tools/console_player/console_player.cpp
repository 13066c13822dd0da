// The console player: zanrecover --console on a pseudo-terminal of its own,
// played as a user types (scripts/demo.sh --console). It shows the session
// as it goes and ends with the program's exit code.
//
//   console_player ZANRECOVER STEP...
//
// STEP is "automatic" (a in the menu) or "data-file=PATH" (d and the number
// of PATH in the menu's list). Each backup selection takes the line Enter
// takes, each question is answered Yes, and q ends the program after the
// last step.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pty_session.h"

namespace {

constexpr double kStepSeconds = 600;

// Returns the number the menu shows for path, "" when it lists no such file.
std::string MenuNumber(const std::string& screen, const std::string& path) {
    const std::size_t at = screen.rfind("  " + path + "\r\n");
    if (at == std::string::npos) return {};
    const std::size_t start = screen.rfind('\n', at);
    std::string number = screen.substr(start + 1, at - start - 1);
    while (!number.empty() && number.front() == ' ') number.erase(number.begin());
    return number;
}

class Player {
  public:
    explicit Player(platform::PtySession& session) : m_session(session) {}

    // Waits for text, showing what came meanwhile; returns false when it never came.
    bool WaitFor(const std::string& text) {
        const bool came = m_session.WaitFor(text, kStepSeconds);
        Show();
        return came;
    }
    void Type(const std::string& line) {
        m_session.Type(line);
        Show();
    }
    // Answers what the program asks until the menu is back; returns false when
    // its output ended or nothing came for the step's time.
    bool AnswerUntilTheMenu() {
        std::size_t answered = m_session.Screen().size();
        int idle = 0;
        for (;;) {
            const std::size_t before = m_session.Screen().size();
            if (!m_session.ReadFor(100)) {
                Show();
                return false;
            }
            Show();
            idle = m_session.Screen().size() == before ? idle + 1 : 0;
            if (idle > kStepSeconds * 10) return false;
            if (m_session.Screen().size() == answered) continue;  // its echo has not come yet
            if (EndsWith("Choose a letter (d with the number of a data file): ")) return true;
            if (EndsWith("c to cancel: ")) {
                Type("");
                answered = m_session.Screen().size();
            } else if (EndsWith("[y/N] ") || EndsWith("[Y/n] ")) {
                Type("y");
                answered = m_session.Screen().size();
            }
        }
    }

  private:
    bool EndsWith(const std::string& text) const {
        const std::string& screen = m_session.Screen();
        return screen.size() >= text.size() &&
               screen.compare(screen.size() - text.size(), text.size(), text) == 0;
    }
    void Show() {
        const std::string& screen = m_session.Screen();
        if (screen.size() > m_nShown) {
            std::fwrite(screen.data() + m_nShown, 1, screen.size() - m_nShown, stdout);
            std::fflush(stdout);
            m_nShown = screen.size();
        }
    }

    platform::PtySession& m_session;
    std::size_t m_nShown = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_player ZANRECOVER automatic|data-file=PATH...\n");
        return 2;
    }
    platform::PtySession session(argv[1], {"--console"}, 100);
    if (!session.ok()) {
        std::fprintf(stderr, "console_player: %s cannot be started\n", argv[1]);
        return 1;
    }
    Player player(session);
    if (!player.WaitFor("Choose a letter (d with the number of a data file): ")) {
        std::fprintf(stderr, "\nconsole_player: the menu never came\n");
        return session.Finish(5);
    }
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "automatic") {
            player.Type("a");
        } else if (step.rfind("data-file=", 0) == 0) {
            const std::string number = MenuNumber(session.Screen(), step.substr(10));
            if (number.empty()) {
                std::fprintf(stderr, "\nconsole_player: the menu lists no %s\n", step.c_str() + 10);
                player.Type("q");
                return session.Finish(30) == 0 ? 1 : session.Finish(1);
            }
            player.Type("d " + number);
        } else {
            std::fprintf(stderr, "\nconsole_player: unknown step %s\n", step.c_str());
            player.Type("q");
            (void)session.Finish(30);
            return 2;
        }
        if (!player.AnswerUntilTheMenu()) return session.Finish(30);
    }
    player.Type("q");
    const int code = session.Finish(60);
    std::fputs("\n", stdout);
    return code;
}
