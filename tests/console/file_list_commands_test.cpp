// FileListCommands: the database files dialog's rules as commands — a name
// added only when its list lacks it, a log file only with a group of digits,
// removal by number, the defaults, and cancel putting every list back.
#include "console/file_list_commands.h"

#include <gtest/gtest.h>

#include "tests/console/terminal_pair.h"

namespace {

using consoletest::TerminalPair;
using consoletest::UsTexts;

// The state each test starts from. The commands edit these vectors in place. logs and groups run
// in parallel: the group at an index belongs to the log file at that index, so both must change
// together.
struct Lists {
    std::vector<std::string> data{"/db/sys1.zan", "/db/usr1.zan"};
    std::vector<std::string> logs{"/db/log1.zan", "/db/log2.zan"};
    std::vector<uint32_t> groups{1, 2};
    std::vector<std::string> ctls{"/db/ctl1.zan"};
};

struct CommandCase {
    const char* command;
    int result;  // 1 ok, -1 cancel, 0 go on
    std::vector<std::string> data;
    std::vector<std::string> logs;
    std::vector<uint32_t> groups;
    std::vector<std::string> ctls;
};

TEST(FileListCommands, EachCommandUnderTheDialogsRules) {
    // These four repeat the starting values of Lists so that a row can name the lists its command
    // leaves alone; change them together with Lists.
    const std::vector<std::string> data{"/db/sys1.zan", "/db/usr1.zan"};
    const std::vector<std::string> logs{"/db/log1.zan", "/db/log2.zan"};
    const std::vector<uint32_t> groups{1, 2};
    const std::vector<std::string> ctls{"/db/ctl1.zan"};
    // A command that is refused or not understood returns 0 like one that worked, so only the
    // lists tell them apart. The name is the rest of the line, spaces included. Numbers count from
    // 1: with two log files, remove log 2 drops the second along with its group, while remove log
    // 3 changes nothing, and neither do 0 and -1 for the other lists.
    const CommandCase cases[] = {
        {"add data /db/new file.zan",
         0,
         {"/db/sys1.zan", "/db/usr1.zan", "/db/new file.zan"},
         logs,
         groups,
         ctls},
        {"add data /db/usr1.zan", 0, data, logs, groups, ctls},  // already listed
        {"add data", 0, data, logs, groups, ctls},
        {"add log 3 /db/log3.zan",
         0,
         data,
         {"/db/log1.zan", "/db/log2.zan", "/db/log3.zan"},
         {1, 2, 3},
         ctls},
        {"add log x /db/log3.zan", 0, data, logs, groups, ctls},  // no group of digits
        {"add log /db/log3.zan", 0, data, logs, groups, ctls},
        {"add control /db/ctl2.zan", 0, data, logs, groups, {"/db/ctl1.zan", "/db/ctl2.zan"}},
        {"remove data 1", 0, {"/db/usr1.zan"}, logs, groups, ctls},
        {"remove log 2", 0, data, {"/db/log1.zan"}, {1}, ctls},
        {"remove log 3", 0, data, logs, groups, ctls},  // no such line
        {"remove control 0", 0, data, logs, groups, ctls},
        {"remove data -1", 0, data, logs, groups, ctls},
        {"drop data 1", 0, data, logs, groups, ctls},
        {"ok", 1, data, logs, groups, ctls},
        {"cancel", -1, data, logs, groups, ctls},
    };
    for (const CommandCase& c : cases) {
        TerminalPair pair(false);
        console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
        Lists lists;
        console::FileListCommands commands(context, lists.data, lists.logs, lists.groups,
                                           lists.ctls);
        EXPECT_EQ(commands.Execute(c.command), c.result) << c.command;
        EXPECT_EQ(lists.data, c.data) << c.command;
        EXPECT_EQ(lists.logs, c.logs) << c.command;
        EXPECT_EQ(lists.groups, c.groups) << c.command;
        EXPECT_EQ(lists.ctls, c.ctls) << c.command;
    }
}

// Both endings must undo the same three edits. With the empty one, Run gets no closing command and
// stops at the end of the input, which counts as cancel: it returns false and the lists are as
// before.
TEST(FileListCommands, CancelAndTheInputsEndPutTheListsBack) {
    for (const char* ending : {"cancel\n", ""}) {
        TerminalPair pair(false);
        console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
        Lists lists;
        // Not handed to the commands, so it keeps the starting values for comparison.
        const Lists before;
        console::FileListCommands commands(context, lists.data, lists.logs, lists.groups,
                                           lists.ctls);
        pair.Type(std::string("remove data 1\nadd log 7 /db/log7.zan\ndefaults\n") + ending);
        pair.EndInput();
        EXPECT_FALSE(commands.Run());
        EXPECT_EQ(lists.data, before.data);
        EXPECT_EQ(lists.logs, before.logs);
        EXPECT_EQ(lists.groups, before.groups);
        EXPECT_EQ(lists.ctls, before.ctls);
    }
}

// Group 2 already has a log file, and adding another is allowed: groups ends as 1, 2, 2, still one
// entry for each log. The ok command ends Run by itself, so the input need not be ended here.
TEST(FileListCommands, OkKeepsTheEditsAndShowsTheLists) {
    TerminalPair pair(false);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    Lists lists;
    console::FileListCommands commands(context, lists.data, lists.logs, lists.groups, lists.ctls);
    pair.Type("add log 2 /db/log2b.zan\nremove data 2\nok\n");
    EXPECT_TRUE(commands.Run());
    EXPECT_EQ(lists.data, (std::vector<std::string>{"/db/sys1.zan"}));
    EXPECT_EQ(lists.logs,
              (std::vector<std::string>{"/db/log1.zan", "/db/log2.zan", "/db/log2b.zan"}));
    EXPECT_EQ(lists.groups, (std::vector<uint32_t>{1, 2, 2}));
    const std::string shown = pair.Shown();
    // The 3 is the line number in the log list, counted as the remove command counts.
    EXPECT_NE(shown.find("    3  /db/log2b.zan  (group 2)"), std::string::npos) << shown;
}

}  // namespace
