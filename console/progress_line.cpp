/*
 * Turns progress reports into text on the terminal, for a copy from a folder and for a tape
 * restore. Both classes gather a ProgressFigures, let ProgressText build the line and use a
 * RedrawPacer to limit how often it is redrawn. On a real terminal the line is overwritten in
 * place, and the destructor ends it with a newline so that later output starts afresh. Other
 * output gets one plain line per file and nothing from Advance.
 */
#include "console/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/resource_ids.h"

namespace console {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
// Back to the line's start, the old line cleared.
constexpr char kRedraw[] = "\r\x1b[K";

double SecondsSince(RedrawPacer::Clock::time_point start) {
    return std::chrono::duration<double>(RedrawPacer::Clock::now() - start).count();
}

// Returns the last part of a path: the line has no room for the folders.
std::string LastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string ByteText(uint64_t size) {
    static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (size < 1024) return std::to_string(size) + " B";
    double value = static_cast<double>(size) / 1024.0;
    std::size_t unit = 0;
    // The loop stops at the last unit, so very large sizes stay in TiB. For example, 1536 is
    // divided once and gives "1.5 KiB".
    while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

std::string DurationText(double seconds) {
    // Rounding comes before the choice of form, so 59.6 seconds give "1:00" and 3599.6 give
    // "1:00:00". Negative values count as 0, as the cast to unsigned needs.
    const auto whole = static_cast<uint64_t>(std::max(0.0, std::round(seconds)));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(whole / 3600),
                      static_cast<unsigned long long>(whole / 60 % 60),
                      static_cast<unsigned long long>(whole % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(whole / 60),
                      static_cast<unsigned long long>(whole % 60));
    return text;
}

std::string ProgressText(const ProgressFigures& f, int columns) {
    // The clamp keeps both string lengths below from going negative, which as unsigned sizes would
    // be huge.
    const int filled = std::clamp(recovery::BarWidth(kBarWidth, f.percent), 0, kBarWidth);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(f.percent));
    line += percent;
    line += "  " + ByteText(f.done) + " / " + ByteText(f.total);
    // Both must be above zero, since the rate is divided by the time and the time left by the
    // rate. With 100 MiB of 300 MiB done in 10 seconds the line shows "10.0 MiB/s" and "0:20
    // left".
    if (f.done > 0 && f.seconds > 0) {
        const double rate = static_cast<double>(f.done) / f.seconds;
        line += "  " + ByteText(static_cast<uint64_t>(rate)) + "/s";
        // The subtraction is unsigned: with more done than expected it would wrap round to a huge
        // time left, so that part is dropped.
        if (f.total >= f.done)
            line += "  " + DurationText(static_cast<double>(f.total - f.done) / rate) + " left";
    }
    if (!f.label.empty()) line += "  " + f.label;
    // One column stays free so that the line does not reach the terminal's edge and wrap, where a
    // redraw would clear only its last row. A columns value of 0 or 1 means no cut.
    if (columns > 1 && line.size() >= static_cast<std::size_t>(columns))
        line.resize(static_cast<std::size_t>(columns - 1));
    return line;
}

bool RedrawPacer::Due(Clock::time_point now) {
    // A refused redraw leaves the time alone, so frequent calls cannot put off the next one.
    if (m_bDrawn && now - m_tmLast < kRedrawEvery) return false;
    m_bDrawn = true;
    m_tmLast = now;
    return true;
}

ConsoleProgress::ConsoleProgress(ConsoleContext& context, uint64_t total, uint64_t& runningTotal)
    : m_context(context), m_meter(total, runningTotal), m_tmStart(RedrawPacer::Clock::now()) {}

ConsoleProgress::~ConsoleProgress() {
    if (m_bDrawn) m_context.terminal.Write("\n");
}

void ConsoleProgress::Draw(float percent, uint64_t done, bool force) {
    Terminal& term = m_context.terminal;
    if (!term.OutputIsTerminal()) return;
    // Due is asked before force is looked at, so a forced draw that was due anyway also starts a
    // new interval.
    if (!m_pacer.Due(RedrawPacer::Clock::now()) && !force) return;
    ProgressFigures figures{percent, done, m_meter.Total(), SecondsSince(m_tmStart),
                            LastPart(m_strTarget)};
    term.Write(kRedraw + ProgressText(figures, term.Columns()));
    m_bDrawn = true;
}

void ConsoleProgress::Step(const std::string& source, const std::string& target, uint64_t size) {
    const std::optional<float> percent = m_meter.Step(size);
    // Without a percentage from the meter the step is ignored and the byte counts stay as they
    // are.
    if (!percent) return;
    // The previous file's size is added only when the next one begins. With files of 100 and 50
    // bytes, the second Step sets m_nBefore to 100, and Advance(20) then shows 120.
    m_nBefore += m_nSize;
    m_nSize = size;
    m_strTarget = target;
    if (!m_context.terminal.OutputIsTerminal()) {
        m_context.terminal.Write(source + " -> " + target + " (" + ByteText(size) + ")\n");
        return;
    }
    Draw(*percent, m_nBefore, true);
}

void ConsoleProgress::Advance(uint64_t bytesDone) {
    // The cap keeps a file from counting for more than the size given to Step.
    Draw(m_meter.Within(bytesDone), m_nBefore + std::min(bytesDone, m_nSize), false);
}

ConsoleTapeProgress::ConsoleTapeProgress(ConsoleContext& context, uint32_t& fileCounter)
    : m_context(context), m_nFileCounter(fileCounter), m_tmFileStart(RedrawPacer::Clock::now()) {}

ConsoleTapeProgress::~ConsoleTapeProgress() {
    if (m_bDrawn) m_context.terminal.Write("\n");
}

void ConsoleTapeProgress::NextFile() {
    // The counter is the caller's variable, so the count carries on beyond this object.
    ++m_nFileCounter;
    m_tmFileStart = RedrawPacer::Clock::now();
    Terminal& term = m_context.terminal;
    const std::string line = m_context.texts.Format(
        ids::kStrConTapeFile, {std::to_string(m_nFileCounter), std::string()});
    if (!term.OutputIsTerminal()) {
        term.Write(line + "\n");
        return;
    }
    // The newline leaves the finished file's line standing; the first file has none to leave.
    term.Write((m_bDrawn ? "\n" : "") + line);
    m_bDrawn = true;
}

void ConsoleTapeProgress::Advance(uint64_t bytesDone, uint64_t fileSize) {
    Terminal& term = m_context.terminal;
    if (!term.OutputIsTerminal() || !m_pacer.Due(RedrawPacer::Clock::now())) return;
    // An empty file counts as complete, which also avoids dividing by zero.
    const float percent = fileSize == 0 ? 100.0f
                                        : static_cast<float>(static_cast<double>(bytesDone) /
                                                             static_cast<double>(fileSize) * 100.0);
    const ProgressFigures figures{percent, bytesDone, fileSize, SecondsSince(m_tmFileStart),
                                  std::string()};
    // The figures go in uncut (columns 0) because the text around them takes room too; the whole
    // line is cut to the width afterwards.
    const std::string label = m_context.texts.Format(
        ids::kStrConTapeFile, {std::to_string(m_nFileCounter), ProgressText(figures, 0)});
    term.Write(kRedraw +
               label.substr(0, static_cast<std::size_t>(std::max(term.Columns() - 1, 1))));
    m_bDrawn = true;
}

}  // namespace console
