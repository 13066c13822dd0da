// What the user may still edit after the start-up check and after each
// recovery mode: the file lists while they are not the running database's,
// the parameter file line while the parameters come from it.
#include "recovery/startup_check.h"

#include <gtest/gtest.h>

namespace {

using recovery::RecoveryMode;
using recovery::StartupOutcome;
using recovery::StartupResult;

// Two table-driven tests pin down what EditsAfter allows for a given StartupResult. The helper
// below builds such a result from an outcome and the two origin flags. The first test hands its
// results straight to EditsAfter; the second sends one through AfterMode first, with a recovery
// mode and whether it was done, and asks EditsAfter about what came back.
StartupResult Checked(StartupOutcome outcome, bool lists, bool params) {
    StartupResult check;
    check.outcome = outcome;
    check.listsFromInstance = lists;
    check.paramsFromInstance = params;
    return check;
}

TEST(StartupEdits, FollowWhatTheCheckFound) {
    struct Case {
        const char* what;
        StartupResult check;
        bool modes;
        bool fileLists;
        bool paramFileLine;
    };
    // The row with lists true and parameters false tells the two origin flags apart: fileLists
    // must be false while paramFileLine stays true, so mixing up the flags fails there. The rows
    // with another outcome than kChecked have both flags false and still expect no file lists, so
    // the flags alone must not decide.
    const Case cases[] = {
        {.what = "not run yet",
         .check = StartupResult{},
         .modes = false,
         .fileLists = false,
         .paramFileLine = true},
        {.what = "the parameter file unread",
         .check = Checked(StartupOutcome::kParamFileFailed, false, false),
         .modes = false,
         .fileLists = false,
         .paramFileLine = true},
        {.what = "the instance refused",
         .check = Checked(StartupOutcome::kConnectFailed, false, false),
         .modes = false,
         .fileLists = false,
         .paramFileLine = true},
        {.what = "the lists from the settings file",
         .check = Checked(StartupOutcome::kChecked, false, false),
         .modes = true,
         .fileLists = true,
         .paramFileLine = true},
        {.what = "the lists from the running database, its parameters not",
         .check = Checked(StartupOutcome::kChecked, true, false),
         .modes = true,
         .fileLists = false,
         .paramFileLine = true},
        {.what = "lists and parameters from the running database",
         .check = Checked(StartupOutcome::kChecked, true, true),
         .modes = true,
         .fileLists = false,
         .paramFileLine = false},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ goes on after a failure, so one run can report several bad rows, and the trace
        // names the row.
        SCOPED_TRACE(c.what);
        const recovery::StartupEdits edits = recovery::EditsAfter(c.check);
        EXPECT_EQ(edits.modes, c.modes);
        EXPECT_EQ(edits.fileLists, c.fileLists);
        EXPECT_EQ(edits.paramFileLine, c.paramFileLine);
    }
}

TEST(StartupEdits, OnlyAnAutomaticRecoveryThatOpenedTheDatabaseTakesTheListsAway) {
    struct Case {
        RecoveryMode mode;
        bool done;
        bool listsAfter;
    };
    // Neither the mode nor done is enough by itself: kAutomatic keeps the lists when done is
    // false, and the other three modes keep them though done is true.
    const Case cases[] = {
        {.mode = RecoveryMode::kAutomatic, .done = true, .listsAfter = false},
        {.mode = RecoveryMode::kAutomatic, .done = false, .listsAfter = true},
        {.mode = RecoveryMode::kFullRestore, .done = true, .listsAfter = true},
        {.mode = RecoveryMode::kDataFile, .done = true, .listsAfter = true},
        {.mode = RecoveryMode::kControlFile, .done = true, .listsAfter = true},
    };
    for (const Case& c : cases) {
        // The two kAutomatic rows print the same number here, so a failure needs the second trace,
        // done, to tell them apart.
        SCOPED_TRACE(static_cast<int>(c.mode));
        SCOPED_TRACE(c.done);
        // Starts with the lists editable, so a false afterwards can only come from AfterMode.
        const StartupResult before = Checked(StartupOutcome::kChecked, false, false);
        const StartupResult after = recovery::AfterMode(before, c.mode, c.done);
        EXPECT_EQ(recovery::EditsAfter(after).fileLists, c.listsAfter);
        // Where the parameters came from stays as the check found it.
        EXPECT_TRUE(recovery::EditsAfter(after).paramFileLine);
        EXPECT_EQ(after.outcome, StartupOutcome::kChecked);
    }
}

}  // namespace
