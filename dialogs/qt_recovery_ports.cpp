#include "dialogs/qt_recovery_ports.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "dialogs/cntl_backup_dlg.h"
#include "dialogs/full_backup_dlg.h"
#include "dialogs/progress_dlg.h"
#include "dialogs/tape_progress_dlg.h"
#include "dialogs/tbls_backup_dlg.h"
#include "ui/resource_ids.h"

namespace dialogs {

namespace {

// How long a new progress window is given to appear before the restore,
// which paints it only itself from then on, goes on.
constexpr int kExposeLimitMs = 500;

// Creates window (shown, modeless) and lets the window system map it, so that
// the restore's own repaints reach the screen; user input stays queued.
void ShowNow(ui::CDialog& window) {
    window.Create();
    QElapsedTimer waited;
    waited.start();
    QWindow* handle = window.windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < kExposeLimitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    window.repaint();
}

// Holds a progress window for the restore; dropping it shows it to the
// farewell and destroys it.
template <class Dialog>
class WindowHolder {
  public:
    WindowHolder(Dialog* dialog, CQtRecoveryPorts::ProgressFarewell farewell)
        : m_pDialog(dialog), m_farewell(std::move(farewell)) {}
    ~WindowHolder() {
        if (m_pDialog && m_farewell) m_farewell(m_pDialog.data());
        delete m_pDialog.data();  // unless its owner took it first
    }
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;

  protected:
    QPointer<Dialog> m_pDialog;

  private:
    CQtRecoveryPorts::ProgressFarewell m_farewell;
};

class QtProgressWindow : public recovery::ProgressWindow, WindowHolder<CProgressDlg> {
  public:
    using WindowHolder::WindowHolder;
    void Step(const std::string& source, const std::string& target, uint64_t size) override {
        if (m_pDialog) m_pDialog->Step(source, target, size);
    }
    void Advance(uint64_t bytesDone) override {
        if (m_pDialog) m_pDialog->Advance(bytesDone);
    }
};

class QtTapeProgressWindow : public recovery::TapeProgressWindow, WindowHolder<CTapeProgressDlg> {
  public:
    using WindowHolder::WindowHolder;
    void NextFile() override {
        if (m_pDialog) m_pDialog->NextFile();
    }
    void Advance(uint64_t bytesDone, uint64_t fileSize) override {
        if (m_pDialog) m_pDialog->Advance(bytesDone, fileSize);
    }
};

}  // namespace

bool CQtRecoveryPorts::ChooseFullBackup(ui::Window* owner, recovery::FullBackupChoice& choice) {
    CFullBackupDlg dlg(choice, ui::AsWidget(owner), m_tapeOpener);
    return RunChoice(dlg);
}

bool CQtRecoveryPorts::ChooseControlFileBackup(ui::Window* owner,
                                               recovery::CntlBackupChoice& choice) {
    CCntlBackupDlg dlg(choice, ui::AsWidget(owner), m_tapeOpener);
    return RunChoice(dlg);
}

bool CQtRecoveryPorts::ChooseDataFileBackup(ui::Window* owner, recovery::TblsBackupChoice& choice) {
    CTblsBackupDlg dlg(choice, ui::AsWidget(owner), m_tapeOpener);
    return RunChoice(dlg);
}

bool CQtRecoveryPorts::RunChoice(CBackupSelectionDlg& dlg) {
    dlg.m_pDamaged = &m_state.damagedBackups;
    return dlg.DoModal() == ids::kIdOk;
}

std::unique_ptr<recovery::ProgressWindow> CQtRecoveryPorts::ShowProgress(ui::Window* owner,
                                                                         uint64_t total) {
    // Owned by the holder; parented to the owner so that it stands over it.
    auto* dialog = new CProgressDlg(ui::AsWidget(owner), total, m_state.progressTotal);
    ShowNow(*dialog);
    return std::make_unique<QtProgressWindow>(dialog, m_farewell);
}

std::unique_ptr<recovery::TapeProgressWindow> CQtRecoveryPorts::ShowTapeProgress(
    ui::Window* owner) {
    auto* dialog = new CTapeProgressDlg(ui::AsWidget(owner), m_state.tapeFileCounter);
    ShowNow(*dialog);
    return std::make_unique<QtTapeProgressWindow>(dialog, m_farewell);
}

void CQtRecoveryPorts::Wait(int ms) {
    // Paint and timer events go on; the user's clicks and keys wait.
    QEventLoop loop;
    QTimer::singleShot(std::max(ms, 0), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace dialogs
