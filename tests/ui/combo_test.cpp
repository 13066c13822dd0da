// Combo-box operations: order as given, no sorting, no selection until the
// program selects, exact find without regard to case.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "tests/support/dialog_harness.h"
#include "tests/ui/fixture_dialog.h"
#include "ui/application.h"
#include "ui/resource_module.h"

namespace {

// Runs each test on a modeless fixture dialog, so the test body works on the combo boxes directly,
// with no script inside a modal loop.
class ComboTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before Create, which cannot find the template without the prefix.
        ui::SetResourcePrefix(QStringLiteral(":/fixtures/ui"));
        ASSERT_TRUE(dlg.Create());
    }
    void TearDown() override {
        dlg.EndDialog(2);
        ui::SetResourcePrefix({});
    }

    // Each index is below GetCount, so the optional from GetLBText holds a text and may be
    // dereferenced.
    QStringList Items(ui::CComboBox combo) {
        QStringList items;
        for (int i = 0; i < combo.GetCount(); ++i) items << *combo.GetLBText(i);
        return items;
    }

    // Declared before dlg, so it is built first and destroyed after the dialog.
    ui::CApplication app;
    uitest::FixtureDlg dlg;
};

TEST_F(ComboTest, KeepsInsertionOrderAndSelectsNothingByItself) {
    ui::CComboBox list = dlg.Combo(15);
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list.GetCurSel(), ui::kCbErr);
    EXPECT_EQ(list.AddString("b"), 0);
    EXPECT_EQ(list.AddString("a"), 1);
    EXPECT_EQ(list.AddString("C"), 2);
    // A plain QComboBox makes the first entry added to an empty list current; this one must not.
    EXPECT_EQ(list.GetCurSel(), ui::kCbErr);
    EXPECT_EQ(list.InsertString(1, "x"), 1);
    // From b, x, a, C the index -1 appends, giving position 4, while 99 below is refused rather
    // than appended.
    EXPECT_EQ(list.InsertString(-1, "end"), 4);
    EXPECT_EQ(list.InsertString(0, "first"), 0);
    EXPECT_EQ(list.InsertString(99, "past"), ui::kCbErr);
    EXPECT_EQ(Items(list), (QStringList{"first", "b", "x", "a", "C", "end"}));
    EXPECT_EQ(list.GetCurSel(), ui::kCbErr);

    EXPECT_EQ(list.SetCurSel(3), 3);
    EXPECT_EQ(list.GetWindowText(), "a");
    // DeleteString returns the number of entries left: 6 become 5, and the selected "a" moves from
    // 3 to 2.
    EXPECT_EQ(list.DeleteString(0), 5);
    EXPECT_EQ(list.GetCurSel(), 2) << "the selection stays on its entry";
    EXPECT_EQ(list.DeleteString(2), 4);
    EXPECT_EQ(list.GetCurSel(), ui::kCbErr) << "deleting the selected entry leaves none selected";
    EXPECT_EQ(list.DeleteString(9), ui::kCbErr);
    EXPECT_EQ(list.SetCurSel(1), 1);
    // An index out of range fails and also clears the selection made just before.
    EXPECT_EQ(list.SetCurSel(9), ui::kCbErr);
    EXPECT_EQ(list.GetCurSel(), ui::kCbErr);
    EXPECT_EQ(list.GetLBText(9), std::nullopt);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.FindStringExact(-1, "b"), ui::kCbErr);
}

TEST_F(ComboTest, FindStringExactIgnoresCaseAndWraps) {
    ui::CComboBox list = dlg.Combo(15);
    for (const char* text : {"alpha", "Beta", "ALPHA", "\xC3\x84rger",
                             "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "alphabet"})
        list.AddString(QString::fromUtf8(text));
    struct Case {
        int startAfter;
        const char* text;
        int expected;
    };
    // Start -1 searches from entry 0. After entry 0, "alpha" matches "ALPHA" at 2; after 2 the
    // search passes the end and returns to 0. A start past the end, such as 99, still searches the
    // whole list.
    const Case cases[] = {
        {-1, "alpha", 0},
        {0, "alpha", 2},  // search starts after the given entry
        {2, "alpha", 0},  // and wraps around
        {-1, "beta", 1},
        {-1, "alph", ui::kCbErr},  // exact, not a prefix
        {-1, "\xC3\xA4RGER", 3},
        {-1, "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x82", 4},  // final sigma folds like sigma
        {-1, "", ui::kCbErr},
        {99, "Beta", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindStringExact(c.startAfter, QString::fromUtf8(c.text)), c.expected)
            << c.text << " after " << c.startAfter;
}

TEST_F(ComboTest, EditableComboKeepsTypedTextOutOfTheList) {
    ui::CComboBox dropDown = dlg.Combo(16);
    dropDown.SetWindowText("typed");
    dropDown.AddString("one");
    EXPECT_EQ(dropDown.GetWindowText(), "typed") << "adding keeps the edit text";
    EXPECT_EQ(dropDown.GetCurSel(), ui::kCbErr);
    ASSERT_TRUE(testsupport::Type(&dlg, 16, " more"));
    // An editable QComboBox by default adds the typed text to its list on Return; the count of 1
    // below shows that this one does not.
    testsupport::PressKey(dlg.Combo(16).Control()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dropDown.GetCount(), 1);
    dlg.SetDlgItemText(16, "x");
    EXPECT_EQ(dlg.GetDlgItemText(16), "x");
    EXPECT_FALSE(dlg.Combo(14).IsValid()) << "an edit field is no combo box";
}

}  // namespace
