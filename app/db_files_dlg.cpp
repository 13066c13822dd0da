#include "app/db_files_dlg.h"

#include <QPushButton>
#include <algorithm>

#include "config/database_folder.h"
#include "config/db_file_lists.h"
#include "ui/application.h"

namespace app {

namespace {
constexpr int kIdShowData = 122;
constexpr int kIdShowLog = 123;
constexpr int kIdShowCtl = 124;
constexpr int kIdFiles = 125;
constexpr int kIdAdd = 127;
constexpr int kIdDefaults = 135;
constexpr int kIdRemove = 136;
constexpr int kIdGroup = 148;
constexpr int kIdGroupLabel = 149;
constexpr int kHelpTopic = 1060;

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

bool AllDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}  // namespace

CDbFilesDlg::CDbFilesDlg(QWidget* parent) : CDialog(106, parent) {
    static constexpr ui::NotifyEntry<CDbFilesDlg> kTable[] = {
        {ui::Notify::kClicked, kIdShowData, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, kIdShowLog, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, kIdShowCtl, &CDbFilesDlg::ShowList},
        {ui::Notify::kClicked, kIdAdd, &CDbFilesDlg::OnAdd},
        {ui::Notify::kClicked, kIdRemove, &CDbFilesDlg::OnRemove},
        {ui::Notify::kClicked, kIdDefaults, &CDbFilesDlg::OnDefaults},
        {ui::Notify::kSelChange, kIdFiles, &CDbFilesDlg::OnSelChange},
        {ui::Notify::kEditChange, kIdFiles, &CDbFilesDlg::OnEditChange},
        {ui::Notify::kTextChange, kIdGroup, &CDbFilesDlg::OnEditChange},
        {ui::Notify::kClicked, ui::kIdHelpCommand, &CDbFilesDlg::OnHelp},
    };
    SetNotifyTable<CDbFilesDlg>(kTable);
}

CDbFilesDlg::~CDbFilesDlg() = default;

void CDbFilesDlg::DoDataExchange(ui::CDataExchange& dx) {
    if (!dx.Saving()) m_comboFiles = Combo(kIdFiles);
}

bool CDbFilesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CheckRadioButton(kIdShowData, kIdShowCtl, kIdShowData);
    ShowList();
    return true;
}

void CDbFilesDlg::ShowList() {
    m_pCurrentGroups = nullptr;
    if (IsDlgButtonChecked(kIdShowData)) {
        m_pCurrent = m_pDataFiles;
    } else if (IsDlgButtonChecked(kIdShowLog)) {
        m_pCurrent = m_pLogFiles;
        m_pCurrentGroups = m_pLogGroups;
    } else {
        m_pCurrent = m_pCtlFiles;
    }

    m_comboFiles.ResetContent();
    if (m_pCurrent)
        for (const std::string& name : *m_pCurrent) m_comboFiles.AddString(ToQt(name));

    EnableAdd(false);
    EnableDlgItem(kIdRemove, false);
    SetDlgItemText(kIdGroup, QString());
    const bool logs = IsDlgButtonChecked(kIdShowLog) != 0;
    EnableDlgItem(kIdGroupLabel, logs);
    EnableDlgItem(kIdGroup, logs);
}

void CDbFilesDlg::OnSelChange() {
    const int selected = m_comboFiles.GetCurSel();
    if (selected >= 0 && m_pCurrentGroups) {
        m_comboFiles.SetWindowText(m_comboFiles.GetLBText(selected).value_or(QString()));
        const auto at = static_cast<std::size_t>(selected);
        const uint32_t group = at < m_pCurrentGroups->size() ? (*m_pCurrentGroups)[at] : 0;
        SetDlgItemText(kIdGroup, QString::number(group));
    }
    EnableDlgItem(kIdRemove, selected >= 0);
    EnableAdd(false);
}

