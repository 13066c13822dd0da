/*
 * Forwards the Env interface to POSIX and Linux calls and keeps the one pointer that decides which
 * Env the services get. CurrentEnv reads that pointer on every call and falls back to a single
 * PosixEnv; InstallEnv swaps it and hands back the old value, so that a caller can restore it.
 * Plain forwards leave errno as the system call set it.
 */
#include "platform/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace platform {
namespace {

// Null stands for the real system, so CurrentEnv works before anything has been installed.
std::atomic<Env*> g_installed{nullptr};

PosixEnv& RealSystem() {
    // Built on first use, so that a call made during static initialization finds it ready.
    static PosixEnv real;
    return real;
}

}  // namespace

int PosixEnv::Open(const std::string& path, int flags, mode_t mode) {
    return open(path.c_str(), flags, mode);
}

int PosixEnv::Close(int fd) { return close(fd); }

ssize_t PosixEnv::Read(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }

ssize_t PosixEnv::ReadAt(int fd, void* buffer, size_t count, off_t offset) {
    return pread(fd, buffer, count, offset);
}

ssize_t PosixEnv::Write(int fd, const void* buffer, size_t count) {
    return write(fd, buffer, count);
}

ssize_t PosixEnv::CopyRange(int in, int out, size_t count) {
    // Null offsets make the kernel use and advance both descriptors' own positions, so a repeated
    // call goes on where a short one stopped.
    return copy_file_range(in, nullptr, out, nullptr, count, 0);
}

off_t PosixEnv::Seek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }

int PosixEnv::Sync(int fd) { return fsync(fd); }

void PosixEnv::StartWriteBack(int fd, off_t offset, off_t length) {
    (void)sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

void PosixEnv::WaitWriteBack(int fd, off_t offset, off_t length) {
    (void)sync_file_range(
        fd, offset, length,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

int PosixEnv::Truncate(int fd, off_t length) { return ftruncate(fd, length); }

int PosixEnv::ChangeMode(int fd, mode_t mode) { return fchmod(fd, mode); }

int PosixEnv::ChangeOwner(int fd, uid_t owner, gid_t group) { return fchown(fd, owner, group); }

int PosixEnv::SetBlocking(int fd, bool blocking) {
    // The present flags are read first because F_SETFL replaces them as a set: O_APPEND, for one,
    // would otherwise be lost.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

int PosixEnv::Stat(const std::string& path, struct stat& st) { return stat(path.c_str(), &st); }

int PosixEnv::LinkStat(const std::string& path, struct stat& st) {
    return lstat(path.c_str(), &st);
}

int PosixEnv::FileStat(int fd, struct stat& st) { return fstat(fd, &st); }

int PosixEnv::Rename(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str());
}

int PosixEnv::Unlink(const std::string& path) { return unlink(path.c_str()); }

std::optional<std::string> PosixEnv::RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return std::nullopt;
    std::string resolved(real);
    free(real);
    return resolved;
}

int PosixEnv::ReadFolder(const std::string& folder, std::vector<std::string>& names) {
    // Cleared before the folder is opened, so a failed call leaves no names from an earlier one.
    names.clear();
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return -1;
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    closedir(dir);
    return 0;
}

std::optional<uint64_t> PosixEnv::FreeSpace(int fd) {
    struct statvfs st {};
    if (fstatvfs(fd, &st) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; widening first
    // keeps the product in 64 bits.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

bool PosixEnv::ProcessExists(pid_t pid) {
    // Signal 0 delivers nothing. A failure other than ESRCH, such as EPERM for another user's
    // process, still means that the process exists.
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    // A killed process its parent has not waited for yet still answers: it is gone all the same.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The name in parentheses may itself hold spaces and ')', so the last ')' counts: in "12 (a)
    // b) Z 1" it is at 8 and the state letter at 10.
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() || line[end + 2] != 'Z';
}

uid_t PosixEnv::EffectiveUser() {
    // The program never changes its effective user, so it is asked once.
    static const uid_t kUser = geteuid();
    return kUser;
}

gid_t PosixEnv::EffectiveGroup() {
    static const gid_t kGroup = getegid();
    return kGroup;
}

Env& CurrentEnv() {
    // Pairs with the release in InstallEnv: a thread that sees the pointer also sees the object
    // behind it fully built.
    Env* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : RealSystem();
}

Env* InstallEnv(Env* env) { return g_installed.exchange(env, std::memory_order_acq_rel); }

}  // namespace platform
