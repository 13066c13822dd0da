/*
 * Drives one editable combo box over whichever of the caller's file lists the radio buttons
 * select. ShowList points m_pCurrent, and for log files m_pCurrentGroups, at that list and refills
 * the box; the selection, edit, add and remove handlers then work through these two pointers. A
 * row of the box and an element of the vector are taken to have the same index, so adding and
 * removing must change both alike. OnEditChange decides which button applies to the typed name,
 * and OnAdd relies on that decision.
 */
#include "app/db_files_dlg.h"

#include <QPushButton>
#include <algorithm>

#include "config/database_folder.h"
#include "config/db_file_lists.h"
#include "ui/application.h"
#include "ui/resource_ids.h"

namespace app {

namespace {
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// True for an empty text too, so OnEditChange tests for an empty group separately. Only ASCII
// digits pass, where QChar::isDigit would also accept digits of other scripts.
bool AllDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}  // namespace

CDbFilesDlg::CDbFilesDlg(QWidget* parent) : CDialog(ids::kDlgDbFiles, parent) {
    static constexpr ui::NotifyEntry<CDbFilesDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdShowDataFiles, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, ids::kIdShowLogFiles, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, ids::kIdShowCtlFiles, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, ids::kIdAddFile, &CDbFilesDlg::OnAdd},
        {ui::Notify::kClicked, ids::kIdRemoveFile, &CDbFilesDlg::OnRemove},
        {ui::Notify::kClicked, ids::kIdDefaultFiles, &CDbFilesDlg::OnDefaults},
        {ui::Notify::kSelChange, ids::kIdFileList, &CDbFilesDlg::OnSelChange},
        {ui::Notify::kEditChange, ids::kIdFileList, &CDbFilesDlg::OnEditChange},
        {ui::Notify::kTextChange, ids::kIdLogGroup, &CDbFilesDlg::OnEditChange},
        {ui::Notify::kClicked, ids::kIdHelp, &CDbFilesDlg::OnHelp},
    };
    SetNotifyTable<CDbFilesDlg>(kTable);
}

CDbFilesDlg::~CDbFilesDlg() = default;

void CDbFilesDlg::DoDataExchange(ui::CDataExchange& dx) {
    // Only the pass that loads the controls has work to do: the handlers write to the lists
    // directly, so nothing is left to collect when saving.
    if (!dx.Saving()) m_comboFiles = Combo(ids::kIdFileList);
}

bool CDbFilesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // ShowList reads the radio buttons, so the choice has to be made before it runs.
    CheckRadioButton(ids::kIdShowDataFiles, ids::kIdShowCtlFiles, ids::kIdShowDataFiles);
    ShowList();
    return true;
}

void CDbFilesDlg::ShowList() {
    // Cleared first and set again only for log files. A non-null value is how the other handlers
    // know that entries carry group numbers.
    m_pCurrentGroups = nullptr;
    if (IsDlgButtonChecked(ids::kIdShowDataFiles)) {
        m_pCurrent = m_pDataFiles;
    } else if (IsDlgButtonChecked(ids::kIdShowLogFiles)) {
        m_pCurrent = m_pLogFiles;
        m_pCurrentGroups = m_pLogGroups;
    } else {
        m_pCurrent = m_pCtlFiles;
    }

    m_comboFiles.ResetContent();
    if (m_pCurrent)
        for (const std::string& name : *m_pCurrent) m_comboFiles.AddString(ToQt(name));

    EnableAdd(false);
    EnableDlgItem(ids::kIdRemoveFile, false);
    SetDlgItemText(ids::kIdLogGroup, QString());
    const bool logs = IsDlgButtonChecked(ids::kIdShowLogFiles) != 0;
    EnableDlgItem(ids::kIdLogGroupLabel, logs);
    EnableDlgItem(ids::kIdLogGroup, logs);
}

void CDbFilesDlg::OnSelChange() {
    const int selected = m_comboFiles.GetCurSel();
    if (selected >= 0 && m_pCurrentGroups) {
        // The name goes in before the group number, because OnEditChange, which is bound to the
        // group field as well, judges the two together.
        m_comboFiles.SetWindowText(m_comboFiles.GetLBText(selected).value_or(QString()));
        const auto at = static_cast<std::size_t>(selected);
        // A group list shorter than the name list shows 0 for the rest: with three names and two
        // groups, row 2 gives 0.
        const uint32_t group = at < m_pCurrentGroups->size() ? (*m_pCurrentGroups)[at] : 0;
        SetDlgItemText(ids::kIdLogGroup, QString::number(group));
    }
    EnableDlgItem(ids::kIdRemoveFile, selected >= 0);
    EnableAdd(false);
}

