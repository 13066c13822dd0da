/*
 * Checks the password file's life: written with a hash, compared, replaced and damaged. The
 * results keep apart a missing file, an unreadable one and a wrong password, so callers can react
 * to each.
 */
#include "zancommon/password_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"
#include "zancommon/file_util.h"

namespace zantir::common {
namespace {

class PasswordFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.empty());
        m_path = PasswordFilePath(m_dir, "T1");
    }
    testsupport::TempFolder m_folder;
    // Members are initialised in the order they are declared, so m_folder has to stay above m_dir,
    // whose initialiser calls it.
    std::string m_dir = m_folder.Path(), m_path;
};

TEST_F(PasswordFileTest, StoresASaltedHashNeverThePassword) {
    ASSERT_TRUE(WritePasswordFile(m_path, "s3cret-pw").ok());
    EXPECT_EQ(m_path, m_dir + "/pwdT1.zan");
    auto content = ReadSmallFile(m_path, 4096);
    ASSERT_TRUE(content);
    // The plain password must appear nowhere in the file, not just outside the expected field.
    EXPECT_EQ(content->find("s3cret-pw"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Salted: the same password hashes differently each time.
    EXPECT_NE(HashPassword("s3cret-pw"), HashPassword("s3cret-pw"));
}

TEST_F(PasswordFileTest, ChecksMatchMismatchAndMissingFile) {
    // Nothing has been written yet, and the fixture's folder is new for each test.
    EXPECT_EQ(CheckPasswordFile(m_path, "x"), PasswordCheck::NoFile);
    ASSERT_TRUE(WritePasswordFile(m_path, "right").ok());
    EXPECT_EQ(CheckPasswordFile(m_path, "right"), PasswordCheck::Match);
    EXPECT_EQ(CheckPasswordFile(m_path, "wrong"), PasswordCheck::Mismatch);
    EXPECT_EQ(CheckPasswordFile(m_path, ""), PasswordCheck::Mismatch);
    ASSERT_TRUE(WritePasswordFile(m_path, "newer").ok());  // replaced whole
    EXPECT_EQ(CheckPasswordFile(m_path, "right"), PasswordCheck::Mismatch);
    EXPECT_EQ(CheckPasswordFile(m_path, "newer"), PasswordCheck::Match);
}

// The first line decides which result damage gives: without the expected one the file is
// Unreadable, while the right first line followed by a broken hash is a Mismatch.
TEST_F(PasswordFileTest, DamagedFileMatchesNothing) {
    ASSERT_TRUE(WriteFileAtomic(m_path, "garbage\n", 0600).ok());
    EXPECT_EQ(CheckPasswordFile(m_path, "garbage"), PasswordCheck::Unreadable);
    ASSERT_TRUE(WriteFileAtomic(m_path, "ZANPWD1\n$argon2id$broken\n", 0600).ok());
    EXPECT_EQ(CheckPasswordFile(m_path, "broken"), PasswordCheck::Mismatch);
    EXPECT_FALSE(VerifyPassword("", ""));
}

}  // namespace
}  // namespace zantir::common
