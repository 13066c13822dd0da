// Feeds the private-profile service: the input is a whole profile file; the
// names looked up are the file's own (as written, in other case, padded) and
// names cut from the input's last bytes, so any section and key is asked for.
#include "platform/profile.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_files.h"
#include "platform/profile_document.h"

namespace {

constexpr size_t kMaxNames = 12;
// Sections edited and names asked through the file service, per input.
constexpr size_t kMaxEdited = 3;
constexpr size_t kMaxFileNames = 3;

// Returns up to two names cut from the last bytes of text at line ends.
std::vector<std::string> TailNames(std::string_view text) {
    std::string_view tail = text.substr(text.size() - std::min<size_t>(text.size(), 24));
    std::vector<std::string> names;
    const size_t cut = tail.find('\n');
    names.emplace_back(tail.substr(0, cut));
    if (cut != std::string_view::npos) names.emplace_back(tail.substr(cut + 1));
    return names;
}

// Returns name in ASCII upper case, blanks around it.
std::string Shouted(std::string_view name) {
    std::string s = " ";
    for (char c : name) s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    s += "\t";
    return s;
}

void CheckDocument(const platform::ProfileDocument& doc, const std::vector<std::string>& extra) {
    std::vector<std::string> sections;
    for (std::string_view s : doc.SectionNames()) {
        if (sections.size() == kMaxNames) break;
        sections.emplace_back(s);
    }
    const size_t nOwn = sections.size();  // the file's own names, trimmed as it reads them
    for (const std::string& s : extra) sections.push_back(s);
    size_t edited = 0;
    for (const std::string& section : sections) {
        const std::vector<std::string_view> keys = doc.KeyNames(section);
        const bool ascii = std::all_of(section.begin(), section.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii && &section < &sections[0] + nOwn)
            FUZZ_CHECK(doc.KeyNames(Shouted(section)).size() == keys.size());
        size_t n = 0;
        for (std::string_view key : keys) {
            if (++n > kMaxNames) break;
            FUZZ_CHECK(doc.Value(section, key).has_value());
        }
        for (const std::string& key : extra) (void)doc.Value(section, key);
        if (++edited > kMaxEdited) continue;

        // An edit of one key reads back and leaves the others as they were.
        if (!keys.empty() && platform::ProfileDocument::IsValidSectionName(section) &&
            platform::ProfileDocument::IsValidKeyName(keys.front())) {
            const std::string key(keys.front());
            const platform::ProfileDocument edited =
                platform::ProfileDocument::Parse(doc.WithValue(section, key, "fuzz value"));
            FUZZ_CHECK(edited.Value(section, key) == std::optional<std::string_view>("fuzz value"));
            FUZZ_CHECK(edited.KeyNames(section).size() == keys.size());
        }
        if (platform::ProfileDocument::IsValidSectionName(section)) {
            const platform::ProfileDocument cleared =
                platform::ProfileDocument::Parse(doc.WithSectionCleared(section));
            FUZZ_CHECK(cleared.KeyNames(section).empty());
            const platform::ProfileDocument refilled =
                platform::ProfileDocument::Parse(doc.WithSectionContent(section, "a=1\nb=2\n"));
            FUZZ_CHECK(refilled.KeyNames(section).size() == 2);
            FUZZ_CHECK(refilled.Value(section, "B") == std::optional<std::string_view>("2"));
        }
    }
}

// The same file through the path-taking service: a snapshot answers every
// look-up as the service would; one of each kind goes through the path too,
// and a write reads back.
void CheckFileService(std::string_view text, const std::vector<std::string>& names) {
    const std::string path = fuzzing::WriteTempFile("profile.ini", text);
    const size_t bufferSize = text.empty() ? 0 : static_cast<unsigned char>(text.back()) % 40;
    std::vector<char> buffer(bufferSize);
    std::vector<char> list(bufferSize * 4);
    const platform::ProfileSnapshot snapshot(path);
    for (const std::string& section : names) {
        const size_t got = snapshot.GetKeyNames(section, list);
        FUZZ_CHECK(got == 0 || got < list.size());
        const std::vector<std::string> keys = platform::SplitKeyNames(list, got);
        FUZZ_CHECK(keys.size() == snapshot.KeyNames(section, list.size()).size());
        for (const std::string& key : names) {
            const size_t n = snapshot.GetString(section, key, "(none)", buffer);
            FUZZ_CHECK(n == 0 || n < buffer.size());
            FUZZ_CHECK(std::string_view(buffer.data(), n) ==
                       snapshot.String(section, key, "(none)", buffer.size()));
        }
    }
    if (names.empty()) return;
    const std::string& section = names.back();
    std::vector<char> viaPath(list.size());
    const size_t got = platform::GetProfileKeyNames(section, viaPath, path);
    FUZZ_CHECK(got == snapshot.GetKeyNames(section, list));
    FUZZ_CHECK(std::string_view(viaPath.data(), got) == std::string_view(list.data(), got));
    const size_t n = platform::GetProfileString(section, names.front(), "(none)", buffer, path);
    FUZZ_CHECK(std::string_view(buffer.data(), n) ==
               snapshot.String(section, names.front(), "(none)", buffer.size()));
    if (platform::WriteProfileString(section, "FuzzKey", "written", path)) {
        char out[16] = {};
        FUZZ_CHECK(platform::GetProfileString(section, "fuzzkey", "", out, path) == 7);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> tail = TailNames(text);
    const platform::ProfileDocument doc = platform::ProfileDocument::Parse(text);
    FUZZ_CHECK(doc.Text() == text);
    CheckDocument(doc, tail);

    std::vector<std::string> names = tail;
    for (std::string_view s : doc.SectionNames()) {
        if (names.size() == kMaxFileNames) break;
        names.emplace_back(s);
    }
    CheckFileService(text, names);
    return 0;
}
