// A real database for the restore and recovery tests: a temporary
// installation made by zanadm, its instance server, backups written by
// zanbackup, and the recovery object over it with a scripted user and
// scripted windows. Whatever a test leaves running is aborted afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/stored_password.h"
#include "recovery/recovery_db.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_recovery_ports.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"

namespace recoverytest {

inline const std::string kZanadm = ZR_ZANADM;
inline const std::string kZanbackup = ZR_ZANBACKUP;

class RecoveryFixture : public ::testing::Test {
  protected:
    // Creates the installation (in ARCHIVELOG mode when archiveLog) with extra
    // zanadm create options; returns nothing (fails the test on error).
    void CreateDatabase(bool archiveLog, const std::vector<std::string>& options = {}) {
        db::StoredPassword().Clear();
        std::vector<std::string> createOptions = options;
        if (archiveLog) createOptions.insert(createOptions.begin(), "--archivelog");
        installation =
            std::make_unique<testsupport::ZanadmInstallation>(env, kZanadm, 'R', createOptions);
        ASSERT_TRUE(installation->ok());
        sid = installation->Sid();
        home = installation->Home();
        database = installation->Database();
        settings = installation->Settings();
        app.Use(*installation);
        Zanadm({"start", sid});
        MakeRecoveryDb();
    }

    void TearDown() override {
        if (rdb) {
            // A logon that fails finds nothing running; an abort that fails finds it gone.
            if (!rdb->m_bLoggedOn)
                (void)rdb->LogOn("internal", db::StoredPassword().Get(), Connect(), 0);
            if (rdb->m_bLoggedOn) (void)rdb->ShutdownInstance(db::kShutdownAbort, "");
            rdb.reset();
        }
        installation.reset();  // aborts what the session could not
        db::StoredPassword().Clear();
    }

    // Makes a new recovery object as the program's start-up check would: the
    // parameter file read, the instance probed, the file lists read from the
    // running instance (or from the settings file when it is down).
    void MakeRecoveryDb() {
        rdb.reset();
        rdb = std::make_unique<recovery::CRecoveryDb>(app.user, ports, nullptr, Connect(),
                                                      *clientLibrary, &state);
        ASSERT_TRUE(rdb->m_paramFile.Load(database + "/init" + sid + ".zan", true));
        ASSERT_EQ(rdb->ConnectInternal(Connect()), 0);
        if (rdb->m_nInstanceUp == 1) {
            ASSERT_TRUE(rdb->ReadLayoutFromInstance());
            ASSERT_TRUE(rdb->ReadInstanceParameters());
            ASSERT_EQ(rdb->LogOff(), 0);
        } else {
            rdb->ReadFileLists();
        }
    }

    std::string Connect() const { return "2:" + sid; }
    std::string DbFile(const std::string& name) const { return database + "/" + name; }

    // Runs zanadm with args; fails the test unless it exits 0. Returns its output.
    std::string Zanadm(const std::vector<std::string>& args, const std::string& input = "") {
        const testsupport::ToolResult r = testsupport::RunTool(kZanadm, args, input);
        EXPECT_EQ(r.exitCode, 0) << "zanadm " << args.front() << ": " << r.Output();
        return r.Output();
    }
    // Runs zanbackup with kind and args (--home and --sid added); fails unless it exits 0.
    std::string Zanbackup(const std::string& kind, const std::vector<std::string>& args) {
        std::vector<std::string> all = {kind, "--home", home, "--sid", sid};
        all.insert(all.end(), args.begin(), args.end());
        const testsupport::ToolResult r = testsupport::RunTool(kZanbackup, all);
        EXPECT_EQ(r.exitCode, 0) << "zanbackup " << kind << ": " << r.Output();
        return r.Output();
    }
    // Runs statements, one a line, in one session of zanadm sql; returns the output.
    std::string Sql(const std::string& statements) { return Zanadm({"sql", sid}, statements); }
    // Returns the instance's state as zanadm prints it (idle, started, mounted, open).
    std::string State() {
        std::string out = testsupport::RunTool(kZanadm, {"state", sid}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // Returns the rows of table, opening the database first when it is down (and
    // leaving it open); -1 when the table cannot be counted.
    long CountRows(const std::string& table) {
        if (State() != "open") testsupport::RunTool(kZanadm, {"start", sid});
        const testsupport::ToolResult r =
            testsupport::RunTool(kZanadm, {"sql", sid, "SELECT COUNT(*) FROM " + table});
        if (r.exitCode != 0) return -1;
        // The count is the last number zanadm printed.
        long value = -1;
        std::string digits;
        for (char c : r.out + "\n") {
            if (c >= '0' && c <= '9') {
                digits += c;
            } else if (!digits.empty()) {
                value = std::stol(digits);
                digits.clear();
            }
        }
        return value;
    }
    // Inserts rows first..last into table (created when create) and commits each.
    void InsertRows(const std::string& table, int first, int last, bool create = false) {
        std::string text;
        if (create) text += "CREATE TABLE " + table + " (id NUMBER(8), note VARCHAR2(40))\n";
        for (int i = first; i <= last; ++i)
            text += "INSERT INTO " + table + " VALUES (" + std::to_string(i) + ", 'row " +
                    std::to_string(i) + "')\nCOMMIT\n";
        Sql(text);
    }
    // Removes a database file as a failed disk would.
    void Lose(const std::string& name) { std::filesystem::remove(DbFile(name)); }
    // Commits rows 6 to 10 of t across log switches, so that recovery needs
    // archived logs as well as the online ones; then the instance fails and
    // file is lost. Returns nothing.
    void WorkThenLose(const std::string& file) {
        InsertRows("t", 6, 7);
        Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM SWITCH LOGFILE");
        InsertRows("t", 8, 10);
        Zanadm({"stop", sid, "--abort"});
        std::filesystem::remove(file);
        MakeRecoveryDb();
    }

    // The client library the recovery object talks through.
    const db::ClientLibrary* clientLibrary = &db::DefaultClientLibrary();
    testsupport::ScopedEnv env;
    testsupport::TempFolder folder;
    testsupport::ScriptedApp app;
    recovery::RunState state;
    testsupport::ScriptedRecoveryPorts ports{state};
    std::unique_ptr<testsupport::ZanadmInstallation> installation;
    std::string sid, home, database, settings;
    std::unique_ptr<recovery::CRecoveryDb> rdb;
};

}  // namespace recoverytest
