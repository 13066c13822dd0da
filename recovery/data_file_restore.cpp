// The data-file restore: the user chooses where one data file comes from (a
// backup folder, a tape, or nowhere: it is created anew) and it is put in
// place; media recovery is left to the caller.
#include <filesystem>
#include <string>

#include "media/saved_copy_check.h"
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

// Restores the chosen tape backup's copy of the data file under the file
// counter window, to the data file's own name whatever case the tape records
// it in; returns true when it was written, false after message 11 (or, for a
// copy that differs from what was saved, its own message).
bool RestoreFromTape(TblsBackupChoice& choice, RunState& state, RecoveryPorts& ports,
                     ui::UserPort& user, ui::Window* owner) {
    std::unique_ptr<TapeProgressWindow> window = ports.ShowTapeProgress(owner);
    uint32_t rc = media::kTapeNoInterface;
    if (choice.m_tape) {
        choice.m_tape->m_fnTarget = OnlyOver({choice.m_strFileName});
        CTapeProgressLink link(*choice.m_tape, *window);
        link.NextFile();
        ui::BusyScope busy(user);
        rc = choice.m_tape->RestoreBackup(media::kDataFileBackup, choice.m_strFolder, nullptr);
    }
    window.reset();
    if (choice.m_tape) {
        const BackupRef backup =
            ChosenBackup(choice.m_backup, TapeDriveName(*choice.m_tape), choice.m_strFolder);
        if (choice.m_tape->m_nUncheckedFiles > 0) NoteUncheckedBackup(user, owner, state, backup);
        if (rc == media::kTapeCopyDamaged) {
            ReportDamagedCopy(user, owner, state, choice.m_strFileName, backup);
            return false;
        }
    }
    if (rc == 0) return true;
    user.ShowMessage(owner, ids::kMsgTapeRestoreFailed, ui::kMbIconExclamation);
    return false;
}

}  // namespace

bool CRecoveryDb::RestoreDataFile(const std::string& file, bool shutDownFirst) {
    std::string location = PresetLocation(media::kDataFileBackup);
    TblsBackupChoice choice;
    choice.m_source = IsTapeName(location) ? BackupSource::kTape : BackupSource::kFolder;
    choice.m_strFileName = file;
    choice.m_strFolder = std::move(location);
    choice.m_bMayRecreate = !FileExists(file);
    if (!Ports().ChooseDataFileBackup(m_pOwner, choice)) return false;
    // The instance refuses to create a file that is in place, and stopping it
    // first would end other users' sessions for nothing: refused before that.
    if (choice.m_source == BackupSource::kRecreate && FileExists(file)) {
        User().ShowMessage(m_pOwner, ids::kMsgDataFileInPlace, ui::kMbIconExclamation, {file});
        return false;
    }
    if (choice.m_source == BackupSource::kTape &&
        !TrustTapeBackup(choice.m_tape.get(), User(), m_pOwner))
        return false;
    if (choice.m_source == BackupSource::kFolder &&
        !TrustFolderBackup(choice.m_strFolder, {choice.m_strSavedCopy}, User(), m_pOwner))
        return false;
    if (shutDownFirst && !ShutDownForRestore()) return false;

    switch (choice.m_source) {
        case BackupSource::kTape:
            if (!RestoreFromTape(choice, State(), Ports(), User(), m_pOwner)) return false;
            RememberPutBack(
                {file}, ChosenBackup(choice.m_backup,
                                     choice.m_tape ? TapeDriveName(*choice.m_tape) : std::string(),
                                     choice.m_strFolder));
            return true;
        case BackupSource::kRecreate:
            return CreateDataFile(file);
        default:
            break;
    }
    if (!FileExists(choice.m_strSavedCopy)) {
        User().ShowMessage(m_pOwner, ids::kMsgSavedCopyGone, ui::kMbIconExclamation,
                           {choice.m_strSavedCopy});
        return false;
    }
    // A copy that fails is reported here rather than left for media recovery
    // to meet as a missing or damaged file, which would not say why.
    const media::SavedCopyResult result = media::RestoreSavedCopy(choice.m_strSavedCopy, file);
    const BackupRef backup = ChosenBackup(
        choice.m_backup, std::filesystem::path(choice.m_strSavedCopy).parent_path().string());
    if (!result.checked && result.error == 0)
        NoteUncheckedBackup(User(), m_pOwner, State(), backup);
    if (result.Damaged()) {
        ReportDamagedCopy(User(), m_pOwner, State(), file, backup);
        return false;
    }
    if (result.error != 0) {
        User().ShowMessage(m_pOwner, ids::kMsgDataFileCopyFailed, ui::kMbIconExclamation,
                           {choice.m_strSavedCopy, file});
        return false;
    }
    RememberPutBack({file}, backup);
    return true;
}

}  // namespace recovery
