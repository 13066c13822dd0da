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

// One question put to a ConsoleUser, with the options in force and the outcome expected. The rows
// name these fields in designated initializers, which must follow the order of declaration, so
// moving a field breaks them.
struct QuestionCase {
    const char* name = "";
    bool yes = false;  // the options given
    bool acceptLoss = false;
    bool noInput = false;
    unsigned id = 0;
    // A null pointer and an empty string both leave the question without input, as the test ends
    // the input in every row. The rows with an empty string expect the options alone to settle the
    // answer.
    const char* typed = nullptr;  // what the user types (nullptr: the input ends)
    int answer = 0;
    bool unanswered = false;
    // Looked for as a substring, so an empty text would match whatever is shown; each row
    // therefore names one.
    const char* shown = "";  // a text the terminal shows
    unsigned type = ui::kMbYesNoQuestionDefaultNo;
};

// With --yes alone, kMsgOtherSessions is answered Yes, but the two loss questions still go to the
// user: a typed n gives No. Adding --accept-loss answers both with Yes. --no-input turns a
// question that would be asked into No with unanswered set, even when y has been typed.
TEST(ConsoleUser, QuestionsAreAnsweredByTheUserOrTheOptions) {
    const QuestionCase cases[] = {
        {.name = "y",
         .id = ids::kMsgOtherSessions,
         .typed = "y\n",
         .answer = ui::kIdYes,
         .shown = "[y/N]"},
        {.name = "yes",
         .id = ids::kMsgOtherSessions,
         .typed = "YES\n",
         .answer = ui::kIdYes,
         .shown = "[y/N]"},
        {.name = "n",
         .id = ids::kMsgOtherSessions,
         .typed = "n\n",
         .answer = ui::kIdNo,
         .shown = "[y/N]"},
        {.name = "Enter is No",
         .id = ids::kMsgOtherSessions,
         .typed = "\n",
         .answer = ui::kIdNo,
         .shown = "[y/N]"},
        {.name = "Enter is the default",
         .id = ids::kMsgOtherSessions,
         .typed = "\n",
         .answer = ui::kIdYes,
         .shown = "[Y/n]",
         .type = ui::kMbYesNoQuestion},
        {.name = "n over the default",
         .id = ids::kMsgOtherSessions,
         .typed = "no\n",
         .answer = ui::kIdNo,
         .shown = "[Y/n]",
         .type = ui::kMbYesNoQuestion},
        {.name = "asked again",
         .id = ids::kMsgOtherSessions,
         .typed = "maybe\ny\n",
         .answer = ui::kIdYes,
         .shown = "Not understood: maybe"},
        {.name = "input ends",
         .id = ids::kMsgOtherSessions,
         .typed = nullptr,
         .answer = ui::kIdNo,
         .unanswered = true,
         .shown = "the run ends here"},
        {.name = "--yes",
         .yes = true,
         .id = ids::kMsgOtherSessions,
         .typed = "",
         .answer = ui::kIdYes,
         .shown = "-> Yes (--yes)"},
        {.name = "--yes, a loss: asked",
         .yes = true,
         .id = kUnlistedQuestion,
         .typed = "n\n",
         .answer = ui::kIdNo,
         .shown = "[y/N]"},
        {.name = "--yes --accept-loss",
         .yes = true,
         .acceptLoss = true,
         .id = kUnlistedQuestion,
         .typed = "",
         .answer = ui::kIdYes,
         .shown = "-> Yes (--yes --accept-loss)"},
        {.name = "--yes, a listed loss: asked",
         .yes = true,
         .id = kLossQuestion,
         .typed = "y\n",
         .answer = ui::kIdYes,
         .shown = "[y/N]"},
        {.name = "--yes --accept-loss, a listed loss",
         .yes = true,
         .acceptLoss = true,
         .id = kLossQuestion,
         .typed = "",
         .answer = ui::kIdYes,
         .shown = "(--yes --accept-loss)"},
        {.name = "--yes --no-input, a loss",
         .yes = true,
         .noInput = true,
         .id = kUnlistedQuestion,
         .typed = "",
         .answer = ui::kIdNo,
         .unanswered = true,
         .shown = "(--no-input): the run ends here"},
        {.name = "--no-input",
         .noInput = true,
         .id = ids::kMsgOtherSessions,
         .typed = "y\n",
         .answer = ui::kIdNo,
         .unanswered = true,
         .shown = "(--no-input)"},
    };
    // Each row gets its own terminal, context and user, because a question left unanswered makes
    // the same user decline those that follow.
    for (const QuestionCase& c : cases) {
        TerminalPair pair(false);
        console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
        context.answers.yes = c.yes;
        context.answers.acceptLoss = c.acceptLoss;
        context.answers.noInput = c.noInput;
        console::ConsoleUser user(context);
        if (c.typed) pair.Type(c.typed);
        // The question runs on this same thread, so its input has to be queued beforehand. Ending
        // the input as well means that a question reading further than the row expects meets the
        // end instead of waiting.
        pair.EndInput();
        EXPECT_EQ(user.ShowMessage(nullptr, c.id, c.type), c.answer) << c.name;
        EXPECT_EQ(context.unanswered, c.unanswered) << c.name;
        const std::string shown = pair.Shown();
        const std::string text = UsTexts().Format(c.id, {});
        // Only the first line of the text is compared, since later lines are shown indented under
        // the number. For a text without a newline, find gives npos and substr keeps all of it.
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

// A message with just an icon returns kIdOk without touching the input. The proof is the question
// at the end: it gets its Yes from the y typed before the message was shown.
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

// A source without a session. Its library text is a marker that would stand out in the report if
// it were used.
class NotLoggedOn : public ui::DbErrorSource {
  public:
    bool IsLoggedOn() const override { return false; }
    std::string LibraryErrorText(int, int) const override { return "must not be asked"; }
};

class LoggedOn : public ui::DbErrorSource {
  public:
    bool IsLoggedOn() const override { return true; }
    // Puts a 0 before the code, so 1157 becomes ZAN-01157 and can be told from the report's own
    // [ZAN-1157].
    std::string LibraryErrorText(int code, int) const override {
        return "ZAN-0" + std::to_string(code) + ": from the library";
    }
};

// Three ways to a text: without a session the general one with the code filled in, with a session
// the library's, and for 9301 string 4005 from the resources, although LoggedOn would supply a
// library text for that code too.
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

// The first line replaces the preset value, keeping its inner space and losing its newline. The
// second call returns false although another line is waiting, and it leaves the password as it
// was. The password must not turn up in the output.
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
    // Each call to Shown gives only new output, so the pieces are joined until the prompt is
    // complete. The limit of 200 tries ends the wait, and a prompt that did not come then fails
    // the check below.
    for (int i = 0; i < 200 && shown.find("Password of INTERNAL:") == std::string::npos; ++i)
        shown += pair.Shown();
    pair.Type("hunter2\n");
    // Joined before given and password are read, as the thread writes both. It must also come
    // before the ASSERT, which may leave the test: destroying a joinable thread terminates the
    // program.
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

// Nothing is typed and the call runs on the test's own thread, so a prompt that tried to read
// would hang here. The refusal sets unanswered, as a declined question does.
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

// Case and surrounding spaces do not matter, but the whole word must match: yess is neither yes
// nor no. An empty reply is neither as well, which leaves Enter to the question's default.
TEST(ConsoleUser, RepliesInEitherLanguage) {
    for (const char* yes : {"y", "Y", "yes", " j ", "Ja"}) EXPECT_TRUE(console::IsYes(yes)) << yes;
    for (const char* no : {"n", "NO", "nein", "N "}) EXPECT_TRUE(console::IsNo(no)) << no;
    for (const char* other : {"", "yess", "ok", "1"}) {
        EXPECT_FALSE(console::IsYes(other)) << other;
        EXPECT_FALSE(console::IsNo(other)) << other;
    }
}

}  // namespace
