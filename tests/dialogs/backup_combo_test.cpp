// The date order of the backup list: lines added one by one stand where the
// date rule puts them (newest first, equal dates in the order added, undated
// texts last), whatever the list held before.
#include "dialogs/backup_combo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QString>
#include <random>
#include <string>
#include <vector>

namespace {

using dialogs::CBackupCombo;

// The rule itself, one comparison of dates at a time: the text goes above the
// first line from 1 on whose date is older.
void AddByRule(std::vector<std::string>* lines, const std::string& text) {
    for (size_t i = 1; i < lines->size(); ++i) {
        if (CBackupCombo::CompareDates(QString::fromStdString(text),
                                       QString::fromStdString((*lines)[i])) == 1) {
            lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(i), text);
            return;
        }
    }
    lines->push_back(text);
}

std::vector<std::string> Lines(const QComboBox& box) {
    std::vector<std::string> lines;
    for (int i = 0; i < box.count(); ++i) lines.push_back(box.itemText(i).toStdString());
    return lines;
}

struct FillCase {
    const char* name;
    std::vector<std::string> before;  // lines put there by other means first
    std::vector<std::string> added;   // through AddDateSorted, in this order
};

TEST(BackupCombo, LinesStandWhereTheDateRulePutsThem) {
    const std::vector<FillCase> cases = {
        {"newest first, equal dates in the order added, undated last",
         {},
         {"<latest backup>", "1997-5-28,14:3:0 first", "1998-1-1,0:0:0 newest", "no date",
          "1997-05-28,14:03:00 same as the first", "1997-5-28 partly", "1997-5-28,14:3:0 third",
          "another undated", "1999-1-1,0:0:0"}},
        {"line 0 is never compared, even when older",
         {},
         {"1990-1-1,0:0:0 line 0", "2000-1-1,0:0:0", "1995-1-1,0:0:0", "2000-1-1,0:0:0 again"}},
        {"lines put there out of order by other means",
         {"<latest>", "1990-1-1,0:0:0", "2005-1-1,0:0:0", "undated", "2001-1-1,0:0:0"},
         {"2003-1-1,0:0:0", "1989-1-1,0:0:0", "2010-1-1,0:0:0", "1990-1-1,0:0:0 tie", "x"}},
        {"one line, then the next", {}, {"only"}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox box;
        CBackupCombo combo(&box);
        std::vector<std::string> want;
        for (const std::string& line : c.before) {
            box.addItem(QString::fromStdString(line));
            want.push_back(line);
        }
        for (const std::string& text : c.added) {
            AddByRule(&want, text);
            const int at = combo.AddDateSorted(QString::fromStdString(text));
            ASSERT_GE(at, 0);
            EXPECT_EQ(box.itemText(at).toStdString(), text);
            ASSERT_EQ(Lines(box), want) << "after " << text;
        }
    }
}

// Many lines with many equal dates, as a large catalog gives them, and lines
// changed behind the list's back half-way: the order is the rule's.
TEST(BackupCombo, ALargeListKeepsTheRulesOrder) {
    std::mt19937 rng(1200);
    auto date = [&] {
        switch (rng() % 8) {
            case 0:
                return std::string("undated ") + std::to_string(rng() % 5);
            case 1:
                return std::to_string(1990 + rng() % 3) + "-" + std::to_string(1 + rng() % 2);
            default:
                return std::to_string(1990 + rng() % 3) + "-" + std::to_string(1 + rng() % 2) +
                       "-1,0:0:" + std::to_string(rng() % 3) + " #" + std::to_string(rng() % 1000);
        }
    };
    QComboBox box;
    CBackupCombo combo(&box);
    std::vector<std::string> want;
    for (int i = 0; i < 1200; ++i) {
        if (i == 600) {
            // Another wrapper of the same control removes a line and adds one at the end.
            ui::CComboBox other(&box);
            ASSERT_GT(other.DeleteString(5), 0);
            want.erase(want.begin() + 5);
            ASSERT_EQ(other.AddString("1991-2-1,0:0:0 added elsewhere"),
                      static_cast<int>(want.size()));
            want.push_back("1991-2-1,0:0:0 added elsewhere");
        }
        const std::string text = i == 0 ? "<latest backup>" : date();
        AddByRule(&want, text);
        ASSERT_GE(combo.AddDateSorted(QString::fromStdString(text)), 0);
    }
    EXPECT_EQ(Lines(box), want);

    // Cleared and filled again, through another wrapper of the same control.
    combo.ResetContent();
    EXPECT_EQ(box.count(), 0);
    combo = CBackupCombo(&box);
    EXPECT_EQ(combo.AddDateSorted("<latest backup>"), 0);
    EXPECT_EQ(combo.AddDateSorted("1990-1-1,0:0:0"), 1);
    EXPECT_EQ(combo.AddDateSorted("1991-1-1,0:0:0"), 1);
}

TEST(BackupCombo, WithoutAControlNothingIsAdded) {
    CBackupCombo combo;
    EXPECT_EQ(combo.AddDateSorted("1990-1-1,0:0:0"), ui::kCbErr);
    EXPECT_EQ(combo.GetCount(), 0);
}

}  // namespace
