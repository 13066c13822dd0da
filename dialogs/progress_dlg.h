// The progress window of a copy from a backup folder (template 112,
// modeless): the file being copied, its target, the percentage of the whole
// copy and its bar. It is stepped directly from the copy loop, with no event
// loop running, so every change is painted at once.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>

#include "dialogs/progress_bar_pane.h"
#include "recovery/progress_meter.h"
#include "ui/dialog.h"

namespace dialogs {

class CProgressDlg : public ui::CDialog {
    Q_OBJECT
  public:
    // Counts against total bytes, with runningTotal the run-wide running total;
    // Create shows it.
    CProgressDlg(QWidget* parent, uint64_t total, uint64_t& runningTotal);
    ~CProgressDlg() override;

    // Shows the file about to be copied and the new percentage; size 0 only
    // sets the running total back to 0.
    void Step(const std::string& source, const std::string& target, uint64_t size);
    // Moves bar and percentage on inside the file of the last step, bytesDone
    // of it copied.
    void Advance(uint64_t bytesDone);

    // Returns the bar (null before the window is created).
    CProgressBarPane* Bar() const { return m_pBar.data(); }

  protected:
    bool OnInitDialog() override;
    // The restore cannot be stopped: Escape and the close box do nothing.
    void OnCancel() override {}

  private:
    void ShowPercent(float percent);

    recovery::CProgressMeter m_meter;
    QPointer<CProgressBarPane> m_pBar;
};

}  // namespace dialogs
