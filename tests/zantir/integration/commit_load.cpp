/*
 * Runs a number of client processes that insert and commit rows at the same time, and collects
 * what each achieved. Start forks them and counts the logons, Go releases them together, Stop asks
 * them to end, and Finish calls both, waits and returns the outcomes. Four pipes link the
 * processes: children send one byte on ready, wait for go to close, watch stop for closing, and
 * write one fixed-size record to report.
 */
#include "commit_load.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "test_session.h"

namespace zantir::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A session never commits more than this many times its minimum, so the
// table stays small whatever happens to Stop.
constexpr int kCommitCapFactor = 20;

// Setting the descriptor to -1 makes a second call do nothing, so Finish may call Go and Stop
// again.
void CloseFd(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

// Returns true once the other end of fd is closed (or has written).
bool Signalled(int fd) {
    // The zero timeout makes this a look without waiting. poll reports a closed pipe even though
    // only POLLIN is asked for.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// A write may take only part of the data or be interrupted, so it goes on with the rest. On any
// other error it gives up without telling the caller.
void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

// The bars keep the numbers apart: session 1, row 23 and session 12, row 3 would otherwise both
// start with "123". The multiplication wraps in 64 bits, as unsigned arithmetic allows.
uint64_t RowChecksum(int session, int seq, const std::string& note) {
    const std::string text = std::to_string(session) + "|" + std::to_string(seq) + "|" + note;
    uint64_t h = 1469598103934665603ull;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// The same arguments give the same note, so a row can be recomputed later. Session 2, row 30 gets
// 8 + 44 % 40 = 12 letters, each 'a' + 30 % 26 = 'e'.
std::string RowNote(int session, int seq) {
    // Rows of differing length, like real ones.
    return "session " + std::to_string(session) + " row " + std::to_string(seq) + " " +
           std::string(static_cast<size_t>(8 + (session * 7 + seq) % 40),
                       static_cast<char>('a' + seq % 26));
}

CommitLoad::CommitLoad(int sessions, int minCommits, std::string table)
    : m_nSessions(sessions), m_nMinCommits(minCommits), m_strTable(std::move(table)) {}

CommitLoad::~CommitLoad() {
    // Entries already reaped by Running or Finish are -1 and are skipped.
    for (pid_t pid : m_arrPids) {
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    CloseFd(&m_readyFd);
    CloseFd(&m_goFd);
    CloseFd(&m_stopFd);
    CloseFd(&m_reportFd);
}

// Each report reaches the pipe whole, however many sessions write at once.
static_assert(sizeof(SessionOutcome) <= PIPE_BUF);

// Buckets grow by powers of two: 8 us is 3 octaves and falls in bucket 3 * kStepsPerOctave. Waits
// of 1 us or less go to the first bucket, very long ones to the last.
void WaitHistogram::Add(int64_t us) {
    const double octaves = us > 1 ? std::log2(static_cast<double>(us)) : 0;
    const int bucket = static_cast<int>(octaves * kStepsPerOctave);
    ++counts[std::clamp(bucket, 0, kBuckets - 1)];
}

void WaitHistogram::Merge(const WaitHistogram& other) {
    for (int i = 0; i < kBuckets; ++i) counts[i] += other.counts[i];
}

uint64_t WaitHistogram::Count() const {
    uint64_t n = 0;
    for (uint32_t c : counts) n += c;
    return n;
}

// With 5 waits and q = 0.5 the rank is ceil(2.5) = 3, so the bucket with the third shortest wait
// is chosen. The result is that bucket's middle on the log scale, not an exact wait; without waits
// it is 0.
double WaitHistogram::Quantile(double q) const {
    const uint64_t n = Count();
    if (n == 0) return 0;
    // The smallest bucket that holds the ceil(q n)-th wait.
    const uint64_t rank =
        std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(q * static_cast<double>(n))));
    uint64_t seen = 0;
    int i = 0;
    for (; i < kBuckets - 1; ++i)
        if ((seen += counts[i]) >= rank) break;
    return std::exp2((i + 0.5) / kStepsPerOctave);
}

// Runs in the child process. It sends its report even when the logon or a statement fails, with
// the code in failedCode.
void CommitLoad::RunSession(int session, int readyFd, int goFd, int stopFd, int reportFd) {
    SessionOutcome out;
    out.session = session;
    out.reported = true;
    TestSession s;
    out.failedCode = s.LogOn("internal", "", 0);
    const char ready = out.failedCode == 0 ? 'r' : 'f';
    WriteAll(readyFd, &ready, 1);
    if (out.failedCode == 0) {
        char c;
        // No byte is ever sent on go: the read returns 0 when the parent closes its end, which
        // releases all the children together.
        while (::read(goFd, &c, 1) < 0 && errno == EINTR) {
        }
        for (int seq = 1; seq <= m_nMinCommits * kCommitCapFactor; ++seq) {
            const std::string note = RowNote(session, seq);
            const auto began = Clock::now();
            int rc = s.Exec("INSERT INTO " + m_strTable + " VALUES (" + std::to_string(session) +
                            ", " + std::to_string(seq) + ", '" + note + "')");
            // The measured wait covers the insert and its commit; after a failed insert no commit
            // is tried.
            if (rc == 0) rc = s.Exec("COMMIT");
            const auto waited =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count();
            if (rc != 0) {
                out.failedCode = rc;
                break;
            }
            ++out.commits;
            // A sum does not depend on order, so the rows can be checked in whatever order they
            // are read back.
            out.checksum += RowChecksum(session, seq, note);
            out.longestWaitUs = std::max<int64_t>(out.longestWaitUs, waited);
            out.waits.Add(waited);
            // Stop counts only after the minimum, so an early Stop still leaves m_nMinCommits rows
            // unless a statement fails.
            if (seq >= m_nMinCommits && Signalled(stopFd)) break;
        }
        (void)s.LogOff();  // the figures are in; the session is not needed any more
    }
    WriteAll(reportFd, &out, sizeof out);
}

// Returns how many sessions logged on. That is below m_nSessions when some failed or the bound ran
// out, and 0 when the pipes could not be made.
int CommitLoad::Start(std::chrono::seconds bound) {
    int ready[2], go[2], stop[2], report[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
    if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0 ||
        ::pipe2(report, O_CLOEXEC) != 0)
        return 0;
    m_arrOutcomes.assign(static_cast<size_t>(m_nSessions), SessionOutcome{});
    for (int i = 0; i < m_nSessions; ++i) {
        m_arrOutcomes[static_cast<size_t>(i)].session = i;
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only this process may hold the write ends whose closing is the signal.
            ::close(go[1]);
            ::close(stop[1]);
            RunSession(i, ready[1], go[0], stop[0], report[1]);
            ::_exit(0);
        }
        // A failed fork stores -1, which the later loops skip.
        m_arrPids.push_back(pid);
    }
    ::close(ready[1]);
    ::close(go[0]);
    ::close(stop[0]);
    ::close(report[1]);
    // The parent has closed its copies of the children's ends, so a read of ready returns 0 once
    // all the children are gone.
    m_readyFd = ready[0];
    m_goFd = go[1];
    m_stopFd = stop[1];
    m_reportFd = report[0];
    ::fcntl(m_reportFd, F_SETFL, O_NONBLOCK);

    int answered = 0, loggedOn = 0;
    const auto deadline = Clock::now() + bound;
    while (answered < m_nSessions && Clock::now() < deadline) {
        pollfd p{m_readyFd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(m_readyFd, buf, sizeof buf);
        if (n <= 0) break;  // every session process has gone
        // Each child answers with one byte, so one read may bring several answers; 'f' counts as
        // answered but not as logged on.
        answered += static_cast<int>(n);
        loggedOn += static_cast<int>(std::count(buf, buf + n, 'r'));
    }
    return loggedOn;
}

void CommitLoad::Go() { CloseFd(&m_goFd); }

void CommitLoad::Stop() { CloseFd(&m_stopFd); }

bool CommitLoad::Running() {
    bool running = false;
    for (pid_t& pid : m_arrPids) {
        if (pid <= 0) continue;
        // WNOHANG reaps a child that has ended without waiting for the others.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
        } else {
            running = true;
        }
    }
    return running;
}

void CommitLoad::ReadReports(int waitMs) {
    pollfd p{m_reportFd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(m_reportFd, buf, sizeof buf)) > 0)
        m_strReportBytes.append(buf, static_cast<size_t>(n));
    // Takes out whole records only; a partial one stays in the buffer until a later call brings
    // the rest.
    while (m_strReportBytes.size() >= sizeof(SessionOutcome)) {
        SessionOutcome out;
        std::memcpy(&out, m_strReportBytes.data(), sizeof out);
        m_strReportBytes.erase(0, sizeof out);
        if (out.session >= 0 && out.session < m_nSessions)
            m_arrOutcomes[static_cast<size_t>(out.session)] = out;
    }
}

// Go comes first so that children still waiting can run their minimum and then see the stop.
std::vector<SessionOutcome> CommitLoad::Finish(std::chrono::seconds bound) {
    Go();
    Stop();
    // Reports are read during the wait because a child blocked on a full pipe could not exit.
    const auto deadline = Clock::now() + bound;
    while (Running() && Clock::now() < deadline) ReadReports(50);
    // Children still running at the deadline are killed; one that sent no report keeps the blank
    // outcome set in Start.
    for (pid_t& pid : m_arrPids) {
        if (pid <= 0) continue;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // Picks up reports written after the last read in the loop.
    ReadReports(0);
    return m_arrOutcomes;
}

}  // namespace zantir::testing
