// The whole-program scenarios as rows of one table: a row says how the
// database is made (log mode, rows, zanadm options), what happens to it
// (backups, more work, the damage), then each press of START: the mode, the
// answers to the questions and the selection dialogs, and what must follow
// (statements in order, messages, settings, rows and log mode after). One
// body (Scenarios.RepairedAsTheRowSays) runs every row against a real instance.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/scenario_test.h"

namespace scenariotest {

// Something done to the database or the program between the steps of a row.
using Step = std::function<void(ScenarioTest&)>;
// Answers a selection dialog.
using DialogAnswer = std::function<void(ScenarioTest&, ui::CDialog*)>;

// How the messages seen are held to a press's list.
enum class Match {
    kExactly,       // the list itself
    kStartingWith,  // the list, then maybe more
    kEndingWith,    // maybe others, then the list
    kIncluding,     // each of the list among them
    kNotChecked,    // whatever was shown
};

// The rows counted after a press equal those counted by CountBefore.
inline constexpr long kRowsCountedBefore = -2;

// One press of START and what it must have done. "@/" in a statement stands for
// the database folder.
struct Press {
    std::vector<Step> before = {};  // done first (the window stays open)
    int mode = ids::kIdModeAutomatic;
    std::string dataFile = {};      // chosen in the list first (a name in the database folder)
    std::vector<int> answers = {};  // the questions' answers in turn
    std::vector<std::pair<unsigned, int>> answersById = {};  // a question's answer, whenever asked
    std::vector<std::pair<int, DialogAnswer>> dialogs = {};  // template, answer: in that order
    std::vector<std::string> sent = {};     // statements sent since the program opened, in order
    std::vector<std::string> notSent = {};  // statements not sent since the program opened
    std::vector<unsigned> messages = {};
    Match match = Match::kExactly;
    std::vector<unsigned> ignoring = {};  // messages left out before they are matched
    std::vector<std::pair<const char*, std::string>> settings = {};  // BACKUP keys after
    Step check = {};                                                 // what else must hold
    std::optional<long> rows = {};  // counted after, the database opened by zanadm
    std::string logMode = {};       // of the database opened after ("" not asked)
};

struct Scenario {
    const char* name = "";  // the test's name
    const char* what = "";  // its line in the closing note
    bool archiveLog = false;
    int rows = 10;                          // committed to table t once the database is made
    std::vector<std::string> options = {};  // more zanadm create options
    std::vector<Step> setup = {};           // the instance is running when it begins
    std::vector<Press> presses = {};
};

inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The gtest name of a row.
struct ScenarioName {
    std::string operator()(const ::testing::TestParamInfo<Scenario>& p) const {
        return p.param.name;
    }
};

class Scenarios : public ScenarioTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    void SetUp() override { recovery::ProgramRunState().damagedBackups.clear(); }
    void TearDown() override {
        ScenarioTest::TearDown();
        recovery::ProgramRunState().damagedBackups.clear();
    }
    // Runs press p; returns the seconds the repair took.
    double Run(const Press& p, bool first);
    // Holds the messages seen to the press's list.
    void ExpectMessages(const Press& p) const;
};

// Returns steps, then more.
inline std::vector<Step> Then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Steps of the rows.
inline Step Stop() {
    return [](ScenarioTest& s) { s.Stop(); };
}
inline Step Start() {
    return [](ScenarioTest& s) { s.Start(); };
}
inline Step Abort() {
    return [](ScenarioTest& s) { s.Abort(); };
}
inline Step Insert(int first, int last) {
    return [=](ScenarioTest& s) { s.InsertRows("t", first, last); };
}
inline Step Sql(std::string text) {
    return [text = std::move(text)](ScenarioTest& s) { s.Sql(text); };
}
inline Step SwitchLog() { return Sql("ALTER SYSTEM SWITCH LOGFILE\n"); }
inline Step SwitchLogAndCheckpoint() {
    return Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM CHECKPOINT\n");
}
inline Step Lose(std::string name) {
    return [name = std::move(name)](ScenarioTest& s) { s.Lose(name); };
}
inline Step Damage(std::string name) {
    return [name = std::move(name)](ScenarioTest& s) { s.Damage(name); };
}
// A backup of kind into folder dir of the test's folder; of the database file
// file only ("" every file).
inline Step FolderBackup(std::string kind, std::string dir, std::string file = {}) {
    return [=](ScenarioTest& s) {
        std::vector<std::string> args = {"--folder", s.folder.File(dir)};
        if (!file.empty()) args.insert(args.end(), {"--file", s.DbFile(file)});
        s.Zanbackup(kind, args);
    };
}
// A backup of kind on the tape image (drive 0), named by its path or by the
// device name; of the database file file only ("" every file).
enum class TapeName { kPath, kDevice };
inline Step TapeBackup(std::string kind, std::string file = {}, TapeName name = TapeName::kPath) {
    return [=](ScenarioTest& s) {
        s.env.Set("ZANTIR_TAPE0", s.tape);
        std::vector<std::string> args = {"--tape",
                                         name == TapeName::kPath ? s.tape : "\\\\.\\TAPE0"};
        if (!file.empty()) args.insert(args.end(), {"--file", s.DbFile(file)});
        s.Zanbackup(kind, args);
    };
}
// Backup dates are to the second: what follows must be later.
inline Step NextSecond() {
    return [](ScenarioTest&) { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); };
}
// Counts the rows (opening the database) for kRowsCountedBefore, then stops it again.
inline Step CountBefore() {
    return [](ScenarioTest& s) {
        s.rowsBefore = s.CountRows();
        s.Stop();
    };
}
// Keeps the database files, the folder backup bk's copies and the tape image
// as they are, for NothingGoodLost and FilesAsKept.
inline Step KeepFiles() {
    return [](ScenarioTest& s) {
        s.filesBefore = s.DatabaseFiles();
        s.backupBefore.clear();
        if (fs::is_directory(s.folder.File("bk")))
            for (const auto& e : fs::directory_iterator(s.folder.File("bk")))
                s.backupBefore[e.path().filename().string()] =
                    testsupport::ReadAll(e.path().string());
        s.tapeBefore = testsupport::ReadAll(s.tape);
    };
}
// The program's window opened again, on the instance as it is.
inline Step OpenAgain() {
    return [](ScenarioTest& s) { s.OpenProgram(); };
}
// The platform's calls through a FaultEnv from now on, failing as inject says.
inline Step Faults(std::function<void(ScenarioTest&)> inject = {}) {
    return [inject = std::move(inject)](ScenarioTest& s) {
        s.faults = std::make_unique<testsupport::FaultEnv>();
        if (inject) inject(s);
    };
}
// The platform's calls through the system's own Env again.
inline Step NoFaults() {
    return [](ScenarioTest& s) { s.faults.reset(); };
}
// A check: the database files are those KeepFiles kept.
inline void FilesAsKept(ScenarioTest& s) {
    EXPECT_TRUE(s.DatabaseFiles() == s.filesBefore) << "a database file was written";
}

// Answers of the selection dialogs.
// OK on the preselected (newest) backup, as Enter would.
inline void TakeNewest(ScenarioTest&, ui::CDialog* d) {
    EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
}
// Switches to the tape choice on the first drive, then OK on the newest backup there.
inline void TakeNewestFromTape(ScenarioTest&, ui::CDialog* d) {
    EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceTape));
    EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
}
// The re-create choice, then OK.
inline void Recreate(ScenarioTest&, ui::CDialog* d) {
    EXPECT_TRUE(testsupport::Click(d, ids::kIdSourceRecreate));
    EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
}

}  // namespace scenariotest
