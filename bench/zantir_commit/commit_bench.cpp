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

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 500;
    if (n < 1) n = 500;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    if (rounds < 1) rounds = 7;
    std::string base = argc > 3 ? argv[3] : "/tmp";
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
        // Logs large enough that no round switches logs.
        const long logBytes = std::max<long>(64l << 20, static_cast<long>(n) * (rounds + 1) * 1024);
        if (!RunZanadm(
                {"create", "--home", home, "--sid", sid, "--log-size", std::to_string(logBytes)})) {
            std::fprintf(stderr, "bench: zanadm create failed\n");
            break;
        }
        auto init = zantir::common::ReadSmallFile(home + "/database/init" + sid + ".zan", 1 << 20);
        std::string text = zantir::common::FormatParameterText(
            zantir::common::ParseParameterFile(init.value_or(""), nullptr));
        Session s;
        if (s.LogOn(1) || zan_startup(s.hda, text.c_str(), 0, nullptr) || s.LogOn(0) ||
            s.Exec("ALTER DATABASE  MOUNT") || s.Exec("ALTER DATABASE  OPEN ") ||
            s.Exec("CREATE TABLE bench (id NUMBER(10), payload VARCHAR2(100))")) {
            std::fprintf(stderr, "bench: the instance did not start\n");
            break;
        }
        const std::string payload(64, 'x');
        int next = 0, failure = 0;
        // Runs count transactions in one of the two forms; returns their seconds, -1 on failure.
        auto transactions = [&](int count, bool execCommit) {
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i, ++next) {
                const std::string insert =
                    "INSERT INTO bench VALUES (" + std::to_string(next) + ", '" + payload + "')";
                failure = execCommit ? s.Exec(insert, true) : s.Exec(insert);
                if (failure == 0 && !execCommit) failure = s.Exec("COMMIT");
                if (failure != 0) return -1.0;
            }
            return benchsupport::SecondsSince(start);
        };
        // The first block of the table is taken and logged whole outside the timing,
        // then a first batch gives the size of a commit's redo.
        bool ok = transactions(20, false) >= 0 && transactions(20, true) >= 0;
        const double before = s.Stat("redo size");
        ok = ok && transactions(n, false) > 0;
        const size_t record = static_cast<size_t>((s.Stat("redo size") - before) / n);
        InPlaceFile file;
        ok = ok && record > 0 && file.Create(home + "/database/baseline.dat", record * kChunk);
        // The three sides run in small chunks, each round in a turning order, so
        // that all meet the same disk: other work on the machine changes its
        // latency from second to second.
        enum Side { kTwoCalls, kExecCommit, kBaseline, kSides };
        std::vector<double> rates[kSides];
        std::vector<double> roundTrips;  // seconds of one, per round
        double redo = 0;
        for (int r = 0; r < rounds && ok; ++r) {
            double secs[kSides] = {};
            const double redoBefore = s.Stat("redo size");
            for (int done = 0; done < n && ok; done += kChunk) {
                const int count = std::min(kChunk, n - done);
                for (int part = 0; part < kSides && ok; ++part) {
                    const int side = (part + done / kChunk + r) % kSides;
                    const double t = side == kBaseline ? file.Commit(count, record)
                                                       : transactions(count, side == kExecCommit);
                    ok = t > 0;
                    secs[side] += t;
                }
            }
            redo += s.Stat("redo size") - redoBefore;
            const double trips = SocketRoundTrips(n);
            ok = ok && trips > 0;
            roundTrips.push_back(trips / n);
            for (int side = 0; side < kSides; ++side) rates[side].push_back(n / secs[side]);
        }
        zan_shutdown(s.hda, ZAN_SHUTDOWN_ABORT);
        if (!ok) {
            // 1653: the USERS data file (2 MiB) is full; fewer commits per round.
            std::fprintf(stderr, "bench: %s failed (code %d)\n",
                         failure ? "a commit" : "a baseline write or round trip", failure);
            break;
        }
        const double redoPerCommit = redo / (2.0 * n * rounds);
        using benchsupport::Format;
        using benchsupport::Summarize;
        std::printf(
            "commits through libzanclnt: one row (%zu payload bytes) a transaction, deferred "
            "parse, as\n",
            payload.size());
        std::printf(
            "  two calls:    zan_exec of the INSERT, then zan_exec of COMMIT (two exchanges)\n");
        std::printf(
            "  exec+commit:  zan_exec_commit of the INSERT, committed when it returns (one "
            "exchange)\n");
        std::printf(
            "baseline: in-place pwrite + fdatasync of one %zu-byte record per commit, beside the "
            "database\n",
            record);
        std::printf(
            "rounds %d x %d commits of each, redo per commit %.0f bytes     min / median / max\n",
            rounds, n, redoPerCommit);
        std::printf("pwrite+fdatasync records/s     %s\n",
                    Format(Summarize(rates[kBaseline]), 1, 0).c_str());
        const char* names[] = {"two calls", "exec+commit"};
        for (int side : {kTwoCalls, kExecCommit}) {
            std::printf("%-12s commits/s       %s\n", names[side],
                        Format(Summarize(rates[side]), 1, 0).c_str());
            std::printf(
                "%-12s ratio           %s   (goal >= 0.7)\n", names[side],
                Format(Summarize(benchsupport::Ratios(rates[side], rates[kBaseline]))).c_str());
            // What a commit costs beyond its record's write and sync.
            std::vector<double> extra;
            for (size_t i = 0; i < rates[side].size(); ++i)
                extra.push_back(1 / rates[side][i] - 1 / rates[kBaseline][i]);
            std::printf("%-12s us beyond record %s\n", names[side],
                        Format(Summarize(extra), 1e6, 0).c_str());
        }
        // One exchange costs at least a round trip; with the record's write that
        // bounds what one exchange per commit can reach.
        std::printf(
            "socket round trip us           %s   (two processes, no work: the floor of an "
            "exchange)\n",
            Format(Summarize(roundTrips), 1e6, 0).c_str());
        result = 0;
    } while (false);
    std::filesystem::remove_all(home);
    return result;
}
