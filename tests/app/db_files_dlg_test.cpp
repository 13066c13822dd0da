// The database files dialog on the real template: its enable and disable
// rules as a table of user steps and the state they leave, and the lists it
// edits in place.
#include "app/db_files_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/app/window_test_env.h"
#include "tests/support/installation_variables.h"
#include "ui/resource_ids.h"

namespace {

// Plays user steps on the database files dialog and compares its controls and the caller's lists
// with what is expected. Play registers a callback that runs the steps through Do, checks the
// State and presses the closing button; RunDbFilesDialog then returns, and the test reads the
// edits from its own Lists. Tests that press a disabled button or end the dialog with a key
// register their own callback instead. In Lists the logs and groups run in parallel: entry i of
// groups is the group of log file i.
struct Lists {
    std::vector<std::string> data{"/db/sys1.zan", "/db/usr1.zan"};
    std::vector<std::string> logs{"/db/log1.zan", "/db/log2.zan"};
    std::vector<uint32_t> groups{1, 2};
    std::vector<std::string> ctls{"/db/ctl1.zan", "/db/ctl2.zan"};
};

// One thing the user does in the dialog.
struct Step {
    // The initialisers go by position, so a step that types needs a 0 in the place of id:
    // {kTypeName, 0, "/db/new.zan"}.
    enum Kind { kClick, kTypeName, kTypeGroup, kClearGroup, kSelect } kind;
    int id = 0;             // kClick: the control; kSelect: the entry
    const char* text = "";  // kTypeName, kTypeGroup
};

// The state of the dialog after the steps.
struct State {
    bool add;
    bool remove;
    const char* group;
    bool groupEnabled;
    // -1 when no entry is picked, as after typing a name or switching to another list.
    int selection;
};

// A step that cannot be carried out fails the test here, with the control's number for a click, so
// a wrong final state can be traced to the step that caused it.
void Do(ui::CDialog* dlg, const Step& step) {
    switch (step.kind) {
        case Step::kClick:
            EXPECT_TRUE(testsupport::Click(dlg, step.id)) << "control " << step.id;
            break;
        case Step::kTypeName:
            EXPECT_TRUE(testsupport::Type(dlg, ids::kIdFileList, step.text));
            break;
        case Step::kTypeGroup:
            EXPECT_TRUE(testsupport::Type(dlg, ids::kIdLogGroup, step.text));
            break;
        case Step::kClearGroup:
            // Picking a log file fills the field with that file's group, so rows that want another
            // number empty it before they type.
            dlg->SetDlgItemText(ids::kIdLogGroup, QString());
            break;
        case Step::kSelect:
            EXPECT_TRUE(testsupport::Select(dlg, ids::kIdFileList, step.id));
            break;
    }
}

// Reads the list in display order. An entry whose text cannot be fetched becomes an empty string,
// so the count still matches the combo's.
std::vector<std::string> Entries(ui::CDialog* dlg) {
    std::vector<std::string> entries;
    ui::CComboBox combo = dlg->Combo(ids::kIdFileList);
    for (int i = 0; i < combo.GetCount(); ++i)
        entries.push_back(combo.GetLBText(i).value_or("").toStdString());
    return entries;
}

class DbFilesDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing comes first, so that installation variables of the machine running the test
        // have no say. The directory set next is the one the default file names are built from.
        testsupport::ClearInstallation(env);
        env.Set("RDBMS73_CONTROL", "/inst/database");
    }

    // Runs the dialog on lists, plays steps, checks the state, and closes it with answer.
    bool Play(Lists& lists, const std::vector<Step>& steps, const State& state,
              int answer = ids::kIdOk, std::vector<std::string>* shown = nullptr) {
        // The checks live in the callback. If the dialog did not appear they would be skipped
        // without a word, so this flag is tested after the run.
        bool ran = false;
        testsupport::WhenDialogAppears(ids::kDlgDbFiles, [&](ui::CDialog* dlg) {
            ran = true;
            for (const Step& step : steps) Do(dlg, step);
            EXPECT_EQ(dlg->IsDlgItemEnabled(ids::kIdAddFile), state.add) << "add";
            EXPECT_EQ(dlg->IsDlgItemEnabled(ids::kIdRemoveFile), state.remove) << "remove";
            EXPECT_EQ(dlg->GetDlgItemText(ids::kIdLogGroup).toStdString(), state.group)
                << "group field";
            EXPECT_EQ(dlg->IsDlgItemEnabled(ids::kIdLogGroup), state.groupEnabled) << "group field";
            EXPECT_EQ(dlg->IsDlgItemEnabled(ids::kIdLogGroupLabel), state.groupEnabled)
                << "group label";
            EXPECT_EQ(dlg->Combo(ids::kIdFileList).GetCurSel(), state.selection) << "selection";
            // The entries have to be read before the click on the next line closes the dialog.
            if (shown) *shown = Entries(dlg);
            EXPECT_TRUE(testsupport::Click(dlg, answer));
        });
        const bool ok =
            app::RunDbFilesDialog(nullptr, lists.data, lists.logs, lists.groups, lists.ctls);
        EXPECT_TRUE(ran);
        return ok;
    }

    // Members are built from the top down and destroyed in reverse, so the environment outlives
    // the dialogs, and the Qt application exists before the scripted application and the watchdog
    // that follow it.
    testsupport::ScopedEnv env;
    apptest::LanguageModule module;
    ui::CApplication qtApp;
    testsupport::ScriptedApp app;
    testsupport::DialogWatchdog watchdog;
};

