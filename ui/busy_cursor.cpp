#include "ui/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

BusyCursor::~BusyCursor() {
    if (m_bPushed && QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

void BusyCursor::On() {
    if (++m_nCount == 1) Restore();
}

void BusyCursor::Off() {
    if (m_nCount == 0) return;
    if (--m_nCount == 0 && m_bPushed) {
        QGuiApplication::restoreOverrideCursor();
        m_bPushed = false;
    }
}

void BusyCursor::Restore() {
    if (m_nCount == 0) return;
    if (!m_bPushed) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_bPushed = true;
    } else if (!QGuiApplication::overrideCursor() ||
               QGuiApplication::overrideCursor()->shape() != Qt::WaitCursor) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        return;
    }
    // The long call that follows keeps the event loop from sending the change
    // to the window system: it goes now.
    QGuiApplication::sync();
}

}  // namespace ui
