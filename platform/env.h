// The operating-system calls of the platform services, behind one interface tests replace.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/version.h"

namespace platform {

// The operating-system calls the platform services make, behind one
// interface, so that a test can put a double in their place that fails a
// chosen call the way a full disk, a bad sector or a locked file would. The
// calls keep the system's manners: a descriptor or -1, a byte count or -1,
// 0 or -1; errno tells why a call failed.
class Env {
  public:
    virtual ~Env() = default;

    // Returns a descriptor, or -1 (errno set), as open(2).
    virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
    // Returns 0, or -1 (errno set), as close(2).
    virtual int Close(int fd) = 0;
    // Returns the bytes read, 0 at the end, or -1 (errno set), as read(2).
    virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
    // Returns the bytes read at offset, 0 at the end, or -1 (errno set), as pread(2).
    virtual ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) = 0;
    // Returns the bytes written, or -1 (errno set), as write(2).
    virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
    // Returns the bytes moved from in to out at their positions in the
    // kernel, 0 at in's end, or -1 (errno set), as copy_file_range(2).
    virtual ssize_t CopyRange(int in, int out, size_t count) = 0;
    // Returns the descriptor's position, or -1 (errno set), as lseek(2).
    virtual off_t Seek(int fd, off_t offset, int whence) = 0;
    // Returns 0 when the file is on disk, or -1 (errno set), as fsync(2).
    virtual int Sync(int fd) = 0;
    // Lets the disk start on a range of the file (a hint).
    virtual void StartWriteBack(int fd, off_t offset, off_t length) = 0;
    // Waits until the range's writes to the disk, started or not, are done
    // (a pace, not a promise: Sync makes the file durable).
    virtual void WaitWriteBack(int fd, off_t offset, off_t length) = 0;
    // Returns 0 when the file now has length bytes, or -1 (errno set), as ftruncate(2).
    virtual int Truncate(int fd, off_t length) = 0;
    // Returns 0, or -1 (errno set), as fchmod(2).
    virtual int ChangeMode(int fd, mode_t mode) = 0;
    // Returns 0, or -1 (errno set), as fchown(2).
    virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
    // Returns 0 with blocking reads switched on or off, or -1 (errno set).
    virtual int SetBlocking(int fd, bool blocking) = 0;
    // Returns 0 with st filled, or -1 (errno set), as stat(2).
    virtual int Stat(const std::string& path, struct stat& st) = 0;
    // Returns 0 with st filled for a link itself, or -1 (errno set), as lstat(2).
    virtual int LinkStat(const std::string& path, struct stat& st) = 0;
    // Returns 0 with st filled, or -1 (errno set), as fstat(2).
    virtual int FileStat(int fd, struct stat& st) = 0;
    // Returns 0 when from has replaced to, or -1 (errno set), as rename(2).
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Returns 0 when the name is gone, or -1 (errno set), as unlink(2).
    virtual int Unlink(const std::string& path) = 0;
    // Returns the path with every link resolved, or nullopt (errno set).
    virtual std::optional<std::string> RealPath(const std::string& path) = 0;
    // Returns 0 with the folder's names (without "." and ".."), or -1 (errno set).
    virtual int ReadFolder(const std::string& folder, std::vector<std::string>& names) = 0;
    // Returns the bytes free for the process on the file's disk, or nullopt
    // when the file system does not tell.
    virtual std::optional<uint64_t> FreeSpace(int fd) = 0;

    // Returns false only when no process with this id exists (kill with signal 0).
    virtual bool ProcessExists(pid_t pid) = 0;
    // Returns the effective user the process had when first asked.
    virtual uid_t EffectiveUser() = 0;
    // Returns the effective group the process had when first asked.
    virtual gid_t EffectiveGroup() = 0;
    // Returns the folder of the running executable, without a trailing '/'
    // (empty when it cannot be read).
    virtual std::string ProgramFolder() = 0;
    // Returns the language code of the user's locale (see LanguageCode).
    virtual std::string LanguageCode() = 0;
    // Returns this system's version (see GetVersionInfo), nullopt when it does not tell.
    virtual std::optional<VersionInfo> GetVersionInfo() = 0;
};

// The real system. A test double derives from it and changes the calls it
// is about, passing the rest on.
class PosixEnv : public Env {
  public:
    int Open(const std::string& path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override;
    ssize_t Write(int fd, const void* buffer, size_t count) override;
    ssize_t CopyRange(int in, int out, size_t count) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int Sync(int fd) override;
    void StartWriteBack(int fd, off_t offset, off_t length) override;
    void WaitWriteBack(int fd, off_t offset, off_t length) override;
    int Truncate(int fd, off_t length) override;
    int ChangeMode(int fd, mode_t mode) override;
    int ChangeOwner(int fd, uid_t owner, gid_t group) override;
    int SetBlocking(int fd, bool blocking) override;
    int Stat(const std::string& path, struct stat& st) override;
    int LinkStat(const std::string& path, struct stat& st) override;
    int FileStat(int fd, struct stat& st) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    std::optional<std::string> RealPath(const std::string& path) override;
    int ReadFolder(const std::string& folder, std::vector<std::string>& names) override;
    std::optional<uint64_t> FreeSpace(int fd) override;
    bool ProcessExists(pid_t pid) override;
    uid_t EffectiveUser() override;
    gid_t EffectiveGroup() override;
    std::string ProgramFolder() override;                  // in library.cpp
    std::string LanguageCode() override;                   // in language.cpp
    std::optional<VersionInfo> GetVersionInfo() override;  // in version.cpp
};

// Returns the Env the platform services use: the one installed, else the real system.
Env& CurrentEnv();

// Makes the platform services use env (null: the real system again); returns
// the one used before. The caller keeps env alive while it is installed.
Env* InstallEnv(Env* env);

}  // namespace platform