// Add wants a name that is not in the list, and for a log file a group number as well; Remove
// wants an existing entry. A changed group upsets both: with the first log file picked and its
// group 1 replaced by 2, the name is not new and the pair is not the entry, so both buttons are
// off. A group counts only once a name is there, which is why typing 2 and then the name leaves
// the field empty.
TEST_F(DbFilesDialogTest, EnableRulesTable) {
    using S = Step;
    const struct {
        const char* name;
        std::vector<Step> steps;
        State state;
        // Rows that edit nothing leave this out and expect the two starting files. The rows with
        // Add or Remove spell out the result.
        std::vector<std::string> data = Lists().data;  // the data files afterwards
    } cases[] = {
        {"opens on the data files", {}, {false, false, "", false, -1}},
        {"a new data-file name", {{S::kTypeName, 0, "/db/new.zan"}}, {true, false, "", false, -1}},
        {"a name differing from an entry only in case is another file",
         {{S::kTypeName, 0, "/DB/SYS1.ZAN"}},
         {true, false, "", false, -1}},
        {"an entry's very name enables Remove",
         {{S::kTypeName, 0, "/db/sys1.zan"}},
         {false, true, "", false, -1}},
        {"Remove takes the entry whose name is typed",
         {{S::kTypeName, 0, "/db/usr1.zan"}, {S::kClick, ids::kIdRemoveFile}},
         {false, false, "", false, -1},
         {"/db/sys1.zan"}},
        {"a prefix of an entry is a new name",
         {{S::kTypeName, 0, "/db/sys1"}},
         {true, false, "", false, -1}},
        {"Add takes a prefix of an entry as typed",
         {{S::kTypeName, 0, "/db/sys1"}, {S::kClick, ids::kIdAddFile}},
         {false, false, "", false, -1},
         {"/db/sys1.zan", "/db/usr1.zan", "/db/sys1"}},
        {"a data file picked", {{S::kSelect, 1}}, {false, true, "", false, 1}},
        {"log files shown", {{S::kClick, ids::kIdShowLogFiles}}, {false, false, "", true, -1}},
        {"new log name without a group",
         {{S::kClick, ids::kIdShowLogFiles}, {S::kTypeName, 0, "/db/log3.zan"}},
         {false, false, "", true, -1}},
        {"new log name with group 2",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kTypeName, 0, "/db/log3.zan"},
          {S::kTypeGroup, 0, "2"}},
         {true, false, "2", true, -1}},
        {"a group typed before any name is emptied",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kTypeGroup, 0, "2"},
          {S::kTypeName, 0, "/db/log3.zan"}},
         {false, false, "", true, -1}},
        {"a log file picked shows its group",
         {{S::kClick, ids::kIdShowLogFiles}, {S::kSelect, 1}},
         {false, true, "2", true, 1}},
        {"picked entry of group 1, group 2 typed, its own name",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kSelect, 0},
          {S::kClearGroup},
          {S::kTypeGroup, 0, "2"}},
         {false, false, "2", true, 0}},
        {"picked entry of group 1, group 2 typed, a new name",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kSelect, 0},
          {S::kClearGroup},
          {S::kTypeGroup, 0, "2"},
          {S::kTypeName, 0, "x"}},
         {false, false, "2", true, 0}},
        {"a letter in the group field empties it",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kTypeName, 0, "/db/log3.zan"},
          {S::kTypeGroup, 0, "1a"}},
         {false, false, "", true, -1}},
        {"back to the control files disables the group field",
         {{S::kClick, ids::kIdShowLogFiles},
          {S::kTypeGroup, 0, "4"},
          {S::kClick, ids::kIdShowCtlFiles}},
         {false, false, "", false, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists;
        // An untouched copy of the starting lists, so the comparison below would notice a change
        // in a list that was not on show.
        const Lists before;
        EXPECT_TRUE(Play(lists, c.steps, c.state));
        EXPECT_EQ(lists.data, c.data);
        EXPECT_EQ(lists.logs, before.logs) << "no step of the table changes another list";
        EXPECT_EQ(lists.groups, before.groups);
        EXPECT_EQ(lists.ctls, before.ctls);
    }
}

