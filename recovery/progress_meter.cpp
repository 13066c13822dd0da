/*
 * Turns byte counts into a percentage and a bar width; Step records a file's start and size for
 * Within and advances the running total shared with the caller.
 */
#include "recovery/progress_meter.h"

#include <algorithm>

namespace recovery {

float CProgressMeter::Percent(uint64_t done) const {
    if (m_dwTotal == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(m_dwTotal) * 100.0);
}

std::optional<float> CProgressMeter::Step(uint64_t size) {
    if (size == 0) {
        m_runningTotal = 0;
        return std::nullopt;
    }
    m_stepStart = m_runningTotal;
    m_stepSize = size;
    const float percent = Percent(size / 2 + m_runningTotal);
    m_runningTotal += size;
    return percent;
}

float CProgressMeter::Within(uint64_t bytesDone) const {
    // Capped so that a larger count cannot pass the next file's start.
    const uint64_t done = std::min(bytesDone, m_stepSize);
    // With total 200, start 100 and size 50 this runs from 125 (62.5 %) to 150 (75 %).
    return Percent(m_stepStart + m_stepSize / 2 + done / 2);
}

int BarWidth(int innerWidth, float percent) {
    if (percent <= 0.0f || innerWidth <= 0) return 0;
    return static_cast<int>(static_cast<double>(innerWidth) * static_cast<double>(percent) * 0.01);
}

}  // namespace recovery
