/*
 * Drives a live instance through recovery by choosing each statement from the error code and text
 * of the one before. Exec leaves that text in m_strText, where the loops look for ZAN codes and
 * for the first quoted file name, which is matched against the file lists. RecreateControlFiles
 * starts at stage 0, gets a CREATE CONTROLFILE accepted and hands its session to MediaRecovery,
 * which recovers, opens the database and shuts it down again.
 */
#include "recovery_driver.h"

#include <memory>

namespace zantir::testing {
namespace {

constexpr const char* kDbName = "zantir";

// A marker at offset 0 is the main error and does not count; one further on is the reason given
// below another error, such as ZAN-00308 in the text of a 279.
bool HasMarkerAfterStart(const std::string& text) {
    for (const char* m : {"ZAN-00308", "ZAN-00339", "ZAN-00310"}) {
        size_t at = text.find(m);
        if (at != std::string::npos && at > 0) return true;
    }
    return false;
}

bool Contains(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

}  // namespace

std::string Quoted(const std::string& name) {
    std::string out = "'";
    for (char c : name) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

FileLists DefaultFileLists(const TestInstallation& inst, int members) {
    FileLists l;
    for (const char* f : {"sys1zntr.zan", "rbs1zntr.zan", "usr1zntr.zan", "tmp1zntr.zan"})
        l.dataFiles.push_back(inst.DbFile(f));
    static const char* kSuffix[] = {"", "b", "c", "d"};
    for (unsigned g = 1; g <= 2; ++g)
        for (int m = 0; m < members; ++m) {
            // With two members the order is log1zntr, log1bzntr, log2zntr, log2bzntr and the
            // groups are 1, 1, 2, 2. kSuffix has four entries, so members must not exceed 4.
            l.logFiles.push_back(inst.DbFile("log" + std::to_string(g) + kSuffix[m] + "zntr.zan"));
            l.logGroups.push_back(g);
        }
    return l;
}

int RecoveryDriver::Exec(TestSession& s, const std::string& sql) {
    // Recorded before it runs, so a refused statement also shows up in Sent().
    m_arrSent.push_back(sql);
    int rc = s.Exec(sql);
    m_strText = rc != 0 ? s.ErrorText(rc) : std::string();
    return rc;
}

bool RecoveryDriver::IsDataFile(const std::string& name) const {
    for (const auto& f : m_lists.dataFiles)
        if (f == name) return true;
    return false;
}

bool RecoveryDriver::IsLogFile(const std::string& name) const {
    for (const auto& f : m_lists.logFiles)
        if (f == name) return true;
    return false;
}

bool RecoveryDriver::IsArchiveLogMode(TestSession& s) {
    std::vector<TextRow> rows;
    m_arrSent.push_back("SELECT log_mode from v$database");
    // A failed query or an empty answer counts as not ARCHIVELOG.
    return s.Query("SELECT log_mode from v$database", &rows) == 0 && !rows.empty() &&
           rows[0][0] == "ARCHIVELOG";
}

int RecoveryDriver::MediaRecovery(bool b, TestSession* session, RestoreDataFile restore) {
    std::unique_ptr<TestSession> own;
    if (session == nullptr) {
        own = std::make_unique<TestSession>();
        session = own.get();
        if (int rc = session->Start(m_inst.StartupText(), 1); rc != 0) {
            m_strText = session->ErrorText(rc);
            (void)session->Shutdown(ZAN_SHUTDOWN_ABORT);  // rc is the failure that counts
            return rc;
        }
    }
    TestSession& s = *session;
    m_bResetLogs = false;
    auto atOnce = [&](int rc) {
        (void)s.Shutdown(ZAN_SHUTDOWN_ABORT);  // rc is the failure that counts
        return rc;
    };
    const std::string recover = std::string("ALTER DATABASE ") + kDbName + " RECOVER AUTOMATIC ";
    int r = 0;
    for (;;) {
        r = Exec(s, recover + (b ? "DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE" : ""));
        if (r == 283) {
            std::string text = m_strText;
            std::string x = FirstQuoted(text);
            // Tested before the file name, because a text that also quotes a data file would
            // otherwise go to the restore, while what has to change is the form of the statement.
            if (Contains(text, "ZAN-01122") || Contains(text, "ZAN-01207")) {
                b = true;
                continue;
            }
            if (IsDataFile(x)) {
                if (restore && restore(x)) continue;
                return atOnce(r);
            }
            if (IsLogFile(x)) {
                b = true;
                continue;
            }
            // Nothing needed recovery, so the database is shut down without being opened and
            // m_bResetLogs stays false.
            if (Contains(text, "ZAN-00264")) return s.StopOrderly(kDbName);
            return atOnce(r);
        }
        break;
    }
    // Supply the online logs while the recovery asks for one it cannot use.
    while (r == 279) {
        if (!HasMarkerAfterStart(m_strText)) break;
        size_t i = 0;
        // One pass over the logs in list order: a reply that still carries a marker moves on to
        // the next file, while success or a reply without a marker ends the pass.
        for (; i < m_lists.logFiles.size(); ++i) {
            r = Exec(s, recover + "LOGFILE " + Quoted(m_lists.logFiles[i]));
            if (r == 0 || !HasMarkerAfterStart(m_strText)) break;
        }
        // All files were offered and the last reply still had a marker; without this exit a 279
        // would start the same pass again.
        if (i == m_lists.logFiles.size()) break;
    }
    // Recovery that stopped short is cancelled before the open, and from here on the open must use
    // RESETLOGS even if the caller passed false.
    if (r > 0) {
        Exec(s, recover + "CANCEL");
        b = true;
    }
    if (int rc =
            Exec(s, std::string("ALTER DATABASE ") + kDbName + " OPEN " + (b ? "RESETLOGS" : ""));
        rc != 0)
        return atOnce(rc);
    m_bResetLogs = b;
    return s.StopOrderly(kDbName);
}

std::string RecoveryDriver::CreateControlFileText(bool resetLogs, bool archiveLog) const {
    std::string d;
    for (const auto& f : m_lists.dataFiles) {
        if (!d.empty()) d += ", ";
        d += Quoted(f);
    }
    std::vector<unsigned> groups;
    for (unsigned g : m_lists.logGroups) {
        bool seen = false;
        for (unsigned h : groups) seen = seen || h == g;
        if (!seen) groups.push_back(g);
    }
    std::string n, r;
    for (unsigned g : groups) {
        for (std::string* c : {&n, &r}) {
            if (!c->empty()) *c += ", ";
            *c += "GROUP " + std::to_string(g) + " (";
            for (size_t i = 0; i < m_lists.logFiles.size(); ++i) {
                if (m_lists.logGroups[i] != g) continue;
                // The first member follows the opening parenthesis directly; later ones need a
                // comma.
                if (c->back() != '(') *c += ", ";
                *c += Quoted(m_lists.logFiles[i]);
            }
        }
        // The two forms differ in spacing too: two groups join as ") , GROUP 2" in the first and
        // as ") SIZE 200K, GROUP 2" in the second.
        n += ") ";
        r += ") SIZE 200K";
    }
    return std::string("CREATE CONTROLFILE REUSE DATABASE ") + kDbName + " DATAFILE " + d +
           " LOGFILE " + (resetLogs ? r : n) + " " + (resetLogs ? "RESETLOGS" : "NORESETLOGS") +
           " " + (archiveLog ? "ARCHIVELOG" : "NOARCHIVELOG");
}

int RecoveryDriver::RecreateControlFiles() {
    TestSession s;
    if (int rc = s.Start(m_inst.StartupText(), 0); rc != 0) return rc;
    bool reset = false;
    for (;;) {
        int rc = Exec(s, CreateControlFileText(reset, IsArchiveLogMode(s)));
        if (rc == 0) return MediaRecovery(reset, &s);
        std::string x = FirstQuoted(m_strText);
        // The switch to the RESETLOGS form happens once; a log file named again after that ends
        // the attempt with its code.
        if (IsLogFile(x) && !reset) {
            reset = true;
            continue;
        }
        (void)s.Shutdown(ZAN_SHUTDOWN_ABORT);  // rc is the failure that counts
        return rc;
    }
}

}  // namespace zantir::testing
