// The window framework's own texts (standard buttons, common dialogs) in the
// language of the program's resource library.
#pragma once

#include <QTranslator>
#include <memory>
#include <string>

namespace ui {

// Installs Qt's translation of its own texts for language (the program's code:
// "DE", "FR"; "US" keeps the framework's English); returns the installed
// translation, which is removed when it is destroyed, or null when there is none.
std::unique_ptr<QTranslator> InstallFrameworkTranslations(const std::string& language);

}  // namespace ui
