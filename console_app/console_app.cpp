/*
 * Takes one run of the console program from start to exit code. Run loads the language texts,
 * checks that the installation may be worked on, opens the journal and does the startup check,
 * then goes on to the plan, a single given mode or the menu. Each step relies on those before it,
 * and an early failure ends the run with kExitNotRepaired. The object registers itself as the
 * current application and its journal in the program's shared run state, and the destructor
 * withdraws both.
 */
#include "console_app/console_app.h"

#include "config/installation_owner.h"
#include "console_app/plan_text.h"
#include "db/call_timeout.h"
#include "platform/expand_install_vars.h"
#include "platform/language.h"
#include "ui/resource_ids.h"

namespace consoleapp {

CConsoleApp::CConsoleApp(console::Terminal& terminal, const ConsoleOptions& options,
                         const db::ClientLibrary& library)
    : m_options(options),
      m_files(recovery::FindProgramFiles()),
      m_context{terminal, m_texts, options.answers},
      m_user(m_context),
      m_ports(m_context, recovery::ProgramRunState()),
      m_pPreviousApp(ui::CurrentApp()) {
    // The application current until now was kept in m_pPreviousApp, so that the destructor can put
    // it back.
    ui::SetCurrentApp(this);
    // Each call timed, so that a hung instance's report says so, as the window's does.
    m_pDb = std::make_unique<recovery::CRecoveryDb>(m_journalUser, m_journalPorts, nullptr,
                                                    recovery::FindConnectString(),
                                                    db::TimedCalls(library));
}

CConsoleApp::~CConsoleApp() {
    recovery::RunState& state = recovery::ProgramRunState();
    // The run state holds a plain pointer to a journal this object owns, so it must be cleared
    // before the journal is destroyed. A journal registered by someone else since then is left in
    // place.
    if (state.pJournal == m_pJournal.get()) state.pJournal = nullptr;
    if (ui::CurrentApp() == this) ui::SetCurrentApp(m_pPreviousApp);
}

void CConsoleApp::OpenJournal() {
    const std::string path = recovery::JournalPath();
    // Without a path the run goes on with no journal registered.
    if (path.empty()) return;
    m_pJournal = std::make_unique<recovery::CJournal>(path);
    console::Terminal& term = m_context.terminal;
    if (m_options.answers.verbose)
        m_pJournal->m_fnEcho = [&term](const std::string& line) { term.Write("journal: " + line); };
    m_pJournal->m_fnLost = [this, path](const std::string& reason) {
        m_context.terminal.Write(m_texts.Format(ids::kStrConJournalLost, {path, reason}) + "\n");
    };
    // Registered last, when the echo and loss handlers are in place, so that code using the shared
    // state finds the journal ready.
    recovery::ProgramRunState().pJournal = m_pJournal.get();
}

int CConsoleApp::Run(const std::string& languageLibrary) {
    console::Terminal& term = m_context.terminal;
    // A hung instance is given up on after the program's limit, not the library's longer one.
    (void)db::SetDefaultCallTimeout();
    // The texts come before the checks below because their messages are taken from them. That is
    // also why a failure here is reported with fixed English text.
    const bool loaded = languageLibrary.empty() ? m_texts.Load(platform::LanguageCode())
                                                : m_texts.LoadFrom(languageLibrary);
    if (!loaded) {
        term.Write("zanrecover: the language library (rstrsus.so) cannot be loaded from " +
                   platform::ProgramFolder() + "\n");
        return kExitNotRepaired;
    }

    // An installation is worked on only as its owner, as the window does.
    if (auto foreign = config::ForeignInstallationOwner()) {
        (void)m_user.ShowMessage(nullptr, ids::kMsgForeignInstallation, ui::kMbIconExclamation,
                                 {foreign->folder, foreign->owner, foreign->user, foreign->owner});
        return kExitNotRepaired;
    }
    // The plan writes nothing, not even the journal.
    if (!m_options.plan) OpenJournal();
    // The owner check has to stand before OpenJournal, so that a refused run does not open a
    // journal in another user's installation.
    const std::optional<std::string> initFile = recovery::FindInitFile();
    if (!initFile) {
        (void)m_user.ShowMessage(nullptr, ids::kMsgNoInstallation, ui::kMbIconExclamation);
        return kExitNotRepaired;
    }
    const std::string sid = platform::ExpandInstallVars("%ZANTIR_SID%").value_or(std::string());
    term.Write(m_texts.String(ids::kStrAppTitle) + " - " + sid + "\n");
    m_check = m_pDb->CheckAtStartup(*initFile, !m_options.plan);
    // This outcome ends the run with no message from here, while a failed connection is reported
    // below with its code.
    if (m_check.outcome == recovery::StartupOutcome::kParamFileFailed) return kExitNotRepaired;
    if (m_check.outcome == recovery::StartupOutcome::kConnectFailed) {
        m_pDb->ShowDbError(m_check.code, nullptr);
        return kExitNotRepaired;
    }
    if (m_options.plan) return RunPlan();
    return m_options.mode ? RunUnattended() : RunMenu();
}

int CConsoleApp::RunPlan() {
    const recovery::RecoveryPlan plan = m_pDb->PlanAutomaticRecovery();
    m_context.terminal.Write("\n" + PlanText(plan, m_texts));
    // The exit code tells only whether the check could be made: every outcome but kNotChecked
    // gives kExitRepaired, even when the plan lists work to do.
    return plan.outcome == recovery::RecoveryPlan::Outcome::kNotChecked ? kExitNotRepaired
                                                                        : kExitRepaired;
}

int CConsoleApp::ExitCodeOf(bool done) {
    if (done) return kExitRepaired;
    // Tested before the general failure, so that a script can tell a question left without an
    // answer from a repair that failed.
    if (m_context.unanswered) return kExitUnanswered;
    // The last message shown serves as the reason in the closing line; it is empty when the run
    // showed none.
    const std::string& last = m_user.LastMessage();
    if (!last.empty())
        m_context.terminal.Write("\nzanrecover: not repaired: " + last + "\n");
    else
        m_context.terminal.Write("\nzanrecover: not repaired\n");
    return kExitNotRepaired;
}

int CConsoleApp::RunUnattended() {
    // Run comes here only when a mode was given, so the optional holds a value.
    const recovery::RecoveryMode mode = *m_options.mode;
    const std::string label =
        m_texts.Label(ids::kDlgMain, recovery::ModeInfo(mode).radioId, std::string());
    m_context.terminal.Write(
        label +
        (mode == recovery::RecoveryMode::kDataFile ? " " + m_options.dataFile : std::string()) +
        "\n");
    // The data file is passed on in every mode, though the line above names it only for kDataFile.
    return ExitCodeOf(m_pDb->RunMode(mode, m_options.dataFile));
}

}  // namespace consoleapp
