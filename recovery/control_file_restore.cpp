// The control-file restore: a surviving copy put over the damaged one, one
// copy per attempt; once none is left to try, the control files from a
// backup in a folder or on tape, or re-created from the file lists.
#include <algorithm>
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
        for (std::size_t i = again ? attempt.index + 1 : 0; i < m_arrCtlFiles.size(); ++i) {
            const std::string& copy = m_arrCtlFiles[i];
            if (platform::EqualsNoCase(copy, damaged) || !FileExists(copy)) continue;
            // A copy that fails shows at the next start, which names the file again
            // and takes the next copy.
            if (CopySavedFile(copy, damaged)) JournalFileWritten(damaged);
            attempt = {damaged, i};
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

bool CRecoveryDb::RestoreControlFileFromBackup() {
    std::string location = ReadBackupPreset(kKeyControlFileBackup);
    if (location.empty()) location = ReadBackupPreset(kKeyFullBackup);
    CntlBackupChoice choice;
    choice.m_source = IsTapeName(location) ? BackupSource::kTape : BackupSource::kFolder;
    choice.m_pCtlFiles = &m_arrCtlFiles;
    choice.m_strFolder = std::move(location);
    if (!Ports().ChooseControlFileBackup(m_pOwner, choice)) return false;
    if (choice.m_source == BackupSource::kTape &&
        !TrustTapeBackup(choice.m_tape.get(), User(), m_pOwner))
        return false;
    if (choice.m_source == BackupSource::kFolder &&
        !TrustFolderBackup(choice.m_strFolder, choice.m_arrCtlSrc, User(), m_pOwner))
        return false;
    // Checked before the instance is touched: what the restore would write
    // over, and whose backup it is.
    std::vector<FileCopy> copies;       // from a folder
    std::vector<std::string> ctlFiles;  // the control files the database names
    if (choice.m_source != BackupSource::kRecreate) {
        if (choice.m_source != BackupSource::kTape) {
            const std::vector<std::string> sources =
                ControlFileSources(choice.m_arrCtlSrc, m_arrCtlFiles.size());
            for (std::size_t i = 0; i < sources.size(); ++i)
                copies.push_back({sources[i], m_arrCtlFiles[i]});
        }
        if (!CheckControlFileRestore(choice, copies, ctlFiles)) return false;
    }
    if (!ShutDownForRestore()) return false;

    switch (choice.m_source) {
        case BackupSource::kTape: {
            // The tape names where its file goes: only over a control file.
            if (choice.m_tape) choice.m_tape->m_fnTarget = OnlyOver(ctlFiles);
            uint32_t rc = media::kTapeNoInterface;
            if (choice.m_tape) {
                ui::BusyScope busy(User());
                rc = choice.m_tape->RestoreBackup(media::KindControlFile, choice.m_strFolder,
                                                  &ctlFiles);
            }
            if (choice.m_tape) {
                const BackupRef backup = ChosenBackup(
                    choice.m_backup, TapeDriveName(*choice.m_tape), choice.m_strFolder);
                if (choice.m_tape->m_nUncheckedFiles > 0)
                    NoteUncheckedBackup(User(), m_pOwner, State(), backup);
                if (rc == media::kTapeCopyDamaged) {
                    ReportDamagedCopy(User(), m_pOwner, State(), choice.m_tape->m_strLastFile,
                                      backup);
                    return false;
                }
            }
            if (rc != 0) {
                User().ShowMessage(m_pOwner, ids::kMsgTapeRestoreFailed, ui::kMbIconExclamation);
                return false;
            }
            RememberPutBack(ctlFiles, ChosenBackup(choice.m_backup,
                                                   choice.m_tape ? TapeDriveName(*choice.m_tape)
                                                                 : std::string(),
                                                   choice.m_strFolder));
            return true;
        }
        case BackupSource::kRecreate:
            return RecreateControlFiles();
        default:
            break;
    }
    // A copy that fails is met by the media recovery, which cannot mount; a
    // saved copy that differs from what was saved is not copied at all, and
    // the backup is not used.
    BackupRef backup = choice.m_backup;
    bool unchecked = false;
    for (const FileCopy& copy : copies) {
        const media::SavedCopyResult result = media::RestoreSavedCopy(copy.source, copy.target);
        if (backup.location.empty())
            backup.location = copy.source.substr(0, copy.source.rfind('/'));
        if (result.Damaged()) {
            ReportDamagedCopy(User(), m_pOwner, State(), copy.target, backup);
            return false;
        }
        unchecked = unchecked || (result.error == 0 && !result.checked);
    }
    if (unchecked) NoteUncheckedBackup(User(), m_pOwner, State(), backup);
    RememberPutBack(ctlFiles, backup);
    return MediaRecovery(true);
}

}  // namespace recovery
