// The parsed profile file against a plain model of the format: what every
// section and key reads as, on random files of odd lines and on files large
// enough that the document's tables grow many times.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/case_fold.h"
#include "platform/profile_document.h"

namespace {

// The format, told line by line: section lines in brackets, key=value lines,
// names and values without surrounding blanks, the first section or key of a
// name (letter case aside) the one that counts, lines before any section and
// in a repeated section unread.
struct Model {
    std::vector<std::string> sections;  // names in file order, first of each only
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> keys;  // by folded name

    static std::string Trim(std::string s) {
        const char* blanks = " \t\r\v\f";
        const size_t b = s.find_first_not_of(blanks);
        if (b == std::string::npos) return {};
        return s.substr(b, s.find_last_not_of(blanks) + 1 - b);
    }

    explicit Model(const std::string& text) {
        std::vector<std::pair<std::string, std::string>>* current = nullptr;
        for (size_t pos = 0; pos < text.size();) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            const std::string line = Trim(text.substr(pos, nl - pos));
            pos = nl + 1;
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                const size_t close = line.find(']', 1);
                if (close == std::string::npos) continue;
                const std::string name = Trim(line.substr(1, close - 1));
                const std::string folded = platform::CaseFold(name);
                if (keys.count(folded)) {
                    current = nullptr;  // a repeated section counts for nothing
                } else {
                    sections.push_back(name);
                    current = &keys[folded];
                }
                continue;
            }
            const size_t eq = line.find('=');
            if (eq == std::string::npos || current == nullptr) continue;
            const std::string key = Trim(line.substr(0, eq));
            if (key.empty()) continue;
            bool seen = false;
            for (const auto& [k, v] : *current) seen = seen || platform::EqualsNoCase(k, key);
            if (!seen) current->emplace_back(key, Trim(line.substr(eq + 1)));
        }
    }

    std::optional<std::string> Value(const std::string& section, const std::string& key) const {
        const auto it = keys.find(platform::CaseFold(Trim(section)));
        if (it == keys.end()) return std::nullopt;
        for (const auto& [k, v] : it->second)
            if (platform::EqualsNoCase(k, Trim(key))) return v;
        return std::nullopt;
    }
};

// Compares everything the document tells with the model, for the names asked.
void ExpectSameAsModel(const std::string& text, const std::vector<std::string>& names) {
    const auto doc = platform::ProfileDocument::Parse(text);
    const Model model(text);
    std::vector<std::string> sections;
    for (std::string_view s : doc.SectionNames()) sections.emplace_back(s);
    ASSERT_EQ(sections, model.sections);
    for (const std::string& section : model.sections) {
        std::vector<std::string> keys;
        for (std::string_view k : doc.KeyNames(section)) keys.emplace_back(k);
        std::vector<std::string> expected;
        for (const auto& [k, v] : model.keys.at(platform::CaseFold(section))) expected.push_back(k);
        ASSERT_EQ(keys, expected) << section;
    }
    for (const std::string& section : names) {
        for (const std::string& key : names) {
            const auto value = doc.Value(section, key);
            const auto expected = model.Value(section, key);
            ASSERT_EQ(value.has_value(), expected.has_value()) << section << " / " << key;
            if (value) {
                ASSERT_EQ(std::string(*value), *expected) << section << " / " << key;
            }
        }
    }
}

TEST(ProfileParse, RandomFilesReadAsTheFormatSays) {
    // Names in several spellings, including ones of other lengths when
    // folded and bytes that are not UTF-8.
    const std::vector<std::string> names = {"a",
                                            "A",
                                            " a ",
                                            "B",
                                            "b",
                                            "\xc3\xa9t\xc3\xa9",
                                            "\xc3\x89T\xc3\x89",
                                            "s",
                                            "\xc5\xbf",
                                            "K",
                                            "\xe2\x84\xaa",
                                            "\xff",
                                            "x y",
                                            "/zannt/database/data1.zan",
                                            "/ZANNT/DATABASE/DATA1.ZAN"};
    std::mt19937 rng(1812);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const size_t lines = rng() % 40;
        for (size_t i = 0; i < lines; ++i) {
            const std::string& name = names[rng() % names.size()];
            switch (rng() % 9) {
                case 0:
                case 1:
                    text += "[" + name + "]";
                    break;
                case 2:
                    text += " [ " + name + " ] ; comment";
                    break;
                case 3:
                    text += "[" + name;  // no closing bracket
                    break;
                case 4:
                    text += ";" + name + "=1";
                    break;
                case 5:
                    text += (rng() % 2) ? "" : "  \t";
                    break;
                default:
                    text += name + (rng() % 2 ? "=" : " = ") + std::to_string(rng() % 100) +
                            ((rng() % 4) ? "" : "=more");
            }
            if (i + 1 < lines || rng() % 2) text += (rng() % 3) ? "\n" : "\r\n";
        }
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectSameAsModel(text, names);
    }
}

TEST(ProfileParse, LargeFilesFindEveryKeyOfEverySection) {
    // Enough sections and keys that every table grows many times, the same
    // key names in every section, and sections repeated further down.
    std::string text = "orphan=1\n";
    constexpr int kSections = 3000;
    for (int s = 0; s < kSections; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k <= s % 13; ++k)
            text += "/db/File" + std::to_string(k) + ".zan=" + std::to_string(s * 100 + k) + "\n";
    }
    text += "[SECTION7]\n/db/file0.zan=late\n";
    const auto doc = platform::ProfileDocument::Parse(text);
    EXPECT_EQ(doc.SectionNames().size(), static_cast<size_t>(kSections));
    for (int s = 0; s < kSections; ++s) {
        const std::string section = "section" + std::to_string(s);
        ASSERT_EQ(doc.KeyNames(section).size(), static_cast<size_t>(s % 13 + 1)) << section;
        for (int k = 0; k <= 13; ++k) {
            const auto value = doc.Value(section, "/DB/FILE" + std::to_string(k) + ".ZAN");
            if (k <= s % 13) {
                ASSERT_EQ(value, std::to_string(s * 100 + k)) << section << " " << k;
            } else {
                ASSERT_EQ(value, std::nullopt) << section << " " << k;
            }
        }
    }
    EXPECT_EQ(doc.Value("Section3000", "/db/File0.zan"), std::nullopt);
    EXPECT_EQ(doc.Value("", "orphan"), std::nullopt);
}

}  // namespace
