// Speed of the private-profile service against plain work on the same bytes,
// measured in the same run, min / median / max of interleaved runs:
//   1. parsing profile files (a settings file of 200 sections x 40 keys and a
//      backup catalog of 400 backups x 40 files) against one pass that splits
//      the same text into lines and key=value pairs with memchr (goal:
//      several hundred MB/s);
//   2. 8,000 value look-ups through the service, with the parsed file reused,
//      against the same look-ups in a hash map by names lower-cased beforehand.
// Usage: bench_profile [--runs N]   (default 7). Works in a temporary folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/support/run_stats.h"
#include "platform/profile.h"
#include "platform/profile_document.h"

namespace {

using benchsupport::Clock;
using benchsupport::Format;
using benchsupport::Ratios;
using benchsupport::RunStats;
using benchsupport::SecondsSince;
using benchsupport::Summarize;

constexpr int kSections = 200;
constexpr int kKeys = 40;

std::string SectionName(int s) { return "SECTION" + std::to_string(s); }
std::string KeyName(int k) { return "/zannt/database/File" + std::to_string(k) + ".zan"; }

std::string SettingsText() {
    std::string text;
    for (int s = 0; s < kSections; ++s) {
        text += "[" + SectionName(s) + "]\n";
        for (int k = 0; k < kKeys; ++k)
            text += KeyName(k) + "=" + std::to_string(s * kKeys + k) + "\n";
        text += "\n";
    }
    return text;
}

std::string CatalogText() {
    std::string entries = "[BACKUP]\nNEXT=401\n", sections;
    for (int b = 1; b <= 400; ++b) {
        const std::string key = "BACKUP" + std::to_string(b);
        entries += key + "=FULL 2026-1-" + std::to_string(b % 28 + 1) + ",0:0:0 full backup\n";
        sections += "\n[" + key + "]\n";
        for (int f = 0; f < 40; ++f)
            sections += "/zannt/database/data" + std::to_string(f) + ".zan=/backups/b" +
                        std::to_string(b) + "/data" + std::to_string(f) + ".zan\n";
    }
    return entries + sections;
}

// The least a parse does: find every line end and the '=' of every line.
size_t SplitLines(std::string_view text) {
    size_t pairs = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (nl == nullptr) nl = end;
        if (std::memchr(p, '=', static_cast<size_t>(nl - p)) != nullptr) ++pairs;
        p = nl + 1;
    }
    return pairs;
}

void ParseBench(const char* what, const std::string& text, int runs) {
    // Enough repetitions per run that each run takes a few milliseconds.
    const int reps = std::max<int>(1, static_cast<int>((64u << 20) / text.size()));
    std::vector<double> parse, split;
    size_t sink = 0;
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((run + turn) % 2 == 0) {
                const auto start = Clock::now();
                for (int r = 0; r < reps; ++r) sink += SplitLines(text);
                split.push_back(SecondsSince(start) / reps);
            } else {
                // The parse takes the text over, as the service hands it the file read.
                std::vector<std::string> texts(static_cast<size_t>(reps), text);
                const auto start = Clock::now();
                for (std::string& t : texts)
                    sink += platform::ProfileDocument::Parse(std::move(t)).SectionNames().size();
                parse.push_back(SecondsSince(start) / reps);
            }
        }
    }
    const double mb = static_cast<double>(text.size()) / 1e6;
    const RunStats p = Summarize(parse), s = Summarize(split);
    std::printf("   %s, %zu bytes:\n", what, text.size());
    std::printf("     ProfileDocument::Parse  %s MB/s (min / median / max)\n",
                Format(RunStats{mb / p.max, mb / p.median, mb / p.min}, 1, 0).c_str());
    std::printf("     memchr split            %s MB/s\n",
                Format(RunStats{mb / s.max, mb / s.median, mb / s.min}, 1, 0).c_str());
    std::printf("     ratio parse time / split time: %.1f of the medians; per run %s%s\n",
                p.median / s.median, Format(Summarize(Ratios(parse, split)), 1, 1).c_str(),
                sink == 0 ? "   NOTHING PARSED" : "");
}

std::string Lower(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    return s;
}

void LookupBench(const std::string& path, int runs) {
    // The baseline: a hash map of section + key, lower-cased, to the value.
    std::unordered_map<std::string, std::string> map;
    for (int s = 0; s < kSections; ++s)
        for (int k = 0; k < kKeys; ++k)
            map[Lower(SectionName(s)) + '\n' + Lower(KeyName(k))] = std::to_string(s * kKeys + k);
    std::vector<std::string> sections, keys, mapKeys;
    for (int s = 0; s < kSections; ++s) sections.push_back(SectionName(s));
    for (int k = 0; k < kKeys; ++k) keys.push_back(KeyName(k));
    for (const std::string& section : sections)
        for (const std::string& key : keys) mapKeys.push_back(Lower(section) + '\n' + Lower(key));
    std::vector<double> service, plain;
    size_t sink = 0;
    char buf[256];
    platform::GetProfileString(sections[0], keys[0], "", buf, path);  // parsed once
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = Clock::now();
            if ((run + turn) % 2 == 0) {
                for (int s = 0; s < kSections; ++s)
                    for (int k = 0; k < kKeys; ++k) {
                        const auto it = map.find(mapKeys[static_cast<size_t>(s * kKeys + k)]);
                        if (it != map.end()) {
                            const size_t n = std::min(it->second.size(), sizeof buf - 1);
                            std::memcpy(buf, it->second.data(), n);
                            sink += n;
                        }
                    }
                plain.push_back(SecondsSince(start));
            } else {
                for (const std::string& section : sections)
                    for (const std::string& key : keys)
                        sink += platform::GetProfileString(section, key, "", buf, path);
                service.push_back(SecondsSince(start));
            }
        }
    }
    const int n = kSections * kKeys;
    const RunStats v = Summarize(service), m = Summarize(plain);
    std::printf("   %d look-ups, ns each (min / median / max):\n", n);
    std::printf("     GetProfileString        %s\n", Format(v, 1e9 / n, 0).c_str());
    std::printf("     hash map                %s\n", Format(m, 1e9 / n, 0).c_str());
    std::printf("     ratio service / hash map: %.1f of the medians; per run %s%s\n",
                v.median / m.median, Format(Summarize(Ratios(service, plain)), 1, 1).c_str(),
                sink == 0 ? "   NOTHING READ" : "");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    if (argc == 3 && std::string_view(argv[1]) == "--runs") runs = std::max(1, std::atoi(argv[2]));
    std::string dir = (std::filesystem::temp_directory_path() / "zr-bench-profile-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return 1;
    const std::string path = dir + "/qmtl.ini";
    const std::string settings = SettingsText();
    std::ofstream(path, std::ios::binary) << settings;
    // A file changed within the last two seconds is read afresh every time (its
    // time stamps cannot yet tell a rewrite apart); let it settle first.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));

    std::printf("1. parsing profile files (%d runs)\n", runs);
    std::printf("   baseline: one memchr pass over the text finding every line end and '='\n");
    ParseBench("settings file of 200 sections x 40 keys", settings, runs);
    ParseBench("catalog of 400 backups x 40 files", CatalogText(), runs);
    std::printf("2. look-ups through the service with the parsed file reused (%d runs)\n", runs);
    std::printf(
        "   baseline: std::unordered_map::find by section and key names lower-cased "
        "beforehand, value copied\n");
    LookupBench(path, runs);
    std::filesystem::remove_all(dir);
    return 0;
}
