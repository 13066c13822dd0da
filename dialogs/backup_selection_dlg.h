// What the three backup selection dialogs share: the tape drive list, the
// preset medium, the folder and tape choices (and the re-create choice where
// the template has one), reading a folder's catalog or a tape into the
// date-ordered list, Browse, Help, and OK's source and line. Each dialog
// states its catalog rule, its tape kind and what OK takes from a folder.
#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/backup_combo.h"
#include "media/backup_catalog.h"
#include "media/backup_entry.h"
#include "media/tape_drive.h"
#include "recovery/recovery_ports.h"
#include "ui/dialog.h"

namespace dialogs {

// The name the dialog's own tape drive object starts with.
inline constexpr char kFirstTapeDevice[] = "\\\\.\\tape0";

class CBackupSelectionDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Builds on template templateId with Help at helpTopic; opener opens the
    // tape drives (the platform's unless a test gives its own).
    CBackupSelectionDlg(int templateId, int helpTopic, QWidget* parent, media::TapeOpener opener);
    ~CBackupSelectionDlg() override;

    CBackupCombo m_comboBackup;
    // In: the folder or tape drive name to preselect; out: as each dialog says.
    std::string m_strFolder;
    int m_nSource = recovery::SourceFolder;  // in: tape or folder; out: the choice
    // The dialog's drive; after OK from tape it is open on the chosen drive.
    std::unique_ptr<media::CTapeDrive> m_tape;
    // In: the backups found damaged in this run (may be null): marked in the
    // list and not preset. Out: the chosen backup, its place and date text.
    const std::vector<recovery::BackupRef>* m_pDamaged = nullptr;
    recovery::BackupRef m_backup;

  protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::CDataExchange& dx) override;
    void OnOK() override;

    // Returns true when the dialog offers re-creating instead of a backup (radio 145).
    virtual bool HasRecreateChoice() const { return false; }
    // Empties what the dialog keeps per line of the backup list; returns nothing.
    virtual void ClearLines() = 0;
    // Returns the backups the dialog offers from catalog, in the order its rule gives.
    virtual std::vector<media::CBackupEntry> SelectBackups(
        const media::CBackupCatalog& catalog) const = 0;
    // Keeps what the dialog needs of entry for the line just inserted at index; returns nothing.
    virtual void InsertLine(int index, media::CBackupEntry entry) = 0;
    // Reads the tape's catalog for the dialog's kind of backup; returns 0 or the failing code.
    virtual uint32_t ReadTapeCatalog(media::CTapeDrive& tape) const = 0;
    // Takes the folder result of OK for line (1 or more); returns nothing.
    virtual void TakeFolderResult(int line) = 0;
    // Returns the string that says why the list is empty: no backup of the dialog's kind in
    // the folder, or on the tape.
    virtual unsigned NoBackupNote(bool onTape) const = 0;

    // Inserts value into lines at index (at the end when index is past it), so that
    // per-line data stays index for index with the list; returns nothing.
    template <class T>
    static void InsertAt(std::vector<T>& lines, int index, T value) {
        const auto at = std::min(static_cast<std::size_t>(std::max(index, 0)), lines.size());
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(value));
    }

    // Rebuilds the list from the catalog of the folder in edit 169; returns nothing.
    void ScanFolder();
    // Reads the tape in the drive chosen in list 186 into the list; returns nothing.
    void ScanTape();

  private:
    // Adds the line of a backup at place with description text (a tape
    // date or a catalog description), marked when the backup is damaged;
    // returns its index or ui::kCbErr.
    int AddBackupLine(const std::string& place, const std::string& text);
    // Selects line 0 unless the newest backup is damaged: then the newest
    // backup that is not (line 0 when every one is); returns nothing.
    void SelectPreset(const std::string& place);
    // Lists the drives from TAPE0 up to the first that does not open, the first selected;
    // returns how many.
    int ListTapeDrives();
    // Shows string id under the backup list (nothing for 0); returns nothing.
    void ShowListNote(unsigned id);
    void OnSourceFolder();
    // The user chose the folder: OnSourceFolder, then the focus into the folder field.
    void OnFolderChosen();
    void OnSourceTape();
    void OnSourceRecreate();
    void OnBrowse();
    void OnHelp();
    // Returns the window a message goes over: the dialog once it shows, its
    // parent (the program's window) while it is still being set up.
    ui::Window* MessageOwner();
    // Shows message id with the exclamation icon and clears the drive selection.
    void TapeFailed(unsigned id);

    int m_nHelpTopic;
    media::TapeOpener m_opener;
    // The description or date of each line, unmarked; element 0 is empty text.
    std::vector<std::string> m_arrLineDates;
    std::string m_strReportedCatalog;  // the unreadable catalog last reported
};

// Returns text without its trailing space characters (only " ").
QString WithoutTrailingSpaces(QString text);

}  // namespace dialogs
