#include "demo_player.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string_view>

#include "app/recovery_dlg.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"
#include "window_text.h"

namespace demo {

namespace {

constexpr int kPollMs = 20;
// A window answered this often and still in front does not take the answer.
constexpr int kMaxAnswers = 3;
// No recovery of the demo asks this much: windows that keep coming back do.
constexpr int kMaxAnswersPerStart = 40;

struct Named {
    int id;
    const char* name;
};

// The windows by template, as their screenshots are named.
constexpr Named kWindowNames[] = {
    {ids::kDlgPassword, "password"},
    {ids::kDlgDbFiles, "database-files"},
    {ids::kDlgCntlBackup, "control-file-backup"},
    {ids::kDlgTblsBackup, "data-file-backup"},
    {ids::kDlgFullBackup, "full-backup"},
    {ids::kDlgMain, "main-window"},
    {ids::kDlgProgress, "copy-progress"},
    {ids::kDlgFolder, "folder"},
    {ids::kDlgTapeProgress, "tape-progress"},
    {ids::kDlgDbError, "error-report"},
};

// The messages a recovery shows, as their screenshots are named.
constexpr Named kMessageNames[] = {
    {ids::kMsgTapeRestoreFailed, "tape-restore-failed"},
    {ids::kMsgAutomaticDone, "automatic-recovery-done"},
    {ids::kMsgOtherSessions, "stop-the-instance"},
    {ids::kMsgFolderCopyFailed, "folder-copy-failed"},
    {ids::kMsgLogsReset, "logs-reset"},
    {ids::kMsgFullRestoreDone, "full-restore-done"},
    {ids::kMsgDataFileDone, "data-file-done"},
    {ids::kMsgControlFileDone, "control-file-done"},
    {ids::kMsgNoArchiveLog, "no-archivelog"},
};

std::string WindowName(int templateId) {
    for (const Named& n : kWindowNames)
        if (n.id == templateId) return n.name;
    return "window-" + std::to_string(templateId);
}

// Returns the number of the string the box shows, 0 when it is none of kMessageNames.
unsigned MessageOf(const QMessageBox* box) {
    for (const Named& n : kMessageNames)
        if (box->text() == ui::FormatMessage(static_cast<unsigned>(n.id)))
            return static_cast<unsigned>(n.id);
    return 0;
}

std::string MessageName(unsigned id) {
    for (const Named& n : kMessageNames)
        if (static_cast<unsigned>(n.id) == id) return std::string("message-") + n.name;
    return "message";
}

bool IsSelectionDialog(int templateId) {
    return templateId == ids::kDlgCntlBackup || templateId == ids::kDlgTblsBackup ||
           templateId == ids::kDlgFullBackup;
}

// Returns a radio button's or push button's text without its mnemonic mark.
std::string ButtonText(const ui::CDialog* dialog, int id) {
    QString text = dialog->GetDlgItemText(id);
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.toStdString();
}

bool Click(ui::CDialog* dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    if (!button || !button->isEnabled() || button->isHidden()) return false;
    button->click();
    return true;
}

// Returns where a selection dialog takes its backup from, in its own words.
std::string ChosenSource(ui::CDialog* dialog) {
    if (dialog->IsDlgButtonChecked(ids::kIdSourceTape))
        return ButtonText(dialog, ids::kIdSourceTape) + " " +
               dialog->Combo(ids::kIdTapeDrives).GetWindowText().toStdString();
    if (dialog->IsDlgButtonChecked(ids::kIdSourceRecreate))
        return ButtonText(dialog, ids::kIdSourceRecreate);
    return ButtonText(dialog, ids::kIdSourceFolder) + " " +
           dialog->GetDlgItemText(ids::kIdBackupFolder).toStdString();
}

// Returns the backup line chosen, with the backup that line 0 (the latest) stands for.
std::string ChosenBackup(ui::CDialog* dialog) {
    const ui::CComboBox list = dialog->Combo(ids::kIdBackupList);
    std::string chosen = list.GetWindowText().toStdString();
    if (list.GetCurSel() == 0 && list.GetCount() > 1)
        chosen += " = " + list.GetLBText(1).value_or(QString()).toStdString();
    return chosen;
}

}  // namespace

CDemoPlayer::CDemoPlayer(std::vector<PlayStep> plan, CWindowShots& shots)
    : m_plan(std::move(plan)), m_shots(shots) {
    connect(&m_poll, &QTimer::timeout, this, &CDemoPlayer::Poll);
    m_poll.start(kPollMs);
}

CDemoPlayer::~CDemoPlayer() {
    // The main window's ports may still call back into this player.
    if (m_pMain) m_pMain->m_ports.SetProgressFarewell({});
}

void CDemoPlayer::Say(const std::string& text, const std::string& shot) {
    std::printf("play: %2d. %s%s\n", ++m_nLine, text.c_str(),
                shot.empty() ? "" : ("  [" + shot + "]").c_str());
    std::fflush(stdout);
}

void CDemoPlayer::Fail(const std::string& why) {
    m_bFailed = true;
    std::printf("play: FAILED: %s\n", why.c_str());
    std::fflush(stdout);
}

std::string CDemoPlayer::Shot(QWidget* window, const std::string& name) {
    const std::string file = m_shots.Save(window, name);
    if (file.empty()) Fail("the screenshot of the " + name + " could not be written");
    return file;
}

void CDemoPlayer::Poll() {
    QWidget* front = QApplication::activeModalWidget();
    if (!m_pMain) {
        auto* main =
            ui::App() ? qobject_cast<app::CRecoveryDlg*>(ui::App()->MainWindow()) : nullptr;
        if (main && front == main) {
            // The start-up check fills the data-file list and gives the controls back when it
            // ends (the window is greyed while it runs); a message it shows comes first.
            if (main->isVisible() && main->Combo(ids::kIdDataFiles).GetCount() > 0 &&
                main->IsDlgItemEnabled(ids::kIdStart))
                OnMainWindowReady(main);
            return;
        }
    }
    if (!front || !front->isVisible() || front == m_pMain) return;
    if (front == m_pLastAnswered && ++m_nAnswers > kMaxAnswers) {
        Fail("the window in front does not take the answer; closing it");
        if (auto* dialog = qobject_cast<QDialog*>(front)) dialog->reject();
        return;
    }
    if (front != m_pLastAnswered) m_nAnswers = 0;
    m_pLastAnswered = front;
    if (++m_nAnswersThisStart > kMaxAnswersPerStart) {
        Fail("the windows keep coming back; closing the one in front");
        if (auto* dialog = qobject_cast<QDialog*>(front)) dialog->reject();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(front)) {
        Answer(box);
    } else if (auto* dialog = qobject_cast<ui::CDialog*>(front)) {
        Answer(dialog);
    } else {
        Fail("a window the demo does not know came: " + WindowText(front));
        Shot(front, "unknown-window");
        if (auto* other = qobject_cast<QDialog*>(front)) other->reject();
    }
}

void CDemoPlayer::OnMainWindowReady(app::CRecoveryDlg* main) {
    m_pMain = main;
    // Every progress window of the restores is grabbed before it goes.
    main->m_ports.SetProgressFarewell([this](QWidget* w) { OnProgressGone(w); });
    const bool fromInstance = !main->IsDlgItemEnabled(ids::kIdDbFilesButton);
    Say(std::string("the main window is up; the file lists come from ") +
            (fromInstance ? "the running instance" : "the settings file (the instance is down)"),
        Shot(main, "main-window"));
    if (m_plan.empty()) {
        Finish();
        return;
    }
    PressStart();
}

void CDemoPlayer::PressStart() {
    const PlayStep& step = m_plan[static_cast<std::size_t>(m_nStep)];
    const recovery::RecoveryModeInfo& info = recovery::ModeInfo(step.mode);
    if (!Click(m_pMain, info.radioId)) {
        Fail("the radio button of the mode cannot be clicked");
        Finish();
        return;
    }
    std::string what = "chosen: " + ButtonText(m_pMain, info.radioId);
    if (step.mode == recovery::RecoveryMode::kDataFile) {
        ui::CComboBox files = m_pMain->Combo(ids::kIdDataFiles);
        const int at = files.FindStringExact(-1, QString::fromStdString(step.dataFile));
        if (at < 0) {
            Fail("the data file " + step.dataFile + " is not in the main window's list");
            Finish();
            return;
        }
        files.SetCurSel(at);
        what += " " + step.dataFile;
    }
    Say(what + "; Start pressed", Shot(m_pMain, "main-window"));
    m_bStarted = true;
    m_bSucceeded = false;
    m_nAnswersThisStart = 0;
    // START runs the whole recovery inside its handler, with the dialogs' own
    // loops: it is pressed from a timer of its own, so that the poll goes on.
    QTimer::singleShot(0, this, [this] {
        Click(m_pMain, ids::kIdStart);
        AfterStart();
    });
}

void CDemoPlayer::AfterStart() {
    m_bStarted = false;
    if (!m_pMain) return;
    const PlayStep& step = m_plan[static_cast<std::size_t>(m_nStep)];
    if (!m_bSucceeded) {
        Fail(ButtonText(m_pMain, recovery::ModeInfo(step.mode).radioId) +
             " ended without its success message");
        Finish();
        return;
    }
    ++m_nDone;
    if (++m_nStep < static_cast<int>(m_plan.size())) {
        PressStart();
        return;
    }
    Finish();
}

void CDemoPlayer::Finish() {
    m_poll.stop();
    if (!m_pMain) return;
    Say("the main window after the recovery; Close pressed", Shot(m_pMain, "main-window"));
    if (!Click(m_pMain, ids::kIdOk)) m_pMain->EndDialog(ids::kIdOk);
}

void CDemoPlayer::Answer(QMessageBox* box) {
    const unsigned id = MessageOf(box);
    const std::string shot = Shot(box, MessageName(id));
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    const std::string text = "\"" + WindowText(box) + "\"";
    if (yes) {
        Say("question: " + text + " -> Yes", shot);
        yes->click();
        return;
    }
    Say("message: " + text + " -> OK", shot);
    if (m_bStarted &&
        id == recovery::ModeInfo(m_plan[static_cast<std::size_t>(m_nStep)].mode).successMessage)
        m_bSucceeded = true;
    if (ok)
        ok->click();
    else
        box->reject();
}

void CDemoPlayer::Answer(ui::CDialog* dialog) {
    const int id = dialog->TemplateId();
    const std::string title = dialog->windowTitle().toStdString();
    if (IsSelectionDialog(id)) {
        // The dialog opens on the latest backup of the medium its settings key names.
        const std::string shot = Shot(dialog, WindowName(id));
        Say(title + ": " + ChosenSource(dialog) + ", backup " + ChosenBackup(dialog) + " -> OK",
            shot);
        if (!Click(dialog, ids::kIdOk)) {
            Fail("OK cannot be pressed in " + title);
            dialog->reject();
        }
        return;
    }
    const std::string shot = Shot(dialog, WindowName(id));
    if (id == ids::kDlgDbError) {
        Fail(title + ": " + WindowText(dialog));
        Say(title + " -> OK", shot);
        if (!Click(dialog, ids::kIdOk)) dialog->reject();
        return;
    }
    // A password prompt, the folder picker or the lists: nothing a user of the demo needs.
    Fail("a window the demo does not expect came: " + title);
    Say(title + " -> Cancel", shot);
    dialog->reject();
}

void CDemoPlayer::OnProgressGone(QWidget* window) {
    auto* dialog = qobject_cast<ui::CDialog*>(window);
    const int id = dialog ? dialog->TemplateId() : 0;
    Say(window->windowTitle().toStdString() + ": " + WindowText(window),
        Shot(window, WindowName(id)));
}

}  // namespace demo
