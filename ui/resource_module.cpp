/*
 * Serves numbered strings, dialog template paths and icons from one resource prefix held in a
 * single static module. String lookups share a table parsed from strings.tsv on the first request,
 * while paths are built anew on each call.
 */
#include "ui/resource_module.h"

#include <QFile>

namespace ui {

namespace {
ResourceModule& Installed() {
    static ResourceModule module;
    return module;
}
}  // namespace

ResourceModule::ResourceModule(QString prefix) : m_prefix(std::move(prefix)) {}

const StringTable& ResourceModule::Strings() const {
    // A missing file or empty prefix still stores a table, parsed from empty text, so later
    // lookups find nothing without trying the file again.
    if (!m_strings) {
        QByteArray text;
        if (!m_prefix.isEmpty()) {
            QFile file(m_prefix + QStringLiteral("/strings.tsv"));
            if (file.open(QIODevice::ReadOnly)) text = file.readAll();
        }
        m_strings = StringTable::Parse(
            std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (m_strings->BadLines() > 0)
            qWarning("string table %s: %zu malformed lines skipped", qPrintable(m_prefix),
                     m_strings->BadLines());
    }
    return *m_strings;
}

std::optional<QString> ResourceModule::LoadString(unsigned id) const {
    const std::string* text = Strings().Find(id);
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

QString ResourceModule::TemplatePath(int n) const {
    return m_prefix + QStringLiteral("/templates/") + QString::number(n) + QStringLiteral(".ui");
}

QIcon ResourceModule::LoadIcon(int n) const {
    QString path =
        m_prefix + QStringLiteral("/icons/") + QString::number(n) + QStringLiteral(".png");
    if (m_prefix.isEmpty() || !QFile::exists(path)) return {};
    return QIcon(path);
}

// Assigning a fresh module also drops the table cached for the old prefix; string pointers taken
// from that table must not outlive this call.
void SetResourcePrefix(const QString& prefix) { Installed() = ResourceModule(prefix); }

const ResourceModule& Resources() { return Installed(); }

std::string LoadStdString(unsigned id) {
    auto text = Resources().LoadString(id);
    return text ? text->toStdString() : std::string();
}

}  // namespace ui
