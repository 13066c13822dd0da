// Drives the program's dialogs in tests under the offscreen platform: finds
// the modal window in front, clicks, types and selects by control number,
// answers message boxes, and closes whatever a failed test left open.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/dialog.h"

namespace testsupport {

// Returns the modal window in front (a dialog or a message box), or null.
QWidget* ActiveModal();
// Returns the dialog in front when it was built from templateId (any template for 0), else null.
ui::CDialog* ActiveDialog(int templateId = 0);
// Returns the message box in front, or null.
QMessageBox* ActiveMessageBox();

// Runs action once a modal window other than the one in front now appears.
void WhenModalAppears(std::function<void(QWidget*)> action);
// Runs action on the next modal dialog built from templateId.
void WhenDialogAppears(int templateId, std::function<void(ui::CDialog*)> action);
// Answers the next message box with answer (1 OK, 6 Yes, 7 No, 2 Cancel); its text goes to *text
// when given.
void WhenMessageBoxAppears(int answer, QString* text = nullptr);

// Clicks control id as the user would; returns false when it is missing, hidden or disabled.
bool Click(ui::CDialog* dialog, int id);
// Types text key by key into edit or combo id (its limits apply); returns false when it is no edit
// field.
bool Type(ui::CDialog* dialog, int id, const QString& text);
// Chooses entry index of combo id as the user would; returns false when out of range.
bool Select(ui::CDialog* dialog, int id, int index);
// Gives target the focus and sends it a key press (the focus widget when null).
void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool autoRepeat = false);
// Clicks the button of the message box in front for answer; returns false without one.
bool AnswerMessageBox(int answer);
// Returns the text of the message box in front ("" without one).
QString MessageBoxText();

// While it lives, answers every message box that appears and records it.
class MessageBoxRecorder {
  public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    explicit MessageBoxRecorder(int answer = ui::kIdOk);

    // Returns the boxes answered so far, oldest first.
    const std::vector<Seen>& Boxes() const { return m_boxes; }

  private:
    void Poll();

    int m_nAnswer;
    QTimer m_poll;
    std::vector<Seen> m_boxes;
};

// While it lives, closes every modal window that stays open past its limit
// and fails the test, so that a test whose script went wrong does not hang;
// when it goes, it drops (and fails on) scripted actions whose window never came.
class DialogWatchdog {
  public:
    explicit DialogWatchdog(int limitMs = 20000);
    ~DialogWatchdog();
    DialogWatchdog(const DialogWatchdog&) = delete;
    DialogWatchdog& operator=(const DialogWatchdog&) = delete;

    // Returns how many windows it had to close.
    int Closed() const { return m_nClosed; }

  private:
    void CloseFront();

    QTimer m_limit;
    QTimer m_sweep;
    int m_nClosed = 0;
};

}  // namespace testsupport