// Runs for edits of the name and of the group, as both decide whether Add or Remove applies: a
// listed name can be removed, a new one added, each only while the group is not unfit.
void CDbFilesDlg::OnEditChange() {
    const QString name = m_comboFiles.GetWindowText();
    QString group;
    bool unfit = false;
    if (m_pCurrentGroups) {
        const int selected = m_comboFiles.GetCurSel();
        group = GetDlgItemText(ids::kIdLogGroup);
        // One wrong character empties the whole field: "12a" becomes "", not "12". The local copy
        // is cleared with it so that the value below becomes -1.
        if (!AllDigits(group)) {
            group.clear();
            SetDlgItemText(ids::kIdLogGroup, QString());
        }
        // The field holds at most nine digits, so the value fits.
        const int64_t value = group.isEmpty() ? -1 : group.toLongLong();
        const auto at = static_cast<std::size_t>(selected);
        // A log file needs a number, and with a row selected it must be that row's own. If row 0
        // holds group 1, typing 2 is unfit and typing 1 fits; with no selection any number fits.
        // The -1 test comes before the index is used, since -1 cast to size_t is a huge value.
        unfit = value == -1 || (selected != -1 && at < m_pCurrentGroups->size() &&
                                static_cast<int64_t>((*m_pCurrentGroups)[at]) != value);
    }

    if (name.isEmpty()) {
        EnableAdd(false);
        EnableDlgItem(ids::kIdRemoveFile, false);
        // Group is still empty here for data and control files, so this touches the field only
        // while log files show.
        if (!group.isEmpty()) SetDlgItemText(ids::kIdLogGroup, QString());
        return;
    }
    // File names on this platform differ by case: only the very name is an entry.
    if (m_comboFiles.FindStringCased(name) != ui::kCbErr) {
        EnableAdd(false);
        EnableDlgItem(ids::kIdRemoveFile, !unfit);
        return;
    }
    EnableDlgItem(ids::kIdRemoveFile, false);
    EnableAdd(!unfit);
}

// Does not check the name again: OnEditChange enables Add only for a name that is not empty and
// not yet in the box.
void CDbFilesDlg::OnAdd() {
    if (!m_pCurrent) return;
    const QString name = m_comboFiles.GetWindowText();
    // For log files a name and its group are appended together, so that both vectors keep matching
    // by index.
    m_pCurrent->push_back(name.toStdString());
    if (m_pCurrentGroups)
        m_pCurrentGroups->push_back(
            config::ReadLogGroup(GetDlgItemText(ids::kIdLogGroup).toStdString()));
    m_comboFiles.AddString(name);
    m_comboFiles.SetCurSel(-1);
    EnableDlgItem(ids::kIdRemoveFile, false);
    EnableAdd(false);
}

void CDbFilesDlg::OnRemove() {
    // The entry whose name is typed, else the one picked from the list.
    const int typed = m_comboFiles.FindStringCased(m_comboFiles.GetWindowText());
    const int selected = typed != ui::kCbErr ? typed : m_comboFiles.GetCurSel();
    if (selected < 0 || !m_pCurrent) return;
    const auto at = static_cast<std::size_t>(selected);
    // Each vector is checked against its own size, since the groups may be fewer: removing row 2
    // of three names with two groups erases the name and leaves the groups alone.
    if (at < m_pCurrent->size()) m_pCurrent->erase(m_pCurrent->begin() + selected);
    if (m_pCurrentGroups) {
        if (at < m_pCurrentGroups->size())
            m_pCurrentGroups->erase(m_pCurrentGroups->begin() + selected);
        SetDlgItemText(ids::kIdLogGroup, QString());
    }
    // Uses the same index as the erase above, so later rows and elements move up together: without
    // row 1 of a, b, c, the entry c is at 1 in both.
    m_comboFiles.DeleteString(selected);
    m_comboFiles.SetCurSel(-1);
    EnableDlgItem(ids::kIdRemoveFile, false);
    EnableAdd(false);
}

void CDbFilesDlg::OnDefaults() {
    // Checked before the first assignment, so either all four lists are replaced or none is,
    // whichever list is showing.
    if (!m_pDataFiles || !m_pLogFiles || !m_pLogGroups || !m_pCtlFiles) return;
    // The same folder and names as the defaults taken when the settings file holds no lists.
    const std::string folder = config::DefaultDatabaseFolder();
    *m_pDataFiles = config::DefaultDataFiles(folder);
    *m_pLogFiles = config::DefaultLogFiles(folder);
    *m_pLogGroups = config::DefaultLogGroups();
    *m_pCtlFiles = config::DefaultCtlFiles(folder);
    // The box still holds the old names, so it is filled again from the new lists.
    ShowList();
}

void CDbFilesDlg::EnableAdd(bool enable) {
    // Enter in the name or group field presses the default button: Add while a
    // typed name can be added, so that the name is not dropped by OK.
    EnableDlgItem(ids::kIdAddFile, enable);
    auto* add = qobject_cast<QPushButton*>(GetDlgItem(ids::kIdAddFile));
    auto* ok = qobject_cast<QPushButton*>(GetDlgItem(ids::kIdOk));
    if (add) add->setDefault(enable);
    if (ok) ok->setDefault(!enable);
}

void CDbFilesDlg::OnHelp() {
    ui::AppContext* context = ui::CurrentApp();
    if (ui::App() && context)
        ui::App()->Help().Open(QString::fromStdString(context->HelpFile()), ids::kHelpDbFiles);
}

bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                      std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                      std::vector<std::string>& ctlFiles) {
    // The dialog gets the addresses of the caller's vectors, not copies. Changes are therefore in
    // them as soon as they are made, and the result tells only how the dialog was closed.
    CDbFilesDlg dlg(ui::AsWidget(owner));
    dlg.m_pDataFiles = &dataFiles;
    dlg.m_pLogFiles = &logFiles;
    dlg.m_pLogGroups = &logGroups;
    dlg.m_pCtlFiles = &ctlFiles;
    return dlg.DoModal() == ui::kIdOk;
}

}  // namespace app
