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

namespace {

// The device prefix a drive is listed without.
constexpr char kDevicePrefix[] = "\\\\.\\";
// More drives than any machine has: ends the list even when every name opens.
constexpr int kMaxTapeDrives = 100;

}  // namespace

QString WithoutTrailingSpaces(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

CBackupSelectionDlg::CBackupSelectionDlg(int templateId, int helpTopic, QWidget* parent,
                                         media::TapeOpener opener)
    : ui::CDialog(templateId, parent),
      m_tape(std::make_unique<media::CTapeDrive>(kFirstTapeDevice, opener)),
      m_nHelpTopic(helpTopic),
      m_opener(std::move(opener)) {
    static constexpr ui::NotifyEntry<CBackupSelectionDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdSourceRecreate, &CBackupSelectionDlg::OnSourceRecreate},
        {ui::Notify::kClicked, ids::kIdBrowse, &CBackupSelectionDlg::OnBrowse},
        {ui::Notify::kTextChange, ids::kIdBackupFolder, &CBackupSelectionDlg::ScanFolder},
        {ui::Notify::kClicked, ids::kIdSourceFolder, &CBackupSelectionDlg::OnFolderChosen},
        {ui::Notify::kClicked, ids::kIdSourceTape, &CBackupSelectionDlg::OnSourceTape},
        {ui::Notify::kSelChange, ids::kIdTapeDrives, &CBackupSelectionDlg::ScanTape},
        {ui::Notify::kClicked, ui::kIdHelpCommand, &CBackupSelectionDlg::OnHelp},
    };
    SetNotifyTable<CBackupSelectionDlg>(kTable);
}

CBackupSelectionDlg::~CBackupSelectionDlg() = default;

void CBackupSelectionDlg::DoDataExchange(ui::CDataExchange& dx) {
    if (!dx.Saving()) m_comboBackup = CBackupCombo(Combo(ids::kIdBackupList).Control());
}

int CBackupSelectionDlg::ListTapeDrives() {
    ui::CComboBox drives = Combo(ids::kIdTapeDrives);
    drives.ResetContent();
    media::CTapeDrive probe(kFirstTapeDevice, m_opener);
    int listed = 0;
    for (; listed < kMaxTapeDrives; ++listed) {
        const std::string name = kDevicePrefix + std::string("TAPE") + std::to_string(listed);
        probe.SetDeviceName(name);
        if (probe.Open() != 0) break;
        drives.AddString(QString::fromStdString(name.substr(sizeof(kDevicePrefix) - 1)));
        probe.Close();
    }
    // A drive is always chosen, so that choosing Tape reads it at once.
    if (listed > 0) drives.SetCurSel(0);
    return listed;
}

bool CBackupSelectionDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    const QString preset = QString::fromStdString(m_strFolder);
    if (ListTapeDrives() == 0) {
        EnableDlgItem(ids::kIdSourceTape, false);
        EnableDlgItem(ids::kIdTapeChoiceLabel, false);
        CheckDlgButton(ids::kIdSourceTape, 0);
        CheckDlgButton(ids::kIdSourceFolder, 1);
        if (m_nSource != recovery::SourceTape) SetDlgItemText(ids::kIdBackupFolder, preset);
        OnSourceFolder();
    } else if (m_nSource == recovery::SourceTape) {
        CheckDlgButton(ids::kIdSourceFolder, 0);
        CheckDlgButton(ids::kIdSourceTape, 1);
        ui::CComboBox drives = Combo(ids::kIdTapeDrives);
        const int found = drives.FindStringExact(-1, preset);
        drives.SetCurSel(found == ui::kCbErr ? 0 : found);
        OnSourceTape();
    } else {
        CheckDlgButton(ids::kIdSourceTape, 0);
        CheckDlgButton(ids::kIdSourceFolder, 1);
        SetDlgItemText(ids::kIdBackupFolder, preset);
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
    m_comboBackup.ResetContent();
    ClearLines();
    m_arrLineDates.clear();
    EnableDlgItem(ids::kIdBackupList, false);
    EnableDlgItem(ids::kIdTapeDrives, false);
    EnableDlgItem(ids::kIdOk, true);
    CheckDlgButton(ids::kIdSourceFolder, 0);
    CheckDlgButton(ids::kIdSourceTape, 0);
}

void CBackupSelectionDlg::ScanFolder() {
    m_comboBackup.ResetContent();
    ClearLines();
    m_arrLineDates.clear();
    ShowListNote(0);
    const QString folder = GetDlgItemText(ids::kIdBackupFolder);
    const media::CBackupCatalog catalog(folder.toStdString());
    if (!catalog.Exists()) {
        EnableDlgItem(ids::kIdOk, false);
        // An empty list says why; a field not filled in yet needs no word.
        if (!folder.trimmed().isEmpty()) ShowListNote(ids::kStrNoCatalogInFolder);
        return;
    }
    // A catalog that is there but cannot be read whole would offer nothing,
    // or only some of its backups, without a word: it is reported, once for
    // each catalog while the dialog is open (the folder is rescanned as it is typed).
    if (const int cause = catalog.ReadError(); cause != 0) {
        EnableDlgItem(ids::kIdOk, false);
        if (m_strReportedCatalog != catalog.Path()) {
            m_strReportedCatalog = catalog.Path();
            if (ui::UserPort* user = ui::CurrentUser())
                user->ShowMessage(this, ids::kMsgCatalogUnreadable, ui::kMbIconExclamation,
                                  {catalog.Path(), std::strerror(cause)});
        }
        return;
    }
    std::vector<media::CBackupEntry> entries = SelectBackups(catalog);
    if (!entries.empty()) {
        const std::string place =
            WithoutTrailingSpaces(GetDlgItemText(ids::kIdBackupFolder)).toStdString();
        const int latest = m_comboBackup.AddDateSorted(ui::FormatMessage(ids::kMsgLatestBackup));
        m_comboBackup.SetCurSel(latest);
        InsertLine(latest, media::CBackupEntry{});
        InsertAt(m_arrLineDates, latest, std::string());
        for (media::CBackupEntry& entry : entries) {
            const int at = AddBackupLine(place, entry.m_strDescription);
            if (at != ui::kCbErr) InsertLine(at, std::move(entry));
        }
        SelectPreset(place);
    } else {
        ShowListNote(NoBackupNote(false));
    }
    EnableDlgItem(ids::kIdOk, m_comboBackup.GetCount() > 0);
}

