// The plan of the automatic recovery: its first start taken only as far as
// the instance's answer to what an open would refuse (the open's checks,
// which write nothing), then the repair the automatic recovery chooses for
// that refusal, the backup its selection would preset, and whether the logs
// reach from that backup to the present.
#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/db_error_codes.h"
#include "db/file_identity.h"
#include "platform/case_fold.h"
#include "recovery/backup_choices.h"
#include "recovery/backup_preset.h"
#include "recovery/damaged_backups.h"
#include "recovery/recovery_db.h"
#include "ui/resource_ids.h"

namespace recovery {
namespace {

// Archived logs looked for at most, from the first one needed.
constexpr uint64_t kMostArchivesLookedFor = 100000;

// Returns value without the double quotes a parameter file may put around it.
std::string Unquoted(std::string value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

// Returns the archived log of sequence as log_archive_format names it in
// log_archive_dest (%s the sequence, %S it in five digits, %% a percent sign).
std::string ArchivedLogPath(const std::string& dest, const std::string& format, uint64_t sequence) {
    std::string name;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            name += format[i];
            continue;
        }
        const char kind = format[++i];
        if (kind == 's') {
            name += std::to_string(sequence);
        } else if (kind == 'S') {
            const std::string digits = std::to_string(sequence);
            name += std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
        } else if (kind == '%') {
            name += '%';
        } else {
            name += '%';
            name += kind;
        }
    }
    if (dest.empty()) return name;
    return dest.back() == '/' ? dest + name : dest + "/" + name;
}

// Returns the lowest sequence among the headers of files that are logs of
// database name (0 when none reads).
uint64_t LowestSequence(const std::vector<std::string>& files, db::FileKind kind,
                        const std::string& name) {
    uint64_t lowest = 0;
    for (const std::string& file : files) {
        const std::optional<db::FileIdentity> id = db::ReadFileIdentityOf(file);
        if (!id || id->kind != kind || !platform::EqualsNoCase(id->dbName, name)) continue;
        // A data file never checkpointed needs the redo from the first log on.
        const uint64_t sequence = std::max<uint64_t>(id->sequence, 1);
        lowest = lowest == 0 ? sequence : std::min(lowest, sequence);
    }
    return lowest;
}

}  // namespace

RecoveryPlan CRecoveryDb::PlanAutomaticRecovery() {
    RecoveryPlan plan;
    if (!AskWhatTheOpenRefuses(plan) || plan.outcome != RecoveryPlan::Outcome::kRefused)
        return plan;
    plan.file = FileNameFromError(plan.text);
    plan.kind = KindOfNamedFile(*this, plan.file);
    plan.repair = RepairFor(*this, plan.code, plan.text, plan.file, m_logMode);
    plan.logMode = m_logMode;
    if (!plan.logMode) {
        plan.logMode =
            ArchiveLogModeToRecreate() ? db::LogMode::kArchiveLog : db::LogMode::kNoArchiveLog;
        plan.logModeFromParameters = true;
    }
    PlanRepairSource(plan);
    PlanLoss(plan);
    return plan;
}

bool CRecoveryDb::AskWhatTheOpenRefuses(RecoveryPlan& plan) {
    int rc = 0;
    if (m_nInstanceUp == 1) {
        // A running instance is not stopped: its open database (or mounted
        // one) is asked as it stands.
        plan.instanceWasRunning = true;
        if (!LogOnInternal(0)) return false;
        (void)IsArchiveLogMode();  // the log mode into m_logMode, when it can tell
        const std::string name = StartupParameters()["DB_NAME"];
        rc = db::IsPlainName(name) ? Execute(nullptr, db::kStmtOpen, {name, "CHECK"})
                                   : db::kDbErrBadName;
        if (rc == db::kZanNotMounted) {
            plan.outcome = RecoveryPlan::Outcome::kRunsUnmounted;
            return true;
        }
        if (rc != 0) plan.text = ErrorText(rc);
    } else {
        if (!LogOnInternal(1)) return false;
        rc = StartInstance(StartupParameters(), db::kStageCheckOpen, db::OpenLogMode::kKeep);
        if (rc != 0) plan.text = ErrorText(rc);
        // Only mounted at most, nothing to write: the instance goes at once.
        ShutDownAtOnce();
    }
    plan.code = rc;
    plan.outcome = rc == 0 ? RecoveryPlan::Outcome::kOpens : RecoveryPlan::Outcome::kRefused;
    return true;
}

