// The language resource module that every string, template and icon lookup
// goes to: a Qt resource prefix whose content exists while the language
// library that registered it is loaded (":/rstrs" for the program, another
// prefix for test fixtures).
#pragma once

#include <QIcon>
#include <QString>
#include <optional>

#include "ui/string_table.h"

namespace ui {

class ResourceModule {
  public:
    explicit ResourceModule(QString prefix = {});

    // Returns the resource prefix, empty when no module is installed.
    const QString& Prefix() const { return m_prefix; }
    // Returns string id, or nullopt when the module or the string is absent.
    std::optional<QString> LoadString(unsigned id) const;
    // Returns the resource path of dialog template n.
    QString TemplatePath(int n) const;
    // Returns icon n, a null icon when absent.
    QIcon LoadIcon(int n) const;

  private:
    const StringTable& Strings() const;

    QString m_prefix;
    mutable std::optional<StringTable> m_strings;  // read at the first lookup
};

// Installs the module at prefix as the one every lookup goes to; empty removes it.
void SetResourcePrefix(const QString& prefix);
// Returns the installed module (with an empty prefix when none).
const ResourceModule& Resources();
// Returns string id of the installed module as UTF-8, "" when absent.
std::string LoadStdString(unsigned id);

}  // namespace ui