int CBackupSelectionDlg::AddBackupLine(const std::string& place, const std::string& text) {
    const bool damaged =
        m_pDamaged != nullptr && recovery::IsDamagedBackup(*m_pDamaged, place, text);
    const int at = m_comboBackup.AddDateSorted(
        damaged ? ui::FormatMessage(ids::kStrDamagedBackup, {text}) : QString::fromStdString(text));
    if (at != ui::kCbErr) InsertAt(m_arrLineDates, at, text);
    return at;
}

void CBackupSelectionDlg::SelectPreset(const std::string& place) {
    // Line 0 stands for the newest backup, line 1; the dates begin at line 1.
    const std::vector<std::string> dates(m_arrLineDates.begin() + (m_arrLineDates.empty() ? 0 : 1),
                                         m_arrLineDates.end());
    const std::size_t newest =
        m_pDamaged ? recovery::PresetBackup(*m_pDamaged, place, dates) : std::size_t{0};
    m_comboBackup.SetCurSel(newest == 0 ? 0 : static_cast<int>(newest) + 1);
}

ui::Window* CBackupSelectionDlg::MessageOwner() {
    // Read at once when the dialog opens on a tape, before it shows: a box
    // over a window not yet shown would open at the corner of the screen.
    if (isVisible()) return this;
    return dynamic_cast<ui::Window*>(parentWidget());
}

void CBackupSelectionDlg::TapeFailed(unsigned id) {
    if (ui::UserPort* user = ui::CurrentUser())
        user->ShowMessage(MessageOwner(), id, ui::kMbIconExclamation);
    Combo(ids::kIdTapeDrives).SetCurSel(-1);
}

void CBackupSelectionDlg::ScanTape() {
    EnableDlgItem(ids::kIdOk, false);
    m_comboBackup.ResetContent();
    ClearLines();
    m_arrLineDates.clear();
    ShowListNote(0);
    const QString drive = Combo(ids::kIdTapeDrives).GetWindowText();
    if (drive.isEmpty()) return;

    m_tape->Close();
    m_tape->SetDeviceName(kDevicePrefix + drive.toStdString());
    if (m_tape->Open() != 0) return TapeFailed(ids::kMsgTapeOpenFailed);
    uint32_t rc = 0;
    {
        ui::BusyScope busy(ui::UserOrSilent());
        rc = m_tape->Prepare();
    }
    if (rc == platform::kTapeNoMediaInDrive) return TapeFailed(ids::kMsgNoTape);
    if (rc != 0) return TapeFailed(ids::kMsgTapePrepareFailed);
    if (!m_tape->HasBackupLabel()) return TapeFailed(ids::kMsgNoBackupLabel);
    {
        ui::BusyScope busy(ui::UserOrSilent());
        rc = ReadTapeCatalog(*m_tape);
    }
    // Damage with no backup whole before it leaves nothing to offer.
    if (rc != 0 && m_tape->m_arrDates.empty()) return TapeFailed(ids::kMsgTapeCatalogFailed);

    const std::string place = drive.toStdString();
    if (!m_tape->m_arrDates.empty()) {
        const int latest = m_comboBackup.AddDateSorted(ui::FormatMessage(ids::kMsgLatestBackup));
        m_comboBackup.SetCurSel(latest);
        InsertAt(m_arrLineDates, latest, std::string());
    }
    for (const std::string& date : m_tape->m_arrDates) (void)AddBackupLine(place, date);
    if (m_comboBackup.GetCount() > 0)
        SelectPreset(place);
    else
        ShowListNote(NoBackupNote(true));
    EnableDlgItem(ids::kIdOk, m_comboBackup.GetCount() > 0);
    // The backups read whole before the damage are offered; the damage is said.
    if (rc != 0) {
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

void CBackupSelectionDlg::OnOK() {
    int source = recovery::SourceFolder;
    if (IsDlgButtonChecked(ids::kIdSourceTape))
        source = recovery::SourceTape;
    else if (!IsDlgButtonChecked(ids::kIdSourceFolder) && HasRecreateChoice())
        source = recovery::SourceRecreate;

    if (source == recovery::SourceRecreate) {
        m_nSource = source;
        ui::CDialog::OnOK();
        return;
    }
    int line = m_comboBackup.GetCurSel();
    if (line < 0) return;
    if (line == 0) line = 1;  // line 0 stands for the newest backup, line 1
    const auto at = static_cast<size_t>(line);
    if (!m_comboBackup.GetLBText(line) || at >= m_arrLineDates.size()) return;
    // The line's own text without the damage mark: the tape date a restore looks up.
    const std::string& date = m_arrLineDates[at];
    m_nSource = source;
    if (source == recovery::SourceTape) {
        m_strFolder = date;
        m_backup = {Combo(ids::kIdTapeDrives).GetWindowText().toStdString(), date};
    } else {
        TakeFolderResult(line);
        m_backup = {WithoutTrailingSpaces(GetDlgItemText(ids::kIdBackupFolder)).toStdString(),
                    date};
    }
    ui::CDialog::OnOK();
}

}  // namespace dialogs
