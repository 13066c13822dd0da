/*
 * Makes a throwaway system account, runs programs under its ids through setpriv, and deletes it
 * again. The constructor checks for root and the tools, clears accounts left by dead processes,
 * then creates its own and looks up the ids. A failure leaves the reason in m_strWhy and m_bOk
 * false. Run and Give rely on those ids, which stay 0, root's, until the lookup succeeds, so ok()
 * has to be checked first.
 */
#include "tests/support/second_account.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {
namespace {

// RemoveLeftAccounts uses this prefix's length, 3, as a literal offset, so the two change
// together.
constexpr const char* kPrefix = "zrt";
constexpr const char* kUseradd = "/usr/sbin/useradd";
constexpr const char* kUserdel = "/usr/sbin/userdel";
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Runs an account tool, again while another one holds the account files' lock.
ToolResult RunLocked(const char* program, const std::vector<std::string>& args) {
    ToolResult r;
    // The 100 ms pauses give another lock holder about five seconds; after that the last failing
    // result goes back to the caller.
    for (int attempt = 0; attempt < 50; ++attempt) {
        r = RunTool(program, args);
        // useradd and userdel say 10 (cannot lock) or 1 with "lock" when another holds it.
        const bool locked = r.exitCode == 10 || r.Output().find("lock") != std::string::npos;
        if (!locked) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r;
}

// Removes the accounts of test processes that are gone: zrt<pid>x<n>.
void RemoveLeftAccounts() {
    std::ifstream passwd("/etc/passwd");
    std::string line;
    std::vector<std::string> stale;
    while (std::getline(passwd, line)) {
        const std::string name = line.substr(0, line.find(':'));
        if (name.rfind(kPrefix, 0) != 0) continue;
        // For zrt4120x2 the x is at index 7, so the digits are the four characters from index 3:
        // 4120.
        const size_t x = name.find('x', 3);
        if (x == std::string::npos || x == 3) continue;
        const std::string digits = name.substr(3, x - 3);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only probes for the process. Any error but ESRCH, such as EPERM, means that it
        // exists, so its account stays. This process's own accounts may still be in use by other
        // objects.
        if (pid == ::getpid() || (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        stale.push_back(name);
    }
    // Deleting waits until the reading is over, because userdel changes the file the loop above
    // reads.
    for (const std::string& name : stale) (void)RunLocked(kUserdel, {name});  // best effort
}

// Returns the processes whose real or effective user is uid.
std::vector<pid_t> ProcessesOf(uid_t uid) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process that ended since the listing yields no lines here and is passed over.
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) != 0) continue;
            std::istringstream fields(line.substr(4));
            uid_t real = 0, effective = 0;
            // The line lists the real id first and the effective id second; the fields after them
            // are not read.
            if (fields >> real >> effective && (real == uid || effective == uid))
                pids.push_back(static_cast<pid_t>(std::stol(name)));
            break;
        }
    }
    return pids;
}

}  // namespace

SecondAccount::SecondAccount() {
    if (::geteuid() != 0) {
        m_strWhy = "creating an account needs root, and the test runs as uid " +
                   std::to_string(::geteuid());
        return;
    }
    for (const char* tool : {kUseradd, kUserdel, kSetpriv}) {
        if (::access(tool, X_OK) != 0) {
            m_strWhy = std::string("this system has no ") + tool;
            return;
        }
    }
    RemoveLeftAccounts();
    static std::atomic<int> counter{0};
    // The pid separates test processes and the counter separates objects within one: the third in
    // process 4120 is zrt4120x3. RemoveLeftAccounts parses this form.
    m_strName = std::string(kPrefix) + std::to_string(::getpid()) + "x" + std::to_string(++counter);
    const ToolResult made =
        RunLocked(kUseradd, {"--system", "--no-create-home", "--user-group", "--shell",
                             "/usr/sbin/nologin", "--home-dir", "/nonexistent", m_strName});
    // m_strName stays set on this path, so the destructor still tries userdel.
    if (made.exitCode != 0) {
        m_strWhy = "useradd failed (" + std::to_string(made.exitCode) + "): " + made.Output();
        return;
    }
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(m_strName.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        m_strWhy = "useradd made " + m_strName + " but the account cannot be looked up";
        (void)RunLocked(kUserdel, {m_strName});
        return;
    }
    m_uid = found->pw_uid;
    m_gid = found->pw_gid;
    m_bOk = true;
}

SecondAccount::~SecondAccount() {
    // Without a successful lookup m_uid is still 0, and ProcessesOf(0) would list root's
    // processes, this test among them, for the SIGKILL below. Such an object therefore only has
    // its name removed.
    if (m_strName.empty() || (!m_bOk && m_uid == 0)) {
        if (!m_strName.empty()) (void)RunLocked(kUserdel, {m_strName});  // a half-made one
        return;
    }
    // Processes the account still runs end first: the account is the test's
    // own, so each of them is one the test started (a server, say).
    for (pid_t pid : ProcessesOf(m_uid)) ::kill(pid, SIGKILL);
    (void)RunLocked(kUserdel, {m_strName});
}

ToolResult SecondAccount::Run(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input, const std::string& folder) const {
    // The "--" ends setpriv's own options, so dashes in args reach program unchanged.
    std::vector<std::string> all = {"--reuid=" + std::to_string(m_uid),
                                    "--regid=" + std::to_string(m_gid), "--clear-groups", "--",
                                    program};
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(kSetpriv, all, input, folder);
}

int SecondAccount::Give(const std::string& path) const {
    return ::lchown(path.c_str(), m_uid, m_gid) == 0 ? 0 : errno;
}

}  // namespace testsupport
