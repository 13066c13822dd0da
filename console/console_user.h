// The user on a terminal: messages printed with their number and text,
// questions asked with their default shown ([y/N], or [Y/n] where Yes is the
// default button), the password read without echo,
// the database error report printed, and the database files dialog as a few
// commands. An unattended run answers from the options instead.
#pragma once

#include "console/console_context.h"
#include "ui/user_port.h"

namespace console {

class ConsoleUser : public ui::UserPort {
  public:
    // context must outlive the object.
    explicit ConsoleUser(ConsoleContext& context) : m_context(context) {}

    std::string LoadString(unsigned id) override;
    int ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                    const std::vector<std::string>& insertions = {}) override;
    int ShowText(ui::Window* owner, const std::string& text, unsigned type) override;
    void ShowDbError(const ui::DbErrorSource& source, int code, ui::Window* owner) override;
    bool PromptPassword(ui::Window* owner, std::string& password) override;
    bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                          std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                          std::vector<std::string>& ctlFiles) override;
    // The console has no cursor to change: these do nothing.
    void BusyOn() override {}
    void BusyOff() override {}
    void BusyRestore() override {}

    // Returns the last message shown, number and text ("" before the first).
    const std::string& LastMessage() const { return m_strLastMessage; }

  private:
    // Returns the answer of question id, from the options or the user (Enter
    // giving byDefault, as the default button would).
    int Ask(unsigned id, int byDefault);
    void Print(const std::string& heading, const std::string& text);

    ConsoleContext& m_context;
    std::string m_strLastMessage;
    bool m_bPasswordLineTaken = false;  // the first line of a piped input went to a prompt
};

// Returns true when the user's reply means Yes (y, yes, j, ja; any case).
bool IsYes(std::string_view reply);
// Returns true when the user's reply means No (n, no, nein; any case).
bool IsNo(std::string_view reply);

}  // namespace console
