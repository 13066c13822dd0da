#include "app/recovery_app.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdio>

#include "app/instance_calls.h"
#include "app/language_code.h"
#include "app/recovery_dlg.h"
#include "config/installation_owner.h"
#include "db/call_timeout.h"
#include "platform/version.h"
#include "recovery/startup_check.h"
#include "ui/framework_translations.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "ui/resource_module.h"

namespace app {

namespace {

constexpr unsigned kAppTitleString = 57344;
constexpr unsigned kWin32sMessage = 42;
constexpr std::size_t kLanguageBufferSize = 100;
const QString kResourcePrefix = QStringLiteral(":/rstrs");

bool IsUs(const std::string& code) {
    return code.size() == 2 && (code[0] == 'U' || code[0] == 'u') &&
           (code[1] == 'S' || code[1] == 's');
}

}  // namespace

CRecoveryApp::CRecoveryApp(int& argc, char** argv)
    : CApplication(argc, argv), m_pPreviousApp(ui::CurrentApp()) {
    ui::SetCurrentApp(this);
}

CRecoveryApp::CRecoveryApp() : m_pPreviousApp(ui::CurrentApp()) { ui::SetCurrentApp(this); }

CRecoveryApp::~CRecoveryApp() {
    recovery::RunState& state = recovery::ProgramRunState();
    if (state.pJournal == m_pJournal.get()) state.pJournal = nullptr;
    FreeResourceLibrary();
    if (ui::CurrentApp() == this) ui::SetCurrentApp(m_pPreviousApp);
}

platform::LibraryHandle CRecoveryApp::LoadResourceLibrary(const std::string& name) {
    if (!platform::LibraryExists(name)) return nullptr;
    return platform::LoadLibrary(name);
}

void CRecoveryApp::FreeResourceLibrary() {
    m_pFrameworkTexts.reset();
    if (!m_hResourceLib) return;
    ui::SetResourcePrefix({});  // its resources go with it
    platform::FreeLibrary(m_hResourceLib);
    m_hResourceLib = nullptr;
}

bool CRecoveryApp::InitInstance() {
    // Qt draws dialogs in the platform's own style: nothing to ask for a 3-D look.
    const recovery::ProgramFiles files = recovery::FindProgramFiles();
    m_strHelpFile = files.helpFile;
    m_strSettingsFile = files.settingsFile;
    m_strParamDefsFile = files.paramDefsFile;
    // A hung instance is given up on after the program's limit, not the library's longer one.
    // Without it the library's own limit still applies.
    (void)db::SetDefaultCallTimeout();

    // The journal of the run's repairs, the same lines as the console writes;
    // a line that cannot be written is said on the terminal.
    if (const std::string path = recovery::JournalPath(); !path.empty()) {
        m_pJournal = std::make_unique<recovery::CJournal>(path);
        m_pJournal->m_fnLost = [path](const std::string& reason) {
            std::fprintf(stderr, "zanrecover: the journal %s cannot be written (%s)\n",
                         path.c_str(), reason.c_str());
        };
        recovery::ProgramRunState().pJournal = m_pJournal.get();
    }

    const std::string language = GetLanguageCode(kLanguageBufferSize);
    platform::LibraryHandle library = LoadResourceLibrary("rstrs" + language + ".so");
    bool ownLanguage = true;
    if (!library) {
        if (IsUs(language)) {
            uint32_t error = platform::LastError();
            ui::MessageBox(nullptr, QString::number(error), ui::kMbOk);
            return false;
        }
        library = LoadResourceLibrary("rstrsus.so");
        if (!library) return false;
        ownLanguage = false;
    }

    m_hResourceLib = library;
    ui::SetResourcePrefix(kResourcePrefix);
    // Standard buttons speak the language of the library that was found.
    if (ownLanguage) m_pFrameworkTexts = ui::InstallFrameworkTranslations(language);
    if (auto title = ui::Resources().LoadString(kAppTitleString)) SetAppName(*title);

    auto version = platform::GetVersionInfo();
    if (!version) return false;
    if (version->platformId == platform::kPlatformWin32s) {
        ui::ShowMessage(nullptr, kWin32sMessage, ui::kMbIconExclamation);
        return false;
    }
    if (auto foreign = config::ForeignInstallationOwner()) {
        ui::ShowMessage(nullptr, ids::kMsgForeignInstallation, ui::kMbIconExclamation,
                        {foreign->folder, foreign->owner, foreign->user, foreign->owner});
        return false;
    }
    return true;
}

std::unique_ptr<CRecoveryDlg> CRecoveryApp::CreateMainWindow() {
    return std::make_unique<CRecoveryDlg>();
}

int CRecoveryApp::Run() {
    {
        std::unique_ptr<CRecoveryDlg> main = CreateMainWindow();
        SetMainWindow(main.get());
        const int result = main->DoModal();  // otherwise not the program's
        SetMainWindow(nullptr);
        if (result == -1) {
            // Without its template the window never showed: say why the program ends.
            ui::MessageBox(nullptr,
                           QStringLiteral("The language library of %1 lacks the main window.")
                               .arg(ui::AppTitle()),
                           ui::kMbOk);
            SetExitCode(1);
        } else if (main->EndedOnError()) {
            SetExitCode(1);  // the window said what went wrong; the exit code says so too
        }
    }
    return ExitInstance();
}

int CRecoveryApp::ExitInstance() {
    FreeResourceLibrary();
    return CApplication::ExitInstance();
}

bool CRecoveryApp::ProcessMessageFilter(int code, QObject* receiver, QEvent* event) {
    if (code != ui::kMsgfDialogBox || !MainWindow() || event->type() != QEvent::KeyPress)
        return CApplication::ProcessMessageFilter(code, receiver, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (key->key() != Qt::Key_F1 || key->isAutoRepeat() || (key->modifiers() & held))
        return CApplication::ProcessMessageFilter(code, receiver, event);

    // The window in front gets the command; a message box in front takes none.
    QWidget* front = QApplication::activeModalWidget();
    if (!front) {
        if (auto* widget = qobject_cast<QWidget*>(receiver)) front = widget->window();
    }
    if (auto* dialog = qobject_cast<ui::CDialog*>(front)) dialog->SendCommand(ids::kIdHelp);
    return true;
}

}  // namespace app
