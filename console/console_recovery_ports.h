// The recovery operations' windows on a terminal: the three backup
// selections as numbered lists (newest first, starting where the dialogs
// start, under the same catalog rules), the progress lines and the wait.
// An unattended run takes each backup from the options instead of asking.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/console_context.h"
#include "media/tape_drive.h"
#include "recovery/backup_choices.h"
#include "recovery/recovery_ports.h"
#include "recovery/run_state.h"

namespace console {

// What a selection came to.
struct Selection {
    recovery::BackupSource source = recovery::BackupSource::kFolder;
    std::string folder;                   // folder: the folder chosen
    recovery::FolderBackup folderBackup;  // folder: the backup chosen
    std::string tapeDate;                 // tape: the date of the backup chosen
    recovery::BackupRef backup;           // where it lies and its date text
};

class ConsoleRecoveryPorts : public recovery::RecoveryPorts {
  public:
    // The progress lines count in state's running total and file counter; both outlive this.
    ConsoleRecoveryPorts(ConsoleContext& context, recovery::RunState& state)
        : m_context(context), m_state(state) {}

    bool ChooseFullBackup(ui::Window* owner, recovery::FullBackupChoice& choice) override;
    bool ChooseControlFileBackup(ui::Window* owner, recovery::CntlBackupChoice& choice) override;
    bool ChooseDataFileBackup(ui::Window* owner, recovery::TblsBackupChoice& choice) override;
    std::unique_ptr<recovery::ProgressWindow> ShowProgress(ui::Window* owner,
                                                           uint64_t total) override;
    std::unique_ptr<recovery::TapeProgressWindow> ShowTapeProgress(ui::Window* owner) override;
    void Wait(int ms) override;

    // Makes the selections open their tape drives through opener.
    void SetTapeOpener(media::TapeOpener opener) { m_tapeOpener = std::move(opener); }

    // Runs the selection of request (titled by template templateId) from the
    // preset source and folder or drive; returns true with selection and tape
    // (open on the drive after a tape choice) set, false when cancelled.
    bool Select(int templateId, const recovery::BackupRequest& request, bool canRecreate,
                recovery::BackupSource presetSource, const std::string& preset,
                std::unique_ptr<media::CTapeDrive>& tape, Selection& selection);

  private:
    // Runs the selection for choice and sets what the three choices share;
    // takeFolder puts a folder backup into it. Returns true on a choice.
    template <class Choice, class TakeFolder>
    bool ChooseInto(int templateId, const recovery::BackupRequest& request, bool canRecreate,
                    Choice& choice, TakeFolder takeFolder);
    // Returns the line of lines (dates or descriptions, newest first) that the
    // --backup option names (newest: the preset line), or -1 when none matches.
    int LineForOption(const std::vector<std::string>& lines, std::size_t preset) const;

    ConsoleContext& m_context;
    recovery::RunState& m_state;
    media::TapeOpener m_tapeOpener = platform::OpenTapeDevice;
};

}  // namespace console
