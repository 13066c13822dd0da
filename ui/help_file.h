// A help file read into its topics: HTML in which each topic starts at an
// anchor named by its number (<a name="1080" id="1080"></a>) followed by its
// heading, and runs up to the next topic or the end of the body.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace ui {

struct HelpTopic {
    int number;
    QString heading;  // plain text of the topic's first heading
    QString html;     // the topic's markup, anchor included
};

class HelpFile {
  public:
    // Returns the topics of the file at path, nullopt when it cannot be read.
    static std::optional<HelpFile> Read(const QString& path);
    // Returns the topics of the help text html (any text: what is not a topic is left out).
    static HelpFile Parse(const QString& html);

    // Returns the topics in file order.
    const std::vector<HelpTopic>& Topics() const { return m_topics; }
    // Returns the first topic with number, or null.
    const HelpTopic* Find(int number) const;
    // Returns the markup before the first topic: the file's introduction.
    const QString& Preface() const { return m_strPreface; }
    // Returns a whole document that shows body with the file's own head (character set, styles).
    QString Page(const QString& body) const;

  private:
    QString m_strHead;
    QString m_strPreface;
    std::vector<HelpTopic> m_topics;
};

}  // namespace ui