TEST_F(DbFilesDialogTest, ShowsEachListInOrder) {
    const struct {
        int radio;
        std::vector<std::string> entries;
    } cases[] = {{ids::kIdShowLogFiles, Lists().logs},
                 {ids::kIdShowCtlFiles, Lists().ctls},
                 {ids::kIdShowDataFiles, Lists().data}};
    for (const auto& c : cases) {
        Lists lists;
        std::vector<std::string> shown;
        // Showing the log files is what enables the group field, so the same flag serves as its
        // expected state.
        const bool logs = c.radio == ids::kIdShowLogFiles;
        Play(lists, {{Step::kClick, c.radio}}, {false, false, "", logs, -1}, ids::kIdOk, &shown);
        EXPECT_EQ(shown, c.entries) << c.radio;
    }
}

// The name and its group have to be appended together: logs grows to three entries and groups from
// {1, 2} to {1, 2, 2}. The typed 2 stays in the group field after Add, yet Add is off again.
TEST_F(DbFilesDialogTest, AddLogFileAppendsNameAndGroup) {
    Lists lists;
    std::vector<std::string> shown;
    EXPECT_TRUE(Play(lists,
                     {{Step::kClick, ids::kIdShowLogFiles},
                      {Step::kTypeName, 0, "/db/log3.zan"},
                      {Step::kTypeGroup, 0, "2"},
                      {Step::kClick, ids::kIdAddFile}},
                     {false, false, "2", true, -1}, ids::kIdOk, &shown));
    EXPECT_EQ(lists.logs,
              (std::vector<std::string>{"/db/log1.zan", "/db/log2.zan", "/db/log3.zan"}));
    EXPECT_EQ(lists.groups, (std::vector<uint32_t>{1, 2, 2}));
    EXPECT_EQ(shown.back(), "/db/log3.zan");
}

// Removing log entry 0 must take groups[0] with it. If the name alone went, log2 would be left
// paired with group 1 instead of 2.
TEST_F(DbFilesDialogTest, RemoveTakesTheSelectedEntryWhateverIsTyped) {
    Lists lists;
    std::vector<std::string> shown;
    EXPECT_TRUE(Play(lists,
                     {{Step::kClick, ids::kIdShowLogFiles},
                      {Step::kSelect, 0},
                      {Step::kClick, ids::kIdRemoveFile}},
                     {false, false, "", true, -1}, ids::kIdOk, &shown));
    EXPECT_EQ(lists.logs, std::vector<std::string>{"/db/log2.zan"});
    EXPECT_EQ(lists.groups, std::vector<uint32_t>{2});
    EXPECT_EQ(shown, std::vector<std::string>{"/db/log2.zan"});
}

TEST_F(DbFilesDialogTest, RemoveOfANameOnlyAlikeInCaseCannotBePressed) {
    Lists lists;
    // Starts as true, so the test also fails if the callback does not run.
    bool removeEnabled = true;
    testsupport::WhenDialogAppears(ids::kDlgDbFiles, [&](ui::CDialog* dlg) {
        EXPECT_TRUE(testsupport::Type(dlg, ids::kIdFileList, "/db/USR1.zan"));
        removeEnabled = dlg->IsDlgItemEnabled(ids::kIdRemoveFile);
        // Click returns false for a disabled button. Play cannot be used here, because Do expects
        // each click to succeed.
        EXPECT_FALSE(testsupport::Click(dlg, ids::kIdRemoveFile));
        EXPECT_TRUE(testsupport::Click(dlg, ids::kIdOk));
    });
    EXPECT_TRUE(app::RunDbFilesDialog(nullptr, lists.data, lists.logs, lists.groups, lists.ctls));
    EXPECT_FALSE(removeEnabled);
    EXPECT_EQ(lists.data, Lists().data);
}

