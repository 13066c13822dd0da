#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

bool RunningAsRoot() { return geteuid() == 0; }

class FilesTest : public testing::Test {
  protected:
    void TearDown() override { platform::SetCopyFaultForTesting(std::nullopt); }
    TempFolder m_dir;
};

TEST_F(FilesTest, ExistenceAndLength) {
    WriteFile(m_dir.File("empty"), "");
    WriteFile(m_dir.File("data"), std::string(1234, 'd'));
    std::filesystem::create_directory(m_dir.File("folder"));

    EXPECT_TRUE(platform::FileExists(m_dir.File("data")));
    EXPECT_TRUE(platform::FileExists(m_dir.File("empty")));
    EXPECT_FALSE(platform::FileExists(m_dir.File("missing")));
    EXPECT_FALSE(platform::FileExists(m_dir.File("folder")));
    EXPECT_FALSE(platform::FileExists(""));

    EXPECT_EQ(platform::FileLength(m_dir.File("data")), 1234u);
    EXPECT_EQ(platform::FileLength(m_dir.File("empty")), 0u);
    EXPECT_EQ(platform::FileLength(m_dir.File("missing")), std::nullopt);
    EXPECT_EQ(platform::FileLength(m_dir.File("folder")), std::nullopt);
}

TEST_F(FilesTest, UnreadableFileDoesNotPassExistenceTestButHasLength) {
    if (RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    WriteFile(m_dir.File("locked"), "abc");
    chmod(m_dir.File("locked").c_str(), 0);
    EXPECT_FALSE(platform::FileExists(m_dir.File("locked")));
    EXPECT_EQ(platform::FileLength(m_dir.File("locked")), 3u);
}

TEST_F(FilesTest, CopyCreatesTargetWithSourcePermissions) {
    const std::string content(3 << 20, 'x');  // several chunks
    WriteFile(m_dir.File("src"), content);
    chmod(m_dir.File("src").c_str(), 0640);
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
    EXPECT_EQ(ModeOf(m_dir.File("dst")), 0640u);
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(FilesTest, CopyReplacesExistingTargetKeepingItsPermissions) {
    WriteFile(m_dir.File("src"), "new");
    WriteFile(m_dir.File("dst"), "a much longer old content");
    chmod(m_dir.File("dst").c_str(), 0600);
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "new");
    EXPECT_EQ(ModeOf(m_dir.File("dst")), 0600u);
}

TEST_F(FilesTest, CopyThroughSymbolicLinkReplacesTheLinkedFile) {
    std::filesystem::create_directory(m_dir.File("real"));
    WriteFile(m_dir.File("real/db.zan"), "old");
    std::filesystem::create_symlink(m_dir.File("real/db.zan"), m_dir.File("link.zan"));
    WriteFile(m_dir.File("src"), "restored");
    ASSERT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("link.zan")), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.File("link.zan")));
    EXPECT_EQ(ReadFile(m_dir.File("real/db.zan")), "restored");
}

TEST_F(FilesTest, CopyOfMissingSourceLeavesTargetAlone) {
    WriteFile(m_dir.File("dst"), "keep");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("missing"), m_dir.File("dst")), ENOENT);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"dst"});
}

TEST_F(FilesTest, CopyOfUnreadableSourceFails) {
    if (RunningAsRoot()) GTEST_SKIP() << "root reads every file";
    WriteFile(m_dir.File("src"), "secret");
    chmod(m_dir.File("src").c_str(), 0);
    WriteFile(m_dir.File("dst"), "keep");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), EACCES);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
}

TEST_F(FilesTest, CopyOfPipeFailsAtOnceInsteadOfWaiting) {
    ASSERT_EQ(mkfifo(m_dir.File("pipe").c_str(), 0600), 0);
    WriteFile(m_dir.File("dst"), "keep");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("pipe"), m_dir.File("dst")), EINVAL);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "keep");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "pipe"}));
}

TEST_F(FilesTest, CopyFromOrOntoFolderOrIntoMissingFolderFails) {
    WriteFile(m_dir.File("src"), "data");
    std::filesystem::create_directory(m_dir.File("sub"));
    EXPECT_EQ(platform::CopyFileReplace(m_dir.Path(), m_dir.File("dst")), EISDIR);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("sub")), EISDIR);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("no/dst")), ENOENT);
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"src", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("sub")));
}

TEST_F(FilesTest, CopyFailingHalfWayLeavesOldTargetAndNoTemporaryFile) {
    const std::string content(3 << 20, 'n');
    WriteFile(m_dir.File("src"), content);
    WriteFile(m_dir.File("dst"), "the old target");
    platform::SetCopyFaultForTesting(content.size() / 2);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), ENOSPC);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), "the old target");
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"dst", "src"}));

    platform::SetCopyFaultForTesting(std::nullopt);
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("dst")), content);
}

TEST_F(FilesTest, CopyTellsProgressPieceByPieceUpToTheWholeLength) {
    struct Case {
        size_t size;
        std::optional<uint64_t> fault;  // bytes after which the copy fails
        int rc;
    };
    for (const Case& c :
         {Case{(5 << 20) + 123, std::nullopt, 0}, Case{10, std::nullopt, 0},
          Case{0, std::nullopt, 0}, Case{3 << 20, uint64_t{(3 << 20) / 2}, ENOSPC}}) {
        SCOPED_TRACE(c.size);
        WriteFile(m_dir.File("src"), std::string(c.size, 'p'));
        platform::SetCopyFaultForTesting(c.fault);
        std::vector<uint64_t> told;
        EXPECT_EQ(platform::CopyFileReplace(m_dir.File("src"), m_dir.File("dst"),
                                            [&](uint64_t done) { told.push_back(done); }),
                  c.rc);
        uint64_t previous = 0;
        for (uint64_t done : told) {
            EXPECT_GT(done, previous);
            EXPECT_LE(done - previous, uint64_t{1} << 20);
            previous = done;
        }
        if (c.rc == 0) {
            EXPECT_EQ(previous, c.size);
        } else {
            EXPECT_LE(previous, *c.fault);
        }
    }
}

TEST_F(FilesTest, CopyOntoItselfKeepsContent) {
    WriteFile(m_dir.File("same"), "content");
    EXPECT_EQ(platform::CopyFileReplace(m_dir.File("same"), m_dir.File("same")), 0);
    EXPECT_EQ(ReadFile(m_dir.File("same")), "content");
}

}  // namespace
