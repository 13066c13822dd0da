#include "app/recovery_dlg.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/about_dlg.h"
#include "app/instance_calls.h"
#include "platform/version.h"
#include "ui/application.h"
#include "ui/input_gate.h"
#include "ui/placement.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace app {

namespace {
using ids::kIdDataFiles;
using ids::kIdDbFilesButton;
using ids::kIdModeAutomatic;
using ids::kIdModeCtlFile;
using ids::kIdModeDataFile;
using ids::kIdModeFull;
using ids::kIdParameterSource;
using ids::kIdStart;
// The first platform version that shows the window's icon from the start.
constexpr uint32_t kVersionWithIcon = 4;

QString MenuText(unsigned id) {
    ui::UserPort* user = ui::CurrentUser();
    return user ? QString::fromStdString(user->LoadString(id)) : QString();
}
}  // namespace

CRecoveryDlg::CRecoveryDlg(QWidget* parent, const db::ClientLibrary& library)
    : CDialog(ids::kDlgMain, parent),
      m_db(ui::UserOrSilent(), m_journalPorts, this, recovery::FindConnectString(),
           AwayFromTheWindow(library, this)),
      m_pSystemMenu(
          new ui::CSystemMenu(this, [this](unsigned command) { OnSysCommand(command); })) {
    static constexpr ui::NotifyEntry<CRecoveryDlg> kTable[] = {
        {ui::Notify::kClicked, ids::kIdHelp, &CRecoveryDlg::OnHelp},
        {ui::Notify::kClicked, kIdStart, &CRecoveryDlg::OnStart},
        {ui::Notify::kClicked, kIdDbFilesButton, &CRecoveryDlg::OnDbFiles},
        {ui::Notify::kClicked, kIdModeAutomatic, &CRecoveryDlg::OnModeChange},
        {ui::Notify::kClicked, kIdModeCtlFile, &CRecoveryDlg::OnModeChange},
        {ui::Notify::kClicked, kIdModeFull, &CRecoveryDlg::OnModeChange},
        {ui::Notify::kClicked, kIdModeDataFile, &CRecoveryDlg::OnModeChange},
    };
    SetNotifyTable<CRecoveryDlg>(kTable);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);  // nor is it maximised
}

CRecoveryDlg::~CRecoveryDlg() = default;

void CRecoveryDlg::DoDataExchange(ui::CDataExchange& dx) {
    dx.CBString(kIdDataFiles, m_strDataFile);
}

bool CRecoveryDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    const std::optional<std::string> initFile = recovery::FindInitFile();
    if (!initFile) {
        // Without an installation there is nothing to check: the window stays as its template is.
        if (ui::UserPort* user = ui::CurrentUser())
            user->ShowMessage(this, ids::kMsgNoInstallation, ui::kMbIconExclamation);
        m_bEndedOnError = true;
        return false;
    }
    m_strInitFile = *initFile;

    ExtendSystemMenu();
    // A dialog of fixed controls: resized, it would only spread them apart, so it keeps the
    // size its template and texts give it.
    setFixedSize(size().expandedTo(minimumSizeHint()));
    PlaceWindow();
    const std::optional<platform::VersionInfo> version = platform::GetVersionInfo();
    if (version && version->major >= kVersionWithIcon) setWindowIcon(OnQueryDragIcon());
    CheckRadioButton(kIdModeFull, kIdModeAutomatic, kIdModeAutomatic);
    m_nTimerId = SetTimer(kStartupTimerId, kStartupTimerMs);
    return true;
}

void CRecoveryDlg::ExtendSystemMenu() {
    m_pSystemMenu->InsertItem(0, ui::kScRestore, MenuText(ids::kStrMenuRestore));
    m_pSystemMenu->InsertItem(2, ui::kScMinimize, MenuText(ids::kStrMenuMinimize));
    m_pSystemMenu->InsertItem(3, ui::kMenuSeparator);
    m_pSystemMenu->AppendItem(ui::kMenuSeparator);
    m_pSystemMenu->AppendItem(ui::kIdmAbout, MenuText(ids::kStrMenuAbout));
    m_pSystemMenu->EnableItem(ui::kScRestore, false);
}

void CRecoveryDlg::PlaceWindow() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    const ui::Point at = ui::CenterHighPosition(area.width(), area.height(), width(), height());
    move(at.x, at.y);
}

QIcon CRecoveryDlg::OnQueryDragIcon() const { return ui::Resources().LoadIcon(ids::kIconProgram); }

