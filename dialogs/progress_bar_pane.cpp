#include "dialogs/progress_bar_pane.h"

#include <QEvent>
#include <QPainter>

#include "recovery/progress_meter.h"

namespace dialogs {

CProgressBarPane::CProgressBarPane(QWidget* frame) : QWidget(frame) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(frame->rect());
    frame->installEventFilter(this);
}

void CProgressBarPane::SetPercent(float percent) {
    m_fPercent = percent;
    // The pane covers its frame, so a repaint of the window leaves it out
    // unless it is marked as changed itself.
    update();
}

QRect CProgressBarPane::BarRect() const {
    // The client rectangle moved in: left and top by one, bottom up by one.
    const int left = 1;
    const int top = 1;
    const int bottom = height() - 1;
    const int barWidth = recovery::BarWidth(width() - left, m_fPercent);
    if (barWidth <= 0 || bottom <= top) return {};
    return QRect(left, top, barWidth, bottom - top);
}

void CProgressBarPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect bar = BarRect();
    if (bar.isEmpty()) return;
    painter.fillRect(bar, Qt::black);
    painter.fillRect(bar.adjusted(1, 1, -1, -1), QColor(0, 0, 255));
}

bool CProgressBarPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

}  // namespace dialogs
