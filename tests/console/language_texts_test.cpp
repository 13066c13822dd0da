// LanguageTexts: the strings and the templates' labels of the real language
// libraries, as the console shows them, in English and in German.
#include "console/language_texts.h"

#include <gtest/gtest.h>

#include "ui/resource_ids.h"

namespace {

// A ctlId of 0 asks for the window's own title, as in the first row of the table.
struct LabelCase {
    int templateId;
    int ctlId;
    const char* us;
};

TEST(LanguageTexts, LabelsOfTheWindowsWithoutTheirAccelerators) {
    console::LanguageTexts texts;
    // Stops the test here on failure, since without a library each label would merely be the
    // fallback.
    ASSERT_TRUE(texts.LoadFrom(ZR_RSTRS_MODULE));
    const LabelCase cases[] = {
        {ids::kDlgMain, 0, "Zantir Recovery"},
        {ids::kDlgMain, ids::kIdModeAutomatic, "Automatic recovery"},
        {ids::kDlgMain, ids::kIdModeFull, "Full restore from a backup"},
        {ids::kDlgMain, ids::kIdModeDataFile, "Data file restore:"},
        {ids::kDlgMain, ids::kIdModeCtlFile, "Control file restore"},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(texts.Label(c.templateId, c.ctlId, "?"), c.us) << c.templateId << "/" << c.ctlId;
    // A control or template the library lacks gives the fallback.
    EXPECT_EQ(texts.Label(ids::kDlgMain, 4242, "fallback"), "fallback");
    EXPECT_EQ(texts.Label(4242, 1, "none"), "none");
    EXPECT_NE(texts.Label(ids::kDlgTblsBackup, 0, "?"), "?");
}

TEST(LanguageTexts, StringsFormatsAndTheGermanLibrary) {
    console::LanguageTexts us;
    ASSERT_TRUE(us.LoadFrom(ZR_RSTRS_MODULE));
    EXPECT_EQ(us.String(ids::kMsgAutomaticDone),
              "The database has been started and opened. Automatic recovery is complete.");
    EXPECT_EQ(us.Format(ids::kStrBytesOfFile, {"1 KiB", "2 KiB"}), "1 KiB of 2 KiB");
    // An unknown id gives an empty string and no error, which is why the loop below compares with
    // an empty text.
    EXPECT_EQ(us.String(4242), "");
    EXPECT_EQ(us.String(ids::kStrConYesNo), "[y/N]");

    console::LanguageTexts de;
    ASSERT_TRUE(de.LoadFrom(ZR_RSTRS_DE_MODULE));
    EXPECT_EQ(de.String(ids::kMsgLatestBackup), "<neueste Sicherung>");
    EXPECT_EQ(de.String(ids::kStrConYesNo), "[j/N]");
    const std::string automatic = de.Label(ids::kDlgMain, ids::kIdModeAutomatic, "?");
    EXPECT_NE(automatic, "?");
    // Checked against the fallback first, because a question mark would also differ from the
    // English label and pass here.
    EXPECT_NE(automatic, us.Label(ids::kDlgMain, ids::kIdModeAutomatic, "?"));
    // Every console text is in both libraries.
    for (unsigned id = ids::kStrConYesNo; id <= ids::kStrConYesNoYes; ++id) {
        EXPECT_NE(us.String(id), "") << id;
        EXPECT_NE(de.String(id), "") << id;
    }
}

// After a failed load the object can still be asked: strings come back empty and labels give the
// caller's fallback.
TEST(LanguageTexts, AMissingLibraryLoadsNothing) {
    console::LanguageTexts texts;
    EXPECT_FALSE(texts.LoadFrom("/nonexistent/rstrsxx.so"));
    EXPECT_EQ(texts.String(ids::kMsgAutomaticDone), "");
    EXPECT_EQ(texts.Label(ids::kDlgMain, ids::kIdModeAutomatic, "fb"), "fb");
}

}  // namespace