void CRecoveryDlg::OnTimer(unsigned id) {
    CDialog::OnTimer(id);
    if (id != kStartupTimerId) return;
    KillTimer(m_nTimerId);
    UpdateWindow();  // on screen before the check, which may wait long on the instance

    recovery::StartupResult check;
    {
        ui::InputGate gate(this);
        check = m_db.CheckAtStartup(m_strInitFile);
        if (check.outcome == recovery::StartupOutcome::kParamFileFailed) {
            m_bEndedOnError = true;  // shown; nothing can be repaired without the parameters
            return;
        }
        if (check.outcome == recovery::StartupOutcome::kConnectFailed) {
            m_db.ShowDbError(check.code, this);
            m_bEndedOnError = true;
            EndDialog(1);
            return;
        }
        FillDataFiles();
    }
    m_check = check;
    UpdateControls();
}

void CRecoveryDlg::UpdateControls() {
    const recovery::StartupEdits edits = recovery::EditsAfter(m_check);
    EnableDlgItem(kIdDbFilesButton, edits.fileLists);
    EnableDlgItem(kIdParameterSource, edits.modes);
    // The line tells where the parameters come from only while it is the parameter file.
    ShowDlgItem(kIdParameterSource, edits.paramFileLine);
}

void CRecoveryDlg::FillDataFiles() {
    ui::CComboBox files = Combo(kIdDataFiles);
    files.ResetContent();
    for (const std::string& name : m_db.m_arrDataFiles)
        files.AddString(QString::fromStdString(name));
    files.SetCurSel(0);
}

void CRecoveryDlg::OnModeChange() {
    EnableDlgItem(kIdDataFiles, IsDlgButtonChecked(kIdModeDataFile) != 0);
}

void CRecoveryDlg::OnDbFiles() {
    // The dialog has told of its own failure; the combo shows the lists as they are now.
    (void)m_db.EditFileLists();
    FillDataFiles();
}

void CRecoveryDlg::OnStart() {
    UpdateData(true);  // the combo's text into m_strDataFile
    // The first checked radio of the table chooses; with none of the first three, the last mode.
    recovery::RecoveryMode mode = recovery::kRecoveryModes.back().mode;
    for (const recovery::RecoveryModeInfo& info : recovery::kRecoveryModes) {
        if (IsDlgButtonChecked(info.radioId) != 0) {
            mode = info.mode;
            break;
        }
    }
    bool done = false;
    {
        // What the user clicks or types while the mode runs is dropped, not run after it.
        ui::InputGate gate(this);
        // The mode has shown its outcome; the window stays for the next choice either way.
        done = m_db.RunMode(mode, m_strDataFile);
    }
    m_check = recovery::AfterMode(m_check, mode, done);
    UpdateControls();
}

void CRecoveryDlg::OnSysCommand(unsigned command) {
    switch (command & ui::kScMask) {
        case ui::kIdmAbout: {
            CAboutDlg about(this);
            about.DoModal();
            return;
        }
        case ui::kScMinimize:
            m_pSystemMenu->EnableItem(ui::kScMinimize, false);
            m_pSystemMenu->EnableItem(ui::kScRestore, true);
            break;
        case ui::kScRestore:
            m_pSystemMenu->EnableItem(ui::kScRestore, false);
            m_pSystemMenu->EnableItem(ui::kScMinimize, true);
            break;
        default:
            break;
    }
    ui::DefaultSysCommand(this, command);
}

void CRecoveryDlg::changeEvent(QEvent* event) {
    CDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The window manager's own buttons change the state too: the menu follows it.
    if (isMinimized()) {
        if (m_pSystemMenu->IsItemEnabled(ui::kScMinimize).value_or(false)) {
            m_pSystemMenu->EnableItem(ui::kScMinimize, false);
            m_pSystemMenu->EnableItem(ui::kScRestore, true);
        }
        OnEraseBkgnd();
    } else if (m_pSystemMenu->IsItemEnabled(ui::kScRestore).value_or(false)) {
        m_pSystemMenu->EnableItem(ui::kScRestore, false);
        m_pSystemMenu->EnableItem(ui::kScMinimize, true);
    }
}

bool CRecoveryDlg::OnEraseBkgnd() {
    if (!isMinimized()) return false;
    // The window manager draws a minimised window from its icon; platforms
    // before version 4 got no icon at start-up.
    if (!testAttribute(Qt::WA_SetWindowIcon)) setWindowIcon(OnQueryDragIcon());
    return true;
}

void CRecoveryDlg::QuitHelp() {
    if (ui::App()) ui::App()->Help().Quit();
}

void CRecoveryDlg::OnHelp() {
    ui::AppContext* context = ui::CurrentApp();
    if (ui::App() && context)
        ui::App()->Help().Open(QString::fromStdString(context->HelpFile()), ids::kHelpMain);
}

void CRecoveryDlg::OnClose() {
    QuitHelp();
    CDialog::OnClose();
}

void CRecoveryDlg::OnOK() {
    QuitHelp();
    CDialog::OnOK();
}

}  // namespace app
