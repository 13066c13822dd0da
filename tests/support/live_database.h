// A live database for the tests that run the real platform: a new installation made by zanadm,
// its instance running, and what the tests do to it with zanadm and zanbackup (start, stop,
// abort, statements, rows committed and counted, backups, files lost or damaged). A fixture
// holds one and adds only what is its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/tool_runner.h"
#include "tests/support/zanadm_installation.h"

namespace testsupport {

class LiveDatabase {
  public:
    // The tools are paths; the instance names begin with letter.
    LiveDatabase(std::string zanadm, std::string zanbackup, char letter);

    // Makes the installation with its variables in env (in ARCHIVELOG mode when archiveLog,
    // with the extra zanadm create options) and starts the instance (a failure fails the
    // test).
    void CreateDatabase(ScopedEnv& env, bool archiveLog,
                        const std::vector<std::string>& options = {});
    // Aborts the instance and removes the installation.
    void RemoveDatabase() { installation.reset(); }

    // Runs program with args, feeding input; fails the test unless it exits 0. Returns its output.
    std::string Tool(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = "");
    // Runs zanadm with args, as Tool does; returns its output.
    std::string Zanadm(const std::vector<std::string>& args, const std::string& input = "") {
        return Tool(m_strZanadm, args, input);
    }
    // Runs zanbackup with kind and args (--home and --sid added), as Tool does; returns its
    // output.
    std::string Zanbackup(const std::string& kind, const std::vector<std::string>& args);
    // Runs statements, one a line, in one session of zanadm sql; returns the output.
    std::string Sql(const std::string& statements) { return Zanadm({"sql", sid}, statements); }
    // Starts the instance and opens the database.
    void Start() { Zanadm({"start", sid}); }
    // Shuts the instance down in order.
    void Stop() { Zanadm({"stop", sid}); }
    // Aborts the instance, as a failure would.
    void Abort() { Zanadm({"stop", sid, "--abort"}); }
    // Returns the instance's state as zanadm prints it (idle, started, mounted, open).
    std::string State() const;
    // Inserts rows first..last into table (created first when create) and commits each; returns
    // nothing.
    void InsertRows(const std::string& table, int first, int last, bool create = false);
    // Returns the rows of table, opening the database first when it is not open (and leaving it
    // open); -1 when the database does not open or the table cannot be counted.
    long CountRows(const std::string& table = "t") const;
    // Returns the log mode of the open database ("ARCHIVELOG" or "NOARCHIVELOG"), "" when it
    // cannot be asked.
    std::string LogMode() const;
    // Returns the highest row InsertRows committed.
    long HighestRow() const { return m_nHighestRow; }

    // Returns the path of name in the database folder.
    std::string DbFile(const std::string& name) const { return database + "/" + name; }
    // Removes a database file as a failed disk would.
    void Lose(const std::string& name) const { std::filesystem::remove(DbFile(name)); }
    // Overwrites the start of a database file's header so that it fails its check; returns
    // nothing.
    void Damage(const std::string& name) const;
    // Returns the archived logs of the installation, oldest first.
    std::vector<std::filesystem::path> ArchivedLogs() const;

    std::unique_ptr<ZanadmInstallation> installation;
    std::string sid, home, database, settings;

  private:
    std::string m_strZanadm;
    std::string m_strZanbackup;
    char m_cLetter;
    long m_nHighestRow = 0;
};

}  // namespace testsupport
