// How the restore and recovery operations reach the user beyond messages,
// questions and the password prompt (ui/user_port.h): the three backup
// selection dialogs, the two progress windows and a wait that keeps the
// windows painted. The Qt dialogs implement these interfaces; tests put a
// scripted stand-in in their place. Qt-free on purpose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/tape_drive.h"
#include "recovery/run_state.h"
#include "ui/user_port.h"

namespace recovery {

// The medium a selection dialog returns.
enum class BackupSource {
    kTape,      // from a tape drive
    kFolder,    // from a backup folder on disk
    kRecreate,  // no backup: re-create instead (control-file and data-file choices only)
};

// What every selection dialog gets and gives back: the medium, the tape drive
// it leaves open and the chosen backup.
struct BackupChoice {
    // In: the folder or tape drive name to preselect. Out: the date of the chosen
    // tape backup (tape); the full restore's folder text without trailing spaces
    // (folder; the other choices leave it unchanged).
    std::string m_strFolder;
    BackupSource m_source =
        BackupSource::kFolder;  // in: tape or folder; out: any source the dialog offers
    // Out (tape): the dialog's drive, open on the chosen drive; closed when the choice goes.
    std::unique_ptr<media::CTapeDrive> m_tape;
    // Out: the chosen backup: its folder or tape drive name and its date text
    // (a folder backup's description, a tape backup's date).
    BackupRef m_backup;
};

// What the full restore gives the full backup dialog and gets back from it.
struct FullBackupChoice : BackupChoice {
    // In: the database's three lists (they outlive the choice).
    const std::vector<std::string>* m_pDataFiles = nullptr;
    const std::vector<std::string>* m_pLogFiles = nullptr;
    const std::vector<std::string>* m_pCtlFiles = nullptr;
    // Out (folder): the saved copy of each file, index for index with the lists;
    // empty text where the backup holds none.
    std::vector<std::string> m_arrDataSrc;
    std::vector<std::string> m_arrLogSrc;
    std::vector<std::string> m_arrCtlSrc;
    // Out (folder): the files the backup holds copies of that none of the lists
    // name; they are not put back.
    std::vector<std::string> m_arrNotListed;
};

// What the control-file restore gives the control file backup dialog and gets back.
struct CntlBackupChoice : BackupChoice {
    const std::vector<std::string>* m_pCtlFiles = nullptr;  // in
    // Out (folder): the saved copy of each control file at that file's position;
    // empty text where the backup has none; may be shorter than the list, or empty.
    std::vector<std::string> m_arrCtlSrc;
};

// What the data-file restore gives the data file backup dialog and gets back.
struct TblsBackupChoice : BackupChoice {
    std::string m_strFileName;  // in: the data file, as in the data-file list
    // In: the data file is missing, so creating it anew is offered; a file in
    // place is restored from a backup, never created over.
    bool m_bMayRecreate = true;
    std::string m_strSavedCopy;  // out (folder): the saved copy of the data file
};

// The progress window of a copy from a backup folder, as the restore steps it.
// It goes away when the owner drops it.
class ProgressWindow {
  public:
    virtual ~ProgressWindow() = default;
    // Shows the file about to be copied and the new percentage; size 0 only
    // resets the run-wide running total.
    virtual void Step(const std::string& source, const std::string& target, uint64_t size) = 0;
    // Moves the bar on inside the file of the last step, bytesDone of it copied;
    // called at most every 100 ms.
    virtual void Advance(uint64_t bytesDone) = 0;
};

// The file counter window of a restore from tape.
class TapeProgressWindow {
  public:
    virtual ~TapeProgressWindow() = default;
    // Adds 1 to the run-wide file counter and shows it.
    virtual void NextFile() = 0;
    // Shows bytesDone of fileSize bytes of the current file restored; called at
    // most every 100 ms.
    virtual void Advance(uint64_t bytesDone, uint64_t fileSize) = 0;
};

// The windows of the restores, as the operations see them.
class RecoveryPorts {
  public:
    virtual ~RecoveryPorts() = default;
    // Runs the full backup dialog over owner; returns true on OK, with the out members set.
    [[nodiscard]] virtual bool ChooseFullBackup(ui::Window* owner, FullBackupChoice& choice) = 0;
    // Runs the control file backup dialog over owner; returns true on OK.
    [[nodiscard]] virtual bool ChooseControlFileBackup(ui::Window* owner,
                                                       CntlBackupChoice& choice) = 0;
    // Runs the data file backup dialog over owner; returns true on OK.
    [[nodiscard]] virtual bool ChooseDataFileBackup(ui::Window* owner,
                                                    TblsBackupChoice& choice) = 0;
    // Creates and shows the progress window of a copy of total bytes; returns it.
    virtual std::unique_ptr<ProgressWindow> ShowProgress(ui::Window* owner, uint64_t total) = 0;
    // Creates and shows the file counter window of a tape restore; returns it.
    virtual std::unique_ptr<TapeProgressWindow> ShowTapeProgress(ui::Window* owner) = 0;
    // Waits ms milliseconds with the windows kept painted (no user input taken).
    virtual void Wait(int ms) = 0;
};

}  // namespace recovery
