#include "window_shots.h"

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdio>

namespace demo {

std::string CWindowShots::Save(QWidget* window, const std::string& name) {
    if (!window) return {};
    char number[8];
    std::snprintf(number, sizeof number, "%02d-", m_nNext);
    const std::string file = number + name + ".png";
    // The widget paints itself into the picture: the same with or without a
    // window manager, and also while a restore keeps the event loop from running.
    const QPixmap shot = window->grab();
    if (shot.isNull() || !shot.save(QString::fromStdString(m_strFolder + "/" + file), "PNG"))
        return {};
    ++m_nNext;
    return file;
}

}  // namespace demo
