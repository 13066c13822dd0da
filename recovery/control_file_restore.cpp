// The control-file restore: a surviving copy put over the damaged one, one
// copy per attempt; once none is left to try, the control files from a
// backup in a folder or on tape, or re-created from the file lists.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "media/saved_copy_check.h"
#include "platform/case_fold.h"
#include "recovery/backup_preset.h"
#include "recovery/backup_trust.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"
#include "recovery/saved_copy_report.h"
#include "recovery/tape_targets.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

// Returns the saved copy to put over each control file of a folder backup.
// Copies of one control file must be identical for the database to mount, so
// a control file the backup holds no copy of gets the first saved copy that
// exists, as a restore from tape spreads its one control file; with none at
// all, nothing is copied.
std::vector<std::string> ControlFileSources(const std::vector<std::string>& saved,
                                            std::size_t controlFiles) {
    std::string spare;
    for (const std::string& source : saved) {
        if (!source.empty() && CRecoveryDb::FileExists(source)) {
            spare = source;
            break;
        }
    }
    std::vector<std::string> sources(controlFiles, spare);
    for (std::size_t i = 0; i < controlFiles && i < saved.size(); ++i)
        if (!saved[i].empty()) sources[i] = saved[i];
    if (spare.empty()) sources.resize(std::min(saved.size(), controlFiles));
    return sources;
}

// Returns the copies of a folder backup's saved control files, one over each
// control file of the lists that a saved copy can go over.
std::vector<FileCopy> ControlFileCopies(const std::vector<std::string>& saved,
                                        const std::vector<std::string>& ctlFiles) {
    const std::vector<std::string> sources = ControlFileSources(saved, ctlFiles.size());
    std::vector<FileCopy> copies;
    for (std::size_t i = 0; i < sources.size(); ++i) copies.push_back({sources[i], ctlFiles[i]});
    return copies;
}

// Returns true when the chosen backup may be read (nothing is read to
// re-create the files); false after the message why not.
bool TrustChosenBackup(const CntlBackupChoice& choice, ui::UserPort& user, ui::Window* owner) {
    switch (choice.m_source) {
        case BackupSource::kTape:
            return TrustTapeBackup(choice.m_tape.get(), user, owner);
        case BackupSource::kFolder:
            return TrustFolderBackup(choice.m_strFolder, choice.m_arrCtlSrc, user, owner);
        case BackupSource::kRecreate:
            break;
    }
    return true;
}

// Restores the chosen tape backup's control file over ctlFiles under the
// busy cursor; returns the backup it came from when it was written, nullopt
// after the message that says why not.
std::optional<BackupRef> RestoreFromTape(CntlBackupChoice& choice,
                                         const std::vector<std::string>& ctlFiles, RunState& state,
                                         ui::UserPort& user, ui::Window* owner) {
    uint32_t rc = media::kTapeNoInterface;
    if (choice.m_tape) {
        // The tape names where its file goes: only over a control file.
        choice.m_tape->m_fnTarget = OnlyOver(ctlFiles);
        ui::BusyScope busy(user);
        rc = choice.m_tape->RestoreBackup(media::kControlFileBackup, choice.m_strFolder, &ctlFiles);
    }
    const BackupRef backup =
        ChosenBackup(choice.m_backup, choice.m_tape ? TapeDriveName(*choice.m_tape) : std::string(),
                     choice.m_strFolder);
    if (choice.m_tape) {
        if (choice.m_tape->m_nUncheckedFiles > 0) NoteUncheckedBackup(user, owner, state, backup);
        if (rc == media::kTapeCopyDamaged) {
            ReportDamagedCopy(user, owner, state, choice.m_tape->m_strLastFile, backup);
            return std::nullopt;
        }
    }
    if (rc != 0) {
        user.ShowMessage(owner, ids::kMsgTapeRestoreFailed, ui::kMbIconExclamation);
        return std::nullopt;
    }
    return backup;
}

