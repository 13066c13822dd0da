/*
 * The helpers find the window in front through Qt's active modal widget and act on it with widget
 * calls and key events. A modal exec() blocks its caller, so a scripted action has to be
 * registered before the window opens; a ModalWaiter then polls from the nested event loop and acts
 * once. Waiters belong to qApp under a shared object name, by which the watchdog's destructor
 * finds those still pending. The recorder and the watchdog run on timers of their own, which end
 * with them.
 */
#include "tests/support/dialog_harness.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace testsupport {

namespace {

const char kWaiterName[] = "testsupport_modal_waiter";

// Polls the event loop for a new modal window, then runs the action once.
class ModalWaiter : public QObject {
  public:
    // The window in front at this moment becomes the baseline, so a waiter set from inside an open
    // dialog waits for the next window instead of acting on that dialog.
    ModalWaiter(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> action)
        : QObject(qApp),
          m_baseline(ActiveModal()),
          m_match(std::move(match)),
          m_action(std::move(action)) {
        setObjectName(kWaiterName);
        connect(&m_poll, &QTimer::timeout, this, &ModalWaiter::Poll);
        m_poll.start(5);
    }

  private:
    // No longer pending: deleted once the event loop comes back.
    void Done() {
        // Without the name the watchdog's destructor no longer finds this waiter, so a finished
        // one that still awaits deletion is not reported as a failure.
        setObjectName(QString());
        deleteLater();
    }

    void Poll() {
        QWidget* front = ActiveModal();
        if (++m_nPolls > kMaxPolls) {  // the window never came: give up quietly
            Done();
            m_poll.stop();
            return;
        }
        if (!front || front == m_baseline || !front->isVisible() || !m_match(front)) return;
        // The action may run an event loop of its own. Stopping the timer keeps a later poll from
        // acting again, and moving the action to a local keeps it valid even if this object is
        // deleted meanwhile.
        m_poll.stop();
        QPointer<QWidget> target(front);
        auto action = std::move(m_action);
        Done();
        if (target) action(target);
    }

    // At 5 ms a poll this comes to about 60 seconds, longer than the watchdog's default limit of
    // 20 seconds.
    static constexpr int kMaxPolls = 12000;
    QTimer m_poll;
    QPointer<QWidget> m_baseline;
    std::function<bool(QWidget*)> m_match;
    std::function<void(QWidget*)> m_action;
    int m_nPolls = 0;
};

// An unknown answer becomes NoButton, for which a box has no button, so AnswerMessageBox returns
// false rather than clicking another one.
QMessageBox::StandardButton ButtonFor(int answer) {
    switch (answer) {
        case ui::kIdOk:
            return QMessageBox::Ok;
        case ui::kIdCancel:
            return QMessageBox::Cancel;
        case ui::kIdYes:
            return QMessageBox::Yes;
        case ui::kIdNo:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

}  // namespace

QWidget* ActiveModal() { return QApplication::activeModalWidget(); }

ui::CDialog* ActiveDialog(int templateId) {
    auto* dialog = qobject_cast<ui::CDialog*>(ActiveModal());
    if (!dialog || (templateId != 0 && dialog->TemplateId() != templateId)) return nullptr;
    return dialog;
}

QMessageBox* ActiveMessageBox() { return qobject_cast<QMessageBox*>(ActiveModal()); }

void WhenModalAppears(std::function<void(QWidget*)> action) {
    new ModalWaiter([](QWidget*) { return true; }, std::move(action));  // deletes itself
}

void WhenDialogAppears(int templateId, std::function<void(ui::CDialog*)> action) {
    new ModalWaiter(
        [templateId](QWidget* w) {
            auto* dialog = qobject_cast<ui::CDialog*>(w);
            return dialog && (templateId == 0 || dialog->TemplateId() == templateId);
        },
        [action = std::move(action)](QWidget* w) { action(static_cast<ui::CDialog*>(w)); });
}

// The pointer text is kept until the box appears, so the string must outlive the wait.
void WhenMessageBoxAppears(int answer, QString* text) {
    new ModalWaiter([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [answer, text](QWidget*) {
                        // Read before the click, after which this box may no longer be the one in
                        // front.
                        if (text) *text = MessageBoxText();
                        EXPECT_TRUE(AnswerMessageBox(answer)) << "no button for answer " << answer;
                    });
}

bool Click(ui::CDialog* dialog, int id) {
    auto* button = dialog ? qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)) : nullptr;
    if (!button || !button->isEnabled() || button->isHidden()) return false;
    button->click();
    return true;
}

bool Type(ui::CDialog* dialog, int id, const QString& text) {
    QWidget* control = dialog ? dialog->GetDlgItem(id) : nullptr;
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    // A combo that is not editable has no line edit, so Type returns false for it.
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    if (!edit) return false;
    // Only the active window's focus widget sees keys as a user's typing does.
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    // Nothing clears the field first: the characters go in at the cursor, one event each, so a
    // validator judges every keystroke, which setText() would bypass.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
        QCoreApplication::sendEvent(edit, &release);
    }
    return true;
}

