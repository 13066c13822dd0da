/*
 * Drives the choice of a backup from a folder or a tape, or of re-creating, and writes the result
 * into the caller's choice. Choosing a folder or tape, typing a path or picking a drive leads to
 * ScanFolder or ScanTape, which empty the list, fetch what matches the derived class's Request and
 * pass it to FillList. The combo box and m_arrLines must stay in step, index for index, because
 * OnOK finds the backup by the selected line. The scans also decide whether OK is enabled.
 */
#include "dialogs/backup_selection_dlg.h"

#include <cstring>
#include <utility>

#include "dialogs/folder_dialog.h"
#include "recovery/damaged_backups.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace dialogs {

// m_tape is built from m_opener, not from opener, which has been moved from by then. This relies
// on m_opener being declared before m_tape in the class.
CBackupSelectionDlg::CBackupSelectionDlg(int templateId, int helpTopic, QWidget* parent,
                                         media::TapeOpener opener, recovery::BackupChoice& choice)
    : ui::CDialog(templateId, parent),
      m_choice(choice),
      m_nHelpTopic(helpTopic),
      m_opener(std::move(opener)),
      m_tape(std::make_unique<media::CTapeDrive>(std::string(recovery::kTapeDevicePrefix) + "TAPE0",
                                                 m_opener)) {
    // The folder radio goes to OnFolderChosen, so only a user's click moves the focus;
    // OnInitDialog calls OnSourceFolder directly.
    static constexpr ui::NotifyEntry<CBackupSelectionDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdSourceRecreate, &CBackupSelectionDlg::OnSourceRecreate},
        {ui::Notify::kClicked, ids::kIdBrowse, &CBackupSelectionDlg::OnBrowse},
        {ui::Notify::kTextChange, ids::kIdBackupFolder, &CBackupSelectionDlg::ScanFolder},
        {ui::Notify::kClicked, ids::kIdSourceFolder, &CBackupSelectionDlg::OnFolderChosen},
        {ui::Notify::kClicked, ids::kIdSourceTape, &CBackupSelectionDlg::OnSourceTape},
        {ui::Notify::kSelChange, ids::kIdTapeDrives, &CBackupSelectionDlg::ScanTape},
        {ui::Notify::kClicked, ids::kIdHelp, &CBackupSelectionDlg::OnHelp},
    };
    SetNotifyTable<CBackupSelectionDlg>(kTable);
}

CBackupSelectionDlg::~CBackupSelectionDlg() = default;

void CBackupSelectionDlg::DoDataExchange(ui::CDataExchange& dx) {
    // Until this has run, m_comboBackup wraps no control. Nothing is done on saving, since OnOK
    // reads the selection itself.
    if (!dx.Saving()) m_comboBackup = CBackupCombo(Combo(ids::kIdBackupList).Control());
}

int CBackupSelectionDlg::ListTapeDrives() {
    ui::CComboBox drives = Combo(ids::kIdTapeDrives);
    drives.ResetContent();
    const std::vector<std::string> names = recovery::ListTapeDrives(m_opener);
    for (const std::string& name : names) drives.AddString(QString::fromStdString(name));
    // A drive is always chosen, so that choosing Tape reads it at once.
    if (!names.empty()) drives.SetCurSel(0);
    // A count of 0 makes OnInitDialog switch the tape choice off.
    return static_cast<int>(names.size());
}

