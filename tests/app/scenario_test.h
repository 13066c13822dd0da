// The fixture of the whole-program scenarios: each row sets a database up with
// zanadm and zanbackup in a temporary installation, commits rows, damages
// the database as a failure would, opens the main window with the instance
// down, presses START (the selection dialogs and questions answered as a
// user would), then opens the database and counts the rows. Each row also
// checks the statements the program sent and the messages the user saw.
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "app/recovery_dlg.h"
#include "db/db_instance.h"
#include "db/stored_password.h"
#include "platform/profile.h"
#include "recovery/run_state.h"
#include "tests/app/window_test_env.h"
#include "tests/support/expected_statements.h"
#include "tests/support/fault_env.h"
#include "tests/support/live_database.h"
#include "tests/support/recording_client.h"
#include "ui/resource_ids.h"

namespace scenariotest {

namespace fs = std::filesystem;
using apptest::SpinUntil;

// The main window, with the start-up check's end observed.
class ObservedRecoveryDlg : public app::CRecoveryDlg {
  public:
    explicit ObservedRecoveryDlg(const db::ClientLibrary& library)
        : CRecoveryDlg(nullptr, library) {}
    void OnTimer(unsigned id) override {
        app::CRecoveryDlg::OnTimer(id);
        checked = true;
    }
    bool checked = false;
};

// Answers the selection dialogs in the order they come; a dialog that was not
// expected, or one expected that never came, fails the test.
class DialogScript {
  public:
    struct Answer {
        int templateId;
        std::function<void(ui::CDialog*)> action;
    };
    DialogScript() {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
        m_poll.start(10);
    }
    ~DialogScript() {
        EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " dialog(s) expected never came";
    }
    void Expect(int templateId, std::function<void(ui::CDialog*)> action) {
        m_answers.push_back({templateId, std::move(action)});
    }
    std::vector<int> seen;

  private:
    void Poll() {
        auto* dialog = testsupport::ActiveDialog();
        if (!dialog || !dialog->isVisible() || dialog == m_last) return;
        const int id = dialog->TemplateId();
        if (id != ids::kDlgCntlBackup && id != ids::kDlgTblsBackup && id != ids::kDlgFullBackup)
            return;
        m_last = dialog;
        seen.push_back(id);
        if (m_answers.empty() || m_answers.front().templateId != id) {
            ADD_FAILURE() << "unexpected dialog " << id;
            testsupport::Click(dialog, ids::kIdCancel);
            return;
        }
        auto action = std::move(m_answers.front().action);
        m_answers.pop_front();
        action(dialog);
    }
    QTimer m_poll;
    QPointer<ui::CDialog> m_last;
    std::deque<Answer> m_answers;
};

// Returns the saved copy of name in backup folder dir that the newest of its
// backups wrote (zanbackup numbers them: the highest number is the newest).
inline std::string NewestCopyOf(const std::string& dir, const std::string& name) {
    std::string newest;
    int highest = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string file = e.path().filename().string();
        if (file.rfind("BACKUP", 0) != 0 || !file.ends_with("_" + name)) continue;
        if (const int number = std::atoi(file.c_str() + 6); number > highest) {
            highest = number;
            newest = e.path().string();
        }
    }
    return newest;
}

