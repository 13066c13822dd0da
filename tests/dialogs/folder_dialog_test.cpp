// The folder picker: OK returns the current-folder label (the initial text
// unchanged until the user moves), moving by Enter, double-click, "..", a
// typed path or a place; hidden folders are not listed, a folder that cannot
// be read lists nothing, and the network button never shows.
#include "dialogs/folder_dialog.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/dialogs/dialogs_test_env.h"
#include "ui/resource_ids.h"

namespace {

using testsupport::Click;
using testsupport::PressKey;
using testsupport::Type;

// Drives a real folder dialog through its controls, on a small tree that SetUp builds afresh for
// each test in a temporary folder. A test constructs the dialog on a start folder and hands
// RunModal a lambda, which runs while DoModal blocks, so the lambda itself must end the dialog
// with OK, Cancel or Enter. Inside it, Enter and TypePath move the dialog, while Label and Listed
// read back where it stands. What the dialog hands to its caller, the result code and m_strFolder,
// is checked only after RunModal has returned.
class FolderDialogTest : public dialogstest::DialogsTest {
  protected:
    void SetUp() override {
        // The names are chosen for the listing tests: C in upper case shows that the order ignores
        // case, since by byte value it would come before a and b, and .hidden must stay out of the
        // list.
        for (const char* sub : {"a/inner", "b", ".hidden", "C"})
            std::filesystem::create_directories(temp.File(sub));
        // A header without a single backup is enough for a to count as a folder with a catalog. It
        // is the only one in the tree, and the bold test relies on that.
        temp.Write("a/vsbackup.ini", "[BACKUP]\n");
        temp.Write("file.txt", "not a folder");
    }
    // Gives the entries in display order, ".." included. A missing or different control gives an
    // empty vector, which then fails a comparison with the expected names.
    static std::vector<std::string> Listed(ui::CDialog* d) {
        std::vector<std::string> names;
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        for (int i = 0; list && i < list->count(); ++i)
            names.push_back(list->item(i)->text().toStdString());
        return names;
    }
    static std::string Label(ui::CDialog* d) {
        return d->GetDlgItemText(ids::kIdFolderLabel).toStdString();
    }
    // Selects entry name of the folder list and presses Enter on it.
    static void Enter(ui::CDialog* d, const std::string& name) {
        // An ASSERT in this helper returns from the helper alone. The calling lambda goes on, so
        // it has to check the outcome itself.
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        ASSERT_NE(list, nullptr);
        // The whole text must match, and exactly once, so a folder listed twice fails here too.
        const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        // The key goes to the list and not to an entry, so the entry has to be current before
        // Enter is pressed.
        list->setCurrentItem(found.front());
        PressKey(list, Qt::Key_Return);
    }
    // Types text into the name box and presses Enter there.
    static void TypePath(ui::CDialog* d, const std::string& text) {
        ASSERT_TRUE(Type(d, ids::kIdFolderFileName, QString::fromStdString(text)));
        PressKey(d->GetDlgItem(ids::kIdFolderFileName), Qt::Key_Return);
    }
};

TEST_F(FolderDialogTest, OkRightAfterOpeningReturnsTheFolderItShows) {
    const struct {
        std::string initial;
        // One value serves three checks: the label, the folder listed and m_strFolder after OK
        // must all agree.
        std::string shown;  // the label, and what OK returns
    } cases[] = {
        {temp.Path(), temp.Path()},
        {temp.File("a/"), temp.File("a")},
        {temp.File("no/such/folder"), temp.Path()},  // the nearest folder that is there
        {"", QDir::currentPath().toStdString()},
        {temp.File("file.txt"), temp.Path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initial);
        dialogs::CFolderDialog dlg(c.initial);
        const int result = RunModal(dlg, [&](ui::CDialog* d) {
            EXPECT_EQ(Label(d), c.shown);
            EXPECT_EQ(dlg.ListedFolder().toStdString(), c.shown);
            EXPECT_FALSE(d->GetDlgItem(ids::kIdFolderNetwork)->isVisible());
            // The key goes to whichever control has the focus, so this also pins where the focus
            // starts: in the folder list, Enter would move instead of accepting.
            PressKey(FocusOf(d), Qt::Key_Return);  // Enter in the empty name box is OK
        });
        EXPECT_EQ(result, ids::kIdOk);
        EXPECT_EQ(dlg.m_strFolder, c.shown);
    }
}

TEST_F(FolderDialogTest, FoldersHoldingACatalogStandOut) {
    dialogs::CFolderDialog dlg(temp.Path());  // a/ holds a catalog
    RunModal(dlg, [&](ui::CDialog* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        ASSERT_NE(list, nullptr);
        std::vector<std::string> bold;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->font().bold()) bold.push_back(list->item(i)->text().toStdString());
        // Comparing the whole vector also proves that "..", b and C are not bold.
        EXPECT_EQ(bold, std::vector<std::string>{"a"});
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FolderDialogTest, ListsVisibleFoldersOnlyWithTheParentFirst) {
    dialogs::CFolderDialog dlg(temp.Path());
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "a", "b", "C"}));
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FolderDialogTest, AMissingInitialFolderListsItsNearestParent) {
    // Two levels are missing, so the dialog has to climb from deeper past missing to a, not just
    // one step up.
    dialogs::CFolderDialog dlg(temp.File("a/missing/deeper"));
    RunModal(dlg, [&](ui::CDialog* d) {
        EXPECT_EQ(dlg.ListedFolder().toStdString(), temp.File("a"));
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "inner"}));
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FolderDialogTest, OkAfterMovingReturnsTheLabelWhateverTheNameBoxHolds) {
    dialogs::CFolderDialog dlg(temp.Path());
    const int result = RunModal(dlg, [&](ui::CDialog* d) {
        Enter(d, "a");
        ASSERT_TRUE(d->isVisible()) << "Enter on a folder ended the dialog";
        EXPECT_EQ(Label(d), temp.File("a"));
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "inner"}));
        Enter(d, "inner");
        Enter(d, "..");
        EXPECT_EQ(Label(d), temp.File("a"));
        // The moves went from a into inner and back by "..", so the entry for inner must now be
        // the current one.
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->text().toStdString(), "inner") << "the folder left";
        // Resolved against the listed folder a, "../b" leads to b beside it, and the label must
        // show the path with the ".." worked out.
        TypePath(d, "../b");
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(Label(d), temp.File("b"));
        EXPECT_TRUE(d->GetDlgItemText(ids::kIdFolderFileName).isEmpty());
        EXPECT_FALSE(d->GetDlgItem(ids::kIdFolderNetwork)->isVisible());
        // Text that was never confirmed with Enter must not influence OK, which still returns b.
        ASSERT_TRUE(Type(d, ids::kIdFolderFileName, QStringLiteral("typed, not entered")));
        Click(d, ids::kIdOk);
    });
    EXPECT_EQ(result, ids::kIdOk);
    EXPECT_EQ(dlg.m_strFolder, temp.File("b"));
}

