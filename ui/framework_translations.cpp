/*
 * Loads the Qt catalogue that matches a language code from Qt's translations folder and registers
 * it with the application, leaving ownership with the caller.
 */
#include "ui/framework_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace ui {

std::unique_ptr<QTranslator> InstallFrameworkTranslations(const std::string& language) {
    if (language.empty() || language == "US" || language == "us" || !QCoreApplication::instance())
        return nullptr;
    // Qt names its catalogues by the lower-case language: qtbase_de.qm.
    const QString name = QStringLiteral("qtbase_") + QString::fromStdString(language).toLower();
    // Owned from the start, so a failed load or install deletes it on return.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

}  // namespace ui
