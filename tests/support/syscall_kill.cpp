/*
 * Traces a running process with ptrace and sends it SIGKILL at the nth system call entry that a
 * predicate accepts. The constructor starts a thread in Trace, which publishes the attach result
 * for Attached and then goes from stop to stop. The kernel ties a traced process to the thread
 * that attached, so the ptrace requests all stay in Trace; Finish only sets m_bStop, sends a
 * wake-up signal and joins. The predicate runs on that thread while the process is stopped, and
 * can use the free functions here to read its arguments.
 */
#include "tests/support/syscall_kill.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace testsupport {
namespace {

// Wakes the tracing thread so that it can detach from a process that sits in
// a blocking call; ignored by default, and never delivered while traced.
constexpr int kWakeSignal = SIGURG;
// PTRACE_O_TRACESYSGOOD adds the 0x80 bit to system call stops, which tells them from a real
// SIGTRAP.
constexpr int kSyscallStop = SIGTRAP | 0x80;

bool Gone(int status) { return WIFEXITED(status) || WIFSIGNALED(status); }

}  // namespace

std::string TracedString(pid_t pid, uint64_t address) {
    std::string text;
    char buf[256];
    while (text.size() < 4096) {
        iovec local{buf, sizeof buf};
        iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof buf};
        const ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        // A failed read ends the text early, so the result may be partial or empty.
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == '\0') return text;
            text += buf[i];
        }
    }
    return text;
}

std::string TracedFdPath(pid_t pid, int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    // readlink adds no NUL, so the string is built from the returned length.
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool IsRename(long nr) {
#ifdef SYS_rename
    if (nr == SYS_rename) return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

std::string RenameTarget(const SyscallEntry& call) {
#ifdef SYS_rename
    if (call.nr == SYS_rename) return TracedString(call.pid, call.args[1]);
#endif
    // The arguments are old folder, old name, new folder, new name, so the target is args[3]. It
    // is returned as passed and may be relative to the folder descriptor in args[2].
    if (call.nr == SYS_renameat || call.nr == SYS_renameat2)
        return TracedString(call.pid, call.args[3]);
    return {};
}

// m_thread is declared last in the class, so the members Trace uses are initialized before it
// starts.
SyscallKill::SyscallKill(pid_t pid, std::function<bool(const SyscallEntry&)> matches, int nth)
    : m_pid(pid),
      m_pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
      m_fnMatches(std::move(matches)),
      m_nNth(nth),
      m_thread([this] { Trace(); }) {}

SyscallKill::~SyscallKill() {
    Finish();
    if (m_pidFd >= 0) ::close(m_pidFd);
}

int SyscallKill::Attached() {
    std::unique_lock lock(m_mutex);
    m_attached.wait(lock, [this] { return m_nAttachState >= 0; });
    return m_nAttachState;
}

bool SyscallKill::Finish() {
    if (m_thread.joinable()) {
        // Set before the signal, so that the thread finds it true once the wake-up stops the
        // process. A second call finds nothing to join and returns the same result.
        m_bStop = true;
        // Through the pid descriptor: once the process is gone its number may
        // belong to another.
        if (m_pidFd < 0 || ::syscall(SYS_pidfd_send_signal, m_pidFd, kWakeSignal, nullptr, 0) != 0)
            ::kill(m_pid, kWakeSignal);
        m_thread.join();
    }
    return m_bKilled;
}

void SyscallKill::Trace() {
    // PTRACE_SEIZE attaches without stopping the process; the interrupt and the wait bring it to
    // the stop that the first PTRACE_SYSCALL needs. Only the thread with id m_pid is traced, as no
    // clone or fork option is set.
    int state = 0;
    int status = 0;
    if (::ptrace(PTRACE_SEIZE, m_pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD)) !=
            0 ||
        ::ptrace(PTRACE_INTERRUPT, m_pid, nullptr, nullptr) != 0 ||
        ::waitpid(m_pid, &status, __WALL) != m_pid)
        state = errno != 0 ? errno : ESRCH;
    {
        std::lock_guard lock(m_mutex);
        m_nAttachState = state;
    }
    m_attached.notify_all();
    if (state != 0) return;

    long deliver = 0;  // a signal of the process's own, passed on
    for (;;) {
        // Detaching needs a stopped process, which holds at the top of each round. A signal still
        // held in deliver goes along, or it would be lost.
        if (m_bStop) {
            ::ptrace(PTRACE_DETACH, m_pid, nullptr, reinterpret_cast<void*>(deliver));
            return;
        }
        if (::ptrace(PTRACE_SYSCALL, m_pid, nullptr, reinterpret_cast<void*>(deliver)) != 0) return;
        deliver = 0;
        if (::waitpid(m_pid, &status, __WALL) != m_pid || Gone(status)) return;
        if (!WIFSTOPPED(status)) continue;
        const int sig = WSTOPSIG(status);
        if (sig == kSyscallStop) {
            // PTRACE_SYSCALL stops at both entry and exit; skipping exits keeps a call from being
            // counted twice.
            __ptrace_syscall_info info{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, m_pid, reinterpret_cast<void*>(sizeof info),
                         &info) <= 0 ||
                info.op != PTRACE_SYSCALL_INFO_ENTRY)
                continue;
            SyscallEntry call{m_pid, static_cast<long>(info.entry.nr), {}};
            for (size_t i = 0; i < call.args.size(); ++i) call.args[i] = info.entry.args[i];
            // The count rises only on a match. With m_nNth 2, the first match gives 1 and the
            // process runs on; the second gives 2 and falls through to the kill.
            if (!m_fnMatches(call) || ++m_nMatched < m_nNth) continue;
            // Killed in the stop before the call: it never runs.
            ::kill(m_pid, SIGKILL);
            m_bKilled = true;
            // Waits for the actual end, so that Finish returns true only once the process is gone.
            while (::waitpid(m_pid, &status, __WALL) == m_pid && !Gone(status)) {
            }
            return;
        }
        // An interrupt or group stop, or the wake-up: nothing to pass on.
        if ((status >> 16) == PTRACE_EVENT_STOP || sig == kWakeSignal) continue;
        // Tracing held this signal back; the next ptrace request delivers it, once.
        deliver = sig;
    }
}

}  // namespace testsupport