// Returns true when every text of expected is a prefix of a statement of sent, in that order.
inline ::testing::AssertionResult SentInOrder(const std::vector<std::string>& sent,
                                              const std::vector<std::string>& expected) {
    std::size_t at = 0;
    for (const std::string& want : expected) {
        while (at < sent.size() && sent[at].rfind(want, 0) != 0) ++at;
        if (at == sent.size()) {
            std::string all;
            for (const std::string& s : sent) all += "\n  " + s;
            return ::testing::AssertionFailure()
                   << "missing in order: '" << want << "'; sent:" << all;
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// The steps of a row reach the fixture's members and helpers.
class ScenarioTest : public ::testing::Test, public testsupport::LiveDatabase {
  public:
    ScenarioTest() : LiveDatabase(ZR_ZANADM, ZR_ZANBACKUP, 'S') {}
    void TearDown() override {
        faults.reset();
        dlg.reset();
        RemoveDatabase();  // aborts the instance
        db::StoredPassword().Clear();
    }

    // Makes the installation and starts it, with table t holding rows 1..rows.
    void Create(bool archiveLog, int rows, const std::vector<std::string>& options = {}) {
        db::StoredPassword().Clear();
        CreateDatabase(env, archiveLog, options);
        if (HasFatalFailure()) return;
        tape = folder.File("tape.img");
        app.Use(*installation);
        InsertRows("t", 1, rows, true);
        StoreLists();
    }
    // Stores the file lists of the running database in the settings file, as the
    // program's start-up check does whenever it finds the instance running.
    void StoreLists() {
        db::CDbInstance reader;
        reader.m_strConnect = "2:" + sid;
        ASSERT_TRUE(reader.LogOnInternal(0));
        ASSERT_TRUE(reader.ReadLayoutFromInstance());
        ASSERT_EQ(reader.LogOff(), 0);
    }

    // Opens the main window with the instance as it is and waits for the start-up check.
    void OpenProgram() {
        dlg = std::make_unique<ObservedRecoveryDlg>(testsupport::RecordingClient::Table());
        ASSERT_TRUE(dlg->Create());
        ASSERT_TRUE(SpinUntil([&] { return dlg->checked; }));
    }
    // Chooses the mode's radio button and presses START; returns the seconds the repair took.
    double PressStart(int radio = ids::kIdModeAutomatic) {
        EXPECT_TRUE(testsupport::Click(dlg.get(), radio));
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_TRUE(testsupport::Click(dlg.get(), ids::kIdStart));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    // Returns every file of the database folder with its content.
    std::map<std::string, std::string> DatabaseFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(database))
            if (e.is_regular_file())
                files[e.path().filename().string()] = testsupport::ReadAll(e.path().string());
        return files;
    }
    // Returns the names of the online-log members in the database folder, sorted.
    std::vector<std::string> LogMembers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(database))
            if (e.path().filename().string().rfind("log", 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns the insertions of the first message shown with id, or nothing.
    std::vector<std::string> InsertionsOf(unsigned id) const {
        for (const auto& m : app.user.messages)
            if (m.id == id) return m.insertions;
        return {};
    }
    std::vector<unsigned> Messages() const {
        std::vector<unsigned> shown;
        for (const auto& m : app.user.messages) shown.push_back(m.id);
        return shown;
    }
    std::string Setting(const char* key) const {
        char value[512] = {};
        platform::GetProfileString("BACKUP", key, "?", value, app.settingsFile);
        return value;
    }
    // Reports the row for the closing note: rows before, rows after, seconds.
    void Report(const char* name, long before, long after, double seconds) {
        std::cout << "[scenario] " << name << ": rows " << before << " -> " << after << ", "
                  << seconds << " s\n";
        RecordProperty("rows_before", static_cast<int>(before));
        RecordProperty("rows_after", static_cast<int>(after));
    }

    testsupport::ScopedEnv env;
    testsupport::TempFolder folder;
    apptest::LanguageModule module;
    ui::CApplication qtApp;
    testsupport::ScriptedApp app;
    testsupport::DialogWatchdog watchdog{120000};
    testsupport::RecordingClient client;
    std::unique_ptr<ObservedRecoveryDlg> dlg;
    std::string tape;      // the image of tape drive 0
    long rowsBefore = -1;  // the rows counted before the damage
    long rowsAfter = -1;   // the rows counted after the last repair
    std::map<std::string, std::string> filesBefore, backupBefore;  // by file name
    std::string tapeBefore;
    std::unique_ptr<testsupport::FaultEnv> faults;  // the platform's calls failed
    std::string noted;                              // what a step keeps for a later check
};

}  // namespace scenariotest
