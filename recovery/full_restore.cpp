// The full restore: the user chooses a whole offline backup, the instance is
// stopped, and every data, log and control file is put back from the backup
// folder or from tape.
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "media/backup_date.h"
#include "media/saved_copy_check.h"
#include "platform/files.h"
#include "platform/staged_files.h"
#include "recovery/advance_pacer.h"
#include "recovery/backup_preset.h"
#include "recovery/backup_trust.h"
#include "recovery/recovery_db.h"
#include "recovery/saved_copy_report.h"
#include "recovery/tape_progress_link.h"
#include "recovery/tape_targets.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

// Returns the size of a saved copy, 0 when it cannot be read.
uint64_t SourceSize(const std::string& source) { return platform::FileLength(source).value_or(0); }

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Puts every file back from its saved copy under a progress window, each
// checked against the checksum its backup records and staged beside its
// target; the targets are replaced only once every copy is staged. Returns
// true when all were put back; false at the first failure (a damaged copy's
// own message, 274 for a disk out of room, else message 20), every staged
// file removed and every target as it was.
bool CopyFolderBackup(const std::vector<FileCopy>& copies, const BackupRef& backup, RunState& state,
                      RecoveryPorts& ports, ui::UserPort& user, ui::Window* owner) {
    uint64_t total = 0;
    for (const FileCopy& copy : copies) total += SourceSize(copy.source);
    std::unique_ptr<ProgressWindow> window = ports.ShowProgress(owner, total);
    ui::BusyScope busy(user);
    CAdvancePacer pacer;
    platform::StagedFiles staged;
    media::SavedCopyResult failed;
    std::string damaged;
    bool unchecked = false;
    for (const FileCopy& copy : copies) {
        window->Step(copy.source, copy.target, SourceSize(copy.source));
        pacer.Restart();
        const media::SavedCopyResult result =
            media::StageSavedCopy(copy.source, copy.target, staged, [&](uint64_t done) {
                if (pacer.Due()) window->Advance(done);
            });
        if (result.error != 0) {
            failed = result;
            damaged = copy.target;
            break;
        }
        unchecked = unchecked || !result.checked;
    }
    if (failed.error == 0) failed.error = staged.CommitAll(damaged);
    staged.DiscardAll();
    busy.Release();
    window->Step("", "", 0);
    window.reset();
    if (unchecked) NoteUncheckedBackup(user, owner, state, backup);
    if (failed.Damaged())
        ReportDamagedCopy(user, owner, state, damaged, backup);
    else if (IsDiskFull(failed.error))
        user.ShowMessage(owner, ids::kMsgStagingRanOutOfRoom, ui::kMbIconExclamation, {damaged});
    else if (failed.error != 0)
        user.ShowMessage(owner, ids::kMsgFolderCopyFailed, ui::kMbIconExclamation);
    return failed.error == 0;
}

// Restores every file of the chosen tape backup over the database's files
// (targets), spreading a restored control file over ctlFiles: each is staged
// beside its target, and the targets are replaced only once every file of the
// backup is staged. Returns true when all were restored, false after message
// 11 (also for a file of the tape that is none of targets), 274 or a damaged
// copy's message, every staged file removed and every target as it was.
bool RestoreTapeBackup(FullBackupChoice& choice, std::vector<std::string> targets,
                       const std::vector<std::string>& ctlFiles, RunState& state,
                       RecoveryPorts& ports, ui::UserPort& user, ui::Window* owner) {
    const auto fail = [&] {
        user.ShowMessage(owner, ids::kMsgTapeRestoreFailed, ui::kMbIconExclamation);
        return false;
    };
    if (!choice.m_tape) return fail();
    media::CTapeDrive& tape = *choice.m_tape;
    tape.m_fnTarget = OnlyOver(std::move(targets));
    ui::BusyScope busy(user);
    if (tape.RestoreBackup(media::kFullBackup, choice.m_strFolder, nullptr) != 0) {
        busy.Release();
        return fail();
    }
    std::unique_ptr<TapeProgressWindow> window = ports.ShowTapeProgress(owner);
    platform::StagedFiles staged;
    tape.m_pStaging = &staged;
    uint32_t rc = 0;
    {
        CTapeProgressLink link(tape, *window);
        bool end = false;
        while (!end) {
            link.NextFile();
            rc = tape.RestoreNextFile(end, &ctlFiles);
        }
    }
    tape.m_pStaging = nullptr;
    std::string failedFile = tape.m_strLastFile;
    if (rc == 0 && staged.CommitAll(failedFile) != 0) rc = platform::kTapeIoDevice;
    staged.DiscardAll();
    busy.Release();
    window.reset();
    const BackupRef backup = ChosenBackup(choice.m_backup, TapeDriveName(tape), choice.m_strFolder);
    if (tape.m_nUncheckedFiles > 0) NoteUncheckedBackup(user, owner, state, backup);
    if (rc == media::kTapeCopyDamaged) {
        ReportDamagedCopy(user, owner, state, failedFile, backup);
        return false;
    }
    if (rc == platform::FileErrorCode(ENOSPC)) {
        user.ShowMessage(owner, ids::kMsgStagingRanOutOfRoom, ui::kMbIconExclamation, {failedFile});
        return false;
    }
    return rc == 0 ? true : fail();
}

