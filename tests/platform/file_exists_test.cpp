// The existence test answers as opening the path for reading would, for
// every kind of file and permission, whoever runs it: a plain file its
// owner may read is answered from one look at it, anything else is opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// The test as it is specified: the path opens for reading and is not a folder.
bool OpensForReading(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return ok;
}

TEST(FileExists, AnswersAsOpeningForReadingWouldForEveryKindOfFile) {
    TempFolder dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // creates the file at the path
        bool exists;     // when it opens for reading for its owner (not root)
        bool asRootToo;  // the same answer for root
    };
    const auto plain = [](mode_t mode) {
        return [mode](const std::string& p) {
            WriteFile(p, "x");
            ASSERT_EQ(chmod(p.c_str(), mode), 0);
        };
    };
    const std::vector<Case> cases = {
        {"plain 0644", plain(0644), true, true},
        {"plain 0400", plain(0400), true, true},
        {"plain 0200, not readable by its owner", plain(0200), false, false},
        {"plain 0044, readable by others only", plain(0044), false, false},
        {"plain 0000", plain(0000), false, false},
        {"empty", [](const std::string& p) { WriteFile(p, ""); }, true, true},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false, true},
        {"link to a file",
         [&](const std::string& p) {
             WriteFile(dir.File("target"), "t");
             ASSERT_EQ(symlink(dir.File("target").c_str(), p.c_str()), 0);
         },
         true, true},
        {"link to nothing",
         [&](const std::string& p) { ASSERT_EQ(symlink(dir.File("gone").c_str(), p.c_str()), 0); },
         false, true},
        {"link to a folder",
         [&](const std::string& p) { ASSERT_EQ(symlink(dir.Path().c_str(), p.c_str()), 0); }, false,
         true},
        {"pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, true, true},
        {"socket",
         [](const std::string& p) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             ASSERT_LT(p.size(), sizeof addr.sun_path);
             std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             close(s);
         },
         false, true},
    };
    const bool root = geteuid() == 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("f" + std::to_string(i));
        c.make(path);
        const bool expected = root && !c.asRootToo ? !c.exists : c.exists;
        EXPECT_EQ(OpensForReading(path), expected);
        EXPECT_EQ(platform::FileExists(path), expected);
    }
    EXPECT_FALSE(platform::FileExists(dir.File("missing")));
    EXPECT_FALSE(platform::FileExists(dir.File("f0") + "/below"));  // a file as a folder
    EXPECT_FALSE(platform::FileExists(""));
}

TEST(FileExists, AFileOfAnotherUserIsOpenedToTell) {
    // Only root can hand a file to another user; anyone else has none to test.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    TempFolder dir;
    for (const mode_t mode : {0644, 0600, 0000}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.File("theirs" + std::to_string(mode));
        WriteFile(path, "x");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        // Root reads whatever the bits say, and the test must say so.
        EXPECT_EQ(platform::FileExists(path), OpensForReading(path));
        EXPECT_TRUE(platform::FileExists(path));
    }
}

}  // namespace
