// The wait histogram the load figures come from: its quantiles stay within
// a bucket's width of the true ones, whatever the spread of the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "commit_load.h"

namespace zantir::testing {
namespace {

// Returns the wait that a fraction q of waits do not pass.
double ExactQuantile(std::vector<int64_t> waits, double q) {
    std::sort(waits.begin(), waits.end());
    const size_t rank =
        std::max<size_t>(1, static_cast<size_t>(std::ceil(q * static_cast<double>(waits.size()))));
    return static_cast<double>(waits[rank - 1]);
}

TEST(WaitHistogram, QuantilesAreWithinABucketOfTheTrueOnes) {
    struct Case {
        const char* what;
        std::vector<int64_t> waits;
    };
    std::vector<Case> cases = {{"one wait", {250}}, {"all alike", std::vector<int64_t>(500, 100)}};
    Case spread{"1 us to 1 s, evenly in octaves", {}};
    for (int i = 0; i < 2000; ++i)
        spread.waits.push_back(static_cast<int64_t>(std::exp2(i * 20.0 / 2000)));
    cases.push_back(spread);
    Case tail{"a long tail", std::vector<int64_t>(99, 3000)};
    tail.waits.push_back(4'000'000);
    cases.push_back(tail);
    Case merged{"two sessions merged", {}};
    for (int i = 1; i <= 300; ++i) merged.waits.push_back(i * 37);
    cases.push_back(merged);

    const double bucket = std::exp2(1.0 / WaitHistogram::kStepsPerOctave);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WaitHistogram first, second;
        for (size_t i = 0; i < c.waits.size(); ++i) (i % 2 ? second : first).Add(c.waits[i]);
        first.Merge(second);
        EXPECT_EQ(first.Count(), c.waits.size());
        for (double q : {0.01, 0.5, 0.9, 0.99, 1.0}) {
            const double want = ExactQuantile(c.waits, q);
            const double got = first.Quantile(q);
            EXPECT_LE(got, want * bucket) << "q " << q;
            EXPECT_GE(got, want / bucket) << "q " << q;
        }
    }
}

TEST(WaitHistogram, EmptyAndOutOfRangeWaits) {
    WaitHistogram h;
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.Quantile(0.5), 0);
    // Waits below 1 us and beyond the last bucket are counted at the ends, not lost.
    h.Add(0);
    h.Add(-5);
    h.Add(int64_t{1} << 40);
    EXPECT_EQ(h.Count(), 3u);
    EXPECT_LT(h.Quantile(0.5), 2);
    EXPECT_GT(h.Quantile(1.0), std::exp2(25));
}

}  // namespace
}  // namespace zantir::testing
