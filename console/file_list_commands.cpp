/*
 * Runs a small command loop over lists that belong to the caller. Run keeps copies, shows the
 * lists and passes each input line to Execute, whose result says whether to go on, accept or
 * cancel. Execute changes the caller's lists directly and shows them again after each change, so
 * the numbers on screen match what a later remove refers to. A command that cannot be carried out
 * changes nothing and gets one common message.
 */
#include "console/file_list_commands.h"

#include <algorithm>
#include <sstream>

#include "config/database_folder.h"
#include "config/db_file_lists.h"
#include "ui/resource_ids.h"

namespace console {

namespace {

// The limit of nine digits keeps std::stoul from throwing: the largest accepted value, 999999999,
// fits in 32 bits. Empty text, signs and blanks are refused.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns the rest of line after its first words words, leading blanks dropped.
std::string RestAfter(const std::string& line, int words) {
    // Each round skips blanks and then one word, so at ends just behind the last counted word.
    // With words 3, "add log 2 /a/my log" gives "/a/my log": blanks inside a name survive, which
    // reading it with >> would not allow.
    std::size_t at = 0;
    for (int w = 0; w < words; ++w) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string::npos) return {};
        at = line.find(' ', at);
        if (at == std::string::npos) return {};
    }
    const std::size_t start = line.find_first_not_of(' ', at);
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

FileListCommands::FileListCommands(ConsoleContext& context, std::vector<std::string>& dataFiles,
                                   std::vector<std::string>& logFiles,
                                   std::vector<uint32_t>& logGroups,
                                   std::vector<std::string>& ctlFiles)
    : m_context(context),
      m_dataFiles(dataFiles),
      m_logFiles(logFiles),
      m_logGroups(logGroups),
      m_ctlFiles(ctlFiles) {}

std::vector<std::string>* FileListCommands::ListNamed(const std::string& word) {
    if (word == "data") return &m_dataFiles;
    if (word == "log") return &m_logFiles;
    if (word == "control") return &m_ctlFiles;
    return nullptr;
}

void FileListCommands::Show() {
    const LanguageTexts& texts = m_context.texts;
    std::string out = "\n" + texts.Label(ids::kDlgDbFiles, 0, "Database Files") + "\n";
    const auto list = [&](const std::string& name, const std::vector<std::string>& files,
                          const std::vector<uint32_t>* groups) {
        out += "  " + name + ":\n";
        for (std::size_t i = 0; i < files.size(); ++i) {
            out += "    " + std::to_string(i + 1) + "  " + files[i];
            // Groups are matched to log files by position; a log file without an entry is shown
            // without a group.
            if (groups && i < groups->size())
                out += "  (group " + std::to_string((*groups)[i]) + ")";
            out += "\n";
        }
    };
    list("data", m_dataFiles, nullptr);
    list("log", m_logFiles, &m_logGroups);
    list("control", m_ctlFiles, nullptr);
    out += texts.String(ids::kStrConFilesHelp) + "\n";
    m_context.terminal.Write(out);
}

int FileListCommands::Execute(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    std::string which;
    words >> verb >> which;
    if (verb == "ok") return 1;
    if (verb == "cancel") return -1;
    if (verb == "defaults" && which.empty()) {
        // The same folder and names as the defaults taken when the settings file holds none.
        const std::string folder = config::DefaultDatabaseFolder();
        // All four lists are replaced together so that log files and groups still pair up by
        // position. A later cancel undoes this as well.
        m_dataFiles = config::DefaultDataFiles(folder);
        m_logFiles = config::DefaultLogFiles(folder);
        m_logGroups = config::DefaultLogGroups();
        m_ctlFiles = config::DefaultCtlFiles(folder);
        Show();
        return 0;
    }
    // An unknown or absent list name gives nullptr, and the line then ends at the message for
    // unknown commands.
    std::vector<std::string>* list = ListNamed(which);
    if (list && verb == "add") {
        const bool logs = list == &m_logFiles;
        std::string group;
        if (logs) words >> group;
        // For a log file the group number stands before the name, so three words are skipped
        // instead of two.
        const std::string name = RestAfter(line, logs ? 3 : 2);
        const bool fits = !name.empty() && (!logs || AllDigits(group)) &&
                          std::find(list->begin(), list->end(), name) == list->end();
        if (fits) {
            list->push_back(name);
            if (logs) m_logGroups.push_back(config::ReadLogGroup(group));
            Show();
            return 0;
        }
    } else if (list && verb == "remove") {
        std::string number;
        words >> number;
        // Positions are typed from 1, so 0 can stand for text that is not a number; the range
        // check below refuses both.
        const std::size_t at = AllDigits(number) ? std::stoul(number) : 0;
        if (at >= 1 && at <= list->size()) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(at - 1));
            // The group at the same position goes too; otherwise every later log file would take
            // over its predecessor's group.
            if (list == &m_logFiles && at - 1 < m_logGroups.size())
                m_logGroups.erase(m_logGroups.begin() + static_cast<std::ptrdiff_t>(at - 1));
            Show();
            return 0;
        }
    }
    m_context.terminal.Write(m_context.texts.Format(ids::kStrConUnknown, {line}) + "\n");
    return 0;
}

bool FileListCommands::Run() {
    // Execute works on the caller's lists themselves, so only these copies make a cancel possible.
    const std::vector<std::string> data = m_dataFiles;
    const std::vector<std::string> logs = m_logFiles;
    const std::vector<uint32_t> groups = m_logGroups;
    const std::vector<std::string> ctls = m_ctlFiles;
    Show();
    for (;;) {
        m_context.terminal.Write("> ");
        const std::optional<std::string> line = m_context.terminal.ReadLine();
        // The end of the input counts as cancel, so a script that stops without ok changes
        // nothing.
        const int result = line ? Execute(*line) : -1;
        if (result == 1) return true;
        if (result == -1) break;
    }
    // Cancel leaves the lists as they came.
    m_dataFiles = data;
    m_logFiles = logs;
    m_logGroups = groups;
    m_ctlFiles = ctls;
    return false;
}

}  // namespace console
