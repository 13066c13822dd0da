// Plays a recovery on the program's real main window as a user would: waits
// for the start-up check, chooses each mode of the plan and presses START,
// takes the newest backup the selection dialogs offer, answers Yes to the
// question before an instance is stopped and OK to every message, and writes
// a screenshot of every window it meets. It ends by closing the main window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "play_plan.h"
#include "window_shots.h"

class QMessageBox;
class QWidget;

namespace app {
class CRecoveryDlg;
}
namespace ui {
class CDialog;
}

namespace demo {

class CDemoPlayer : public QObject {
    Q_OBJECT
  public:
    // Plays plan, writing the screenshots with shots; starts watching at once.
    CDemoPlayer(std::vector<PlayStep> plan, CWindowShots& shots);
    ~CDemoPlayer() override;

    // Returns 0 when every press of START ended in its mode's success message and
    // no error report or unexpected window came; otherwise 1.
    int Verdict() const { return m_bFailed || m_nDone != static_cast<int>(m_plan.size()) ? 1 : 0; }

  private:
    void Poll();
    void OnMainWindowReady(app::CRecoveryDlg* main);
    void PressStart();
    void AfterStart();
    void Finish();
    void Answer(QMessageBox* box);
    void Answer(ui::CDialog* dialog);
    void OnProgressGone(QWidget* window);
    // Prints one numbered line of the play, with the screenshot's name when there is one.
    void Say(const std::string& text, const std::string& shot = {});
    void Fail(const std::string& why);
    std::string Shot(QWidget* window, const std::string& name);

    std::vector<PlayStep> m_plan;
    CWindowShots& m_shots;
    QTimer m_poll;
    QPointer<app::CRecoveryDlg> m_pMain;
    QPointer<QWidget> m_pLastAnswered;  // the modal window answered last
    int m_nAnswers = 0;                 // times m_pLastAnswered was answered
    int m_nAnswersThisStart = 0;        // windows answered since START was pressed
    int m_nStep = 0;                    // the plan step START runs for
    int m_nDone = 0;                    // plan steps that ended in their success message
    bool m_bStarted = false;            // START is running
    bool m_bSucceeded = false;          // the running step's success message came
    bool m_bFailed = false;
    int m_nLine = 0;
};

}  // namespace demo
