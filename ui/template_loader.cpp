/*
 * Loads a dialog template so that its outermost element becomes a widget the caller already has.
 * The load calls back into the widget factory, which hands out that root once, for the first
 * request without a parent, and builds everything else normally.
 */
#include "ui/template_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace ui {

QWidget* TemplateLoader::createWidget(const QString& className, QWidget* parent,
                                      const QString& name) {
    if (!parent && !m_bRootUsed) {
        m_bRootUsed = true;
        m_pRoot->setObjectName(name);
        return m_pRoot;
    }
    return QUiLoader::createWidget(className, parent, name);
}

bool TemplateLoader::LoadInto(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_strError = QStringLiteral("template %1 not found").arg(path);
        return false;
    }
    setWorkingDirectory(QFileInfo(path).dir());
    m_bRootUsed = false;
    QWidget* loaded = load(&file, nullptr);
    // Any result but the root means the load failed.
    if (loaded != m_pRoot) {
        m_strError = QStringLiteral("template %1 cannot be read: %2").arg(path, errorString());
        if (loaded) delete loaded;
        return false;
    }
    return true;
}

}  // namespace ui