// Enter pressed in a field, as the user types it: the dialog's answer, and the lists after it.
TEST_F(DbFilesDialogTest, EnterAddsATypedNameAndOtherwiseIsOk) {
    const struct {
        const char* name;
        // Played before Enter. Whether the name can be added at that point decides what Enter
        // does.
        std::vector<Step> steps;
        int enterOn;  // the field Enter is pressed in
        bool closed;  // Enter ended the dialog (with OK)
        std::vector<std::string> data;
        std::vector<std::string> logs;
        std::vector<uint32_t> groups;
    } cases[] = {
        {"a new data-file name is added, the dialog stays",
         {{Step::kTypeName, 0, "/db/new.zan"}},
         ids::kIdFileList,
         false,
         {"/db/sys1.zan", "/db/usr1.zan", "/db/new.zan"},
         Lists().logs,
         Lists().groups},
        {"a new log name with its group, Enter in the group field",
         {{Step::kClick, ids::kIdShowLogFiles},
          {Step::kTypeName, 0, "/db/log3.zan"},
          {Step::kTypeGroup, 0, "1"}},
         ids::kIdLogGroup,
         false,
         Lists().data,
         {"/db/log1.zan", "/db/log2.zan", "/db/log3.zan"},
         {1, 2, 1}},
        {"a log name without a group cannot be added: Enter is OK",
         {{Step::kClick, ids::kIdShowLogFiles}, {Step::kTypeName, 0, "/db/log3.zan"}},
         ids::kIdFileList,
         true,
         Lists().data,
         Lists().logs,
         Lists().groups},
        {"an entry's own name: Enter is OK",
         {{Step::kTypeName, 0, "/db/sys1.zan"}},
         ids::kIdFileList,
         true,
         Lists().data,
         Lists().logs,
         Lists().groups},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lists lists;
        bool stayed = false;
        bool okDefaultAgain = false;
        testsupport::WhenDialogAppears(ids::kDlgDbFiles, [&](ui::CDialog* dlg) {
            for (const Step& step : c.steps) Do(dlg, step);
            QWidget* field = dlg->GetDlgItem(c.enterOn);
            // The key has to go to the combo's inner line edit, where the typed text and the focus
            // are, not to the combo around it.
            if (auto* combo = qobject_cast<QComboBox*>(field)) field = combo->lineEdit();
            testsupport::PressKey(field, Qt::Key_Return);
            stayed = dlg->isVisible();
            // Enter has already ended the dialog here, so there is no OK left to click.
            if (!stayed) return;
            auto* ok = qobject_cast<QPushButton*>(dlg->GetDlgItem(ids::kIdOk));
            okDefaultAgain = ok && ok->isDefault();
            EXPECT_TRUE(testsupport::Click(dlg, ids::kIdOk));
        });
        // The result is true on both paths: Enter acted as OK, or the callback clicked OK after
        // the name was added.
        EXPECT_TRUE(
            app::RunDbFilesDialog(nullptr, lists.data, lists.logs, lists.groups, lists.ctls));
        EXPECT_EQ(stayed, !c.closed);
        // One comparison covers both outcomes: when the dialog closed, the callback returned early
        // and both flags are false.
        EXPECT_EQ(okDefaultAgain, stayed) << "with the name added, OK is the default again";
        EXPECT_EQ(lists.data, c.data);
        EXPECT_EQ(lists.logs, c.logs);
        EXPECT_EQ(lists.groups, c.groups);
    }
}

// The control files are on show when the defaults are asked for, so the two entries read from the
// dialog are control files. The four data files and two log files are replaced behind it, and the
// groups go back to {1, 2} to stay in step with the logs.
TEST_F(DbFilesDialogTest, DefaultsReplaceAllThreeListsWhicheverIsShown) {
    Lists lists;
    std::vector<std::string> shown;
    EXPECT_TRUE(Play(lists,
                     {{Step::kClick, ids::kIdShowCtlFiles}, {Step::kClick, ids::kIdDefaultFiles}},
                     {false, false, "", false, -1}, ids::kIdOk, &shown));
    const std::string c = "/inst/database";
    EXPECT_EQ(shown, (std::vector<std::string>{c + "/ctl1zntr.zan", c + "/ctl2zntr.zan"}));
    EXPECT_EQ(lists.data, (std::vector<std::string>{c + "/sys1zntr.zan", c + "/rbs1zntr.zan",
                                                    c + "/usr1zntr.zan", c + "/tmp1zntr.zan"}));
    EXPECT_EQ(lists.logs, (std::vector<std::string>{c + "/log1zntr.zan", c + "/log2zntr.zan"}));
    EXPECT_EQ(lists.groups, (std::vector<uint32_t>{1, 2}));
}

// The false result is all the dialog does about Cancel: the added name is still at the end of the
// list. A caller that wants the old lists back has to copy them before the call.
TEST_F(DbFilesDialogTest, CancelIsReportedAndTheEditsStayForTheCallerToUndo) {
    Lists lists;
    EXPECT_FALSE(Play(lists, {{Step::kTypeName, 0, "/db/new.zan"}, {Step::kClick, ids::kIdAddFile}},
                      {false, false, "", false, -1}, ids::kIdCancel));
    EXPECT_EQ(lists.data.back(), "/db/new.zan") << "the dialog works on the lists themselves";
}

TEST_F(DbFilesDialogTest, HelpOpensTopic1060) {
    Lists lists;
    // The state still matches that of a freshly opened dialog, so asking for help changes no
    // control and does not close it.
    Play(lists, {{Step::kClick, ids::kIdHelp}}, {false, false, "", false, -1});
    EXPECT_EQ(qtApp.Help().Topic(), ids::kHelpDbFiles);
    EXPECT_EQ(qtApp.Help().Requested().toStdString(), app.helpFile);
}

}  // namespace
