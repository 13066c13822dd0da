// The help files in the built help folder hold one anchor per topic the
// program opens, each followed by its heading.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <set>

#include "zancommon/error_codes.h"

namespace {

struct HelpFileCase {
    const char* file;
    std::set<int> topics;
};

TEST(HelpFiles, EveryTopicHasOneAnchorWithHeading) {
    const QRegularExpression anchor(R"re(<a name="(\d+)" id="(\d+)"></a>\s*<h[1-6]>[^<\s])re");
    const HelpFileCase kHelpFiles[] = {
        {"bkhlp.hlp", {1060, 1080, 2000, 2020, 2040, 2060}},
        // one topic per code of the platform
        {"zan.hlp", std::set<int>(zantir::err::kAllCodes.begin(), zantir::err::kAllCodes.end())},
    };
    for (const HelpFileCase& c : kHelpFiles) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(ZR_HELP_DIR "/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString html = QString::fromUtf8(file.readAll());

        std::map<int, int> seen;
        int matched = 0;
        for (auto it = anchor.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            EXPECT_EQ(m.captured(1), m.captured(2)) << "name and id differ";
            ++seen[m.captured(1).toInt()];
            ++matched;
        }
        // An anchor that is not followed by its heading is malformed.
        EXPECT_EQ(html.count(QStringLiteral("<a name=")), matched);

        std::set<int> found;
        for (const auto& [topic, count] : seen) {
            EXPECT_EQ(count, 1) << "topic " << topic << " appears more than once";
            found.insert(topic);
        }
        EXPECT_EQ(found, c.topics);
    }
}

}  // namespace
