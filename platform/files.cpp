#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/env.h"

namespace platform {
namespace {

constexpr size_t kChunk = 1 << 20;

// Owns a descriptor for the length of a scope.
class ScopedFd {
  public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd() {
        if (m_fd >= 0) CurrentEnv().Close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return m_fd; }

  private:
    int m_fd;
};

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Streams the rest of in to out, in the kernel where the file systems allow
// it, else through a buffer, letting the disk start on every piece and
// telling progress; a copy with a sum goes through the buffer and adds every
// piece to it. Returns 0 or an errno value.
int CopyStream(int in, AtomicFileWriter& writer, const CopyProgress& progress,
               ExpectedContent* sum = nullptr) {
    Env& env = CurrentEnv();
    uint64_t copied = 0;
    bool inKernel = sum == nullptr;
    std::vector<char> buffer;
    for (;;) {
        const size_t want = kChunk;
        ssize_t n = -1;
        if (inKernel) {
            n = writer.CopyFrom(in, want);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EPERM || errno == EBADF)) {
                if (copied != 0) return errno;  // positions are no longer known to agree
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(kChunk);
            n = env.Read(in, buffer.data(), want);
            if (n > 0) {
                if (sum) sum->Add(std::span<const char>(buffer.data(), static_cast<size_t>(n)));
                if (const int rc =
                        writer.Write(std::span<const char>(buffer.data(), static_cast<size_t>(n)));
                    rc != 0)
                    return rc;
            }
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        copied += static_cast<uint64_t>(n);
        writer.StartWriteBack();
        if (progress) progress(copied);
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    Env& env = CurrentEnv();
    struct stat st {};
    if (env.Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return false;
    // A plain file its owner may read opens for its owner: one look at the
    // file answers the test. Anything else is opened, as the test says.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IRUSR) != 0 && st.st_uid == env.EffectiveUser())
        return true;
    // Non-blocking, so that a pipe or a device cannot hold the test up.
    const int fd = env.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat opened {};
    const bool ok = env.FileStat(fd, opened) == 0 && !S_ISDIR(opened.st_mode);
    env.Close(fd);
    return ok;
}

std::optional<uint64_t> FileLength(const std::string& path) {
    struct stat st {};
    if (CurrentEnv().Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

std::optional<std::time_t> FileModifiedTime(const std::string& path) {
    struct stat st {};
    if (CurrentEnv().Stat(path, st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
    return st.st_mtime;
}

int CopyFileReplace(const std::string& from, const std::string& to) {
    return CopyFileReplace(from, to, CopyProgress());
}

int CopyFileReplace(const std::string& from, const std::string& to, const CopyProgress& progress) {
    return CopyFileReplace(from, to, progress, std::nullopt);
}

namespace {

// Opens path for reading as a plain file into in; returns 0 or an errno value
// (EISDIR, EINVAL for anything but a plain file). Opened without waiting, so
// that a pipe named as the source cannot hold the copy up.
int OpenPlainSource(const std::string& path, int& in, struct stat& st) {
    Env& env = CurrentEnv();
    in = env.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (in < 0) return errno;
    int rc = 0;
    if (env.FileStat(in, st) != 0)
        rc = errno;
    else if (S_ISDIR(st.st_mode))
        rc = EISDIR;
    else if (!S_ISREG(st.st_mode))
        rc = EINVAL;
    else if (env.SetBlocking(in, true) != 0)
        rc = errno;
    if (rc != 0) {
        env.Close(in);
        in = -1;
    }
    return rc;
}

// Copies from over to; a checked copy (expected given) is never written in
// place, so that a source found wrong at its end has changed nothing. With
// staged given, the copy is left flushed beside its target there instead of
// replacing it, and never written in place either.
int CopyOnce(const std::string& from, const std::string& to, const CopyProgress& progress,
             const std::optional<ExpectedContent>& expected,
             std::unique_ptr<AtomicFileWriter>* staged = nullptr) {
    Env& env = CurrentEnv();
    int fd = -1;
    struct stat st {};
    if (const int rc = OpenPlainSource(from, fd, st); rc != 0) return rc;
    ScopedFd in(fd);
    // A source of the wrong length is refused before anything is written.
    if (expected && static_cast<uint64_t>(st.st_size) != expected->length)
        return kCopyContentDiffers;
    // On a disk without room for a second copy the target is written over, as
    // a plain copy would, unless it is the source itself.
    struct stat target {};
    const bool ontoItself =
        env.Stat(to, target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino;
    // A new file gets the source's permissions, never more than the owner's
    // and its group's reading.
    auto writer = std::make_unique<AtomicFileWriter>(
        to, st.st_mode & 0640,
        ontoItself || expected || staged ? WhenDiskFull::kFail : WhenDiskFull::kReplaceInPlace);
    writer->ExpectLength(static_cast<uint64_t>(st.st_size));
    if (int rc = writer->Open()) return rc;
    ExpectedContent sum;
    if (int rc = CopyStream(in.Get(), *writer, progress, expected ? &sum : nullptr)) return rc;
    if (expected && sum != *expected) return kCopyContentDiffers;  // the writer discards
    if (!staged) return writer->Commit();
    if (const int rc = writer->Stage(); rc != 0) return rc;
    *staged = std::move(writer);
    return 0;
}

}  // namespace

int CopyFileReplace(const std::string& from, const std::string& to, const CopyProgress& progress,
                    const std::optional<ExpectedContent>& expected) {
    const int rc = CopyOnce(from, to, progress, expected);
    if (!expected || !IsDiskFull(rc)) return rc;
    // No room beside the target: it may be written over only with a source
    // read whole and found right first, at the cost of that one more read.
    if (const int checked = CheckFileContent(from, *expected); checked != 0) return checked;
    return CopyOnce(from, to, progress, std::nullopt);
}

int StageFileCopy(const std::string& from, const std::string& to, const CopyProgress& progress,
                  const std::optional<ExpectedContent>& expected,
                  std::unique_ptr<AtomicFileWriter>& staged) {
    return CopyOnce(from, to, progress, expected, &staged);
}

namespace {

// Reads the open file from where it stands to its end into sum; returns 0 or the errno value.
int SumOpenFile(int fd, ExpectedContent& sum, const CopyProgress& progress) {
    Env& env = CurrentEnv();
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t n = env.Read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        sum.Add(std::span<const char>(buffer.data(), static_cast<size_t>(n)));
        if (progress) progress(sum.length);
    }
}

}  // namespace

int CheckFileContent(const std::string& path, const ExpectedContent& expected,
                     const CopyProgress& progress) {
    int fd = -1;
    struct stat st {};
    if (const int rc = OpenPlainSource(path, fd, st); rc != 0) return rc;
    ScopedFd in(fd);
    if (static_cast<uint64_t>(st.st_size) != expected.length) return kCopyContentDiffers;
    ExpectedContent sum;
    if (const int rc = SumOpenFile(in.Get(), sum, progress); rc != 0) return rc;
    return sum == expected ? 0 : kCopyContentDiffers;
}

int AppendToFile(const std::string& path, std::string_view text) {
    Env& env = CurrentEnv();
    ScopedFd fd(env.Open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600));
    if (fd.Get() < 0) return errno;
    for (;;) {
        const ssize_t n = env.Write(fd.Get(), text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        return static_cast<size_t>(n) == text.size() ? 0 : ENOSPC;
    }
}

int ReadFileContent(const std::string& path, ExpectedContent& sum) {
    int fd = -1;
    struct stat st {};
    if (const int rc = OpenPlainSource(path, fd, st); rc != 0) return rc;
    ScopedFd in(fd);
    sum = ExpectedContent{};
    return SumOpenFile(in.Get(), sum, CopyProgress());
}

int CheckReplaceable(const std::string& path) {
    Env& env = CurrentEnv();
    struct stat st {};
    if (env.Stat(path, st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // Opened for writing without cutting it: an immutable or read-only
        // file, or one on a read-only disk, refuses here.
        ScopedFd fd(env.Open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        if (fd.Get() < 0) return errno;
    }
    // The copy is written beside the target first: the folder must take it.
    AtomicFileWriter probe(path);
    const int rc = probe.Open();
    return rc == ENOSPC || rc == EDQUOT ? 0 : rc;  // the probe's file goes with it
}

int ReadFileStart(const std::string& path, std::span<char> buffer, size_t& got) {
    got = 0;
    Env& env = CurrentEnv();
    ScopedFd fd(env.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (fd.Get() < 0) return errno;
    struct stat st {};
    if (env.FileStat(fd.Get(), st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    while (got < buffer.size()) {
        const ssize_t n = env.Read(fd.Get(), buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return 0;
}

uint32_t FileErrorCode(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return 0;
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;
        case EROFS:
            return 19;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 112;
        case kCopyContentDiffers:
            return 1392;
        default:
            return 1117;
    }
}

}  // namespace platform
