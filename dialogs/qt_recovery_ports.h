// The recovery operations' windows on Qt: the three backup selection
// dialogs, the two progress windows and the painted wait.
#pragma once

#include <functional>

#include "media/tape_drive.h"
#include "recovery/recovery_ports.h"
#include "recovery/run_state.h"

class QWidget;

namespace dialogs {

class CBackupSelectionDlg;

class CQtRecoveryPorts : public recovery::RecoveryPorts {
  public:
    // The progress windows count in state's running total and file counter.
    explicit CQtRecoveryPorts(recovery::RunState& state) : m_state(state) {}

    bool ChooseFullBackup(ui::Window* owner, recovery::FullBackupChoice& choice) override;
    bool ChooseControlFileBackup(ui::Window* owner, recovery::CntlBackupChoice& choice) override;
    bool ChooseDataFileBackup(ui::Window* owner, recovery::TblsBackupChoice& choice) override;
    std::unique_ptr<recovery::ProgressWindow> ShowProgress(ui::Window* owner,
                                                           uint64_t total) override;
    std::unique_ptr<recovery::TapeProgressWindow> ShowTapeProgress(ui::Window* owner) override;
    void Wait(int ms) override;

    // Makes the selection dialogs open their tape drives through opener.
    void SetTapeOpener(media::TapeOpener opener) { m_tapeOpener = std::move(opener); }
    // Called with a progress window just before it goes (a restore copies
    // without the event loop running, so an onlooker sees it only so).
    using ProgressFarewell = std::function<void(QWidget* window)>;
    // Makes farewell (empty: nothing) see each progress window before it goes.
    void SetProgressFarewell(ProgressFarewell farewell) { m_farewell = std::move(farewell); }

  private:
    // Runs dlg marking the run's damaged backups; returns true on OK, its choice filled.
    bool RunChoice(CBackupSelectionDlg& dlg);

    recovery::RunState& m_state;
    media::TapeOpener m_tapeOpener = platform::OpenTapeDevice;
    ProgressFarewell m_farewell;
};

}  // namespace dialogs
