// One reading of a profile file for many look-ups: the texts it gives are
// exactly what the buffer reads give, cut at the same places, and they stay
// those of the file as it was when it was read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
    return std::vector<std::string>(views.begin(), views.end());
}

TEST(ProfileSnapshot, GivesWhatTheBufferReadsGiveAtEveryBufferSize) {
    TempFolder dir;
    const std::string file = dir.File("x.ini");
    // Names of several lengths, one holding a zero byte, one empty after it,
    // a repeated one, and values with and without quotation marks.
    WriteFile(file, std::string("[S]\nalpha=1\nb=\"quoted\"\nALPHA=again\nlonger name=v a l\n"
                                "with\0zero=z\nlast='\n[T]\n\0after=1\nq=\"\n",
                                89));
    const platform::ProfileSnapshot snapshot(file);
    for (const char* section : {"S", "s", "T", "missing"}) {
        for (size_t size = 0; size <= 64; ++size) {
            SCOPED_TRACE(testing::Message() << section << ", " << size << " chars");
            std::vector<char> buffer(size + 1, '#');
            const size_t n =
                platform::GetProfileKeyNames(section, std::span<char>(buffer.data(), size), file);
            EXPECT_EQ(snapshot.GetKeyNames(section, std::span<char>(buffer.data(), size)), n);
            EXPECT_EQ(Strings(snapshot.KeyNames(section, size)),
                      size == 0 ? std::vector<std::string>{} : platform::SplitKeyNames(buffer, n));
            for (const char* key : {"alpha", "B", "longer name", "last", "q", "none"}) {
                std::fill(buffer.begin(), buffer.end(), '#');
                const size_t m = platform::GetProfileString(
                    section, key, "default", std::span<char>(buffer.data(), size), file);
                EXPECT_EQ(snapshot.String(section, key, "default", size),
                          std::string_view(buffer.data(), m))
                    << key;
            }
        }
    }
    EXPECT_EQ(snapshot.String("S", "b", "", 100), "quoted");
    EXPECT_EQ(snapshot.String("S", "b", "", 4), "quo");
    EXPECT_EQ(snapshot.String("S", "last", "", 100), "'");
    EXPECT_EQ(Strings(snapshot.KeyNames("S", 100)),
              (std::vector<std::string>{"alpha", "b", "longer name", "with", "zero", "last"}));
    EXPECT_TRUE(snapshot.KeyNames("T", 100).empty());  // its first name begins with a zero byte
}

TEST(ProfileSnapshot, KeepsTheFileAsItWasWhenRead) {
    TempFolder dir;
    const std::string file = dir.File("x.ini");
    WriteFile(file, "[A]\nk=old\n");
    const platform::ProfileSnapshot before(file);
    ASSERT_TRUE(platform::WriteProfileString("A", "k", "new", file));
    ASSERT_TRUE(platform::WriteProfileString("A", "j", "added", file));
    EXPECT_EQ(before.String("A", "k", "", 64), "old");
    EXPECT_EQ(Strings(before.KeyNames("A", 64)), std::vector<std::string>{"k"});
    char buffer[64];
    EXPECT_EQ(platform::GetProfileString("A", "k", "", buffer, file), 3u);
    EXPECT_STREQ(buffer, "new");
    EXPECT_EQ(platform::ProfileSnapshot(file).String("A", "j", "", 64), "added");

    // A file that is not there reads as empty, the defaults cut like values.
    const platform::ProfileSnapshot missing(dir.File("none.ini"));
    EXPECT_EQ(missing.String("A", "k", "default", 64), "default");
    EXPECT_EQ(missing.String("A", "k", "default", 3), "de");
    EXPECT_TRUE(missing.KeyNames("A", 64).empty());
    EXPECT_EQ(missing.GetKeyNames("A", buffer), 0u);
    EXPECT_EQ(std::string(buffer, 2), std::string(2, '\0'));
}

}  // namespace
