// What the three backup selection dialogs share: the tape drive list, the
// preset medium, the folder and tape choices (and the re-create choice where
// the template has one), the date-ordered list of a folder's or a tape's
// backups as the shared backup-list rules give them, Browse, Help, and OK's
// source and line. Each dialog fills the choice of its restore: it names its
// request, the note of an empty list and what OK takes from a folder's backup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/backup_combo.h"
#include "media/tape_drive.h"
#include "recovery/backup_choices.h"
#include "recovery/recovery_ports.h"
#include "ui/dialog.h"

namespace dialogs {

class CBackupSelectionDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template templateId with Help at helpTopic, to fill choice (which
    // outlives the dialog); opener opens the tape drives (the platform's unless a
    // test gives its own).
    CBackupSelectionDlg(int templateId, int helpTopic, QWidget* parent, media::TapeOpener opener,
                        recovery::BackupChoice& choice);
    ~CBackupSelectionDlg() override;

    // Returns the choice the dialog reads its preset from and OK fills.
    recovery::BackupChoice& Choice() { return m_choice; }

    CBackupCombo m_comboBackup;
    // The backup of each line, its text unmarked (a tape line has only its
    // date); element 0 (line 0, the newest) is empty.
    std::vector<recovery::FolderBackup> m_arrLines;
    // In: the backups found damaged in this run (may be null): marked in the
    // list and not preset.
    const std::vector<recovery::BackupRef>* m_pDamaged = nullptr;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange& dx) override;
    void OnOK() override;

    // Returns true when the dialog offers re-creating instead of a backup (radio 145).
    virtual bool HasRecreateChoice() const { return false; }
    // Returns the kind of backup the dialog offers and the files its restore works on.
    virtual recovery::BackupRequest Request() const = 0;
    // Puts what OK takes from backup of folder into the choice.
    virtual void TakeFolderBackup(const std::string& folder,
                                  const recovery::FolderBackup& backup) = 0;
    // Returns the string that says why the list is empty: no backup of the dialog's kind in
    // the folder, or on the tape.
    virtual unsigned NoBackupNote(bool onTape) const = 0;

    // Rebuilds the list from the catalog of the folder in edit 169.
    void ScanFolder();
    // Reads the tape in the drive chosen in list 186 into the list.
    void ScanTape();

  private:
    // Empties the list and the lines kept beside it.
    void ClearList();
    // Adds line 0 and a line for each of backups (newest first) at place, each
    // marked when the backup is damaged, and selects the preset.
    void FillList(const std::string& place, std::vector<recovery::FolderBackup> backups);
    // Tells of a catalog in folder that is there but cannot be read whole (cause, an errno
    // value), once for each catalog while the dialog is open.
    void ReportUnreadableCatalog(const std::string& folder, int cause);
    // Lists the drives from TAPE0 up to the first that does not open, the first selected;
    // returns how many.
    int ListTapeDrives();
    // Shows string id under the backup list (nothing for 0).
    void ShowListNote(unsigned id);
    void OnSourceFolder();
    // The user chose the folder: OnSourceFolder, then the focus into the folder field.
    void OnFolderChosen();
    void OnSourceTape();
    void OnSourceRecreate();
    void OnBrowse();
    void OnHelp();
    // Returns the source the radio buttons choose.
    recovery::BackupSource CheckedSource();
    // Returns the window a message goes over: the dialog once it shows, its
    // parent (the program's window) while it is still being set up.
    ui::Window* MessageOwner();
    // Shows message id with the exclamation icon and clears the drive selection.
    void TapeFailed(unsigned id);

    recovery::BackupChoice& m_choice;
    int m_nHelpTopic;
    media::TapeOpener m_opener;
    // The dialog's drive; OK from tape hands it, open on the chosen drive, to the choice.
    std::unique_ptr<media::CTapeDrive> m_tape;
    std::string m_strReportedCatalog;  // the unreadable catalog last reported
};

}  // namespace dialogs
