#include "console/language_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "ui/format_text.h"

namespace console {

namespace {

const QString kPrefix = QStringLiteral(":/rstrs");

// Returns the bytes of resource name of the loaded library, empty when absent.
QByteArray ReadResource(const QString& name) {
    QFile file(kPrefix + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Returns text with the accelerator marks of a label taken out ("&&" stays one "&").
std::string WithoutAccelerators(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out.toStdString();
}

// Returns the texts (property text or title) of every widget of a template that
// carries a control number, and the dialog's title as number 0.
std::map<int, std::string> ReadLabels(const QByteArray& xml) {
    std::map<int, std::string> labels;
    QXmlStreamReader reader(xml);
    // The properties of a widget come before the widgets inside it.
    std::vector<std::pair<QString, int>> open;  // text and id of each open widget
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("widget")) {
            open.emplace_back(QString(), open.empty() ? 0 : -1);  // the dialog itself is 0
        } else if (reader.isEndElement() && reader.name() == QLatin1String("widget")) {
            if (!open.empty()) {
                if (open.back().second >= 0 && !open.back().first.isEmpty())
                    labels[open.back().second] = WithoutAccelerators(open.back().first);
                open.pop_back();
            }
        } else if (reader.isStartElement() && reader.name() == QLatin1String("property") &&
                   !open.empty()) {
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            const bool title = open.size() == 1 ? name == QLatin1String("windowTitle")
                                                : name == QLatin1String("title");
            if (name == QLatin1String("text") || title) {
                if (reader.readNextStartElement()) open.back().first = reader.readElementText();
            } else if (name == QLatin1String("ctlId")) {
                if (reader.readNextStartElement()) {
                    bool ok = false;
                    const int id = reader.readElementText().toInt(&ok);
                    if (ok) open.back().second = id;
                }
            }
        }
    }
    return labels;
}

}  // namespace

LanguageTexts::~LanguageTexts() = default;

bool LanguageTexts::Load(const std::string& language) {
    for (const std::string& name : {"rstrs" + language + ".so", std::string("rstrsus.so")}) {
        if (platform::LibraryExists(name) && LoadFrom(name)) return true;
    }
    return false;
}

bool LanguageTexts::LoadFrom(const std::string& path) {
    platform::LibraryHandle library = platform::LoadLibrary(path);
    if (!library) return false;
    // Everything is read at once and the library let go: its resources would
    // stand in the way of another library's under the same prefix.
    const QByteArray text = ReadResource(QStringLiteral("strings.tsv"));
    m_strings = ui::StringTable::Parse(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    m_labels.clear();
    const QDir templates(kPrefix + QStringLiteral("/templates"));
    for (const QString& name : templates.entryList({QStringLiteral("*.ui")}, QDir::Files)) {
        bool ok = false;
        const int id = QFileInfo(name).completeBaseName().toInt(&ok);
        if (ok) m_labels[id] = ReadLabels(ReadResource(QStringLiteral("templates/") + name));
    }
    (void)platform::FreeLibrary(library);  // what was read stays; nothing to do on failure
    return true;
}

std::string LanguageTexts::String(unsigned id) const {
    const std::string* text = m_strings.Find(id);
    return text ? *text : std::string();
}

std::string LanguageTexts::Format(unsigned id, const std::vector<std::string>& insertions) const {
    return ui::FormatText(String(id), insertions);
}

std::string LanguageTexts::Label(int templateId, int ctlId, const std::string& fallback) const {
    const auto found = m_labels.find(templateId);
    if (found == m_labels.end()) return fallback;
    const auto label = found->second.find(ctlId);
    return label == found->second.end() ? fallback : label->second;
}

}  // namespace console
