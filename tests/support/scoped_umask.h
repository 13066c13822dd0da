// The process's file mode creation mask set for one test and put back afterwards.
#pragma once

#include <sys/stat.h>

namespace testsupport {

class ScopedUmask {
  public:
    // Sets the mask to mask for the object's life.
    explicit ScopedUmask(mode_t mask) : m_before(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_before); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    mode_t m_before;
};

}  // namespace testsupport
