// Many client sessions committing at once, each in its own process (the
// client library serves one call of a process at a time): every session logs
// on, waits until all have, then inserts and commits one row at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zantir::testing {

// Waits counted in buckets an eighth of an octave wide from 1 us up to
// about a minute: a quantile read off it is within 9 % of the true one.
struct WaitHistogram {
    static constexpr int kStepsPerOctave = 8;
    static constexpr int kBuckets = kStepsPerOctave * 26;
    uint32_t counts[kBuckets] = {};
    // Counts one wait of us microseconds.
    void Add(int64_t us);
    // Adds other's counts.
    void Merge(const WaitHistogram& other);
    // Returns the number of waits counted.
    uint64_t Count() const;
    // Returns the wait (the middle of its bucket, in us) that a fraction q of
    // the waits do not pass; 0 when none is counted.
    double Quantile(double q) const;
};

// What one session did, as its process reports it.
struct SessionOutcome {
    int32_t session = -1;
    int32_t commits = 0;        // COMMITs that returned 0
    int32_t failedCode = 0;     // the first code other than 0, 0 when none
    int64_t longestWaitUs = 0;  // the longest INSERT + COMMIT
    WaitHistogram waits;        // every INSERT + COMMIT that succeeded
    uint64_t checksum = 0;      // RowChecksum summed over the committed rows
    bool reported = false;      // false: the process ended without a report
};

// Returns the checksum of one row (a sum over rows does not depend on their order).
uint64_t RowChecksum(int session, int seq, const std::string& note);
// Returns the note column of a row.
std::string RowNote(int session, int seq);

class CommitLoad {
  public:
    // Sessions commit into table (sess NUMBER, seq NUMBER, note VARCHAR2(80)),
    // which must exist; each commits at least minCommits rows and goes on until
    // Stop is called.
    CommitLoad(int sessions, int minCommits, std::string table);
    ~CommitLoad();
    CommitLoad(const CommitLoad&) = delete;
    CommitLoad& operator=(const CommitLoad&) = delete;

    // Starts the processes and returns once every session has logged on (or
    // failed to) within bound. Returns the number of sessions logged on.
    int Start(std::chrono::seconds bound);
    // Lets the logged-on sessions begin committing.
    void Go();
    // Tells the sessions to end once they have their minimum.
    void Stop();
    // Returns true while a session process is still running.
    bool Running();
    // Waits for every process up to bound, kills what is left, and returns one
    // outcome per session, in session order.
    std::vector<SessionOutcome> Finish(std::chrono::seconds bound);

  private:
    void RunSession(int session, int readyFd, int goFd, int stopFd, int reportFd);
    void ReadReports(int waitMs);

    int m_nSessions;
    int m_nMinCommits;
    std::string m_strTable;
    std::vector<pid_t> m_arrPids;
    std::vector<SessionOutcome> m_arrOutcomes;
    std::string m_strReportBytes;
    int m_readyFd = -1, m_goFd = -1, m_stopFd = -1, m_reportFd = -1;
};

}  // namespace zantir::testing
