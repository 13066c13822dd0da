/*
 * Copies data files of an open database while their tablespaces are in backup mode. Take drives it
 * all: it checks the state and log mode, lists the data files, picks those wanted, begins backup
 * mode, runs the caller's copy step, ends backup mode and switches the log. Statements go through
 * m_session, whose codes Failed turns into messages. The checks on the request come before the
 * first BEGIN BACKUP, so a failure up to there leaves nothing to undo.
 */
#include "zanbackup/hot_backup.h"

#include <algorithm>

namespace zantir::backup {
namespace {

constexpr size_t kMaxIdentifier = 30;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsIdentifierChar(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

// Returns the first error line of a stack (the code's own message).
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Accepts 1 to 30 characters, a letter first, then letters, digits, _, $ or #: USERS_01 passes,
// 1DATA and MY DATA do not. Quotes, blanks and semicolons are refused, which is what lets Take and
// EndBackup join a name into a statement unquoted.
bool IsPlainIdentifier(std::string_view name) {
    if (name.empty() || name.size() > kMaxIdentifier || !IsAsciiLetter(name.front())) return false;
    return std::all_of(name.begin(), name.end(), IsIdentifierChar);
}

ErrorStack HotBackup::Failed(const std::string& what, int code) {
    // Later lines of the text are dropped to keep the message short; when the session has no text
    // for the code, the number itself is shown, such as "error 942".
    std::string text = FirstLine(m_session.ErrorText(code));
    if (text.empty()) text = "error " + std::to_string(code);
    return BackupError(what + ": " + text);
}

ErrorStack HotBackup::CheckOpenInArchiveLog() {
    TextRows rows;
    if (const int rc = m_session.Query("SELECT status FROM v$instance", rows); rc != 0)
        return Failed("cannot read the state of the instance", rc);
    // No row, or a row without columns, counts as an empty state and so as not open.
    const std::string state = rows.empty() || rows[0].empty() ? "" : rows[0][0];
    if (state != "OPEN") {
        return BackupError(
            "the instance is " + (state.empty() ? std::string("not open") : state) +
            ", not OPEN; open the database for a backup in backup mode, or shut the instance "
            "down for an offline backup");
    }
    if (const int rc = m_session.Query("SELECT log_mode FROM v$database", rows); rc != 0)
        return Failed("cannot read the log mode of the database", rc);
    const std::string mode = rows.empty() || rows[0].empty() ? "" : rows[0][0];
    if (mode != "ARCHIVELOG") {
        return BackupError(
            "the database is in " + (mode.empty() ? std::string("an unknown log mode") : mode) +
            " mode; a data file can be saved while the database is open only in ARCHIVELOG "
            "mode: shut the instance down for an offline backup");
    }
    return ErrorStack{};
}

ErrorStack HotBackup::ReadDataFiles(std::vector<OpenDataFile>& files) {
    TextRows rows;
    if (const int rc =
            m_session.Query("SELECT file_name, tablespace_name FROM sys.dba_data_files", rows);
        rc != 0)
        return Failed("cannot read the data files of the database", rc);
    files.clear();
    for (const auto& row : rows) {
        if (row.size() < 2) return BackupError("the instance listed a data file badly");
        files.push_back({row[0], row[1]});
    }
    return ErrorStack{};
}

// Goes on after a failure so that the remaining tablespaces still get their END BACKUP, and
// reports the first failure alone. An empty list gives an ok result.
ErrorStack HotBackup::EndBackup(const std::vector<std::string>& tablespaces) {
    ErrorStack result;
    for (const std::string& name : tablespaces) {
        const int rc = m_session.Execute("ALTER TABLESPACE " + name + " END BACKUP");
        if (rc != 0 && result.ok())
            result = Failed("cannot end backup mode of tablespace " + name +
                                " (it may still be in backup mode)",
                            rc);
    }
    return result;
}

ErrorStack HotBackup::Take(const std::vector<std::string>& wanted, const CopyStep& copy) {
    if (auto s = CheckOpenInArchiveLog(); !s.ok()) return s;
    std::vector<OpenDataFile> all;
    if (auto s = ReadDataFiles(all); !s.ok()) return s;

    // Points into all, which must not change while chosen is in use.
    std::vector<const OpenDataFile*> chosen;
    if (wanted.empty()) {
        for (const OpenDataFile& f : all) chosen.push_back(&f);
    } else {
        for (const std::string& path : wanted) {
            const auto it = std::find_if(all.begin(), all.end(),
                                         [&](const OpenDataFile& f) { return f.path == path; });
            if (it == all.end())
                return BackupError("'" + path + "' is not a data file of the database");
            chosen.push_back(&*it);
        }
    }
    if (chosen.empty()) return BackupError("the database has no data files");

    std::vector<std::string> files;
    std::vector<std::string> tablespaces;
    for (const OpenDataFile* f : chosen) {
        // The name comes from the instance but goes into a statement.
        if (!IsPlainIdentifier(f->tablespace)) {
            return BackupError("the tablespace of '" + f->path +
                               "' has a name that is not a plain word; nothing saved");
        }
        files.push_back(f->path);
        // Backup mode is set per tablespace, not per file: a.dbf and b.dbf, both in USERS, give
        // two files but a single USERS here.
        if (std::find(tablespaces.begin(), tablespaces.end(), f->tablespace) == tablespaces.end())
            tablespaces.push_back(f->tablespace);
    }

    std::vector<std::string> begun;
    for (const std::string& name : tablespaces) {
        if (const int rc = m_session.Execute("ALTER TABLESPACE " + name + " BEGIN BACKUP");
            rc != 0) {
            ErrorStack s = Failed("cannot begin backup mode of tablespace " + name, rc);
            // begun holds just the tablespaces whose BEGIN BACKUP succeeded, so this undoes those
            // and leaves out the one that failed.
            if (auto e = EndBackup(begun); !e.ok())
                return BackupError(BackupMessage(s) + "; " + BackupMessage(e));
            return s;
        }
        begun.push_back(name);
    }
    const ErrorStack copied = copy(files);
    // Runs before copied is looked at, so that a failed copy does not skip END BACKUP.
    const ErrorStack ended = EndBackup(begun);
    if (!copied.ok()) {
        if (!ended.ok()) return BackupError(BackupMessage(copied) + "; " + BackupMessage(ended));
        return copied;
    }
    if (!ended.ok()) return BackupError("the files were saved, but " + BackupMessage(ended));
    // Comes after END BACKUP, so that the redo written up to that point is in the logs this switch
    // closes. The copies stay in place if it fails.
    if (const int rc = m_session.Execute("ALTER SYSTEM SWITCH LOGFILE"); rc != 0) {
        return Failed(
            "the files were saved, but the log switch that archives the redo of the backup failed",
            rc);
    }
    return ErrorStack{};
}

}  // namespace zantir::backup
