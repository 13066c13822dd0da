// The window menu's list of commands: insertion by position, appending,
// enabling and greying by command, and the window's own handling of a command.
#include "ui/system_menu.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace {

// Reduces each item to its command, so a test can compare the order of the menu in one step. A
// separator shows up as ui::kMenuSeparator.
std::vector<unsigned> Commands(const ui::CSystemMenu& menu) {
    std::vector<unsigned> commands;
    for (const auto& item : menu.Items()) commands.push_back(item.command);
    return commands;
}

TEST(SystemMenu, InsertAppendAndEnableByCommand) {
    QDialog window;
    std::vector<unsigned> chosen;
    // The callback only records what it is given. The list must still be empty at the end, because
    // inserting, appending and greying are not choices.
    ui::CSystemMenu menu(&window, [&](unsigned command) { chosen.push_back(command); });
    EXPECT_EQ(Commands(menu), (std::vector<unsigned>{ui::kScMove, ui::kScClose}));

    // Positions run from 0 to the current item count. From {Move, Close}, Restore goes to 0,
    // Minimize to 2 and the separator to 3, which makes five items. So 6 is refused, -1 is
    // refused, and 5 still counts as the end and takes About.
    const struct {
        int position;
        unsigned command;
        bool inserted;
    } inserts[] = {{0, ui::kScRestore, true},     {2, ui::kScMinimize, true},
                   {3, ui::kMenuSeparator, true}, {6, 0x1234, false},
                   {-1, 0x1234, false},           {5, ui::kIdmAbout, true}};
    for (const auto& step : inserts)
        EXPECT_EQ(menu.InsertItem(step.position, step.command, "x"), step.inserted)
            << step.position;
    menu.AppendItem(ui::kMenuSeparator);
    EXPECT_EQ(Commands(menu), (std::vector<unsigned>{ui::kScRestore, ui::kScMove, ui::kScMinimize,
                                                     ui::kMenuSeparator, ui::kScClose,
                                                     ui::kIdmAbout, ui::kMenuSeparator}));

    EXPECT_TRUE(menu.EnableItem(ui::kScRestore, false));
    EXPECT_EQ(menu.IsItemEnabled(ui::kScRestore), false);
    EXPECT_EQ(menu.IsItemEnabled(ui::kScMinimize), true);
    EXPECT_FALSE(menu.EnableItem(0x1234, false)) << "no such item";
    EXPECT_FALSE(menu.EnableItem(ui::kMenuSeparator, false)) << "separators are no commands";
    // An unknown command gives nullopt, which callers can tell apart from false, the answer for a
    // greyed item.
    EXPECT_EQ(menu.IsItemEnabled(0x1234), std::nullopt);
    EXPECT_TRUE(chosen.empty());
}

TEST(SystemMenu, DefaultHandlingCloses) {
    QDialog window;
    // The window must be visible first, or the check after the close command would pass without
    // anything having been closed.
    window.show();
    ui::DefaultSysCommand(&window, ui::kScClose | 0x3);  // the low four bits do not count
    EXPECT_FALSE(window.isVisible());
    ui::DefaultSysCommand(nullptr, ui::kScClose);  // no window: nothing
}

}  // namespace
