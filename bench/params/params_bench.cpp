// Parameter handling of n and 4n names: the instance's start-up text, the
// engine's parameters, the program's parameter file. Each reader does a
// constant amount of work per name, so four times the names take about four
// times as long; a look-up that scans the names read so far takes sixteen.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config/param_file.h"
#include "zancommon/param_text.h"
#include "zanengine/parameters.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the best of three timings of job, in seconds.
double Time(const std::function<void()>& job) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        job();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::string StartupText(int names) {
    std::string t = "db_name=zantir ";
    for (int i = 0; i < names; ++i)
        t += "extra_" + std::to_string(i) + "=" + std::to_string(i) + " ";
    return t;
}

void Report(const char* what, int n, double small, double large) {
    std::printf("%-34s %6d names %.4f s, %6d names %.4f s: ratio %.1f (4 when linear)\n", what, n,
                small, 4 * n, large, small > 0 ? large / small : 0.0);
}

// Ends the bench when a step it measures failed: a figure of a failure means nothing.
void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "bench_params: %s failed\n", what);
    std::exit(1);
}

}  // namespace

int main() {
    const int n = 15000;
    {
        const std::string a = StartupText(n), b = StartupText(4 * n);
        zantir::common::ParamList out;
        const auto parse = [&out](const std::string& text) {
            Require(zantir::common::ParseParameterText(text, &out).ok(), "a start-up text");
        };
        const double ta = Time([&] { parse(a); });
        const double tb = Time([&] { parse(b); });
        Report("start-up text", n, ta, tb);
        auto engine = [](const std::string& text) {
            zantir::common::ParamList list;
            Require(zantir::common::ParseParameterText(text, &list).ok(), "a start-up text");
            zantir::Parameters p;
            for (const auto& [name, value] : list) p.Set(name, value);
            return p.Get("db_name").has_value();
        };
        Report("engine parameters", n, Time([&] { engine(a); }), Time([&] { engine(b); }));
    }

    std::string dir = (std::filesystem::temp_directory_path() / "zr-bench-params-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return 1;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    };
    auto file = [&](int names) {
        std::string defs, init;
        for (int i = 0; i < names / 4; ++i) defs += "DEFINED_" + std::to_string(i) + " 3 SRVR\n";
        for (int i = 0; i < names; ++i)
            init += (i < names / 4 ? "defined_" : "extra_") + std::to_string(i) + " = " +
                    std::to_string(i) + "\n";
        return std::pair{write("params" + std::to_string(names) + ".dat", defs),
                         write("init" + std::to_string(names) + ".zan", init)};
    };
    const int m = 4000;
    auto [defsA, initA] = file(m);
    auto [defsB, initB] = file(4 * m);
    auto load = [](const std::string& defs, const std::string& init) {
        config::CParamFile f;
        f.m_strDefsFile = defs;
        Require(f.Load(init, false), "the parameter file");
    };
    Report("program's parameter file", m, Time([&] { load(defsA, initA); }),
           Time([&] { load(defsB, initB); }));
    std::filesystem::remove_all(dir);
    return 0;
}
