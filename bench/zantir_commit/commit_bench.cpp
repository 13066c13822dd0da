// Commits N single-row transactions through libzanclnt into a fresh
// installation and compares commits/s and redo bytes/s with a loop that
// writes records of the same size and fsyncs each, on the same disk, in the
// same run. Usage: bench_zantir_commit [N] [folder for the installation]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "zanclnt.h"
#include "zancommon/file_util.h"
#include "zancommon/param_text.h"

namespace {

using Clock = std::chrono::steady_clock;

int Code(const unsigned char* area) {
  uint16_t c = 0;
  std::memcpy(&c, area + ZAN_RC_OFFSET, 2);
  return c;
}

struct Session {
  unsigned char lda[ZAN_LDA_SIZE] = {}, cda[ZAN_CDA_SIZE] = {}, hda[ZAN_HDA_SIZE] = {};
  bool cursor = false;
  int LogOn(int flag) { return zan_logon(lda, hda, "internal", -1, "", -1, flag) ? Code(lda) : 0; }
  int Exec(const std::string& sql) {
    if (!cursor) {
      if (zan_open(cda, lda, nullptr, -1, -1, nullptr, -1)) return Code(cda);
      cursor = true;
    }
    if (zan_parse(cda, sql.c_str(), -1, 1, 1) || zan_exec(cda)) return Code(cda);
    return 0;
  }
  // Returns the value of a v$sysstat row.
  double Stat(const char* name) {
    std::string sql = std::string("SELECT value FROM v$sysstat WHERE name = '") + name + "'";
    float v = 0;
    int16_t ind = 0;
    uint16_t len = 0, rc = 0;
    if (zan_parse(cda, sql.c_str(), -1, 1, 1) || zan_define(cda, 1, &v, 4, ZAN_EXT_FLOAT, -1, &ind, nullptr, -1, -1, &len, &rc) ||
        zan_exec(cda) || zan_fetch(cda))
      return -1;
    return v;
  }
};

bool RunZanadm(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string prog = ZANADM_PATH;
    argv.push_back(prog.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 500;
  if (n < 1) n = 500;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string tmpl = base + "/zantir-bench-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string home = tmpl;
  std::string sid = "B" + std::to_string(::getpid() % 100000);
  ::setenv("ZANTIR_HOME", home.c_str(), 1);
  ::setenv("ZANTIR_SID", sid.c_str(), 1);
  ::setenv("RDBMS73_CONTROL", (home + "/database").c_str(), 1);
  int result = 1;
  do {
    if (!RunZanadm({"create", "--home", home, "--sid", sid, "--log-size", "67108864"})) {
      std::fprintf(stderr, "bench: zanadm create failed\n");
      break;
    }
    auto init = zantir::common::ReadSmallFile(home + "/database/init" + sid + ".zan", 1 << 20);
    std::string text = zantir::common::FormatParameterText(zantir::common::ParseParameterFile(init.value_or(""), nullptr));
    Session s;
    if (s.LogOn(1) || zan_startup(s.hda, text.c_str(), 0, nullptr) || s.LogOn(0) ||
        s.Exec("ALTER DATABASE  MOUNT") || s.Exec("ALTER DATABASE  OPEN ") ||
        s.Exec("CREATE TABLE bench (id NUMBER(10), payload VARCHAR2(100))")) {
      std::fprintf(stderr, "bench: the instance did not start\n");
      break;
    }
    std::string payload(64, 'x');
    double redoBefore = s.Stat("redo size");
    auto t0 = Clock::now();
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
      ok = s.Exec("INSERT INTO bench VALUES (" + std::to_string(i) + ", '" + payload + "')") == 0 && s.Exec("COMMIT") == 0;
    double commitSecs = Seconds(Clock::now() - t0);
    double redoBytes = s.Stat("redo size") - redoBefore;
    zan_shutdown(s.hda, ZAN_SHUTDOWN_ABORT);
    if (!ok || redoBytes <= 0) {
      std::fprintf(stderr, "bench: a commit failed\n");
      break;
    }

    // The baseline: the same number of records of the same size, each made
    // durable, in a file beside the database's.
    size_t record = static_cast<size_t>(redoBytes / n);
    std::string path = home + "/database/baseline.dat";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char> buf(record == 0 ? 1 : record, 'r');
    auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
      if (::write(fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size()) || ::fdatasync(fd) != 0) ok = false;
    }
    double baseSecs = Seconds(Clock::now() - t1);
    ::close(fd);
    if (!ok) {
      std::fprintf(stderr, "bench: the baseline writes failed\n");
      break;
    }

    double commitsPerSec = n / commitSecs, basePerSec = n / baseSecs;
    std::printf("transactions            %d (one row of %zu payload bytes each)\n", n, payload.size());
    std::printf("redo per commit         %zu bytes\n", record);
    std::printf("zantir commits/s        %.0f\n", commitsPerSec);
    std::printf("zantir redo bytes/s     %.0f\n", redoBytes / commitSecs);
    std::printf("write+fsync records/s   %.0f\n", basePerSec);
    std::printf("write+fsync bytes/s     %.0f\n", static_cast<double>(record) * n / baseSecs);
    std::printf("ratio commits/s : write+fsync/s   %.3f\n", commitsPerSec / basePerSec);
    std::printf("ratio redo bytes/s : bytes/s      %.3f\n",
                (redoBytes / commitSecs) / (static_cast<double>(record) * n / baseSecs));
    result = 0;
  } while (false);
  std::filesystem::remove_all(home);
  return result;
}
