// Media recovery: bringing restored files forward with the logs through the
// instance, restoring what the recovery names on the way, offering the online
// logs when it asks for a log, then opening the database (with a reset of the
// logs after a cancelled recovery or a backup control file) and shutting it
// down again in order.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/db_error_codes.h"
#include "platform/profile.h"
#include "recovery/backup_preset.h"
#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

constexpr std::string_view kUntilCancelClause = "DATABASE UNTIL CANCEL USING BACKUP CONTROLFILE";
constexpr std::string_view kCancelClause = "CANCEL";
constexpr std::string_view kResetLogs = "RESETLOGS";
constexpr std::string_view kNoOption = "";

using db::kMarkerChangeWanted, db::kMarkerNoRecovery, db::kMarkerOldControlFile,
    db::kMarkerVerification, db::kMarkerWrongSequence;
// Markers of a log that cannot be used: not openable, wrong sequence, no redo.
constexpr std::string_view kLogMarkers[] = {db::kMarkerCannotOpenLog, db::kMarkerNoRedo,
                                            db::kMarkerWrongSequence};

bool Contains(std::string_view text, std::string_view marker) {
    return text.find(marker) != std::string_view::npos;
}

// Returns true when the text holds one of the log markers after its first character.
bool AsksForLog(std::string_view text) {
    for (std::string_view marker : kLogMarkers)
        if (text.find(marker, 1) != std::string_view::npos) return true;
    return false;
}

// Returns the line of the text that names the change the recovery wants, empty when none.
std::string ChangeWanted(std::string_view text) {
    const std::size_t start = text.find(kMarkerChangeWanted, 1);
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find('\n', start) - start));
}

// The words of a log's refusal that name the sequence it holds and the one wanted.
constexpr std::string_view kHolds = "contains sequence ";
constexpr std::string_view kRequired = "; sequence ";

// Returns the decimal number that starts at position at of text, nullopt when none does.
std::optional<uint64_t> NumberAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::nullopt;
    uint64_t value = 0;
    const char* first = text.data() + at;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec != std::errc() || end == first) return std::nullopt;
    return value;
}

// Returns the sequence a refused log holds and the one the recovery wants,
// read from the text of its refusal; nullopt when it names no sequences.
std::optional<std::pair<uint64_t, uint64_t>> SequencesOfRefusal(std::string_view text) {
    const std::size_t line = text.find(kMarkerWrongSequence);
    if (line == std::string_view::npos) return std::nullopt;
    const std::size_t holds = text.find(kHolds, line);
    if (holds == std::string_view::npos) return std::nullopt;
    const std::size_t required = text.find(kRequired, holds);
    if (required == std::string_view::npos) return std::nullopt;
    const std::optional<uint64_t> held = NumberAt(text, holds + kHolds.size());
    const std::optional<uint64_t> wanted = NumberAt(text, required + kRequired.size());
    if (!held || !wanted) return std::nullopt;
    return std::make_pair(*held, *wanted);
}

// Whether the online logs offered show that the log wanted is an archived
// log that has gone: every online log that could be read holds a later
// sequence, so the wanted one lies before them all and no online log can
// stand in for it. Cancelling there would throw away the online logs too.
class ArchiveGapWatch {
  public:
    // Takes the refusal of one online log.
    void Refused(std::string_view text) {
        const auto sequences = SequencesOfRefusal(text);
        if (!sequences) return;
        m_bSeen = true;
        if (sequences->first <= sequences->second) m_bEarlierOnline = true;
    }
    // Returns true when the refusals showed a gap in the archived logs.
    bool Gap() const { return m_bSeen && !m_bEarlierOnline; }

  private:
    bool m_bSeen = false;           // an online log answered with its sequence
    bool m_bEarlierOnline = false;  // one held the wanted sequence or an earlier one
};

// Returns the last log sequence before the one a log request's text wants
// ("... is in sequence #S" gives S - 1), as text; "" when it names none.
std::string SequenceBeforeWanted(std::string_view text) {
    const std::string line = ChangeWanted(text);
    const std::size_t mark = line.rfind('#');
    const std::optional<uint64_t> wanted =
        mark == std::string::npos ? std::nullopt : NumberAt(line, mark + 1);
    return wanted && *wanted > 0 ? std::to_string(*wanted - 1) : std::string();
}

// Returns the recovery clause that offers log file file.
std::string LogFileClause(const std::string& file) {
    return "LOGFILE '" + db::QuoteDoubled(file) + "'";
}

