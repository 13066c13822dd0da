// The figures of the folder-copy progress window: the percentage of a step
// from the run-wide running total, and the width of the bar for it. Kept
// apart from the window so that the restore's arithmetic is testable alone.
#pragma once

#include <cstdint>
#include <optional>

namespace recovery {

class CProgressMeter {
  public:
    // Counts against total bytes, with runningTotal the run-wide running total.
    CProgressMeter(uint64_t total, uint64_t& runningTotal)
        : m_dwTotal(total), m_runningTotal(runningTotal) {}

    // Steps over a file of size bytes: the half-done percentage of that file,
    // then adds size to the running total; size 0 sets the total back to 0 and
    // returns nullopt. A total of 0 gives 0%.
    std::optional<float> Step(uint64_t size);
    // Returns the percentage with bytesDone of the file of the last step copied:
    // from the step's half-done figure on to where the next file starts, so the
    // bar never moves back.
    float Within(uint64_t bytesDone) const;

    // Returns the total given at construction.
    uint64_t Total() const { return m_dwTotal; }

  private:
    float Percent(uint64_t done) const;

    uint64_t m_dwTotal;
    uint64_t& m_runningTotal;
    uint64_t m_stepStart = 0;  // the running total before the last step
    uint64_t m_stepSize = 0;   // the size of the last step
};

// Returns the bar's width for percent in a frame whose inner width is innerWidth
// (truncated; past 100 % it runs past the frame; 0 for a negative percentage).
int BarWidth(int innerWidth, float percent);

}  // namespace recovery