// Returns true when one of files was written after the backup dated date
// (local time, as backup dates are written): the database then holds work
// that the backup does not.
bool NewerThanBackup(const std::vector<std::vector<std::string>>& lists, const std::string& date) {
    for (const std::vector<std::string>& files : lists) {
        for (const std::string& file : files) {
            const std::optional<std::time_t> written = platform::FileModifiedTime(file);
            if (!written) continue;
            std::tm t{};
            if (localtime_r(&*written, &t) == nullptr) continue;
            const std::string when = media::FormatBackupDate(
                static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                static_cast<unsigned>(t.tm_mday), static_cast<unsigned>(t.tm_hour),
                static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec));
            if (media::CompareBackupDates(when, date) > 0) return true;
        }
    }
    return false;
}

// Returns true when the chosen backup may be read; false after the message why not.
bool TrustChosenBackup(const FullBackupChoice& choice, ui::UserPort& user, ui::Window* owner) {
    if (choice.m_source == BackupSource::kTape)
        return TrustTapeBackup(choice.m_tape.get(), user, owner);
    std::vector<std::string> copies = choice.m_arrDataSrc;
    copies.insert(copies.end(), choice.m_arrLogSrc.begin(), choice.m_arrLogSrc.end());
    copies.insert(copies.end(), choice.m_arrCtlSrc.begin(), choice.m_arrCtlSrc.end());
    return TrustFolderBackup(choice.m_strFolder, copies, user, owner);
}

}  // namespace

bool CRecoveryDb::RestoreFullBackup(LossQuestion ask) {
    FullBackupChoice choice;
    choice.m_strFolder = PresetLocation(media::kFullBackup);
    choice.m_source = IsTapeName(choice.m_strFolder) ? BackupSource::kTape : BackupSource::kFolder;
    choice.m_pDataFiles = &m_arrDataFiles;
    choice.m_pLogFiles = &m_arrLogFiles;
    choice.m_pCtlFiles = &m_arrCtlFiles;
    if (!Ports().ChooseFullBackup(m_pOwner, choice)) return false;
    if (!TrustChosenBackup(choice, User(), m_pOwner)) return false;
    // The whole backup is checked before the instance is touched: a restore
    // that cannot be done whole writes nothing.
    FullRestorePlan plan;
    if (!CheckFullRestore(choice, plan)) return false;
    const bool loses = ask == LossQuestion::kAlways ||
                       (ask == LossQuestion::kWhenFilesNewer &&
                        NewerThanBackup({m_arrDataFiles, m_arrLogFiles, plan.ctlFiles},
                                        BackupDateOf(choice.m_backup)));
    if (loses) {
        if (User().ShowMessage(m_pOwner, ids::kMsgConfirmFullRestoreLoss,
                               ui::kMbYesNoQuestionDefaultNo,
                               {BackupDateOf(choice.m_backup)}) != ui::kIdYes)
            return false;
    }
    if (!ShutDownForRestore()) return false;
    std::vector<std::string> files;  // what the restore puts back
    if (choice.m_source == BackupSource::kTape) {
        files = plan.targets;
    } else {
        for (const FileCopy& copy : plan.copies) files.push_back(copy.target);
    }
    const bool restored =
        choice.m_source == BackupSource::kTape
            ? RestoreTapeBackup(choice, std::move(plan.targets), plan.ctlFiles, State(), Ports(),
                                User(), m_pOwner)
            : CopyFolderBackup(plan.copies, ChosenBackup(choice.m_backup, choice.m_strFolder),
                               State(), Ports(), User(), m_pOwner);
    if (restored) {
        ++m_nFullRestoresDone;
        RememberPutBack(
            std::move(files),
            choice.m_source == BackupSource::kTape && choice.m_tape
                ? ChosenBackup(choice.m_backup, TapeDriveName(*choice.m_tape), choice.m_strFolder)
                : ChosenBackup(choice.m_backup, choice.m_strFolder));
        // Files of the backup that no list names were not put back: said, so
        // that "the files of the backup are back" is not taken for all of them.
        if (choice.m_source != BackupSource::kTape && !choice.m_arrNotListed.empty()) {
            std::string names;
            for (const std::string& file : choice.m_arrNotListed) names += "\n" + file;
            User().ShowMessage(m_pOwner, ids::kMsgBackupFilesNotListed, ui::kMbIconExclamation,
                               {names.substr(1)});
        }
    }
    return restored;
}

}  // namespace recovery
