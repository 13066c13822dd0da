// The figures of the folder-copy progress: the percentage of each step from
// the run-wide running total, the reset by a step of size 0, sums past 4 GiB,
// the bar's width, and the advance inside a large file.
#include "recovery/progress_meter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using recovery::BarWidth;
using recovery::CProgressMeter;

struct StepCase {
    const char* name;
    uint64_t total;
    std::vector<uint64_t> sizes;
    std::vector<int> shown;  // truncated percentage of each step; -1 for a reset
};

TEST(ProgressMeterTest, StepsShowHalfOfTheFileAheadOfTheRunningTotal) {
    constexpr uint64_t kGiB = 1ull << 30;
    const StepCase cases[] = {
        {"full restore example", 1000, {600, 200, 200}, {30, 70, 90}},
        {"first file counts half", 1000, {400, 600}, {20, 70}},
        {"69.9 is shown as 69", 1000, {1, 698, 1}, {0, 35, 69}},
        {"a reset in the middle counts from 0 again", 1000, {400, 0, 200}, {20, -1, 10}},
        {"stepped past the total runs past 100", 100, {100, 100}, {50, 150}},
        {"a total of zero shows 0", 0, {10, 20}, {0, 0}},
        // 32-bit sums would wrap here and show 0% and 18%.
        {"past 4 GiB", 6 * kGiB, {4 * kGiB, 2 * kGiB}, {33, 83}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t running = 0;
        CProgressMeter meter(c.total, running);
        std::vector<int> shown;
        for (uint64_t size : c.sizes) {
            const std::optional<float> p = meter.Step(size);
            shown.push_back(p ? static_cast<int>(*p) : -1);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(ProgressMeterTest, RunningTotalIsSharedAndLeftAtZeroByTheClosingStep) {
    uint64_t running = 0;
    {
        CProgressMeter first(1000, running);
        first.Step(400);
        EXPECT_EQ(running, 400u);
        first.Step(0);
    }
    EXPECT_EQ(running, 0u);
    CProgressMeter second(1000, running);
    EXPECT_EQ(static_cast<int>(*second.Step(400)), 20);
}

TEST(ProgressMeterTest, InsideAFileTheFigureMovesOnWithoutGoingBack) {
    uint64_t running = 0;
    CProgressMeter meter(1000, running);
    meter.Step(200);
    const float atStep = *meter.Step(600);  // 200 + 300 of 1000
    EXPECT_FLOAT_EQ(atStep, 50.0f);
    EXPECT_FLOAT_EQ(meter.Within(0), 50.0f);
    EXPECT_FLOAT_EQ(meter.Within(300), 65.0f);
    EXPECT_FLOAT_EQ(meter.Within(600), 80.0f);  // where the next file starts
    EXPECT_FLOAT_EQ(meter.Within(900), 80.0f);  // never past the file's end
}

TEST(ProgressMeterTest, BarWidthIsTruncatedAndMayRunPastTheFrame) {
    EXPECT_EQ(BarWidth(200, 20.0f), 40);
    EXPECT_EQ(BarWidth(199, 50.0f), 99);
    EXPECT_EQ(BarWidth(100, 150.0f), 150);
    EXPECT_EQ(BarWidth(100, 0.0f), 0);
    EXPECT_EQ(BarWidth(0, 50.0f), 0);
}

}  // namespace