bool CBackupSelectionDlg::OnInitDialog() {
    // Has to come before the scans below, which fill m_comboBackup.
    ui::CDialog::OnInitDialog();
    const QString preset = QString::fromStdString(m_choice.m_strFolder);
    if (ListTapeDrives() == 0) {
        EnableDlgItem(ids::kIdSourceTape, false);
        EnableDlgItem(ids::kIdTapeChoiceLabel, false);
        CheckDlgButton(ids::kIdSourceTape, 0);
        CheckDlgButton(ids::kIdSourceFolder, 1);
        // A tape preset names a drive, not a folder, so it is kept out of the folder field when
        // there is no drive to select.
        if (m_choice.m_source != recovery::BackupSource::kTape)
            SetDlgItemText(ids::kIdBackupFolder, preset);
        OnSourceFolder();
    } else if (m_choice.m_source == recovery::BackupSource::kTape) {
        CheckDlgButton(ids::kIdSourceFolder, 0);
        CheckDlgButton(ids::kIdSourceTape, 1);
        ui::CComboBox drives = Combo(ids::kIdTapeDrives);
        // With TAPE0 and TAPE1 listed, a preset of TAPE1 selects index 1; one that is not listed
        // falls back to index 0.
        const int found = drives.FindStringExact(-1, preset);
        drives.SetCurSel(found == ui::kCbErr ? 0 : found);
        OnSourceTape();
    } else {
        CheckDlgButton(ids::kIdSourceTape, 0);
        CheckDlgButton(ids::kIdSourceFolder, 1);
        SetDlgItemText(ids::kIdBackupFolder, preset);
        // Scans by itself, so the list and OK are also set when an empty preset leaves the field's
        // text unchanged.
        OnSourceFolder();
    }
    return true;
}

void CBackupSelectionDlg::OnSourceFolder() {
    EnableDlgItem(ids::kIdTapeDrives, false);
    EnableDlgItem(ids::kIdBackupFolder, true);
    EnableDlgItem(ids::kIdBrowse, true);
    EnableDlgItem(ids::kIdBackupList, true);
    CheckDlgButton(ids::kIdSourceTape, 0);
    CheckDlgButton(ids::kIdSourceRecreate, 0);
    // Comes last because the scan sets OK afresh, which OnSourceRecreate may have left enabled
    // over an empty list.
    ScanFolder();
}

void CBackupSelectionDlg::OnFolderChosen() {
    OnSourceFolder();
    // The folder radio's mnemonic is the field's too: choosing the folder puts the cursor
    // where the folder is typed.
    if (QWidget* folder = GetDlgItem(ids::kIdBackupFolder); folder && folder->isEnabled())
        folder->setFocus(Qt::ShortcutFocusReason);
}

void CBackupSelectionDlg::OnSourceTape() {
    EnableDlgItem(ids::kIdTapeDrives, true);
    EnableDlgItem(ids::kIdBackupList, true);
    EnableDlgItem(ids::kIdBackupFolder, false);
    EnableDlgItem(ids::kIdBrowse, false);
    CheckDlgButton(ids::kIdSourceFolder, 0);
    CheckDlgButton(ids::kIdSourceRecreate, 0);
    ScanTape();
}

void CBackupSelectionDlg::ShowListNote(unsigned id) {
    SetDlgItemText(ids::kIdBackupListNote, id == 0 ? QString() : ui::FormatMessage(id));
}

void CBackupSelectionDlg::OnSourceRecreate() {
    ShowListNote(0);
    EnableDlgItem(ids::kIdBrowse, false);
    EnableDlgItem(ids::kIdBackupFolder, false);
    ClearList();
    EnableDlgItem(ids::kIdBackupList, false);
    EnableDlgItem(ids::kIdTapeDrives, false);
    // Re-creating needs no backup, and OnOK returns for it before looking at the list, so OK is
    // enabled although the list is empty.
    EnableDlgItem(ids::kIdOk, true);
    CheckDlgButton(ids::kIdSourceFolder, 0);
    CheckDlgButton(ids::kIdSourceTape, 0);
}

// Both are emptied together: a line left without its element, or the reverse, would make OnOK take
// the wrong backup.
void CBackupSelectionDlg::ClearList() {
    m_comboBackup.ResetContent();
    m_arrLines.clear();
}

