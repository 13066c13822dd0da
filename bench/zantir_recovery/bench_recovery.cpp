// Media recovery of a restored data file through N MiB of redo (archived and
// online logs), against reading the same log files sequentially in the same
// run; prints the redo applied per second and the ratio of the two.
//   bench_zantir_recovery [MiB of redo] [folder]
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

// Reads every file of paths from start to end; returns the time taken.
double PlainRead(const std::vector<std::string>& paths) {
  std::vector<char> buf(1 << 20);
  const auto start = Clock::now();
  for (const auto& p : paths) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
    ::close(fd);
  }
  return Seconds(Clock::now() - start);
}

// Flushes the file at path to the disk; returns false when that fails.
bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  std::string base = argc > 2 ? argv[2] : (fs::temp_directory_path() / "zanrecover-XXXXXX").string();
  if (argc <= 2 && ::mkdtemp(base.data()) == nullptr) return 1;
  fs::create_directories(base + "/archive");
  auto path = [&](const char* name) { return base + "/" + name; };

  zantir::CreateSpec spec;
  spec.dbName = "bench";
  spec.controlFiles = {path("ctl1.zan")};
  const uint32_t userBlocks = static_cast<uint32_t>((mib + 4) * 256);
  spec.dataFiles = {{path("sys.zan"), "SYSTEM", 64}, {path("usr.zan"), "USERS", userBlocks}};
  spec.logGroups = {{1, {path("log1.zan")}, 4u << 20}, {2, {path("log2.zan")}, 4u << 20}};
  spec.archiveLog = true;
  if (!Check(zantir::CreateDatabase(spec), "create")) return 1;
  zantir::Parameters params;
  params.Set("db_name", "bench");
  params.Set("control_files", path("ctl1.zan"));
  params.Set("log_archive_dest", base + "/archive");
  params.Set("log_archive_format", "arch%s.zan");

  const std::string text(900, 'r');
  size_t rowCount = 0;
  uint64_t redoBytes = 0;
  {
    zantir::Instance inst(params);
    if (!Check(inst.Mount(""), "mount") || !Check(inst.Open(false), "open")) return 1;
    if (!Check(inst.CreateTable("T", {{"ID", zantir::ColumnType::Number}, {"TXT", zantir::ColumnType::Varchar2, 1000}}),
               "create table") ||
        !Check(inst.Close(), "close"))
      return 1;
    fs::copy_file(path("usr.zan"), path("usr.saved"));  // the backup of the data file
    if (!Check(inst.Open(false), "open")) return 1;
    const uint64_t before = inst.RedoBytesWritten();
    while (inst.RedoBytesWritten() - before < static_cast<uint64_t>(mib) << 20) {
      std::vector<zantir::Insert> batch;
      for (int i = 0; i < 8; ++i) batch.push_back({"T", {std::to_string(rowCount++), text}});
      if (!Check(inst.Commit(batch), "commit")) return 1;
    }
    redoBytes = inst.RedoBytesWritten() - before;
    if (!Check(inst.Close(), "close")) return 1;
  }
  fs::copy_file(path("usr.saved"), path("usr.zan"), fs::copy_options::overwrite_existing);
  // The restore is done once the copy is on disk; its write-back is no part
  // of the recovery timed below.
  if (!SyncFile(path("usr.zan"))) return 1;

  double recoverTime = 0;
  {
    zantir::Instance inst(params);
    if (!Check(inst.Mount(""), "mount")) return 1;
    const auto start = Clock::now();
    if (!Check(inst.Recover({zantir::RecoverRequest::Kind::Complete, {}}), "recover")) return 1;
    recoverTime = Seconds(Clock::now() - start);
    std::vector<zantir::Row> rows;
    if (!Check(inst.Open(false), "open") || !Check(inst.Scan("T", &rows), "scan") || rows.size() != rowCount) {
      std::fprintf(stderr, "recovered %zu rows of %zu\n", rows.size(), rowCount);
      return 1;
    }
  }
  std::vector<std::string> logs;
  for (const auto& e : fs::directory_iterator(base + "/archive")) logs.push_back(e.path().string());
  logs.push_back(path("log1.zan"));
  logs.push_back(path("log2.zan"));
  const double readTime = PlainRead(logs);

  std::printf("redo: %.1f MiB in %zu archived and 2 online logs, %zu rows\n", redoBytes / 1048576.0, logs.size() - 2,
              rowCount);
  std::printf("media recovery       %8.4f s   redo applied/s %12.0f\n", recoverTime, redoBytes / recoverTime);
  std::printf("plain read of logs   %8.4f s   bytes/s        %12.0f\n", readTime, redoBytes / readTime);
  std::printf("ratio recovery/read  %8.1f\n", recoverTime / readTime);
  if (argc <= 2) fs::remove_all(base);
  return 0;
}
