// The user interface the program's operations report through, over the Qt
// message boxes, the error report, the password prompt and the busy cursor.
#pragma once

#include "ui/user_port.h"

namespace app {

class QtUserPort : public ui::UserPort {
  public:
    // Returns string id of the installed language module ("" when absent).
    std::string LoadString(unsigned id) override;
    // Shows string id with its insertions; returns the answer.
    int ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                    const std::vector<std::string>& insertions = {}) override;
    // Shows a literal text; returns the answer.
    int ShowText(ui::Window* owner, const std::string& text, unsigned type) override;
    // Shows the error report for code; returns when it was closed.
    void ShowDbError(const ui::DbErrorSource& source, int code, ui::Window* owner) override;
    // Runs the password prompt preset with password; returns true on OK with the text typed.
    bool PromptPassword(ui::Window* owner, std::string& password) override;
    // Runs the database files dialog on the lists; returns true on OK.
    bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                          std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                          std::vector<std::string>& ctlFiles) override;
    // The application object's busy cursor.
    void BusyOn() override;
    void BusyOff() override;
    void BusyRestore() override;
};

}  // namespace app
