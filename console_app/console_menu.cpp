// The menu that stands for the main window: the data files numbered, the four
// modes by letter (the data-file mode with the number of its file), the
// database files as commands while they do not come from the running
// database, what Start would do (changing nothing), and Quit.
#include <sstream>

#include "console_app/console_app.h"
#include "ui/resource_ids.h"

namespace consoleapp {

namespace {

// The menu's letters, each with the main window's control that names it.
struct MenuEntry {
    char letter;
    int ctlId;  // 0: a text of the console's own
    unsigned stringId;
};

constexpr MenuEntry kEntries[] = {
    {'a', ids::kIdModeAutomatic, 0}, {'f', ids::kIdModeFull, 0},
    {'d', ids::kIdModeDataFile, 0},  {'c', ids::kIdModeCtlFile, 0},
    {'l', ids::kIdDbFilesButton, 0}, {'w', 0, ids::kStrConPlan},
    {'q', 0, ids::kStrConQuit},
};

}  // namespace

void CConsoleApp::ShowMenu() const {
    std::string out = "\n" + m_texts.String(ids::kStrConDataFiles) + "\n";
    for (std::size_t i = 0; i < m_pDb->m_arrDataFiles.size(); ++i)
        out += "  " + std::to_string(i + 1) + "  " + m_pDb->m_arrDataFiles[i] + "\n";
    out += "\n";
    for (const MenuEntry& entry : kEntries) {
        if (entry.letter == 'l' && !recovery::EditsAfter(m_check).fileLists) continue;
        const std::string text = entry.ctlId != 0
                                     ? m_texts.Label(ids::kDlgMain, entry.ctlId, std::string())
                                     : m_texts.String(entry.stringId);
        out += "  " + std::string(1, entry.letter) + "  " + text + "\n";
    }
    m_context.terminal.Write(out);
}

int CConsoleApp::RunMenu() {
    console::Terminal& term = m_context.terminal;
    int code = kExitRepaired;
    for (;;) {
        ShowMenu();
        term.Write(m_texts.String(ids::kStrConChoose));
        const std::optional<std::string> line = term.ReadLine();
        if (!line) return code;
        std::istringstream words(*line);
        std::string letter;
        std::string number;
        words >> letter >> number;
        if (letter == "q") return code;
        std::optional<recovery::RecoveryMode> mode;
        std::string dataFile;
        if (letter == "a") {
            mode = recovery::RecoveryMode::kAutomatic;
        } else if (letter == "f") {
            mode = recovery::RecoveryMode::kFullRestore;
        } else if (letter == "c") {
            mode = recovery::RecoveryMode::kControlFile;
        } else if (letter == "d") {
            const auto& files = m_pDb->m_arrDataFiles;
            std::size_t at = 0;
            if (number.empty() && files.size() == 1) at = 1;
            if (!number.empty() && number.size() < 6 &&
                number.find_first_not_of("0123456789") == std::string::npos)
                at = std::stoul(number);
            if (at >= 1 && at <= files.size()) {
                mode = recovery::RecoveryMode::kDataFile;
                dataFile = files[at - 1];
            }
        } else if (letter == "w") {
            (void)RunPlan();  // it has told what it found; the menu stays
            continue;
        } else if (letter == "l" && recovery::EditsAfter(m_check).fileLists) {
            // The commands have told of their own failure; the menu shows the lists as they are.
            (void)m_pDb->EditFileLists();
            continue;
        }
        if (!mode) {
            term.Write(m_texts.Format(ids::kStrConUnknown, {*line}) + "\n");
            continue;
        }
        // The mode has shown its outcome; the menu stays for the next choice either way.
        const bool done = m_pDb->RunMode(*mode, dataFile);
        m_check = recovery::AfterMode(m_check, *mode, done);
        code = ExitCodeOf(done);
        if (m_context.unanswered) return code;
    }
}

}  // namespace consoleapp
