// A real database for the restore and recovery tests: the live database of
// tests/support (an installation made by zanadm, its instance server,
// backups written by zanbackup), and the recovery object over it with a scripted user and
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
#include "tests/support/live_database.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_recovery_ports.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"

namespace recoverytest {

inline const std::string kZanadm = ZR_ZANADM;
inline const std::string kZanbackup = ZR_ZANBACKUP;

class RecoveryFixture : public ::testing::Test, public testsupport::LiveDatabase {
  protected:
    RecoveryFixture() : LiveDatabase(kZanadm, kZanbackup, 'R') {}

    // Creates the installation (in ARCHIVELOG mode when archiveLog) with extra
    // zanadm create options and the recovery object over it (fails the test
    // on error).
    void CreateDatabase(bool archiveLog, const std::vector<std::string>& options = {}) {
        db::StoredPassword().Clear();
        LiveDatabase::CreateDatabase(env, archiveLog, options);
        if (HasFatalFailure()) return;
        app.Use(*installation);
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

    // Commits rows 6 to 10 of t across log switches, so that recovery needs
    // archived logs as well as the online ones; then the instance fails and
    // file is lost.
    void WorkThenLose(const std::string& file) {
        InsertRows("t", 6, 7);
        Sql("ALTER SYSTEM SWITCH LOGFILE\nALTER SYSTEM SWITCH LOGFILE");
        InsertRows("t", 8, 10);
        Abort();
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
    std::unique_ptr<recovery::CRecoveryDb> rdb;
};

}  // namespace recoverytest