void CBackupSelectionDlg::FillList(const std::string& place,
                                   std::vector<recovery::FolderBackup> backups) {
    const int latest = m_comboBackup.AddDateSorted(ui::FormatMessage(ids::kMsgLatestBackup));
    m_comboBackup.SetCurSel(latest);
    m_arrLines.emplace_back();
    std::vector<std::string> dates;  // newest first, as the list shows them from line 1
    for (recovery::FolderBackup& backup : backups) {
        // A backup is known by its place and unmarked text, the same pair OnOK stores in m_backup:
        // the folder without trailing spaces, or the drive name, and the backup's text.
        const bool damaged =
            m_pDamaged != nullptr && recovery::IsDamagedBackup(*m_pDamaged, place, backup.text);
        const QString text = damaged ? ui::FormatMessage(ids::kStrDamagedBackup, {backup.text})
                                     : QString::fromStdString(backup.text);
        // The lines come newest first: each goes below the last.
        if (m_comboBackup.AddDateSorted(text) == ui::kCbErr) continue;
        // Reached only once the line is in the control, so a line that could not be added shifts
        // no index. The text is copied here before backup is moved from.
        dates.push_back(backup.text);
        m_arrLines.push_back(std::move(backup));
    }
    const std::size_t preset =
        m_pDamaged ? recovery::PresetBackup(*m_pDamaged, place, dates) : std::size_t{0};
    // Line 0 stands for the newest backup, line 1.
    m_comboBackup.SetCurSel(preset == 0 ? 0 : static_cast<int>(preset) + 1);
}

void CBackupSelectionDlg::ReportUnreadableCatalog(const std::string& folder, int cause) {
    // The folder is read again as it is typed: each catalog is reported once.
    const std::string catalog = recovery::FolderCatalogPath(folder);
    if (m_strReportedCatalog == catalog) return;
    // Stored before the message shows, so that a scan of the same folder while the box is open
    // would not bring up a second one.
    m_strReportedCatalog = catalog;
    if (ui::UserPort* user = ui::CurrentUser())
        user->ShowMessage(this, ids::kMsgCatalogUnreadable, ui::kMbIconExclamation,
                          {catalog, std::strerror(cause)});
}

void CBackupSelectionDlg::ScanFolder() {
    ClearList();
    ShowListNote(0);
    const QString text = GetDlgItemText(ids::kIdBackupFolder);
    const std::string folder = text.toStdString();
    if (!recovery::FolderHasCatalog(folder)) {
        EnableDlgItem(ids::kIdOk, false);
        // An empty list says why; a field not filled in yet needs no word.
        if (!text.trimmed().isEmpty()) ShowListNote(ids::kStrNoCatalogInFolder);
        return;
    }
    // A catalog that is there but cannot be read whole would offer nothing,
    // or only some of its backups, without a word.
    if (const int cause = recovery::FolderCatalogReadError(folder); cause != 0) {
        EnableDlgItem(ids::kIdOk, false);
        ReportUnreadableCatalog(folder, cause);
        return;
    }
    std::vector<recovery::FolderBackup> backups = recovery::ListFolderBackups(folder, Request());
    if (backups.empty())
        ShowListNote(NoBackupNote(false));
    else
        FillList(recovery::WithoutTrailingSpaces(folder), std::move(backups));
    EnableDlgItem(ids::kIdOk, m_comboBackup.GetCount() > 0);
}

ui::Window* CBackupSelectionDlg::MessageOwner() {
    // Read at once when the dialog opens on a tape, before it shows: a box
    // over a window not yet shown would open at the corner of the screen.
    if (isVisible()) return this;
    // Gives null when there is no parent or the parent is not a ui::Window.
    return dynamic_cast<ui::Window*>(parentWidget());
}

void CBackupSelectionDlg::TapeFailed(unsigned id) {
    if (ui::UserPort* user = ui::CurrentUser())
        user->ShowMessage(MessageOwner(), id, ui::kMbIconExclamation);
    // With no drive selected, picking the same drive again is a change of selection and reads the
    // tape once more.
    Combo(ids::kIdTapeDrives).SetCurSel(-1);
}

