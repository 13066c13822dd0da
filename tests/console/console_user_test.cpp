// ConsoleUser: messages with their number and text, questions answered by
// the user or from the options (never a loss without --accept-loss), the run
// ended by a question without an answer, the password from a terminal
// without echo or from a piped first line, and the error report.
#include "console/console_user.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/console/terminal_pair.h"
#include "ui/resource_ids.h"

namespace {

using consoletest::TerminalPair;
using consoletest::UsTexts;

// A question that no table lists: taken to lose committed rows.
constexpr unsigned kUnlistedQuestion = ids::kMsgFullRestoreDone;
// A question listed as losing committed rows.
constexpr unsigned kLossQuestion = ids::kMsgConfirmFullRestoreLoss;

struct QuestionCase {
    const char* name;
    bool yes;
    bool acceptLoss;
    bool noInput;
    unsigned id;
    const char* typed;  // what the user types (nullptr: the input ends)
    int answer;
    bool unanswered;
    const char* shown;  // a text the terminal shows
    unsigned type = ui::kMbYesNoQuestionDefaultNo;
};

TEST(ConsoleUser, QuestionsAreAnsweredByTheUserOrTheOptions) {
    const QuestionCase cases[] = {
        {"y", false, false, false, ids::kMsgOtherSessions, "y\n", ui::kIdYes, false, "[y/N]"},
        {"yes", false, false, false, ids::kMsgOtherSessions, "YES\n", ui::kIdYes, false, "[y/N]"},
        {"n", false, false, false, ids::kMsgOtherSessions, "n\n", ui::kIdNo, false, "[y/N]"},
        {"Enter is No", false, false, false, ids::kMsgOtherSessions, "\n", ui::kIdNo, false,
         "[y/N]"},
        {"Enter is the default", false, false, false, ids::kMsgOtherSessions, "\n", ui::kIdYes,
         false, "[Y/n]", ui::kMbYesNoQuestion},
        {"n over the default", false, false, false, ids::kMsgOtherSessions, "no\n", ui::kIdNo,
         false, "[Y/n]", ui::kMbYesNoQuestion},
        {"asked again", false, false, false, ids::kMsgOtherSessions, "maybe\ny\n", ui::kIdYes,
         false, "Not understood: maybe"},
        {"input ends", false, false, false, ids::kMsgOtherSessions, nullptr, ui::kIdNo, true,
         "the run ends here"},
        {"--yes", true, false, false, ids::kMsgOtherSessions, "", ui::kIdYes, false,
         "-> Yes (--yes)"},
        {"--yes, a loss: asked", true, false, false, kUnlistedQuestion, "n\n", ui::kIdNo, false,
         "[y/N]"},
        {"--yes --accept-loss", true, true, false, kUnlistedQuestion, "", ui::kIdYes, false,
         "-> Yes (--yes --accept-loss)"},
        {"--yes, a listed loss: asked", true, false, false, kLossQuestion, "y\n", ui::kIdYes, false,
         "[y/N]"},
        {"--yes --accept-loss, a listed loss", true, true, false, kLossQuestion, "", ui::kIdYes,
         false, "(--yes --accept-loss)"},
        {"--yes --no-input, a loss", true, false, true, kUnlistedQuestion, "", ui::kIdNo, true,
         "(--no-input): the run ends here"},
        {"--no-input", false, false, true, ids::kMsgOtherSessions, "y\n", ui::kIdNo, true,
         "(--no-input)"},
    };
    for (const QuestionCase& c : cases) {
        TerminalPair pair(false);
        console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
        context.answers.yes = c.yes;
        context.answers.acceptLoss = c.acceptLoss;
        context.answers.noInput = c.noInput;
        console::ConsoleUser user(context);
        if (c.typed) pair.Type(c.typed);
        pair.EndInput();
        EXPECT_EQ(user.ShowMessage(nullptr, c.id, c.type), c.answer) << c.name;
        EXPECT_EQ(context.unanswered, c.unanswered) << c.name;
        const std::string shown = pair.Shown();
        const std::string text = UsTexts().Format(c.id, {});
        EXPECT_NE(shown.find("[" + std::to_string(c.id) + "] " + text.substr(0, text.find('\n'))),
                  std::string::npos)
            << c.name << ": " << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << ": " << shown;
        // Once the run is ending, every later question is declined unasked.
        if (c.unanswered) {
            pair.Type("y\n");
            EXPECT_EQ(
                user.ShowMessage(nullptr, ids::kMsgOtherSessions, ui::kMbYesNoQuestionDefaultNo),
                ui::kIdNo)
                << c.name;
        }
    }
}

TEST(ConsoleUser, MessagesShowNumberAndTextAndWaitForNothing) {
    TerminalPair pair(false);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    console::ConsoleUser user(context);
    pair.Type("y\n");  // nothing may read it
    EXPECT_EQ(
        user.ShowMessage(nullptr, ids::kMsgSavedCopyGone, ui::kMbIconExclamation, {"/backups/u1"}),
        ui::kIdOk);
    const std::string shown = pair.Shown();
    EXPECT_NE(shown.find("[16] The saved copy of the data file no longer exists:\n     "
                         "/backups/u1"),
              std::string::npos)
        << shown;
    EXPECT_EQ(user.LastMessage().rfind("[16] The saved copy", 0), 0u) << user.LastMessage();
    // The typed line is still there for the next question.
    EXPECT_EQ(user.ShowMessage(nullptr, ids::kMsgOtherSessions, ui::kMbYesNoQuestionDefaultNo),
              ui::kIdYes);
}

class NotLoggedOn : public ui::DbErrorSource {
  public:
    bool IsLoggedOn() const override { return false; }
    std::string LibraryErrorText(int, int) const override { return "must not be asked"; }
};

class LoggedOn : public ui::DbErrorSource {
  public:
    bool IsLoggedOn() const override { return true; }
    std::string LibraryErrorText(int code, int) const override {
        return "ZAN-0" + std::to_string(code) + ": from the library";
    }
};

TEST(ConsoleUser, TheErrorReportShowsTheCodeAndTheReportsText) {
    TerminalPair pair(false);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    console::ConsoleUser user(context);
    user.ShowDbError(NotLoggedOn(), 1034, nullptr);
    user.ShowDbError(LoggedOn(), 1157, nullptr);
    user.ShowDbError(LoggedOn(), 9301, nullptr);
    const std::string shown = pair.Shown();
    EXPECT_NE(shown.find("[ZAN-1034] The Zantir database reported an error (ZAN-1034)"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("[ZAN-1157] ZAN-01157: from the library"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[ZAN-9301] " + UsTexts().String(4005)), std::string::npos) << shown;
}

TEST(ConsoleUser, APipedPasswordIsTheFirstLineAndIsGivenOnce) {
    TerminalPair pair(false);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    console::ConsoleUser user(context);
    pair.Type("s3cret pass\nsecond\n");
    std::string password = "preset";
    ASSERT_TRUE(user.PromptPassword(nullptr, password));
    EXPECT_EQ(password, "s3cret pass");
    // Refused: a second prompt has nothing more to take.
    EXPECT_FALSE(user.PromptPassword(nullptr, password));
    EXPECT_EQ(password, "s3cret pass");
    EXPECT_EQ(pair.Shown().find("s3cret"), std::string::npos);
}

TEST(ConsoleUser, ATypedPasswordIsNotEchoed) {
    TerminalPair pair(true);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    console::ConsoleUser user(context);
    std::string password;
    bool given = false;
    // The user types once the prompt shows, as at a terminal.
    std::thread prompt([&] { given = user.PromptPassword(nullptr, password); });
    std::string shown;
    for (int i = 0; i < 200 && shown.find("Password of INTERNAL:") == std::string::npos; ++i)
        shown += pair.Shown();
    pair.Type("hunter2\n");
    prompt.join();
    shown += pair.Shown();
    ASSERT_TRUE(given);
    EXPECT_EQ(password, "hunter2");
    EXPECT_NE(shown.find("Password of INTERNAL:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
    // Echo is back on for what follows.
    pair.Type("yes\n");
    EXPECT_EQ(user.ShowMessage(nullptr, ids::kMsgOtherSessions, ui::kMbYesNoQuestionDefaultNo),
              ui::kIdYes);
    EXPECT_NE(pair.Shown().find("yes"), std::string::npos);
}

TEST(ConsoleUser, NoInputOnATerminalAsksForNoPassword) {
    TerminalPair pair(true);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    context.answers.noInput = true;
    console::ConsoleUser user(context);
    std::string password;
    EXPECT_FALSE(user.PromptPassword(nullptr, password));
    EXPECT_TRUE(context.unanswered);
    EXPECT_NE(pair.Shown().find("cannot be asked for (--no-input)"), std::string::npos);
}

TEST(ConsoleUser, RepliesInEitherLanguage) {
    for (const char* yes : {"y", "Y", "yes", " j ", "Ja"}) EXPECT_TRUE(console::IsYes(yes)) << yes;
    for (const char* no : {"n", "NO", "nein", "N "}) EXPECT_TRUE(console::IsNo(no)) << no;
    for (const char* other : {"", "yess", "ok", "1"}) {
        EXPECT_FALSE(console::IsYes(other)) << other;
        EXPECT_FALSE(console::IsNo(other)) << other;
    }
}

}  // namespace
