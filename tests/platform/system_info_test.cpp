// Installation variables, language code and platform version.
#include <gtest/gtest.h>

#include "platform/install_vars.h"
#include "platform/language.h"
#include "platform/version.h"
#include "tests/support/fault_env.h"
#include "tests/support/scoped_env.h"

namespace {

using testsupport::ScopedEnv;

// An optional comes back, so the test can tell a variable set to nothing from one that is not set:
// the first gives an engaged empty string, the second std::nullopt. A caller that tested for
// emptiness alone would lose that difference.
TEST(InstallVariable, SetUnsetAndEmpty) {
    ScopedEnv env;
    env.Set("ZRT_VAR", "/opt/zan");
    EXPECT_EQ(platform::InstallVariable("ZRT_VAR"), "/opt/zan");
    env.Set("ZRT_VAR", "");
    EXPECT_EQ(platform::InstallVariable("ZRT_VAR"), "");
    env.Unset("ZRT_VAR");
    EXPECT_EQ(platform::InstallVariable("ZRT_VAR"), std::nullopt);
}

TEST(InstallVariable, NamesThatCannotBeVariablesHaveNoValue) {
    // "ZRT_X=Y" would otherwise match the entry ZRT_X=Y=... of the environment.
    ScopedEnv env;
    env.Set("ZRT_X", "Y=secret");
    EXPECT_EQ(platform::InstallVariable("ZRT_X=Y"), std::nullopt);
    EXPECT_EQ(platform::InstallVariable(""), std::nullopt);
    // The length 7 is given because a string_view made from the plain literal would end at the NUL
    // and ask for ZRT_X, which is set here.
    EXPECT_EQ(platform::InstallVariable(std::string_view("ZRT_X\0Z", 7)), std::nullopt);
}

struct LanguageCase {
    // std::nullopt and "" are separate inputs in the table; PrintTo shows the first as "-" and the
    // second as nothing.
    std::optional<std::string> lcAll, lcMessages, lang;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LanguageCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.lcAll.value_or("-") << "," << c.lcMessages.value_or("-") << ","
        << c.lang.value_or("-");
}

class LanguageCodeTest : public testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageCodeTest, FromLocale) {
    const LanguageCase& c = GetParam();
    ScopedEnv env;
    // All three variables are given a state in each case, so the locale of the shell that runs the
    // tests cannot decide a result.
    env.Set("LC_ALL", c.lcAll);
    env.Set("LC_MESSAGES", c.lcMessages);
    env.Set("LANG", c.lang);
    EXPECT_EQ(platform::LanguageCode(), c.expected);
}

// The code comes from the language part, not the country: "sr@latin" gives SR, and "en_GB.UTF-8"
// gives US, not GB.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageCodeTest,
    testing::Values(LanguageCase{std::nullopt, std::nullopt, std::nullopt, "US"},
                    LanguageCase{std::nullopt, std::nullopt, "C", "US"},
                    LanguageCase{std::nullopt, std::nullopt, "POSIX", "US"},
                    LanguageCase{std::nullopt, std::nullopt, "C.UTF-8", "US"},
                    LanguageCase{std::nullopt, std::nullopt, "en_GB.UTF-8", "US"},
                    LanguageCase{std::nullopt, std::nullopt, "de_DE.UTF-8", "DE"},
                    LanguageCase{std::nullopt, std::nullopt, "fr", "FR"},
                    LanguageCase{std::nullopt, std::nullopt, "sr@latin", "SR"},
                    LanguageCase{std::nullopt, "it_IT", "de_DE", "IT"},  // LC_MESSAGES before LANG
                    LanguageCase{"es_ES", "it_IT", "de_DE", "ES"},       // LC_ALL first
                    LanguageCase{"", "", "de_DE", "DE"},                 // empty counts as unset
                    LanguageCase{std::nullopt, std::nullopt, "../../tmp/x",
                                 "US"},  // not a language
                    LanguageCase{std::nullopt, std::nullopt, "d3_DE", "US"}));

TEST(LanguageCode, AnInstalledEnvIsAskedAndTheLocaleIsReadAgainWhenItGoes) {
    ScopedEnv env;
    env.Set("LC_ALL", "de_DE.UTF-8");
    {
        testsupport::FaultEnv fake;
        fake.SetLanguageCode("us");
        EXPECT_EQ(platform::LanguageCode(), "us");
        // With no code from the fake the locale decides, so de_DE.UTF-8 gives DE. The fake's own
        // "us" came back above in lower case, unchanged.
        fake.SetLanguageCode(std::nullopt);
        EXPECT_EQ(platform::LanguageCode(), "DE");
        // Set once more so that the check after the block would see "us" if the fake still
        // answered after its destruction.
        fake.SetLanguageCode("us");
    }
    EXPECT_EQ(platform::LanguageCode(), "DE");
}

TEST(VersionInfo, FromKernelReleaseText) {
    // The raise to 4 touches the major number alone: "3.10.0-1160.el7" keeps minor 10. It also
    // comes after the overflow rule, so 99999999999 first becomes 0 and then 4, while 2 and 3 are
    // still read.
    const struct {
        const char* release;
        uint32_t major, minor, build;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.90.1-microsoft-standard-WSL2", 5, 15, 90},
        {"6.8", 6, 8, 0},
        {"6.1.0-rc1", 6, 1, 0},
        {"10.20.30", 10, 20, 30},
        {"3.10.0-1160.el7", 4, 10, 0},  // an older kernel still counts as 4
        {"", 4, 0, 0},
        {"abc", 4, 0, 0},
        {"6.x.7", 6, 0, 0},            // the reading stops at the first non-number
        {"99999999999.2.3", 4, 2, 3},  // a number too large for its field is 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        const platform::VersionInfo v = platform::VersionFromRelease(c.release);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.build, c.build);
        EXPECT_EQ(v.platformId, platform::kPlatformNt);
    }
}

TEST(VersionInfo, AnInstalledEnvGivesWin32sOrUnavailableThenTheSystemAgain) {
    {
        testsupport::FaultEnv fake;
        fake.SetVersionInfo(platform::VersionInfo{3, 1, 0, platform::kPlatformWin32s});
        ASSERT_TRUE(platform::GetVersionInfo().has_value());
        EXPECT_EQ(platform::GetVersionInfo()->platformId, platform::kPlatformWin32s);
        EXPECT_EQ(platform::GetVersionInfo()->major, 3u);

        // Here no value from the fake means that no version is available; the system is not asked
        // instead, unlike the language code above.
        fake.SetVersionInfo(std::nullopt);
        EXPECT_FALSE(platform::GetVersionInfo().has_value());
    }
    ASSERT_TRUE(platform::GetVersionInfo().has_value());
    // The platform id is the one field checked, since the version numbers depend on the machine
    // running the test.
    EXPECT_EQ(platform::GetVersionInfo()->platformId, platform::kPlatformNt);
}

}  // namespace