void CBackupSelectionDlg::ScanTape() {
    // Disabled first, so that each early return below leaves OK off.
    EnableDlgItem(ids::kIdOk, false);
    ClearList();
    ShowListNote(0);
    const std::string drive = Combo(ids::kIdTapeDrives).GetWindowText().toStdString();
    if (drive.empty()) return;

    // A dialog that handed its drive over to a choice reads with a new one.
    if (!m_tape)
        m_tape = std::make_unique<media::CTapeDrive>(
            std::string(recovery::kTapeDevicePrefix) + "TAPE0", m_opener);
    std::vector<std::string> dates;
    unsigned failed = 0;
    {
        // The inner block ends the busy state before any message box opens.
        ui::BusyScope busy(ui::UserOrSilent());
        failed = recovery::ListTapeBackups(*m_tape, drive, Request(), dates);
    }
    // failed is 0 or a message id. Damage after some whole backups is the one failure that goes on
    // to fill the list; the others leave it empty.
    if (failed != 0 && failed != ids::kMsgTapeDamagedAfter) return TapeFailed(failed);

    std::vector<recovery::FolderBackup> backups;
    for (std::string& date : dates) backups.push_back({std::move(date), {}, {}});
    if (backups.empty())
        ShowListNote(NoBackupNote(true));
    else
        FillList(drive, std::move(backups));
    EnableDlgItem(ids::kIdOk, m_comboBackup.GetCount() > 0);
    // The backups read whole before the damage are offered; the damage is said.
    if (failed != 0) {
        // The list and OK are ready before this box opens. The date comes from the drive because
        // the strings in dates were moved into backups above.
        if (ui::UserPort* user = ui::CurrentUser())
            user->ShowMessage(MessageOwner(), ids::kMsgTapeDamagedAfter, ui::kMbIconExclamation,
                              {m_tape->m_arrDates.back()});
    }
}

void CBackupSelectionDlg::OnBrowse() {
    const QString current = GetDlgItemText(ids::kIdBackupFolder);
    CFolderDialog picker(current.toStdString(), this);
    if (picker.DoModal() != ui::kIdOk) return;
    const QString chosen = QString::fromStdString(picker.m_strFolder);
    // Setting the same text would raise no change, so the folder is scanned directly, which also
    // picks up a catalog altered meanwhile.
    if (chosen == current)
        ScanFolder();
    else
        SetDlgItemText(ids::kIdBackupFolder, chosen);  // the change rebuilds the list
}

void CBackupSelectionDlg::OnHelp() {
    ui::AppContext* context = ui::CurrentApp();
    if (ui::App() && context)
        ui::App()->Help().Open(QString::fromStdString(context->HelpFile()), m_nHelpTopic);
}

// The re-create radio is not read: re-creating is what remains when neither other radio is checked
// and the dialog offers it. Without that offer the folder is the default.
recovery::BackupSource CBackupSelectionDlg::CheckedSource() {
    if (IsDlgButtonChecked(ids::kIdSourceTape)) return recovery::BackupSource::kTape;
    if (!IsDlgButtonChecked(ids::kIdSourceFolder) && HasRecreateChoice())
        return recovery::BackupSource::kRecreate;
    return recovery::BackupSource::kFolder;
}

void CBackupSelectionDlg::OnOK() {
    const recovery::BackupSource source = CheckedSource();
    if (source == recovery::BackupSource::kRecreate) {
        m_choice.m_source = source;
        ui::CDialog::OnOK();
        return;
    }
    int line = m_comboBackup.GetCurSel();
    if (line < 0) return;
    if (line == 0) line = 1;  // line 0 stands for the newest backup, line 1
    const auto at = static_cast<size_t>(line);
    // Leaves the dialog open when the line has no backup behind it. The choice is written only
    // after this check, so a refused OK changes nothing in it.
    if (!m_comboBackup.GetLBText(line) || at >= m_arrLines.size()) return;
    // The line's own text without the damage mark: the tape date a restore looks up.
    const recovery::FolderBackup& backup = m_arrLines[at];
    m_choice.m_source = source;
    if (source == recovery::BackupSource::kTape) {
        // For tape this field receives the backup's date; the drive name goes into m_backup.
        m_choice.m_strFolder = backup.text;
        m_choice.m_backup = {Combo(ids::kIdTapeDrives).GetWindowText().toStdString(), backup.text};
        // Leaves m_tape null, which is why ScanTape makes a new drive when it finds none.
        m_choice.m_tape = std::move(m_tape);
    } else {
        const std::string folder = GetDlgItemText(ids::kIdBackupFolder).toStdString();
        // The derived class gets the folder as typed, while m_backup below holds it without
        // trailing spaces.
        TakeFolderBackup(folder, backup);
        m_choice.m_backup = {recovery::WithoutTrailingSpaces(folder), backup.text};
    }
    ui::CDialog::OnOK();
}

}  // namespace dialogs
