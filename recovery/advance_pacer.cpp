/*
 * Limits how often an action runs by comparing a clock, replaceable for all pacers at once, with
 * the start of the current interval.
 */
#include "recovery/advance_pacer.h"

namespace recovery {
namespace {

constexpr std::chrono::milliseconds kInterval{100};

CAdvancePacer::Clock& TestClock() {
    static CAdvancePacer::Clock clock;
    return clock;
}

std::chrono::steady_clock::time_point Now() {
    const CAdvancePacer::Clock& clock = TestClock();
    return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

CAdvancePacer::CAdvancePacer() : m_tmStart(Now()) {}

void CAdvancePacer::Restart() { m_tmStart = Now(); }

bool CAdvancePacer::Due() {
    const auto now = Now();
    if (now - m_tmStart < kInterval) return false;
    // Counted from this call, not from the missed due time: after a call at 250 ms the next is due
    // at 350.
    m_tmStart = now;
    return true;
}

void CAdvancePacer::SetClockForTesting(Clock clock) { TestClock() = std::move(clock); }

}  // namespace recovery
