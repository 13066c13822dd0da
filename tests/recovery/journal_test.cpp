// The journal: one line per event with its time, appended; a full disk loses
// lines (said once), never the work; the user's messages and answers, the
// backup chosen and the files written as the ports pass them on, and never
// the password typed.
#include "recovery/journal.h"

#include <gtest/gtest.h>

#include <regex>

#include "recovery/run_state.h"
#include "tests/support/fault_env.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

// Installs a journal at path as the run's for the object's life.
class InstalledJournal {
  public:
    // The member is fully built before this body runs, so the run state is handed a finished
    // journal, and the free recovery::Journal calls in the tests reach it from there.
    explicit InstalledJournal(const std::string& path) : journal(path) {
        recovery::ProgramRunState().pJournal = &journal;
    }
    // The pointer is cleared before the member is destroyed, so a later event finds no journal
    // rather than a dead one. It is set to null and not to its earlier value, so two of these must
    // not be nested: the end of the inner one would uninstall the outer one too.
    ~InstalledJournal() { recovery::ProgramRunState().pJournal = nullptr; }
    // A copy would hold a second journal that the run state does not point at, and its end would
    // uninstall the first.
    InstalledJournal(const InstalledJournal&) = delete;
    InstalledJournal& operator=(const InstalledJournal&) = delete;
    recovery::CJournal journal;
};

TEST(Journal, LinesAreAppendedWithTheirTimeOneEventALine) {
    TempFolder folder;
    folder.Write("j", "an earlier run\n");
    {
        // The inner block ends the journal before the file is read, and leaves the run without one
        // for the call that follows it.
        InstalledJournal installed(folder.File("j"));
        std::vector<std::string> echoed;
        installed.journal.m_fnEcho = [&](const std::string& line) { echoed.push_back(line); };
        recovery::Journal("mode", "automatic recovery");
        // The line break inside the text has to come out as a space, or one event would fill two
        // lines.
        recovery::Journal("start error", "ZAN-1157 cannot open\nfile 'x'");
        EXPECT_EQ(echoed.size(), 2u);
        EXPECT_FALSE(installed.journal.LostLines());
    }
    recovery::Journal("after", "no journal installed: nothing written, nothing fails");
    const std::string text = folder.Read("j");
    // regex_match has to cover the whole text, so a lost earlier line, a second line break or a
    // line from the "after" event each fail the test.
    const std::regex lines(
        "an earlier run\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ mode: automatic recovery\n"
        "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ start error: ZAN-1157 cannot open file 'x'\n");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST(Journal, AFullDiskLosesLinesSaidOnceAndNothingElse) {
    TempFolder folder;
    testsupport::FaultEnv env;
    // Injected before the journal is installed, so that the fault is in force for its first write.
    env.Inject({testsupport::EnvCall::kWrite, ENOSPC, "journal", 1, 0});
    InstalledJournal installed(folder.File("journal"));
    std::vector<std::string> reasons;
    installed.journal.m_fnLost = [&](const std::string& reason) { reasons.push_back(reason); };
    // Three events meet the full disk, yet m_fnLost may be called for one only.
    for (int i = 0; i < 3; ++i) recovery::Journal("statement", "ALTER DATABASE zantir MOUNT");
    EXPECT_TRUE(installed.journal.LostLines());
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons.front().find("space"), std::string::npos) << reasons.front();
    EXPECT_EQ(folder.Read("journal"), "");
}

TEST(Journal, MessagesAnswersAndThePromptButNeverThePassword) {
    TempFolder folder;
    InstalledJournal installed(folder.File("j"));
    testsupport::ScriptedApp app;
    app.user.answers = {ui::kIdYes};
    app.user.passwords = {std::string("Hunter2-secret")};
    // The wrapper passes each call on to the scripted user and journals what came of it; the
    // checks cover both the value handed back and the line written.
    recovery::JournalUser user(app.user);
    EXPECT_EQ(user.ShowMessage(nullptr, 17, ui::kMbYesNoQuestionDefaultNo), ui::kIdYes);
    EXPECT_EQ(user.ShowMessage(nullptr, 16, ui::kMbIconExclamation, {"/b/U1"}), ui::kIdOk);
    std::string password;
    EXPECT_TRUE(user.PromptPassword(nullptr, password));
    EXPECT_EQ(password, "Hunter2-secret");
    // One password was scripted and the first prompt used it, so this prompt counts as cancelled.
    EXPECT_FALSE(user.PromptPassword(nullptr, password));
    const std::string text = folder.Read("j");
    EXPECT_NE(text.find("message 17: string 17\n"), std::string::npos) << text;
    EXPECT_NE(text.find("answer: Yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("message 16: string 16\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("answer: OK"), std::string::npos) << "a message is no question";
    EXPECT_NE(text.find("password prompt: a password was given\n"), std::string::npos) << text;
    EXPECT_NE(text.find("password prompt: cancelled\n"), std::string::npos) << text;
    // Searching for the first part alone also catches a password that was cut short or masked in
    // part.
    EXPECT_EQ(text.find("Hunter2"), std::string::npos) << text;
}

TEST(Journal, AFileWrittenIsListedWithItsBytesAndChecksum) {
    TempFolder folder;
    InstalledJournal installed(folder.File("j"));
    folder.Write("usr1.zan", "123456789");  // CRC-32C e3069283
    recovery::JournalFileWritten(folder.File("usr1.zan"));
    // This file was never created: the event must still be listed, with a remark in place of the
    // size and checksum.
    recovery::JournalFileWritten(folder.File("gone.zan"));
    const std::string text = folder.Read("j");
    EXPECT_NE(text.find("file written: " + folder.File("usr1.zan") + " 9 bytes CRC32C e3069283\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("file written: " + folder.File("gone.zan") + " (cannot be read back)"),
              std::string::npos)
        << text;
}

}  // namespace