// Copies each saved copy over its control file, each checked against the
// checksum its backup records; returns the backup (placed in the copies'
// folder when the dialog named none) when none was found damaged, nullopt
// after the message for the one that was. A copy that fails otherwise is met
// by the media recovery, which cannot mount; a damaged one is not copied at
// all, and the backup is not used.
std::optional<BackupRef> CopySavedControlFiles(const std::vector<FileCopy>& copies,
                                               BackupRef backup, RunState& state,
                                               ui::UserPort& user, ui::Window* owner) {
    bool unchecked = false;
    for (const FileCopy& copy : copies) {
        const media::SavedCopyResult result = media::RestoreSavedCopy(copy.source, copy.target);
        if (backup.location.empty())
            backup.location = copy.source.substr(0, copy.source.rfind('/'));
        if (result.Damaged()) {
            ReportDamagedCopy(user, owner, state, copy.target, backup);
            return std::nullopt;
        }
        unchecked = unchecked || (result.error == 0 && !result.checked);
    }
    if (unchecked) NoteUncheckedBackup(user, owner, state, backup);
    return backup;
}

}  // namespace

bool CRecoveryDb::RestoreControlFile(const std::string& damaged, bool skipCopies) {
    RememberedAttempt& attempt = State().controlFile;
    const bool again = platform::EqualsNoCase(damaged, attempt.file);
    if (!skipCopies) {
        if (again && attempt.index == m_arrCtlFiles.size() && !attempt.offerAgain) {
            // A backup was put back over this file and the instance still refuses it: trying
            // again would go round without end. The user is told, not left with nothing.
            User().ShowMessage(m_pOwner, ids::kMsgControlFileTriedAlready, ui::kMbIconExclamation,
                               {damaged});
            return false;
        }
        if (const std::optional<std::size_t> i =
                SurvivingControlFileCopy(damaged, again ? attempt.index + 1 : 0)) {
            // A copy that fails shows at the next start, which names the file again
            // and takes the next copy.
            if (CopySavedFile(m_arrCtlFiles[*i], damaged)) JournalFileWritten(damaged);
            attempt = {damaged, *i};
            return true;
        }
    }
    // Until the backup step ends well, a new press of START offers it again.
    attempt = {damaged, m_arrCtlFiles.size(), true};
    const bool restored = RestoreControlFileFromBackup();
    // The step (its media recovery) may have begun an attempt on another file meanwhile.
    RememberedAttempt& after = State().controlFile;
    if (after.file == damaged) after.offerAgain = !restored;
    return restored;
}

std::optional<std::size_t> CRecoveryDb::SurvivingControlFileCopy(const std::string& damaged,
                                                                 std::size_t from) const {
    for (std::size_t i = from; i < m_arrCtlFiles.size(); ++i) {
        const std::string& copy = m_arrCtlFiles[i];
        if (!platform::EqualsNoCase(copy, damaged) && FileExists(copy)) return i;
    }
    return std::nullopt;
}

bool CRecoveryDb::RestoreControlFileFromBackup() {
    std::string location = PresetLocation(media::kControlFileBackup);
    CntlBackupChoice choice;
    choice.m_source = IsTapeName(location) ? BackupSource::kTape : BackupSource::kFolder;
    choice.m_pCtlFiles = &m_arrCtlFiles;
    choice.m_strFolder = std::move(location);
    if (!Ports().ChooseControlFileBackup(m_pOwner, choice)) return false;
    if (!TrustChosenBackup(choice, User(), m_pOwner)) return false;
    // Checked before the instance is touched: what the restore would write
    // over, and whose backup it is.
    std::vector<FileCopy> copies;       // from a folder
    std::vector<std::string> ctlFiles;  // the control files the database names
    if (choice.m_source == BackupSource::kFolder)
        copies = ControlFileCopies(choice.m_arrCtlSrc, m_arrCtlFiles);
    if (choice.m_source != BackupSource::kRecreate &&
        !CheckControlFileRestore(choice, copies, ctlFiles))
        return false;
    if (!ShutDownForRestore()) return false;

    std::optional<BackupRef> backup;
    switch (choice.m_source) {
        case BackupSource::kRecreate:
            return RecreateControlFiles();
        case BackupSource::kTape:
            backup = RestoreFromTape(choice, ctlFiles, State(), User(), m_pOwner);
            break;
        case BackupSource::kFolder:
            backup = CopySavedControlFiles(copies, choice.m_backup, State(), User(), m_pOwner);
            break;
    }
    if (!backup) return false;
    RememberPutBack(ctlFiles, *backup);
    // From tape the control file alone is back, and the next start meets
    // what it needs; copies from a folder are recovered at once.
    return choice.m_source == BackupSource::kTape || MediaRecovery(true);
}

}  // namespace recovery
