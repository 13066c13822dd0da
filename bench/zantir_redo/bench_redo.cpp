// Commits N single-row transactions through the engine and compares that with
// a plain write-and-sync loop of the same record sizes in the same folder;
// then aborts and times the crash recovery against reading the same log bytes.
//   bench_zantir_redo [commits] [folder]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zanengine/engine.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool Check(const zantir::Status& s, const char* what) {
  if (s.ok()) return true;
  std::fprintf(stderr, "%s failed: %s\n", what, s.lines.empty() ? "?" : s.lines[0].c_str());
  return false;
}

// Writes count records of size bytes, each synced, into a fresh file of
// that length; returns the time taken.
double PlainSyncedWrites(const std::string& path, int count, size_t size) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Sized in advance, as the online logs are.
  if (::ftruncate(fd, static_cast<off_t>(count) * static_cast<off_t>(size)) != 0 || ::fsync(fd) != 0) {
    ::close(fd);
    return -1;
  }
  std::vector<char> record(size, 'r');
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (::pwrite(fd, record.data(), size, static_cast<off_t>(i) * static_cast<off_t>(size)) < 0 || ::fdatasync(fd) != 0) {
      ::close(fd);
      return -1;
    }
  }
  const double t = Seconds(Clock::now() - start);
  ::close(fd);
  return t;
}

// Reads the first length bytes of a file; returns the time taken.
double PlainRead(const std::string& path, uint64_t length) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::vector<char> buf(1 << 20);
  const auto start = Clock::now();
  for (uint64_t done = 0; done < length;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  const double t = Seconds(Clock::now() - start);
  ::close(fd);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int commits = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::string base = argc > 2 ? argv[2] : (fs::temp_directory_path() / "zanredo-XXXXXX").string();
  if (argc <= 2 && ::mkdtemp(base.data()) == nullptr) return 1;
  fs::create_directories(base);
  const std::string dir = base;
  auto path = [&](const char* name) { return dir + "/" + name; };

  zantir::CreateSpec spec;
  spec.dbName = "bench";
  spec.controlFiles = {path("ctl1.zan")};
  spec.dataFiles = {{path("sys.zan"), "SYSTEM", 64}, {path("usr.zan"), "USERS", 4096}};
  spec.logGroups = {{1, {path("log1.zan")}, 16u << 20}, {2, {path("log2.zan")}, 16u << 20}};
  if (!Check(zantir::CreateDatabase(spec), "create")) return 1;
  zantir::Parameters params;
  params.Set("db_name", "bench");
  params.Set("control_files", path("ctl1.zan"));

  double commitTime = 0;
  uint64_t redoBytes = 0;
  {
    zantir::Instance inst(params);
    if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return 1;
    if (!Check(inst.CreateTable("T", {{"ID", zantir::ColumnType::Number}, {"TXT", zantir::ColumnType::Varchar2, 64}}),
               "create table"))
      return 1;
    const uint64_t before = inst.RedoBytesWritten();
    const auto start = Clock::now();
    for (int i = 0; i < commits; ++i)
      if (!Check(inst.Commit({{"T", {std::to_string(i), "a row of about forty bytes of text...."}}}), "commit")) return 1;
    commitTime = Seconds(Clock::now() - start);
    redoBytes = inst.RedoBytesWritten() - before;
    inst.Abort();
  }

  const size_t recordSize = static_cast<size_t>(redoBytes / static_cast<uint64_t>(commits));
  const double plainTime = PlainSyncedWrites(path("plain.dat"), commits, recordSize);

  double recoverTime = 0;
  {
    zantir::Instance inst(params);
    const auto start = Clock::now();
    if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "crash recovery")) return 1;
    recoverTime = Seconds(Clock::now() - start);
    std::vector<zantir::Row> rows;
    if (!Check(inst.Scan("T", &rows), "scan") || rows.size() != static_cast<size_t>(commits)) {
      std::fprintf(stderr, "recovered %zu rows of %d\n", rows.size(), commits);
      return 1;
    }
  }
  const double readTime = PlainRead(path("log1.zan"), zantir::kBlockSize + redoBytes);

  std::printf("commits: %d, redo %.1f bytes per commit\n", commits, static_cast<double>(redoBytes) / commits);
  std::printf("engine commits/s     %10.0f   redo bytes/s %12.0f\n", commits / commitTime, redoBytes / commitTime);
  std::printf("plain write+sync/s   %10.0f   bytes/s      %12.0f\n", commits / plainTime,
              static_cast<double>(recordSize) * commits / plainTime);
  std::printf("ratio engine/plain   %10.2f\n", plainTime / commitTime);
  std::printf("crash recovery (mount, open, redo, checkpoint) %.4f s, plain read of the redo %.4f s, ratio %.1f\n",
              recoverTime, readTime,
              recoverTime / readTime);
  if (argc <= 2) fs::remove_all(dir);
  return 0;
}