void CDbFilesDlg::OnEditChange() {
    const QString name = m_comboFiles.GetWindowText();
    QString group;
    bool unfit = false;
    if (m_pCurrentGroups) {
        const int selected = m_comboFiles.GetCurSel();
        group = GetDlgItemText(kIdGroup);
        if (!AllDigits(group)) {
            group.clear();
            SetDlgItemText(kIdGroup, QString());
        }
        // The field holds at most nine digits, so the value fits.
        const int64_t value = group.isEmpty() ? -1 : group.toLongLong();
        const auto at = static_cast<std::size_t>(selected);
        unfit = value == -1 || (selected != -1 && at < m_pCurrentGroups->size() &&
                                static_cast<int64_t>((*m_pCurrentGroups)[at]) != value);
    }

    if (name.isEmpty()) {
        EnableAdd(false);
        EnableDlgItem(kIdRemove, false);
        if (!group.isEmpty()) SetDlgItemText(kIdGroup, QString());
        return;
    }
    // File names on this platform differ by case: only the very name is an entry.
    if (m_comboFiles.FindStringCased(name) != ui::kCbErr) {
        EnableAdd(false);
        EnableDlgItem(kIdRemove, !unfit);
        return;
    }
    EnableDlgItem(kIdRemove, false);
    EnableAdd(!unfit);
}

void CDbFilesDlg::OnAdd() {
    if (!m_pCurrent) return;
    const QString name = m_comboFiles.GetWindowText();
    m_pCurrent->push_back(name.toStdString());
    if (m_pCurrentGroups)
        m_pCurrentGroups->push_back(config::ReadLogGroup(GetDlgItemText(kIdGroup).toStdString()));
    m_comboFiles.AddString(name);
    m_comboFiles.SetCurSel(-1);
    EnableDlgItem(kIdRemove, false);
    EnableAdd(false);
}

void CDbFilesDlg::OnRemove() {
    // The entry whose name is typed, else the one picked from the list.
    const int typed = m_comboFiles.FindStringCased(m_comboFiles.GetWindowText());
    const int selected = typed != ui::kCbErr ? typed : m_comboFiles.GetCurSel();
    if (selected < 0 || !m_pCurrent) return;
    const auto at = static_cast<std::size_t>(selected);
    if (at < m_pCurrent->size()) m_pCurrent->erase(m_pCurrent->begin() + selected);
    if (m_pCurrentGroups) {
        if (at < m_pCurrentGroups->size())
            m_pCurrentGroups->erase(m_pCurrentGroups->begin() + selected);
        SetDlgItemText(kIdGroup, QString());
    }
    m_comboFiles.DeleteString(selected);
    m_comboFiles.SetCurSel(-1);
    EnableDlgItem(kIdRemove, false);
    EnableAdd(false);
}

void CDbFilesDlg::OnDefaults() {
    if (!m_pDataFiles || !m_pLogFiles || !m_pLogGroups || !m_pCtlFiles) return;
    // The same folder and names as the defaults taken when the settings file holds no lists.
    const std::string folder = config::DefaultDatabaseFolder();
    *m_pDataFiles = config::DefaultDataFiles(folder);
    *m_pLogFiles = config::DefaultLogFiles(folder);
    *m_pLogGroups = config::DefaultLogGroups();
    *m_pCtlFiles = config::DefaultCtlFiles(folder);
    ShowList();
}

void CDbFilesDlg::EnableAdd(bool enable) {
    // Enter in the name or group field presses the default button: Add while a
    // typed name can be added, so that the name is not dropped by OK.
    EnableDlgItem(kIdAdd, enable);
    auto* add = qobject_cast<QPushButton*>(GetDlgItem(kIdAdd));
    auto* ok = qobject_cast<QPushButton*>(GetDlgItem(ui::kIdOkButton));
    if (add) add->setDefault(enable);
    if (ok) ok->setDefault(!enable);
}

void CDbFilesDlg::OnHelp() {
    ui::AppContext* context = ui::CurrentApp();
    if (ui::App() && context)
        ui::App()->Help().Open(QString::fromStdString(context->HelpFile()), kHelpTopic);
}

bool RunDbFilesDialog(ui::Window* owner, std::vector<std::string>& dataFiles,
                      std::vector<std::string>& logFiles, std::vector<uint32_t>& logGroups,
                      std::vector<std::string>& ctlFiles) {
    CDbFilesDlg dlg(ui::AsWidget(owner));
    dlg.m_pDataFiles = &dataFiles;
    dlg.m_pLogFiles = &logFiles;
    dlg.m_pLogGroups = &logGroups;
    dlg.m_pCtlFiles = &ctlFiles;
    return dlg.DoModal() == ui::kIdOk;
}

}  // namespace app
