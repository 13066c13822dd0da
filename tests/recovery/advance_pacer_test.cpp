// The pace of the in-file progress: at most one advance per 100 ms, counted
// from the start of each file, on a clock the test moves.
#include "recovery/advance_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using recovery::CAdvancePacer;

class AdvancePacerTest : public testing::Test {
  protected:
    AdvancePacerTest() {
        // The clock is set on the class, not on one pacer, and the lambda holds this fixture's
        // address. The destructor therefore has to take it out before m_now is gone.
        CAdvancePacer::SetClockForTesting([this] { return m_now; });
    }
    ~AdvancePacerTest() override { CAdvancePacer::SetClockForTesting(nullptr); }
    std::chrono::steady_clock::time_point m_now{};
};

TEST_F(AdvancePacerTest, DueOncePerHundredMillisecondsFromEachStart) {
    struct Case {
        const char* what;
        std::vector<std::chrono::milliseconds> asks;  // time of each question after the start
        std::vector<bool> due;
    };
    // A question answered false does not move the interval: after the advance at 100 ms, those at
    // 150 and 199 leave 200 due.
    const Case cases[] = {
        {"too soon", {0ms, 50ms, 99ms}, {false, false, false}},
        {"exactly 100 ms", {100ms}, {true}},
        {"the interval starts again when due",
         {100ms, 150ms, 199ms, 200ms},
         {true, false, false, true}},
        {"a long pause gives one advance, not many",
         {1000ms, 1001ms, 1099ms, 1100ms},
         {true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // m_now keeps the time the previous case ended at, so the times are added to a new start,
        // and the pacer is built before the clock moves.
        const auto start = m_now;
        CAdvancePacer pacer;
        std::vector<bool> due;
        for (auto at : c.asks) {
            m_now = start + at;
            due.push_back(pacer.Due());
        }
        EXPECT_EQ(due, c.due);
    }
}

TEST_F(AdvancePacerTest, RestartBeginsANewFileInterval) {
    CAdvancePacer pacer;
    m_now += 90ms;
    pacer.Restart();
    m_now += 90ms;
    EXPECT_FALSE(pacer.Due()) << "180 ms after construction, but only 90 after the restart";
    // 90 + 10 makes exactly 100 ms since the restart, which is due.
    m_now += 10ms;
    EXPECT_TRUE(pacer.Due());
}

}  // namespace
