#include "ui/input_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace ui {

namespace {

bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
        case QEvent::Shortcut:  // a mnemonic or shortcut pressed: a click by key
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            return event->isInputEvent();
    }
}

}  // namespace

InputGate::InputGate(QWidget* window) : m_bAllWindows(window == nullptr), m_pWindow(window) {
    if (m_pWindow) {
        m_pFocus = m_pWindow->focusWidget();
        // The window's own controls, not the dialogs it owns: those are windows of their own
        // and take input while the work asks something of the user.
        for (QWidget* child : m_pWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || !child->isEnabled()) continue;
            child->setEnabled(false);
            m_arrGreyed.emplace_back(child);
        }
    }
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputGate::~InputGate() {
    // What the user did during the work is in the queue now: it reaches the filter and goes.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    for (const QPointer<QWidget>& control : m_arrGreyed)
        if (control) control->setEnabled(true);
    // Greying took the focus away; it goes back where the user left it.
    if (m_pFocus && m_pFocus->isEnabled() && m_pFocus->isVisible()) m_pFocus->setFocus();
}

bool InputGate::Guards(QObject* watched) const {
    if (m_bAllWindows) return true;
    if (!m_pWindow) return false;
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == m_pWindow;
    if (auto* window = qobject_cast<QWindow*>(watched)) return window == m_pWindow->windowHandle();
    return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    if (IsUserInput(event) && Guards(watched)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
