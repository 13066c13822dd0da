// A scripted stand-in for the user and the application object, for tests of
// code that reports through ui::UserPort: it records every message and error
// report and answers from queues the test fills.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/user_port.h"

namespace testsupport {

class ScriptedUser : public ui::UserPort {
  public:
    struct Shown {
        unsigned id;
        unsigned type;
        std::vector<std::string> insertions;
        ui::Window* owner = nullptr;  // the window it was shown over
    };

    // Answers for question boxes, taken in order; kIdOk when the queue is empty.
    std::deque<int> answers;
    // Answers for given strings, whenever they are shown; before the queue.
    std::map<unsigned, int> answersById;
    // Passwords typed into successive prompts; nullopt cancels. An empty queue cancels.
    std::deque<std::optional<std::string>> passwords;

    // Plays the database files dialog on the lists; without one the dialog is cancelled untouched.
    std::function<bool(std::vector<std::string>&, std::vector<std::string>&, std::vector<uint32_t>&,
                       std::vector<std::string>&)>
        filesDialog;

    std::vector<Shown> messages;
    std::vector<std::string> texts;  // literal texts shown with ShowText
    std::vector<int> dbErrors;
    std::vector<std::string> dbErrorTexts;   // the text each report had to show, "" for none
    std::vector<std::string> promptPresets;  // password shown when each prompt opened
    int filesDialogs = 0;                    // database files dialogs run
    int busy = 0;
    int busyRestores = 0;

    std::string LoadString(unsigned id) override { return "string " + std::to_string(id); }
    int ShowMessage(ui::Window* owner, unsigned id, unsigned type,
                    const std::vector<std::string>& insertions) override {
        messages.push_back({id, type, insertions, owner});
        if (const auto it = answersById.find(id); it != answersById.end()) return it->second;
        if (answers.empty()) return ui::kIdOk;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    int ShowText(ui::Window*, const std::string& text, unsigned) override {
        texts.push_back(text);
        return ui::kIdOk;
    }
    void ShowDbError(const ui::DbErrorSource& source, int code, ui::Window*) override {
        dbErrors.push_back(code);
        dbErrorTexts.push_back(source.IsLoggedOn() ? source.LibraryErrorText(code, 512) : "");
    }
    bool PromptPassword(ui::Window*, std::string& password) override {
        promptPresets.push_back(password);
        if (passwords.empty()) return false;
        auto next = passwords.front();
        passwords.pop_front();
        if (!next) return false;
        password = *next;
        return true;
    }
    bool RunDbFilesDialog(ui::Window*, std::vector<std::string>& dataFiles,
                          std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                          std::vector<std::string>& ctlFiles) override {
        ++filesDialogs;
        return filesDialog ? filesDialog(dataFiles, logFiles, logGroups, ctlFiles) : false;
    }
    void BusyOn() override { ++busy; }
    void BusyOff() override { --busy; }
    void BusyRestore() override { ++busyRestores; }
};

// Installs itself as the current application object for its lifetime.
class ScriptedApp : public ui::AppContext {
  public:
    ScriptedApp() : previous_(ui::CurrentApp()) { ui::SetCurrentApp(this); }
    ~ScriptedApp() override { ui::SetCurrentApp(previous_); }
    ScriptedApp(const ScriptedApp&) = delete;
    ScriptedApp& operator=(const ScriptedApp&) = delete;

    std::string helpFile = "bkhlp.hlp";
    std::string settingsFile = "qmtl.ini";
    std::string paramDefsFile = "params1.dat";
    ScriptedUser user;

    const std::string& HelpFile() const override { return helpFile; }
    const std::string& SettingsFile() const override { return settingsFile; }
    const std::string& ParamDefsFile() const override { return paramDefsFile; }
    ui::UserPort& User() override { return user; }

    // Points the settings, parameter-definition and help files into an installation (one with
    // Settings() and HelpFolder(), as testsupport::ZanadmInstallation).
    template <class Installation>
    void Use(const Installation& installation) {
        settingsFile = installation.Settings() + "/qmtl.ini";
        paramDefsFile = installation.Settings() + "/params1.dat";
        helpFile = installation.HelpFolder() + "/bkhlp.hlp";
    }

  private:
    ui::AppContext* previous_;
};

}  // namespace testsupport
