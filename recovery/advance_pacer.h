// Paces the in-file progress of a restore: however often a copy reports its
// bytes, the window is moved on at most every 100 ms.
#pragma once

#include <chrono>
#include <functional>

namespace recovery {

class CAdvancePacer {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The first interval begins now.
    CAdvancePacer();

    // Begins a new interval (a new file starts).
    void Restart();
    // Returns true when 100 ms have passed since the interval began, and then
    // begins the next one.
    bool Due();

    // Makes every pacer read clock instead of the steady clock (null goes back
    // to it).
    static void SetClockForTesting(Clock clock);

  private:
    std::chrono::steady_clock::time_point m_tmStart;
};

}  // namespace recovery
