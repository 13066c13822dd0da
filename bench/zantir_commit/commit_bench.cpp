// Single-row transactions through libzanclnt into a fresh installation, in
// two forms: INSERT + COMMIT as two calls, and the INSERT run with
// zan_exec_commit. Both against the physical limit of a commit: one record
// of the same size written over allocated bytes of a file beside the
// database and made durable (pwrite + fdatasync), as many times. The three
// alternate in small chunks in one run; the ratios are per round, shown as
// min / median / max.
//   bench_zantir_commit [commits per round] [rounds] [folder for the installation]
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/in_place_file.h"
#include "bench/support/run_stats.h"
#include "zanclnt.h"
#include "zancommon/file_util.h"
#include "zancommon/install.h"
#include "zancommon/param_text.h"

namespace {

using benchsupport::Clock;

// Commits of one side run before the other side takes its turn.
constexpr int kChunk = 25;

int Code(const unsigned char* area) {
    uint16_t c = 0;
    std::memcpy(&c, area + ZAN_RC_OFFSET, 2);
    return c;
}

struct Session {
    unsigned char lda[ZAN_LDA_SIZE] = {}, cda[ZAN_CDA_SIZE] = {}, hda[ZAN_HDA_SIZE] = {};
    bool cursor = false;
    int LogOn(int flag) {
        return zan_logon(lda, hda, "internal", -1, "", -1, flag) ? Code(lda) : 0;
    }
    // Parses (deferred, as the recovery program does) and executes sql,
    // committing with it when commit is set. Returns the code.
    int Exec(const std::string& sql, bool commit = false) {
        if (!cursor) {
            if (zan_open(cda, lda, nullptr, -1, -1, nullptr, -1)) return Code(cda);
            cursor = true;
        }
        if (zan_parse(cda, sql.c_str(), -1, 1, 1) ||
            (commit ? zan_exec_commit(cda) : zan_exec(cda)))
            return Code(cda);
        return 0;
    }
    // Returns the value of a v$sysstat row, -1 when it cannot be read.
    double Stat(const char* name) {
        std::string sql = std::string("SELECT value FROM v$sysstat WHERE name = '") + name + "'";
        float v = 0;
        int16_t ind = 0;
        uint16_t len = 0, rc = 0;
        if (zan_parse(cda, sql.c_str(), -1, 1, 1) ||
            zan_define(cda, 1, &v, 4, ZAN_EXT_FLOAT, -1, &ind, nullptr, -1, -1, &len, &rc) ||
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

using benchsupport::InPlaceFile;

// Returns the pid of the instance server of home/sid (from its lock file), 0 when unknown.
pid_t ServerPid(const std::string& home, const std::string& sid) {
    auto text = zantir::common::ReadSmallFile(zantir::common::LockPath(home, sid), 64);
    return text ? static_cast<pid_t>(std::atoi(text->c_str())) : 0;
}

// Returns the nanoseconds of CPU process pid has run for, -1 when unknown:
// the server's own work, whatever else the machine runs.
double CpuNs(pid_t pid) {
    auto text = zantir::common::ReadSmallFile("/proc/" + std::to_string(pid) + "/schedstat", 256);
    return text && pid > 0 ? std::atof(text->c_str()) : -1;
}

// Returns the seconds count round trips of a request-sized message take
// between this process and a child echoing it over a Unix stream socket:
// what one exchange costs with no work on either side. -1 on failure.
double SocketRoundTrips(int count) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    char message[112] = {};
    if (pid == 0) {
        ::close(pair[0]);
        while (::recv(pair[1], message, sizeof message, 0) > 0)
            if (::send(pair[1], message, 32, MSG_NOSIGNAL) != 32) break;
        ::_exit(0);
    }
    ::close(pair[1]);
    bool ok = true;
    const auto start = Clock::now();
    for (int i = 0; i < count && ok; ++i)
        ok = ::send(pair[0], message, sizeof message, MSG_NOSIGNAL) ==
                 static_cast<ssize_t>(sizeof message) &&
             ::recv(pair[0], message, sizeof message, 0) == 32;
    const double secs = benchsupport::SecondsSince(start);
    ::close(pair[0]);
    ::waitpid(pid, nullptr, 0);
    return ok ? secs : -1;
}

// The three sides of a round, measured in turn.
enum Side { kTwoCalls, kExecCommit, kBaseline, kSides };

// One run: its session, its payload and the figures of every round.
struct Run {
    int n = 0, rounds = 0;
    Session s;
    const std::string payload = std::string(64, 'x');
    int next = 0, failure = 0;
    size_t record = 0;  // bytes of one commit's redo
    InPlaceFile file;
    std::vector<double> rates[kSides];
    std::vector<double> roundTrips;            // seconds of one, per round
    std::vector<double> serverCpu[kBaseline];  // server CPU seconds per commit, per round
    pid_t server = 0;
    double redo = 0;

    // Runs count transactions in one of the two forms; returns their seconds, -1 on failure.
    double Transactions(int count, bool execCommit) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i, ++next) {
            const std::string insert =
                "INSERT INTO bench VALUES (" + std::to_string(next) + ", '" + payload + "')";
            failure = execCommit ? s.Exec(insert, true) : s.Exec(insert);
            if (failure == 0 && !execCommit) failure = s.Exec("COMMIT");
            if (failure != 0) return -1.0;
        }
        return benchsupport::SecondsSince(start);
    }
};

// Creates the installation in home and opens it with the bench table; false on failure.
bool StartInstance(Run& run, const std::string& home, const std::string& sid) {
    // Logs large enough that no round switches logs.
    const long logBytes =
        std::max<long>(64l << 20, static_cast<long>(run.n) * (run.rounds + 1) * 1024);
    if (!RunZanadm(
            {"create", "--home", home, "--sid", sid, "--log-size", std::to_string(logBytes)})) {
        std::fprintf(stderr, "bench: zanadm create failed\n");
        return false;
    }
    auto init = zantir::common::ReadSmallFile(home + "/database/init" + sid + ".zan", 1 << 20);
    std::string text = zantir::common::FormatParameterText(
        zantir::common::ParseParameterFile(init.value_or(""), nullptr));
    Session& s = run.s;
    if (s.LogOn(1) || zan_startup(s.hda, text.c_str(), 0, nullptr) || s.LogOn(0) ||
        s.Exec("ALTER DATABASE  MOUNT") || s.Exec("ALTER DATABASE  OPEN ") ||
        s.Exec("CREATE TABLE bench (id NUMBER(10), payload VARCHAR2(100))")) {
        std::fprintf(stderr, "bench: the instance did not start\n");
        return false;
    }
    // The first block of the table is taken and logged whole outside the timing,
    // then a first batch gives the size of a commit's redo.
    bool ok = run.Transactions(20, false) >= 0 && run.Transactions(20, true) >= 0;
    const double before = s.Stat("redo size");
    ok = ok && run.Transactions(run.n, false) > 0;
    run.record = static_cast<size_t>((s.Stat("redo size") - before) / run.n);
    run.server = ServerPid(home, sid);
    return ok && run.record > 0 &&
           run.file.Create(home + "/database/baseline.dat", run.record * kChunk);
}

// Runs the rounds; false on failure. The three sides run in small chunks,
// each round in a turning order, so that all meet the same disk: other work
// on the machine changes its latency from second to second.
bool RunRounds(Run& run) {
    bool ok = true;
    for (int r = 0; r < run.rounds && ok; ++r) {
        double secs[kSides] = {}, cpuNs[kSides] = {};
        const double redoBefore = run.s.Stat("redo size");
        for (int done = 0; done < run.n && ok; done += kChunk) {
            const int count = std::min(kChunk, run.n - done);
            for (int part = 0; part < kSides && ok; ++part) {
                const int side = (part + done / kChunk + r) % kSides;
                const double cpu = CpuNs(run.server);
                const double t = side == kBaseline ? run.file.Commit(count, run.record)
                                                   : run.Transactions(count, side == kExecCommit);
                ok = t > 0;
                secs[side] += t;
                cpuNs[side] += CpuNs(run.server) - cpu;
            }
        }
        for (int side : {kTwoCalls, kExecCommit})
            run.serverCpu[side].push_back(cpuNs[side] * 1e-9 / run.n);
        run.redo += run.s.Stat("redo size") - redoBefore;
        const double trips = SocketRoundTrips(run.n);
        ok = ok && trips > 0;
        run.roundTrips.push_back(trips / run.n);
        for (int side = 0; side < kSides; ++side) run.rates[side].push_back(run.n / secs[side]);
    }
    return ok;
}

void PrintFigures(const Run& run) {
    using benchsupport::Format;
    using benchsupport::Summarize;
    std::printf(
        "commits through libzanclnt: one row (%zu payload bytes) a transaction, deferred "
        "parse, as\n",
        run.payload.size());
    std::printf(
        "  two calls:    zan_exec of the INSERT, then zan_exec of COMMIT (two exchanges)\n");
    std::printf(
        "  exec+commit:  zan_exec_commit of the INSERT, committed when it returns (one "
        "exchange)\n");
    std::printf(
        "baseline: in-place pwrite + fdatasync of one %zu-byte record per commit, beside the "
        "database\n",
        run.record);
    std::printf(
        "rounds %d x %d commits of each, redo per commit %.0f bytes     min / median / max\n",
        run.rounds, run.n, run.redo / (2.0 * run.n * run.rounds));
    std::printf("pwrite+fdatasync records/s     %s\n",
                Format(Summarize(run.rates[kBaseline]), 1, 0).c_str());
    const char* names[] = {"two calls", "exec+commit"};
    for (int side : {kTwoCalls, kExecCommit}) {
        const std::vector<double>& rates = run.rates[side];
        std::printf("%-12s commits/s       %s\n", names[side],
                    Format(Summarize(rates), 1, 0).c_str());
        std::printf("%-12s ratio           %s   (goal >= 0.7)\n", names[side],
                    Format(Summarize(benchsupport::Ratios(rates, run.rates[kBaseline]))).c_str());
        // What a commit costs beyond its record's write and sync.
        std::vector<double> extra;
        for (size_t i = 0; i < rates.size(); ++i)
            extra.push_back(1 / rates[i] - 1 / run.rates[kBaseline][i]);
        std::printf("%-12s us beyond record %s\n", names[side],
                    Format(Summarize(extra), 1e6, 0).c_str());
        std::printf("%-12s server CPU us    %s   (per commit, all its exchanges)\n", names[side],
                    Format(Summarize(run.serverCpu[side]), 1e6, 1).c_str());
    }
    // One exchange costs at least a round trip; with the record's write that
    // bounds what one exchange per commit can reach.
    std::printf(
        "socket round trip us           %s   (two processes, no work: the floor of an "
        "exchange)\n",
        Format(Summarize(run.roundTrips), 1e6, 0).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.n = argc > 1 ? std::atoi(argv[1]) : 500;
    if (run.n < 1) run.n = 500;
    run.rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (run.rounds < 1) run.rounds = 7;
    std::string base = argc > 3 ? argv[3] : "/tmp";
    std::string tmpl = base + "/zantir-bench-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string home = tmpl;
    const std::string sid = "B" + std::to_string(::getpid() % 100000);
    ::setenv("ZANTIR_HOME", home.c_str(), 1);
    ::setenv("ZANTIR_SID", sid.c_str(), 1);
    ::setenv("RDBMS73_CONTROL", (home + "/database").c_str(), 1);
    int result = 1;
    if (StartInstance(run, home, sid)) {
        const bool ok = RunRounds(run);
        zan_shutdown(run.s.hda, ZAN_SHUTDOWN_ABORT);
        if (ok) {
            PrintFigures(run);
            result = 0;
        } else {
            // 1653: the USERS data file (2 MiB) is full; fewer commits per round.
            std::fprintf(stderr, "bench: %s failed (code %d)\n",
                         run.failure ? "a commit" : "a baseline write or round trip", run.failure);
        }
    } else {
        // An instance that started and then failed ends too (without one this is refused).
        zan_shutdown(run.s.hda, ZAN_SHUTDOWN_ABORT);
    }
    std::filesystem::remove_all(home);
    return result;
}
