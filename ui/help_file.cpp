/*
 * Splits the text of an HTML help file into numbered topics by pattern matching, without building
 * a document tree. Read feeds Parse, which finds the head and the body, collects the topic anchors
 * inside the body and cuts the text at each of them. Find then looks up a topic, and Page wraps
 * markup in the saved head.
 */
#include "ui/help_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace ui {

namespace {

// Larger files are not help files of this program; reading stops there.
constexpr qint64 kMaxHelpFileBytes = 16 * 1024 * 1024;

// At most nine digits are taken, so the number fits an int. The anchor must be empty apart from
// white space.
const QRegularExpression& TopicAnchor() {
    static const QRegularExpression re(
        QStringLiteral(R"re(<a\s[^>]*?\bname\s*=\s*"(\d{1,9})"[^>]*>\s*</a>)re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Returns the offset of the first match of pattern in text from start, or -1.
qsizetype FindPattern(const QString& text, const QString& pattern, qsizetype start = 0) {
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = re.match(text, start);
    return m.hasMatch() ? m.capturedStart() : -1;
}

// The closing tag must have the level of the opening one, and the heading may span lines. Inner
// markup is dropped; without any heading text, topic 1080 is called "Topic 1080".
QString HeadingOf(const QString& html, int number) {
    static const QRegularExpression heading(
        QStringLiteral(R"(<h([1-6])[^>]*>(.*?)</h\1\s*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch m = heading.match(html);
    QString text = m.hasMatch()
                       ? QTextDocumentFragment::fromHtml(m.captured(2)).toPlainText().simplified()
                       : QString();
    return text.isEmpty() ? QStringLiteral("Topic %1").arg(number) : text;
}

}  // namespace

std::optional<HelpFile> HelpFile::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Parse(QString::fromUtf8(file.read(kMaxHelpFileBytes)));
}

HelpFile HelpFile::Parse(const QString& html) {
    HelpFile help;
    const qsizetype headOpen = FindPattern(html, QStringLiteral("<head[^>]*>"));
    const qsizetype headClose =
        headOpen < 0 ? -1 : FindPattern(html, QStringLiteral("</head\\s*>"), headOpen);
    if (headOpen >= 0 && headClose > headOpen) {
        const qsizetype from = html.indexOf(QLatin1Char('>'), headOpen) + 1;
        help.m_strHead = html.mid(from, headClose - from);
    }
    // Without a body tag the search starts at the beginning of the text.
    qsizetype bodyStart = 0;
    static const QRegularExpression bodyOpen(QStringLiteral("<body[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (QRegularExpressionMatch m = bodyOpen.match(html); m.hasMatch()) bodyStart = m.capturedEnd();
    qsizetype bodyEnd = FindPattern(html, QStringLiteral("</body\\s*>"), bodyStart);
    if (bodyEnd < 0) bodyEnd = html.size();

    struct Start {
        qsizetype at;
        int number;
    };
    std::vector<Start> starts;
    for (auto it = TopicAnchor().globalMatch(html, bodyStart); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        // The match iterator runs on to the end of the text, so anchors after the body are cut off
        // here.
        if (m.capturedStart() >= bodyEnd) break;
        starts.push_back({m.capturedStart(), m.captured(1).toInt()});
    }
    // With a body from 50 to 400 and anchors at 100 and 250, the preface is 50 to 100 and the
    // topics are 100 to 250 and 250 to 400. With no anchor the whole body is preface.
    const qsizetype firstTopic = starts.empty() ? bodyEnd : starts.front().at;
    help.m_strPreface = html.mid(bodyStart, firstTopic - bodyStart);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1].at : bodyEnd;
        QString body = html.mid(starts[i].at, end - starts[i].at);
        QString heading = HeadingOf(body, starts[i].number);
        help.m_topics.push_back({starts[i].number, std::move(heading), std::move(body)});
    }
    return help;
}

// The pointer leads into m_topics, so it must not be kept after this HelpFile is replaced or
// destroyed.
const HelpTopic* HelpFile::Find(int number) const {
    for (const HelpTopic& topic : m_topics)
        if (topic.number == number) return &topic;
    return nullptr;
}

QString HelpFile::Page(const QString& body) const {
    // The two-argument form replaces both marks in one pass, so a "%2" inside the saved head stays
    // as it is.
    return QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(m_strHead, body);
}

}  // namespace ui
