// The progress of a restore on a terminal: one line with a bar, the
// percentage, the bytes, the rate and the time left, redrawn in place at most
// ten times a second; without a terminal a plain line per file instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/console_context.h"
#include "recovery/progress_meter.h"
#include "recovery/recovery_ports.h"

namespace console {

// Returns size in bytes as people read it: "512 B", "1.5 KiB", "12.0 MiB".
std::string ByteText(uint64_t size);
// Returns seconds as "m:ss" (or "h:mm:ss" from an hour on).
std::string DurationText(double seconds);

// What one progress line shows.
struct ProgressFigures {
    float percent = 0;   // of the bar
    uint64_t done = 0;   // bytes done
    uint64_t total = 0;  // bytes in all
    double seconds = 0;  // since the restore began
    std::string label;   // what is being written
};

// Returns the line for figures, at most columns wide: bar, percentage, bytes
// done of total, rate and time left (both once anything is done), the label.
std::string ProgressText(const ProgressFigures& figures, int columns);

// Lets a redraw through at most every 100 ms; the first always passes.
class RedrawPacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Returns true when a redraw may happen at now (and counts it).
    bool Due(Clock::time_point now);

  private:
    bool m_bDrawn = false;
    Clock::time_point m_tmLast{};
};

// The progress window of a copy from a backup folder, on the terminal.
class ConsoleProgress : public recovery::ProgressWindow {
  public:
    ConsoleProgress(ConsoleContext& context, uint64_t total, uint64_t& runningTotal);
    ~ConsoleProgress() override;
    ConsoleProgress(const ConsoleProgress&) = delete;
    ConsoleProgress& operator=(const ConsoleProgress&) = delete;

    void Step(const std::string& source, const std::string& target, uint64_t size) override;
    void Advance(uint64_t bytesDone) override;

  private:
    void Draw(float percent, uint64_t done, bool force);

    ConsoleContext& m_context;
    recovery::CProgressMeter m_meter;
    RedrawPacer m_pacer;
    RedrawPacer::Clock::time_point m_tmStart;
    uint64_t m_nBefore = 0;  // bytes of the files stepped over before the current one
    uint64_t m_nSize = 0;    // the current file's size
    std::string m_strTarget;
    bool m_bDrawn = false;
};

// The file counter window of a tape restore, on the terminal.
class ConsoleTapeProgress : public recovery::TapeProgressWindow {
  public:
    ConsoleTapeProgress(ConsoleContext& context, uint32_t& fileCounter);
    ~ConsoleTapeProgress() override;
    ConsoleTapeProgress(const ConsoleTapeProgress&) = delete;
    ConsoleTapeProgress& operator=(const ConsoleTapeProgress&) = delete;

    void NextFile() override;
    void Advance(uint64_t bytesDone, uint64_t fileSize) override;

  private:
    ConsoleContext& m_context;
    uint32_t& m_nFileCounter;
    RedrawPacer m_pacer;
    RedrawPacer::Clock::time_point m_tmFileStart;
    bool m_bDrawn = false;
};

}  // namespace console
