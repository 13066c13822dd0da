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
#include "tests/support/fault_env.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::EnvCall;
using testsupport::FaultEnv;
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
    // The files are the test's own; the process is made to look as if it ran
    // as someone else, so that they are another user's files to it.
    TempFolder dir;
    FaultEnv env;
    const uid_t someoneElse = geteuid() + 1;
    const struct {
        mode_t mode;
        bool refused;  // the open is refused, as it is to a user the bits leave out
    } cases[] = {{0644, false}, {0600, false}, {0000, false}, {0644, true}, {0600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.refused ? " refused" : ""));
        const std::string path =
            dir.File("theirs" + std::to_string(c.mode) + (c.refused ? "r" : ""));
        WriteFile(path, "x");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        // The owner's own look at a readable file answers without an open.
        env.SetEffectiveUser(std::nullopt);
        if ((c.mode & S_IRUSR) != 0) {
            EXPECT_TRUE(platform::FileExists(path));
            EXPECT_EQ(env.Calls(EnvCall::kOpen, path), 0u);
        }
        env.SetEffectiveUser(someoneElse);
        if (c.refused) env.Inject({EnvCall::kOpen, EACCES, path, 1, 0});
        const unsigned opensBefore = env.Calls(EnvCall::kOpen, path);
        const bool expected = !c.refused && OpensForReading(path);
        EXPECT_EQ(platform::FileExists(path), expected);
        EXPECT_EQ(env.Calls(EnvCall::kOpen, path), opensBefore + 1) << "the answer is the open's";
        env.Heal();
    }
}

}  // namespace