void CRecoveryDb::PlanRepairSource(RecoveryPlan& plan) {
    const auto from = [&plan](const RememberedAttempt& attempt) -> std::size_t {
        return platform::EqualsNoCase(plan.file, attempt.file) ? attempt.index + 1 : 0;
    };
    switch (plan.repair) {
        case Repair::kControlFile:
            if (const auto i = SurvivingControlFileCopy(plan.file, from(State().controlFile)))
                plan.copyFrom = m_arrCtlFiles[*i];
            else
                plan.selection = media::kControlFileBackup;
            break;
        case Repair::kLogFile:
            if (const auto i = LogMemberToCopy(plan.file, from(State().logRepair)))
                plan.copyFrom = m_arrLogFiles[*i];
            break;
        case Repair::kDataFile:
            plan.selection = media::kDataFileBackup;
            break;
        case Repair::kFullRestore:
            plan.selection = media::kFullBackup;
            break;
        case Repair::kMediaRecovery:
        case Repair::kReport:
            break;
    }
    if (plan.selection) plan.backup.location = PresetLocation(*plan.selection);
}

std::optional<db::FileIdentity> CRecoveryDb::PresetBackupDate(RecoveryPlan& plan) {
    const std::string& location = plan.backup.location;
    if (!plan.selection || location.empty()) return std::nullopt;
    const BackupRequest request{
        *plan.selection, &m_arrDataFiles, &m_arrLogFiles, &m_arrCtlFiles,
        *plan.selection == media::kDataFileBackup ? plan.file : std::string()};
    const std::string place = BackupPlace(location);
    if (IsTapeName(location)) {
        std::string drive = place;
        std::transform(drive.begin(), drive.end(), drive.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        media::CTapeDrive tape(std::string(kTapeDevicePrefix) + drive);
        std::vector<std::string> dates;
        const unsigned failed = ListTapeBackups(tape, drive, request, dates);
        if ((failed != 0 && failed != ids::kMsgTapeDamagedAfter) || dates.empty())
            return std::nullopt;
        plan.backup.date = dates[PresetBackup(State().damagedBackups, place, dates)];
        std::vector<media::TapeBackupFile> files;
        if (tape.ReadBackupFiles(plan.backup.date, files) != 0 || files.empty())
            return std::nullopt;
        return db::ReadFileIdentity(std::span<const char>(files.front().start));
    }
    const std::vector<FolderBackup> lines = ListFolderBackups(location, request);
    std::vector<std::string> texts;
    for (const FolderBackup& line : lines) texts.push_back(line.text);
    if (texts.empty()) return std::nullopt;
    const FolderBackup& preset = lines[PresetBackup(State().damagedBackups, place, texts)];
    plan.backup.date = preset.text;
    if (*plan.selection != media::kDataFileBackup) return std::nullopt;
    TblsBackupChoice choice;
    TakeFolderBackup(preset, choice);
    return db::ReadFileIdentityOf(choice.m_strSavedCopy);
}

void CRecoveryDb::PlanLoss(RecoveryPlan& plan) {
    using Loss = RecoveryPlan::Loss;
    const std::optional<db::FileIdentity> saved = PresetBackupDate(plan);
    switch (plan.repair) {
        case Repair::kReport:
            plan.loss = Loss::kUnknown;
            return;
        case Repair::kFullRestore:
            // Without archived logs nothing brings the backup forward.
            plan.loss = Loss::kAfterBackup;
            return;
        case Repair::kControlFile:
        case Repair::kLogFile:
            if (!plan.copyFrom.empty()) {
                plan.loss = Loss::kNone;
                return;
            }
            break;
        case Repair::kDataFile:
        case Repair::kMediaRecovery:
            break;
    }
    const std::string name = StartupParameters()["DB_NAME"];
    if (plan.repair == Repair::kDataFile)
        plan.sequenceNeeded = saved ? std::max<uint64_t>(saved->sequence, 1) : 0;
    else
        plan.sequenceNeeded = LowestSequence(m_arrDataFiles, db::FileKind::kData, name);
    plan.onlineFrom = LowestSequence(m_arrLogFiles, db::FileKind::kLog, name);
    if (plan.sequenceNeeded == 0 || plan.onlineFrom == 0) {
        plan.loss = Loss::kUnknown;
        return;
    }
    config::CMapStringToString& parameters = StartupParameters();
    const std::string dest = Unquoted(parameters["LOG_ARCHIVE_DEST"]);
    const std::string format = Unquoted(parameters["LOG_ARCHIVE_FORMAT"]);
    const uint64_t last = std::min(plan.onlineFrom, plan.sequenceNeeded + kMostArchivesLookedFor);
    for (uint64_t sequence = plan.sequenceNeeded; sequence < last; ++sequence) {
        const std::string path = ArchivedLogPath(dest, format, sequence);
        if (!FileExists(path)) {
            plan.firstMissingArchive = sequence;
            plan.missingArchive = path;
            break;
        }
    }
    // A lost online group held what came after the last checkpoint: that
    // cannot be told from here (after an orderly shut-down it is nothing).
    if (plan.repair == Repair::kLogFile && plan.firstMissingArchive == 0)
        plan.loss = Loss::kUnknown;
    else
        plan.loss = plan.firstMissingArchive == 0 ? Loss::kNone : Loss::kAfterBackup;
}

}  // namespace recovery