TEST_F(FolderDialogTest, TypedPaths) {
    struct Case {
        std::string typed;
        std::string expected;  // the label afterwards
        // Tells whether the name box was emptied, not whether the label changed: "file.txt" is
        // accepted and clears the box although the folder stays the same.
        bool moved;
    };
    const Case cases[] = {
        {temp.File("a/inner"), temp.File("a/inner"), true},  // absolute
        {"a", temp.File("a"), true},                         // relative to the folder listed
        {"file.txt", temp.Path(), true},                     // a file: its folder
        {".hidden", temp.File(".hidden"), true},             // not listed, but can be typed
        {"nowhere", temp.Path(), false},                     // stays, the text selected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new dialog for each case keeps the relative paths starting from the temporary folder.
        dialogs::CFolderDialog dlg(temp.Path());
        RunModal(dlg, [&](ui::CDialog* d) {
            TypePath(d, c.typed);
            ASSERT_TRUE(d->isVisible());
            EXPECT_EQ(Label(d), c.expected);
            EXPECT_EQ(d->GetDlgItemText(ids::kIdFolderFileName).isEmpty(), c.moved);
            Click(d, ids::kIdCancel);
        });
        EXPECT_EQ(dlg.m_strFolder, temp.Path()) << "Cancel changed the folder";
    }
}

