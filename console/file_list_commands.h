// The database files dialog on a terminal: the three lists shown numbered,
// edited with a few commands under the dialog's rules (a name is added only
// when the list lacks it, a log file only with a group number of digits),
// the built-in defaults put back, then ok or cancel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console_context.h"

namespace console {

class FileListCommands {
  public:
    // The lists are edited in place; all must outlive the object.
    FileListCommands(ConsoleContext& context, std::vector<std::string>& dataFiles,
                     std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                     std::vector<std::string>& ctlFiles);

    // Shows the lists and reads commands until ok (true) or cancel or the end of
    // the input (false, the lists as they were).
    bool Run();
    // Carries out one command line; returns 1 for ok, -1 for cancel, 0 to go on.
    int Execute(const std::string& line);

  private:
    void Show();
    std::vector<std::string>* ListNamed(const std::string& word);

    ConsoleContext& m_context;
    std::vector<std::string>& m_dataFiles;
    std::vector<std::string>& m_logFiles;
    std::vector<uint32_t>& m_logGroups;
    std::vector<std::string>& m_ctlFiles;
};

}  // namespace console