// What a recovery that stopped (283) calls for, by its error text.
enum class StopRemedy {
    kBackupControlFile,  // recover again with the control file taken as a backup
    kDataFile,           // restore the data file named
    kNoneNeeded,         // nothing to recover
    kReport,             // nothing the program can do: report the error
};

// Returns the remedy for a stop whose text is text, naming file. Once the
// control file is taken as a backup, a stop that asks for that again would
// repeat the same recovery forever, so the next rule applies instead.
StopRemedy RemedyForStop(const CRecoveryDb& db, std::string_view text, const std::string& file,
                         bool backupControlFile) {
    if (!backupControlFile &&
        (Contains(text, kMarkerVerification) || Contains(text, kMarkerOldControlFile)))
        return StopRemedy::kBackupControlFile;
    if (db.IsDataFile(file)) return StopRemedy::kDataFile;
    if (!backupControlFile && db.IsLogFile(file)) return StopRemedy::kBackupControlFile;
    if (Contains(text, kMarkerNoRecovery)) return StopRemedy::kNoneNeeded;
    return StopRemedy::kReport;
}

// Empties the references to the latest backups: after a reset of the logs
// none of them can be recovered forward any more. Returns false when one of
// them could not be emptied.
bool ForgetLatestBackups() {
    const ui::AppContext* app = ui::CurrentApp();
    if (app == nullptr) return true;
    bool forgotten = true;
    for (std::string_view key : {kKeyFullBackup, kKeyDataFileBackup, kKeyControlFileBackup}) {
        if (!platform::WriteProfileString("BACKUP", key, "", app->SettingsFile()))
            forgotten = false;
    }
    return forgotten;
}

}  // namespace

bool CRecoveryDb::MediaRecovery(bool useBackupControlFile) {
    m_strMissingLog.clear();
    // The name goes into every statement as it stands: only a plain word may.
    if (!db::IsPlainName(m_strDbName)) {
        ShowDbError(db::kDbErrBadName, m_pOwner);
        return false;
    }
    if (m_nInstanceUp != 1 && !StartForRepair(db::kStageMount)) return false;
    RecoveryPass pass;
    pass.backup = useBackupControlFile;
    for (const auto step : {&CRecoveryDb::RecoverUntilStopped, &CRecoveryDb::OfferOnlineLogs,
                            &CRecoveryDb::OpenAndShutDown}) {
        if (const StepEnd end = (this->*step)(pass); end != StepEnd::kGoOn)
            return end == StepEnd::kDone;
    }
    if (pass.backup) ForgetBackupsAfterReset();
    return true;
}

StepEnd CRecoveryDb::RecoverUntilStopped(RecoveryPass& pass) {
    ui::UserPort& user = User();
    for (;;) {
        {
            ui::BusyScope busy(user);
            pass.rc = Execute(nullptr, db::kStmtRecover,
                              {m_strDbName, pass.backup ? kUntilCancelClause : kNoOption});
        }
        if (pass.rc != db::kZanRecoveryStopped) break;
        const std::string text(ErrorText(pass.rc));
        const std::string file = FileNameFromError(text);
        // A data file just put back and named again, missing or failing its
        // check: its saved copy is bad, and putting it back again would loop.
        if (!Contains(text, kMarkerOldControlFile) && RefusedCopyPutBack(file)) {
            ShutDownAtOnce();
            return StepEnd::kFailed;
        }
        switch (RemedyForStop(*this, text, file, pass.backup)) {
            case StopRemedy::kBackupControlFile:
                pass.backup = true;
                continue;
            case StopRemedy::kDataFile:
                if (const StepEnd end = PutBackNamedDataFile(file); end != StepEnd::kGoOn)
                    return end;
                continue;
            case StopRemedy::kNoneNeeded:
                if (const int closed = ShutdownInstance(db::kShutdownOrderly, m_strDbName);
                    closed != 0) {
                    ShowDbError(closed, m_pOwner);
                    return StepEnd::kFailed;
                }
                return StepEnd::kDone;
            case StopRemedy::kReport:
                ShowDbError(pass.rc, m_pOwner);
                ShutDownAtOnce();
                return StepEnd::kFailed;
        }
    }
    if (pass.rc == db::kZanLogNeeded) pass.text = ErrorText(pass.rc);
    return StepEnd::kGoOn;
}

