#include "small_file_system.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace zantir::testing {
namespace {

constexpr size_t kPage = 4096;

// Moves this process into a mount namespace of its own, once; mounts made
// there do not reach the rest of the machine. Returns empty or the error.
std::string PrivateMounts() {
  static const std::string error = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("private mounts: ") + std::strerror(errno);
    return std::string();
  }();
  return error;
}

std::string FillerPath(const std::string& folder) { return folder + "/filler"; }

}  // namespace

std::string WhyNoMount() {
  if (::geteuid() != 0) return "a file system that fills up needs root to mount it";
  // In a chroot whose root is no mount point (a fresh build root, some CI
  // jobs), the mounts cannot be made private, and a tmpfs mounted then could
  // reach the host's namespace: no mount at all rather than one that leaks.
  const std::string error = PrivateMounts();
  return error.empty() ? std::string() : "no private mount namespace here (" + error + ")";
}

SmallFileSystem::SmallFileSystem(const std::string& folder, size_t bytes) : m_strFolder(folder) {
  m_strError = PrivateMounts();
  if (!m_strError.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    m_strError = std::string("mount: ") + std::strerror(errno);
    return;
  }
  m_bMounted = true;
}

SmallFileSystem::~SmallFileSystem() {
  if (m_bMounted) ::umount2(m_strFolder.c_str(), MNT_DETACH);
}

bool SmallFileSystem::MoveIn(const std::string& file) {
  const std::string target = m_strFolder + "/" + std::filesystem::path(file).filename().string();
  int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool ok = out >= 0;
  struct stat st {};
  ok = ok && ::fstat(in, &st) == 0;
  std::vector<char> page(kPage);
  for (off_t at = 0; ok && at < st.st_size; at += static_cast<off_t>(kPage)) {
    ssize_t n = ::pread(in, page.data(), kPage, at);
    if (n < 0) ok = false;
    if (n > 0 && std::any_of(page.begin(), page.begin() + n, [](char c) { return c != 0; }))
      ok = ::pwrite(out, page.data(), static_cast<size_t>(n), at) == n;
  }
  ok = ok && ::ftruncate(out, st.st_size) == 0 && ::fsync(out) == 0;
  ::close(in);
  if (out >= 0) ::close(out);
  ok = ok && ::unlink(file.c_str()) == 0 && ::symlink(target.c_str(), file.c_str()) == 0;
  return ok;
}

bool SmallFileSystem::Fill(size_t freeBytes) {
  int fd = ::open(FillerPath(m_strFolder).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::vector<char> page(kPage, 'f');
  off_t size = 0;
  while (::pwrite(fd, page.data(), kPage, size) == static_cast<ssize_t>(kPage)) size += static_cast<off_t>(kPage);
  const bool full = errno == ENOSPC;
  const off_t keep = std::max<off_t>(0, size - static_cast<off_t>((freeBytes + kPage - 1) / kPage * kPage));
  const bool ok = full && ::ftruncate(fd, keep) == 0;
  ::close(fd);
  return ok;
}

void SmallFileSystem::Unfill() { ::unlink(FillerPath(m_strFolder).c_str()); }

}  // namespace zantir::testing