bool Select(ui::CDialog* dialog, int id, int index) {
    auto* combo = dialog ? qobject_cast<QComboBox*>(dialog->GetDlgItem(id)) : nullptr;
    if (!combo || index < 0 || index >= combo->count()) return false;
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice; without this
    // line, handlers connected to that signal would not run.
    emit combo->activated(index);
    return true;
}

void PressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    if (!target) target = QApplication::focusWidget();
    if (!target) target = ActiveModal();
    if (!target) return;
    target->setFocus();  // keys reach the focus widget first, as typed ones do
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &press);
}

bool AnswerMessageBox(int answer) {
    QMessageBox* box = ActiveMessageBox();
    QAbstractButton* button = box ? box->button(ButtonFor(answer)) : nullptr;
    if (!button) return false;
    button->click();
    return true;
}

QString MessageBoxText() {
    QMessageBox* box = ActiveMessageBox();
    return box ? box->text() : QString();
}

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_nAnswer(answer) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(5);
}

void MessageBoxRecorder::Poll() {
    QMessageBox* box = ActiveMessageBox();
    if (!box || !box->isVisible()) return;
    // Copied before the answer, since the click can close and destroy the box.
    m_boxes.push_back({box->windowTitle(), box->text(), box->icon()});
    EXPECT_TRUE(AnswerMessageBox(m_nAnswer)) << "no button for answer " << m_nAnswer;
}

// The limit counts from construction, not from a window's opening. Once it has passed, a sweep
// every 50 ms closes whatever modal window is in front, so with the default the first close comes
// after about 20.05 seconds, and windows behind it or opened later follow one per sweep.
DialogWatchdog::DialogWatchdog(int limitMs) {
    m_limit.setSingleShot(true);
    QObject::connect(&m_limit, &QTimer::timeout, [this] { m_sweep.start(50); });
    QObject::connect(&m_sweep, &QTimer::timeout, [this] { CloseFront(); });
    m_limit.start(limitMs);
}

DialogWatchdog::~DialogWatchdog() {
    // A scripted action still waiting for its window must not act in a later test.
    for (QObject* waiter : qApp->findChildren<QObject*>(kWaiterName, Qt::FindDirectChildrenOnly)) {
        ADD_FAILURE() << "a scripted action never found its window";
        // Deleted at once, as deleteLater() would leave it alive until an event loop runs again,
        // perhaps in a later test.
        delete waiter;
    }
    // Dialogs still visible here are closed quietly, modal or not: they neither fail the test nor
    // count in m_nClosed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->done(ui::kIdCancel);
    }
}

void DialogWatchdog::CloseFront() {
    QWidget* front = ActiveModal();
    if (!front) return;
    ++m_nClosed;
    ADD_FAILURE() << "the watchdog closed a window left open: "
                  << front->windowTitle().toStdString() << " " << MessageBoxText().toStdString();
    // done() ends the exec() that the test is blocked in, with the cancel result.
    if (auto* dialog = qobject_cast<QDialog*>(front))
        dialog->done(ui::kIdCancel);
    else
        front->close();
}

}  // namespace testsupport
