// Builds a dialog template into an existing root widget: the template's
// top-level element becomes the given dialog, its children are created in it.
#pragma once

#include <QString>
#include <QUiLoader>

namespace ui {

class TemplateLoader : public QUiLoader {
  public:
    explicit TemplateLoader(QWidget* root) : m_pRoot(root) {}

    // Returns the root for the template's top-level element, a new widget for every other.
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;

    // Loads template path into the root; returns false with Error() set when it cannot.
    bool LoadInto(const QString& path);
    // Returns what went wrong in the last LoadInto.
    const QString& Error() const { return m_strError; }

  private:
    QWidget* m_pRoot;
    bool m_bRootUsed = false;
    QString m_strError;
};

}  // namespace ui