TEST_F(FolderDialogTest, DoubleClickAndPlacesMoveToo) {
    dialogs::CFolderDialog dlg(temp.Path());
    RunModal(dlg, [&](ui::CDialog* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        ASSERT_NE(list, nullptr);
        // value(0) gives a null pointer when nothing matches, so the assertion below catches a
        // missing entry instead of an access out of range.
        QListWidgetItem* b = list->findItems(QStringLiteral("b"), Qt::MatchExactly).value(0);
        ASSERT_NE(b, nullptr);
        list->setCurrentItem(b);
        emit list->itemActivated(b);  // what a double-click reports
        EXPECT_EQ(Label(d), temp.File("b"));

        const ui::CComboBox places = d->Combo(ids::kIdFolderDrives);
        const int root = places.FindStringExact(-1, QStringLiteral("/"));
        ASSERT_NE(root, ui::kCbErr);
        ASSERT_TRUE(testsupport::Select(d, ids::kIdFolderDrives, root));
        EXPECT_EQ(Label(d), "/");
        const std::vector<std::string> names = Listed(d);
        // Without this check an empty listing would pass the next one, as it holds no ".." either.
        EXPECT_FALSE(names.empty());
        EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0) << "the root has no parent";
        Click(d, ids::kIdCancel);
    });
}

// Keeps the process from opening any further file while it lives.
class NoFreeFileDescriptors {
  public:
    NoFreeFileDescriptors() {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit none = m_saved;
        // A new descriptor must be numbered below the soft limit, so with 0 every open fails,
        // while files already open keep working. The hard limit stays as it was, which lets the
        // destructor raise the soft one again without privileges.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeFileDescriptors() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    // The destructor of a copy would restore the limit while the original still lives.
    NoFreeFileDescriptors(const NoFreeFileDescriptors&) = delete;
    NoFreeFileDescriptors& operator=(const NoFreeFileDescriptors&) = delete;

  private:
    rlimit m_saved{};
};

TEST_F(FolderDialogTest, AFolderThatCannotBeReadListsOnlyItsParent) {
    dialogs::CFolderDialog dlg(temp.Path());
    // Folder a cannot be opened for listing, even by root: no file can be opened
    // while it is listed. (Only around the listing itself: the sanitizers need
    // descriptors of their own for their checks.)
    const QString unreadable = QString::fromStdString(temp.File("a"));
    dlg.m_fnSubfolders = [unreadable](const QString& folder) {
        if (folder != unreadable) return dialogs::CFolderDialog::VisibleSubfolders(folder);
        // Lives until the return value has been built, so the limit is back before the dialog goes
        // on with the result.
        NoFreeFileDescriptors fault;
        return dialogs::CFolderDialog::VisibleSubfolders(folder);
    };
    RunModal(dlg, [&](ui::CDialog* d) {
        auto* list = qobject_cast<QListWidget*>(d->GetDlgItem(ids::kIdFolderFolders));
        ASSERT_NE(list, nullptr);
        list->setCurrentItem(list->findItems(QStringLiteral("a"), Qt::MatchExactly).value(0));
        PressKey(list, Qt::Key_Return);
        EXPECT_EQ(Label(d), temp.File("a"));
        // The dialog still moves into the unreadable folder, and ".." must remain as the way out.
        EXPECT_EQ(Listed(d), std::vector<std::string>{".."});
        Enter(d, "..");
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "a", "b", "C"}));
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FolderDialogTest, MarkupInAFolderNameIsShownAsWritten) {
    const std::string name = "<b>bold & <i>more";  // no slash: one folder
    std::filesystem::create_directories(temp.File(name));
    dialogs::CFolderDialog dlg(temp.Path());
    RunModal(dlg, [&](ui::CDialog* d) {
        Enter(d, name);
        auto* label = qobject_cast<QLabel*>(d->GetDlgItem(ids::kIdFolderLabel));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), temp.File(name));
        // text() returns the same string whether or not markup is interpreted, so only the format
        // proves that the tags are displayed literally.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        QTextDocument tip;
        // A tool tip has no format setting and Qt renders text that looks like HTML as such. The
        // name must therefore be escaped: parsed as HTML, it has to give the plain path again.
        tip.setHtml(label->toolTip());
        EXPECT_EQ(tip.toPlainText().toStdString(), temp.File(name));
        Click(d, ids::kIdCancel);
    });
}

TEST_F(FolderDialogTest, AFolderGoneSinceItWasListedIsNotEntered) {
    dialogs::CFolderDialog dlg(temp.Path());
    RunModal(dlg, [&](ui::CDialog* d) {
        // remove deletes only an empty folder, which b is. The open list still shows the entry, so
        // Enter below finds it.
        std::filesystem::remove(temp.File("b"));
        Enter(d, "b");
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(Label(d), temp.Path());
        // The failed move reads the current folder again, which drops the stale entry.
        EXPECT_EQ(Listed(d), (std::vector<std::string>{"..", "a", "C"}));
        Click(d, ids::kIdCancel);
    });
}

}  // namespace
