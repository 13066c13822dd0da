// The progress lines: sizes and durations as people read them, the bar with
// percentage, bytes, rate and time left, redrawn at most ten times a second
// on a terminal, and a plain line per file without one.
#include "console/progress_line.h"

#include <gtest/gtest.h>

#include "tests/console/terminal_pair.h"

namespace {

using consoletest::TerminalPair;
using consoletest::UsTexts;

TEST(ProgressLine, SizesAndDurations) {
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {1048576, "1.0 MiB"},
        {5ull << 30, "5.0 GiB"},
        {3ull << 50, "3072.0 TiB"},
    };
    for (const auto& [size, text] : sizes) EXPECT_EQ(console::ByteText(size), text) << size;
    const std::pair<double, const char*> times[] = {
        {0, "0:00"}, {59.4, "0:59"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {-5, "0:00"},
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(console::DurationText(seconds), text) << seconds;
}

TEST(ProgressLine, BarPercentageBytesRateAndTimeLeft) {
    console::ProgressFigures half{50.0f, 1u << 20, 2u << 20, 1.0, "usr1zntr.zan"};
    EXPECT_EQ(console::ProgressText(half, 200),
              "[############............]  50%  1.0 MiB / 2.0 MiB  1.0 MiB/s  0:01 left  "
              "usr1zntr.zan");
    // Nothing done yet: no rate and no time left to tell.
    console::ProgressFigures start{0.0f, 0, 4096, 0.0, ""};
    EXPECT_EQ(console::ProgressText(start, 200), "[........................]   0%  0 B / 4.0 KiB");
    // Past 100% (the run-wide total) the bar stays in its frame.
    console::ProgressFigures over{150.0f, 10, 10, 1.0, ""};
    EXPECT_EQ(console::ProgressText(over, 200).substr(0, 31), "[########################] 150%");
    // The line never reaches the last column.
    EXPECT_EQ(console::ProgressText(half, 40).size(), 39u);
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecond) {
    console::RedrawPacer pacer;
    const auto t0 = console::RedrawPacer::Clock::now();
    using std::chrono::milliseconds;
    const std::pair<int, bool> steps[] = {{0, true},    {50, false}, {99, false},  {100, true},
                                          {150, false}, {210, true}, {211, false}, {1000, true}};
    for (const auto& [at, due] : steps) EXPECT_EQ(pacer.Due(t0 + milliseconds(at)), due) << at;
}

TEST(ProgressLine, WithoutATerminalOnePlainLinePerFile) {
    TerminalPair pair(false);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    uint64_t running = 0;
    {
        console::ConsoleProgress progress(context, 3000, running);
        progress.Step("/b/S1", "/db/sys1.zan", 1000);
        progress.Advance(500);
        progress.Step("/b/U1", "/db/usr1.zan", 2000);
        progress.Advance(2000);
    }
    EXPECT_EQ(pair.Shown(), "/b/S1 -> /db/sys1.zan (1000 B)\n/b/U1 -> /db/usr1.zan (2.0 KiB)\n");
    EXPECT_EQ(running, 3000u);

    uint32_t files = 4;
    {
        console::ConsoleTapeProgress tape(context, files);
        tape.NextFile();
        tape.Advance(10, 20);
        tape.NextFile();
    }
    EXPECT_EQ(files, 6u);
    EXPECT_EQ(pair.Shown(), "file 5: \nfile 6: \n");
}

TEST(ProgressLine, OnATerminalTheBarIsRedrawnInPlace) {
    TerminalPair pair(true);
    console::ConsoleContext context{pair.Terminal(), UsTexts(), {}};
    uint64_t running = 0;
    {
        console::ConsoleProgress progress(context, 2048, running);
        progress.Step("/b/S1", "/db/sys1.zan", 2048);
        for (int i = 0; i < 50; ++i) progress.Advance(1024);  // within 100 ms: not drawn
    }
    const std::string shown = pair.Shown();
    EXPECT_EQ(shown.rfind("\r\x1b[K[", 0), 0u) << shown;
    // One draw for the step; the fifty advances at once draw nothing more.
    std::size_t draws = 0;
    for (std::size_t at = shown.find("\r\x1b[K"); at != std::string::npos;
         at = shown.find("\r\x1b[K", at + 1))
        ++draws;
    EXPECT_EQ(draws, 1u) << shown;
    EXPECT_NE(shown.find("sys1.zan"), std::string::npos);
    EXPECT_NE(shown.find("2.0 KiB"), std::string::npos) << shown;
}

}  // namespace
