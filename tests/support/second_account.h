// A second local account for one test, made with useradd and removed with
// userdel when the test ends, so that probes of what another user may do run
// as root in CI. Accounts that an earlier test process left behind (killed
// before it could remove them) are removed first.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/tool_runner.h"

namespace testsupport {

class SecondAccount {
  public:
    // Makes the account (a system account without a home or a login shell).
    SecondAccount();
    // Removes the account and its group.
    ~SecondAccount();
    SecondAccount(const SecondAccount&) = delete;
    SecondAccount& operator=(const SecondAccount&) = delete;

    // Returns true when the account exists.
    bool ok() const { return m_bOk; }
    // Returns why the account could not be made ("" when it was).
    const std::string& Why() const { return m_strWhy; }
    // Returns the account's name.
    const std::string& Name() const { return m_strName; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }
    // Runs program as the account (real and effective user and group, no
    // supplementary groups), with this process's environment; returns what
    // RunTool returns.
    ToolResult Run(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input = "", const std::string& folder = "") const;
    // Returns 0 when path (not followed when it is a link) now belongs to the account, or errno.
    int Give(const std::string& path) const;

  private:
    std::string m_strName;
    std::string m_strWhy;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_bOk = false;
};

}  // namespace testsupport

// Skips the test, saying why, when no second account can be made: only where
// the test does not run as root (creating an account needs root) or the
// system has no useradd.
#define ZR_REQUIRE_SECOND_ACCOUNT(account)                                             \
    do {                                                                               \
        if (!(account).ok()) GTEST_SKIP() << "no second account: " << (account).Why(); \
    } while (0)
