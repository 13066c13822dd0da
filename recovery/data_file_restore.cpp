// The data-file restore: the user chooses where one data file comes from (a
// backup folder, a tape, or nowhere: it is created anew) and it is put in
// place; media recovery is left to the caller.
#include <filesystem>
#include <string>

#include "recovery/backup_preset.h"
#include "recovery/recovery_db.h"
#include "recovery/tape_progress_link.h"
#include "recovery/tape_targets.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

// Restores the chosen tape backup's copy of the data file under the file
// counter window, to the data file's own name whatever case the tape records
// it in; returns true when it was written, false after message 11.
bool RestoreFromTape(TblsBackupChoice& choice, RecoveryPorts& ports, ui::Window* owner) {
    ui::UserPort* user = ui::CurrentUser();
    std::unique_ptr<TapeProgressWindow> window = ports.ShowTapeProgress(owner);
    uint32_t rc = media::kTapeNoInterface;
    if (choice.m_tape) {
        choice.m_tape->m_fnTarget = OnlyOver({choice.m_strFileName});
        CTapeProgressLink link(*choice.m_tape, *window);
        link.NextFile();
        if (user) user->BusyOn();
        rc = choice.m_tape->RestoreBackup(media::KindDataFile, choice.m_strFolder, nullptr);
        if (user) user->BusyOff();
    }
    window.reset();
    if (rc == 0) return true;
    if (user) user->ShowMessage(owner, ids::kMsgTapeRestoreFailed, ui::kMbIconExclamation);
    return false;
}

}  // namespace

bool CRecoveryDb::RestoreDataFile(const std::string& file, bool shutDownFirst) {
    std::string location = ReadBackupPreset(kKeyDataFileBackup);
    if (location.empty()) location = ReadBackupPreset(kKeyFullBackup);
    TblsBackupChoice choice;
    choice.m_nSource = IsTapeName(location) ? SourceTape : SourceFolder;
    choice.m_strFileName = file;
    choice.m_strFolder = std::move(location);
    choice.m_bMayRecreate = !FileExists(file);
    if (!Ports().ChooseDataFileBackup(m_pOwner, choice)) return false;
    ui::UserPort* user = ui::CurrentUser();
    // The instance refuses to create a file that is in place, and stopping it
    // first would end other users' sessions for nothing: refused before that.
    if (choice.m_nSource == SourceRecreate && FileExists(file)) {
        if (user)
            user->ShowMessage(m_pOwner, ids::kMsgDataFileInPlace, ui::kMbIconExclamation, {file});
        return false;
    }
    if (shutDownFirst && !ShutDownForRestore()) return false;

    switch (choice.m_nSource) {
        case SourceTape:
            if (!RestoreFromTape(choice, Ports(), m_pOwner)) return false;
            RememberPutBack({file}, choice.m_tape ? choice.m_tape->m_strDeviceName : std::string(),
                            choice.m_strChosenBackup);
            return true;
        case SourceRecreate:
            return CreateDataFile(file);
        default:
            break;
    }
    if (!FileExists(choice.m_strSavedCopy)) {
        if (user)
            user->ShowMessage(m_pOwner, ids::kMsgSavedCopyGone, ui::kMbIconExclamation,
                              {choice.m_strSavedCopy});
        return false;
    }
    // A copy that fails is reported here rather than left for media recovery
    // to meet as a missing or damaged file, which would not say why.
    if (!CopySavedFile(choice.m_strSavedCopy, file)) {
        if (user)
            user->ShowMessage(m_pOwner, ids::kMsgDataFileCopyFailed, ui::kMbIconExclamation,
                              {choice.m_strSavedCopy, file});
        return false;
    }
    RememberPutBack({file}, std::filesystem::path(choice.m_strSavedCopy).parent_path().string(),
                    choice.m_strChosenBackup);
    return true;
}

}  // namespace recovery
