// Reads every value of a settings file of 200 sections x 40 keys through the
// private-profile service and compares that with one plain read of the file:
// with parsed files reused, the whole walk costs a small multiple of one read.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/profile.h"

namespace {

constexpr int kSections = 200;
constexpr int kKeys = 40;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string SectionName(int s) { return "SECTION" + std::to_string(s); }
std::string KeyName(int k) { return "/zannt/database/file" + std::to_string(k) + ".zan"; }

double PlainRead(const std::string& path) {
    const auto start = Clock::now();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const auto end = Clock::now();
    if (s.str().empty()) std::fprintf(stderr, "empty read\n");
    return Seconds(end - start);
}

// Reads keysPerSection values of every section; returns the time taken.
double WalkValues(const std::string& path, int keysPerSection) {
    char buf[256];
    size_t total = 0;
    const auto start = Clock::now();
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < keysPerSection; ++k)
            total += platform::GetProfileString(SectionName(s), KeyName(k), "", buf, path);
    const auto end = Clock::now();
    if (total == 0) std::fprintf(stderr, "no values read\n");
    return Seconds(end - start);
}

}  // namespace

int main() {
    std::string dir = (std::filesystem::temp_directory_path() / "zr-bench-profile-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return 1;
    const std::string path = dir + "/qmtl.ini";
    {
        std::ofstream out(path, std::ios::binary);
        for (int s = 0; s < kSections; ++s) {
            out << "[" << SectionName(s) << "]\n";
            for (int k = 0; k < kKeys; ++k) out << KeyName(k) << "=" << s * kKeys + k << "\n";
            out << "\n";
        }
    }
    // A file changed within the last two seconds is read afresh every time (its
    // time stamps cannot yet tell a rewrite apart); let it settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    double plain = 1e9;
    for (int i = 0; i < 20; ++i) plain = std::min(plain, PlainRead(path));

    WalkValues(path, 1);  // first read parses the file
    const double cached = WalkValues(path, kKeys);

    platform::SetProfileCacheEnabled(false);
    const double uncachedPerRead = WalkValues(path, 1) / kSections;
    platform::SetProfileCacheEnabled(true);

    const int reads = kSections * kKeys;
    std::printf("file: %d sections x %d keys, %ju bytes\n", kSections, kKeys,
                static_cast<uintmax_t>(std::filesystem::file_size(path)));
    std::printf("one plain read of the file:        %10.1f us (baseline 1.0)\n", plain * 1e6);
    std::printf("%d reads through the service:    %10.1f us  ratio %.1f\n", reads, cached * 1e6,
                cached / plain);
    std::printf("one read without reuse:            %10.1f us  ratio %.1f\n", uncachedPerRead * 1e6,
                uncachedPerRead / plain);
    std::printf("%d reads without reuse (est.):   %10.1f us  ratio %.1f\n", reads,
                uncachedPerRead * reads * 1e6, uncachedPerRead * reads / plain);

    std::filesystem::remove_all(dir);
    return 0;
}