StepEnd CRecoveryDb::OfferOnlineLogs(RecoveryPass& pass) {
    if (pass.rc != db::kZanLogNeeded || !AsksForLog(pass.text)) return StepEnd::kGoOn;
    ui::UserPort& user = User();
    ArchiveGapWatch gap;
    std::string wantedLog = FileNameFromError(pass.text);
    {
        // Offer the online logs in list order while each is refused as not
        // the one wanted. A log taken moves the recovery on to a later log,
        // which may stand earlier in the list: the walk starts again after
        // any pass that moved the recovery on, at most once per log, so a
        // server that refuses every log ends the walk.
        ui::BusyScope busy(user);
        const std::size_t count = m_arrLogFiles.size();
        std::string wanted = ChangeWanted(pass.text);
        for (std::size_t round = 0; round < count; ++round) {
            std::size_t i = 0;
            for (; i < count; ++i) {
                pass.rc = Execute(nullptr, db::kStmtRecover,
                                  {m_strDbName, LogFileClause(m_arrLogFiles[i])});
                if (pass.rc == 0) break;
                pass.text = ErrorText(pass.rc);
                if (!AsksForLog(pass.text)) break;
                gap.Refused(pass.text);
            }
            if (i < count) break;  // taken to the end, or a log met an error of another kind
            const std::string nowWanted = ChangeWanted(pass.text);
            if (wanted.empty() || nowWanted == wanted) break;  // no log was taken
            wanted = nowWanted;
            wantedLog = FileNameFromError(pass.text);
            gap = ArchiveGapWatch();
        }
    }
    if (pass.rc != db::kZanLogNeeded || !AsksForLog(pass.text) || !gap.Gap()) return StepEnd::kGoOn;

    // An archived log is missing in the middle: stop before anything is
    // cancelled or reset, so that the recovery can go on once it is back.
    // With the control file taken as a backup the recovery may also end
    // before it, which loses the later logs' work: only on an explicit Yes.
    const std::string before = SequenceBeforeWanted(pass.text);
    if (pass.backup &&
        user.ShowMessage(m_pOwner, ids::kMsgStopBeforeMissingLog, ui::kMbYesNoQuestionDefaultNo,
                         {wantedLog, before}) == ui::kIdYes)
        return StepEnd::kGoOn;
    ShutDownAtOnce();
    m_strMissingLog = wantedLog;
    if (!pass.backup)
        user.ShowMessage(m_pOwner, ids::kMsgArchivedLogMissing, ui::kMbIconExclamation,
                         {wantedLog});
    return StepEnd::kFailed;
}

StepEnd CRecoveryDb::OpenAndShutDown(RecoveryPass& pass) {
    // The last log a cancelled recovery applied: the one before the wanted one.
    const std::string reached = pass.rc > 0 ? SequenceBeforeWanted(pass.text) : "";
    int opened = 0;
    {
        ui::BusyScope busy(User());
        if (pass.rc > 0) {
            // The OPEN RESETLOGS that follows answers for the cancelled recovery.
            (void)Execute(nullptr, db::kStmtRecover, {m_strDbName, kCancelClause});
            pass.backup = true;
        }
        opened =
            Execute(nullptr, db::kStmtOpen, {m_strDbName, pass.backup ? kResetLogs : kNoOption});
    }
    if (opened != 0) {
        if (opened == db::kZanNeedsMoreRecovery && pass.backup && !m_bRestoringEveryDataFile) {
            // A file restored from a backup cannot come as far as the others,
            // which hold work of a log that is gone: all of them can be put
            // back and brought to one point, as far as the logs reach.
            ShutDownAtOnce();
            return RestoreEveryDataFile(reached) ? StepEnd::kDone : StepEnd::kFailed;
        }
        ShowDbError(opened, m_pOwner);  // while the session can still give its text
        ShutDownAtOnce();
        return StepEnd::kFailed;
    }
    Ports().Wait(3000);
    int closed = 0;
    {
        ui::BusyScope busy(User());
        closed = ShutdownInstance(db::kShutdownOrderly, m_strDbName);
    }
    if (closed != 0) {
        ShowDbError(closed, m_pOwner);
        return StepEnd::kFailed;
    }
    return StepEnd::kGoOn;
}

void CRecoveryDb::ForgetBackupsAfterReset() {
    ui::UserPort& user = User();
    if (ForgetLatestBackups()) {
        user.ShowMessage(m_pOwner, ids::kMsgLogsReset, ui::kMbIconInformation);
        return;
    }
    // The references stay in the settings file: the user must not restore what they name.
    const ui::AppContext* app = ui::CurrentApp();
    user.ShowMessage(m_pOwner, ids::kMsgLogsResetBackupsKept, ui::kMbIconExclamation,
                     {app != nullptr ? app->SettingsFile() : std::string()});
}

}  // namespace recovery
