// Kills a running process with SIGKILL as it enters a chosen system call,
// before the call runs: a crash at a point the test chooses, with no hook
// inside the process. The process is traced (ptrace) from a thread of this
// object, so it need not be a child of the test; the test must be allowed
// to trace it (root, as in CI, or the same user where tracing is open).
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A system call the traced process is about to make.
struct SyscallEntry {
    pid_t pid = 0;
    long nr = -1;  // SYS_... of <sys/syscall.h>
    std::array<uint64_t, 6> args{};
};

// Returns the NUL-terminated text at address in process pid (at most 4096 bytes).
std::string TracedString(pid_t pid, uint64_t address);
// Returns the path a descriptor of process pid is open on ("" when unknown).
std::string TracedFdPath(pid_t pid, int fd);
// Returns true for the calls that replace a file by renaming another over it.
bool IsRename(long nr);
// Returns the new name of a rename call (its target), "" for other calls.
std::string RenameTarget(const SyscallEntry& call);

class SyscallKill {
  public:
    // Traces pid; kills it at the nth entry for which matches returns true.
    SyscallKill(pid_t pid, std::function<bool(const SyscallEntry&)> matches, int nth);
    // Stops tracing a process it has not killed; the process goes on untouched.
    ~SyscallKill();
    SyscallKill(const SyscallKill&) = delete;
    SyscallKill& operator=(const SyscallKill&) = delete;

    // Returns 0 once the process is traced, else the errno of the refusal.
    int Attached();
    // Stops tracing unless the process was killed; returns true when it was
    // killed (once it is gone).
    bool Finish();
    // Returns how many entries matched so far.
    int Matched() const { return m_nMatched.load(); }

  private:
    void Trace();

    pid_t m_pid;
    int m_pidFd;  // names the process, not its number
    std::function<bool(const SyscallEntry&)> m_fnMatches;
    int m_nNth;
    std::atomic<int> m_nMatched{0};
    std::atomic<bool> m_bStop{false};
    bool m_bKilled = false;
    std::mutex m_mutex;
    std::condition_variable m_attached;
    int m_nAttachState = -1;  // -1 pending, 0 traced, else errno
    std::thread m_thread;
};

}  // namespace testsupport
