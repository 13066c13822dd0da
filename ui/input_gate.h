// Keeps what the user does during synchronous work from being replayed after
// it. The work runs inside a handler and keeps the event loop from running, so
// clicks and keys wait in the queue and would otherwise reach the window once
// the handler returns: a second START pressed during a recovery would run it
// again. While a gate lives, user input addressed to its window (or to every
// window) is dropped and the window's controls are greyed; paint, timer and
// close events still pass.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

class InputGate : public QObject {
  public:
    // Greys the controls of window and drops the input addressed to it; with a null
    // window, drops the input of every window and greys nothing.
    explicit InputGate(QWidget* window);
    // Delivers (and so drops) the input that arrived meanwhile, then gives the controls
    // their states back.
    ~InputGate() override;
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Returns true when watched is window or one of its widgets (or any, without a window).
    bool Guards(QObject* watched) const;

    bool m_bAllWindows;
    QPointer<QWidget> m_pWindow;
    std::vector<QPointer<QWidget>> m_arrGreyed;  // the controls this gate disabled
    QPointer<QWidget> m_pFocus;                  // the window's focus before, given back
};

}  // namespace ui
