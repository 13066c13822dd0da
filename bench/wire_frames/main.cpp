// A stream of N small frames arriving in socket-sized reads, cut into frames
// by FrameBuffer, against the least that job takes: one walk over the same
// bytes reading each length and copying each payload out. Runs interleaved;
// a linear cutter costs the same per frame at every N.
//   bench_wire_frames [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/run_stats.h"
#include "zancommon/wire.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::SecondsSince;
using benchsupport::Summarize;
using zantir::common::FrameBuffer;
using zantir::common::FrameStatus;
using zantir::common::WireWriter;

constexpr size_t kRead = 65536;  // what one recv gives at most

// Returns the frames of n small requests, one after the other.
std::string Stream(int n) {
    std::string stream;
    for (int i = 0; i < n; ++i) {
        WireWriter w;
        w.U8(1);
        w.Str("INSERT INTO T VALUES (" + std::to_string(i) + ", 'x')");
        stream += w.Frame();
    }
    return stream;
}

// Returns the payload bytes cut from stream by FrameBuffer, fed in reads.
size_t Cut(const std::string& stream) {
    FrameBuffer buffer;
    std::string payload;
    size_t bytes = 0;
    for (size_t at = 0; at < stream.size(); at += kRead) {
        buffer.Append(std::string_view(stream).substr(at, kRead));
        while (buffer.Take(&payload) == FrameStatus::Frame) bytes += payload.size();
    }
    return buffer.Empty() ? bytes : 0;
}

// Returns the payload bytes of stream walked once, each payload copied out.
size_t Walk(const std::string& stream) {
    std::string payload;
    size_t bytes = 0;
    for (size_t at = 0; at + 4 <= stream.size();) {
        uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<uint8_t>(stream[at + static_cast<size_t>(i)]);
        payload.assign(stream, at + 4, n);
        bytes += payload.size();
        at += 4 + n;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("frames cut from a stream in %zu-byte reads (%d runs, ms, min / median / max)\n",
                kRead, runs);
    std::printf("baseline: one walk over the bytes copying each payload\n");
    bool ok = true;
    double firstPerFrame = 0;
    for (const int n : {10000, 100000, 1000000}) {
        const std::string stream = Stream(n);
        std::vector<double> cut, walk;
        for (int run = 0; run < runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool cutting = (run + turn) % 2 == 0;
                const auto start = Clock::now();
                const size_t bytes = cutting ? Cut(stream) : Walk(stream);
                (cutting ? cut : walk).push_back(SecondsSince(start));
                ok = ok && bytes == stream.size() - 4 * static_cast<size_t>(n);
            }
        }
        const auto c = Summarize(cut);
        if (firstPerFrame == 0) firstPerFrame = c.median / n;
        std::printf("  N = %7d: FrameBuffer %s   walk %s\n", n, Format(c, 1e3, 2).c_str(),
                    Format(Summarize(walk), 1e3, 2).c_str());
        std::printf(
            "             ratio FrameBuffer / walk per run %s; per frame %.0f ns (x%.2f "
            "of N = 10000)\n",
            Format(Summarize(benchsupport::Ratios(cut, walk)), 1, 2).c_str(), c.median / n * 1e9,
            c.median / n / firstPerFrame);
    }
    if (!ok) std::printf("FAILED: a stream was not cut whole\n");
    return ok ? 0 : 1;
}
