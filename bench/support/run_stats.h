// Figures of benchmark runs: min / median / max of repeated timings, ratios
// of medians, shell commands timed as baselines, and the process's own peak
// resident memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

// Returns the seconds since start.
inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The spread of one measurement over its runs.
struct RunStats {
    double min = 0;
    double median = 0;
    double max = 0;
};

// Returns min, median and max of values (all 0 for none).
inline RunStats Summarize(std::vector<double> values) {
    RunStats s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.max = values.back();
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

// Returns "min / median / max" of s, each scaled by scale, with the given decimals.
inline std::string Format(const RunStats& s, double scale = 1, int decimals = 3) {
    char text[96];
    std::snprintf(text, sizeof text, "%.*f / %.*f / %.*f", decimals, s.min * scale, decimals,
                  s.median * scale, decimals, s.max * scale);
    return text;
}

// Returns the per-run ratios numerator[i] / denominator[i] of two interleaved series.
inline std::vector<double> Ratios(const std::vector<double>& numerator,
                                  const std::vector<double>& denominator) {
    std::vector<double> r;
    for (size_t i = 0; i < numerator.size() && i < denominator.size(); ++i)
        r.push_back(denominator[i] > 0 ? numerator[i] / denominator[i] : 0);
    return r;
}

// Returns text quoted for the shell.
inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; returns its wall time in seconds and sets ok to
// false when it failed.
inline double TimeShell(const std::string& command, bool& ok) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::printf("  failed: %s\n", command.c_str());
        ok = false;
    }
    return SecondsSince(start);
}

// Returns a field of /proc/self/status in KiB (VmHWM, VmRSS), -1 when unknown.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Returns the process's peak resident memory in KiB since the last reset.
inline long PeakResidentKiB() { return StatusKiB("VmHWM"); }

// Returns the process's resident memory in KiB now.
inline long ResidentKiB() { return StatusKiB("VmRSS"); }

// Starts a new peak of resident memory at what is resident now; returns false
// where the system cannot.
inline bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace benchsupport
