// A limit on the size of the files this process writes, for as long as the
// object lives: a write past it fails with EFBIG, as on a full disk, and that
// holds for root too.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal a write past the limit raises would end the process.
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // Returns true when the limit is in force.
    bool ok() const { return m_bSet; }

  private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
    bool m_bSet = false;
};

}  // namespace testsupport
