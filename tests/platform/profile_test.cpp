/*
 * Checks reading, listing, writing and clearing of INI-style profile files, mostly by comparing
 * whole files byte for byte. A table of cases runs through one parameterised test, which calls the
 * operation a row names and then checks the result, guard bytes behind the buffer and the files
 * left in the folder. Fixture tests add what a single call cannot show: several sections replaced
 * in one write, reads after a rewrite, permissions, and injected system call failures after which
 * the old file must still be there. The last tests work in memory, editing random documents
 * through parse, edit and parse again, and comparing letters of several scripts without case.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <random>

#include "platform/case_fold.h"
#include "platform/profile_document.h"
#include "tests/support/fault_env.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::EnvCall;
using testsupport::FaultEnv;
using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// The order matters: the table test treats the values from kWrite on as operations that leave a
// file behind, so a new operation that only reads belongs before kWrite.
enum class Op { kRead, kKeys, kWrite, kClear };

// One row of the table. The default initialisers let a row name only the fields it needs, but
// designated initialisers must follow the order of declaration, so moving a field here means
// reordering the rows. An omitted expectedCount is 0, which stands for an empty result in a read
// and for a refusal in a write.
struct ProfileCase {
    const char* name = "";
    std::optional<std::string> initial = {};  // nullopt: no file
    Op op = {};
    std::string section = {};
    std::string key = {};
    std::string value = {};  // the default of a read, the value of a write
    size_t bufSize = 0;      // reads
    // read: value; keys: names joined by '|'; write, clear: the whole file afterwards
    std::string expected = {};
    size_t expectedCount = 0;  // reads: the returned count; writes: 1 for success, 0 for refusal
};

// Shared by the two rows that check that the rest of a file survives byte for byte. Its TBLFILE
// section has one key followed by a blank line and a comment, so a new key must land between the
// key and the blank line, while a clear must take out the key line alone. It has to stay above
// kCases, whose initialisation copies it.
const std::string kMixed =
    "; settings\r\n\r\n[BACKUP]\r\nFULLBACK=/backup/full\r\n  odd line without equals\r\n"
    "[TBLFILE]\r\n/db/sys1zntr.zan=\r\n\r\n; end of data "
    "files\r\n[LOGFILE]\r\n/db/log1zntr.zan=1\r\n";

// Names must differ, as they become test names. A text holding a zero byte needs its length given,
// since a plain literal would end at that byte: in BinaryBytesDoNotDisturb the 14 counts 4 bytes
// of section line, 7 of the binary line and 3 of "k=v", so the last line has no line end. A null
// initial means there is no file, while "" means an empty one; reads give the default in both
// cases, and writes build a new file with plain \n line ends.
const ProfileCase kCases[] = {
    // Reading values.
    {.name = "ReadExact",
     .initial = "[A]\nk=v\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = "v",
     .expectedCount = 1},
    {.name = "ReadIgnoresCase",
     .initial = "[Backup]\nFullBack=x\n",
     .op = Op::kRead,
     .section = "BACKUP",
     .key = "fullback",
     .bufSize = 256,
     .expected = "x",
     .expectedCount = 1},
    {.name = "ReadIgnoresCaseOfLatinLetters",
     .initial = "[ÄRZTE]\nSCHLÜSSEL=1\n",
     .op = Op::kRead,
     .section = "ärzte",
     .key = "schlüssel",
     .bufSize = 256,
     .expected = "1",
     .expectedCount = 1},
    {.name = "ReadIgnoresCaseOfGreekAndCyrillic",
     .initial = "[ΣΟΦΙΑ]\nДАННЫЕ=2\n",
     .op = Op::kRead,
     .section = "σοφια",
     .key = "данные",
     .bufSize = 256,
     .expected = "2",
     .expectedCount = 1},
    {.name = "ReadTrimsNamesAndValue",
     .initial = "  [ A ]  \n k  =  v w  \n",
     .op = Op::kRead,
     .section = "a",
     .key = "K",
     .bufSize = 256,
     .expected = "v w",
     .expectedCount = 3},
    {.name = "ReadCrLfFile",
     .initial = "[A]\r\nk=v\r\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "v",
     .expectedCount = 1},
    {.name = "ReadEmptyValueIsNotDefault",
     .initial = "[A]\nk=\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = ""},
    {.name = "MissingKeyGivesDefault",
     .initial = "[A]\nk=v\n",
     .op = Op::kRead,
     .section = "A",
     .key = "j",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "MissingSectionGivesDefault",
     .initial = "[A]\nk=v\n",
     .op = Op::kRead,
     .section = "B",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "MissingFileGivesDefault",
     .initial = std::nullopt,
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "ValueCutToBuffer",
     .initial = "[A]\nk=abcdef\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 4,
     .expected = "abc",
     .expectedCount = 3},
    {.name = "DefaultCutToBuffer",
     .initial = "",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "abcdef",
     .bufSize = 3,
     .expected = "ab",
     .expectedCount = 2},
    {.name = "OneCharBufferHoldsTerminator",
     .initial = "[A]\nk=abc\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 1,
     .expected = ""},
    {.name = "FirstDuplicateKeyWins",
     .initial = "[A]\nk=1\nK=2\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "1",
     .expectedCount = 1},
    {.name = "FirstDuplicateSectionWins",
     .initial = "[A]\nk=1\n[B]\n[a]\nj=3\n",
     .op = Op::kRead,
     .section = "A",
     .key = "j",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "CommentIsNotAKey",
     .initial = "[A]\n;k=1\n",
     .op = Op::kRead,
     .section = "A",
     .key = ";k",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "KeyBeforeFirstSectionIsNotRead",
     .initial = "k=1\n[A]\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = "def",
     .expectedCount = 3},
    {.name = "SectionLineWithoutBracketIsOdd",
     .initial = "[A]\nk=1\n[B\nk=2\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "1",
     .expectedCount = 1},
    {.name = "BinaryBytesDoNotDisturb",
     .initial = std::string("[A]\n\xff\xfe\0\x01=\x80\nk=v\n", 14),
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "v",
     .expectedCount = 1},
    {.name = "ValueKeepsInnerEquals",
     .initial = "[A]\nk=a=b\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "a=b",
     .expectedCount = 3},
    // One pair of matching quotation marks around a value is dropped; nothing else.
    {.name = "QuotesDoubleDropped",
     .initial = "[A]\nk=\"/bk/usr 1.zan\"\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "/bk/usr 1.zan",
     .expectedCount = 13},
    {.name = "QuotesSingleDropped",
     .initial = "[A]\nk='/bk/x'\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "/bk/x",
     .expectedCount = 5},
    {.name = "QuotesEmptyPairGivesEmpty",
     .initial = "[A]\nk=\"\"\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "def",
     .bufSize = 256,
     .expected = ""},
    {.name = "QuotesOnePairOnly",
     .initial = "[A]\nk=\"\"x\"\"\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "\"x\"",
     .expectedCount = 3},
    {.name = "QuotesInsideTrimmedSpacesKept",
     .initial = "[A]\nk = \" a \" \n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = " a ",
     .expectedCount = 3},
    {.name = "QuoteLoneStays",
     .initial = "[A]\nk=\"\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "\"",
     .expectedCount = 1},
    {.name = "QuotesUnmatchedStay",
     .initial = "[A]\nk=\"x'\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "\"x'",
     .expectedCount = 3},
    {.name = "QuoteAtOneEndStays",
     .initial = "[A]\nk=\"a\" b\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 256,
     .expected = "\"a\" b",
     .expectedCount = 5},
    {.name = "QuotesDroppedBeforeCut",
     .initial = "[A]\nk=\"abcdef\"\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .bufSize = 4,
     .expected = "abc",
     .expectedCount = 3},
    {.name = "QuotesOfDefaultKept",
     .initial = "[A]\n",
     .op = Op::kRead,
     .section = "A",
     .key = "k",
     .value = "\"d\"",
     .bufSize = 256,
     .expected = "\"d\"",
     .expectedCount = 3},
    // Listing key names.
    {.name = "KeysInFileOrder",
     .initial = "[F]\nz=\na=\nm=\n",
     .op = Op::kKeys,
     .section = "f",
     .key = "",
     .bufSize = 511,
     .expected = "z|a|m",
     .expectedCount = 6},
    {.name = "KeysListedOnceFirstSpelling",
     .initial = "[F]\nab=\nAB=\ncd=1\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 511,
     .expected = "ab|cd",
     .expectedCount = 6},
    {.name = "KeysSkipCommentsBlanksAndOddLines",
     .initial = "[F]\n; c=1\n\nodd\n=nokey\nk=1\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 511,
     .expected = "k",
     .expectedCount = 2},
    {.name = "KeysOfMissingSection",
     .initial = "[F]\nk=\n",
     .op = Op::kKeys,
     .section = "G",
     .key = "",
     .bufSize = 511,
     .expected = ""},
    {.name = "KeysOfMissingFile",
     .initial = std::nullopt,
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 511,
     .expected = ""},
    {.name = "KeysOfEmptySection",
     .initial = "[F]\n[G]\nk=\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 511,
     .expected = ""},
    {.name = "KeysLastNameCut",
     .initial = "[F]\naaaa=\nbbbb=\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 8,
     .expected = "aaaa|b",
     .expectedCount = 7},
    {.name = "KeysThatDoNotFitAreDropped",
     .initial = "[F]\naaaa=\nbbbb=\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 6,
     .expected = "aaaa",
     .expectedCount = 5},
    {.name = "KeysNoRoomForOneMoreChar",
     .initial = "[F]\naaaa=\nbbbb=\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 7,
     .expected = "aaaa",
     .expectedCount = 5},
    {.name = "KeysExactFit",
     .initial = "[F]\naaaa=\nbbbb=\n",
     .op = Op::kKeys,
     .section = "F",
     .key = "",
     .bufSize = 11,
     .expected = "aaaa|bbbb",
     .expectedCount = 10},
    // Writing values: the whole file afterwards.
    {.name = "WriteAppendsAfterLastKey",
     .initial = "[A]\nk=1\n\n[B]\nx=2\n",
     .op = Op::kWrite,
     .section = "a",
     .key = "j",
     .value = "2",
     .expected = "[A]\nk=1\nj=2\n\n[B]\nx=2\n",
     .expectedCount = 1},
    {.name = "WriteReplacesInPlaceWhateverTheCase",
     .initial = "[A]\nKey = old ; c\nz=1\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "KEY",
     .value = "new",
     .expected = "[A]\nKey =new\nz=1\n",
     .expectedCount = 1},
    {.name = "WriteReplacesFirstOfDuplicates",
     .initial = "[A]\nk=1\nk=2\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .value = "3",
     .expected = "[A]\nk=3\nk=2\n",
     .expectedCount = 1},
    {.name = "WriteEmptyValueKeepsKey",
     .initial = "[A]\nk=1\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .expected = "[A]\nk=\n",
     .expectedCount = 1},
    {.name = "WriteNewSectionFollowsCrLf",
     .initial = "[A]\r\nk=1\r\n",
     .op = Op::kWrite,
     .section = "B",
     .key = "x",
     .value = "y",
     .expected = "[A]\r\nk=1\r\n[B]\r\nx=y\r\n",
     .expectedCount = 1},
    {.name = "WriteCreatesFile",
     .initial = std::nullopt,
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .value = "v",
     .expected = "[A]\nk=v\n",
     .expectedCount = 1},
    {.name = "WriteIntoEmptyFile",
     .initial = "",
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .value = "v",
     .expected = "[A]\nk=v\n",
     .expectedCount = 1},
    {.name = "WriteAfterLastLineWithoutLineEnd",
     .initial = "[A]\nk=1",
     .op = Op::kWrite,
     .section = "A",
     .key = "j",
     .value = "2",
     .expected = "[A]\nk=1\nj=2",
     .expectedCount = 1},
    {.name = "WriteNewSectionAfterLineWithoutLineEnd",
     .initial = "[A]\nk=1",
     .op = Op::kWrite,
     .section = "B",
     .key = "j",
     .value = "2",
     .expected = "[A]\nk=1\n[B]\nj=2\n",
     .expectedCount = 1},
    {.name = "WriteIntoSectionWithoutKeys",
     .initial = "[A]\n; note\n[B]\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .value = "1",
     .expected = "[A]\nk=1\n; note\n[B]\n",
     .expectedCount = 1},
    {.name = "WriteKeepsRestByteForByte",
     .initial = kMixed,
     .op = Op::kWrite,
     .section = "TBLFILE",
     .key = "/db/usr1zntr.zan",
     .expected =
         "; settings\r\n\r\n[BACKUP]\r\nFULLBACK=/backup/full\r\n  odd line without equals\r\n"
         "[TBLFILE]\r\n/db/sys1zntr.zan=\r\n/db/usr1zntr.zan=\r\n\r\n; end of data "
         "files\r\n[LOGFILE]\r\n/db/log1zntr.zan=1\r\n",
     .expectedCount = 1},
    {.name = "WriteRefusesKeyWithEquals",
     .initial = "[A]\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "a=b",
     .value = "v",
     .expected = "[A]\n"},
    {.name = "WriteRefusesKeyReadingAsComment",
     .initial = "[A]\n",
     .op = Op::kWrite,
     .section = "A",
     .key = ";k",
     .value = "v",
     .expected = "[A]\n"},
    {.name = "WriteRefusesValueWithLineBreak",
     .initial = "[A]\n",
     .op = Op::kWrite,
     .section = "A",
     .key = "k",
     .value = "v\n[B]",
     .expected = "[A]\n"},
    {.name = "WriteRefusesSectionWithBracket",
     .initial = "[A]\n",
     .op = Op::kWrite,
     .section = "A]x",
     .key = "k",
     .value = "v",
     .expected = "[A]\n"},
    // Clearing sections.
    {.name = "ClearKeepsSectionLineAndClosingBlanks",
     .initial = "[X]\n[TBLFILE]\n/a=\n/b=\n\n[LOGFILE]\n/l=1\n",
     .op = Op::kClear,
     .section = "tblfile",
     .key = "",
     .expected = "[X]\n[TBLFILE]\n\n[LOGFILE]\n/l=1\n",
     .expectedCount = 1},
    {.name = "ClearKeepsRestByteForByte",
     .initial = kMixed,
     .op = Op::kClear,
     .section = "TBLFILE",
     .key = "",
     .expected =
         "; settings\r\n\r\n[BACKUP]\r\nFULLBACK=/backup/full\r\n  odd line without equals\r\n"
         "[TBLFILE]\r\n\r\n; end of data files\r\n[LOGFILE]\r\n/db/log1zntr.zan=1\r\n",
     .expectedCount = 1},
    {.name = "ClearLastSectionToEnd",
     .initial = "[A]\nk=1\n[T]\nx=\ny=",
     .op = Op::kClear,
     .section = "T",
     .key = "",
     .expected = "[A]\nk=1\n[T]\n",
     .expectedCount = 1},
    {.name = "ClearMissingSectionAddsIt",
     .initial = "[A]\nk=1\n",
     .op = Op::kClear,
     .section = "T",
     .key = "",
     .expected = "[A]\nk=1\n[T]\n",
     .expectedCount = 1},
    {.name = "ClearCreatesFile",
     .initial = std::nullopt,
     .op = Op::kClear,
     .section = "T",
     .key = "",
     .expected = "[T]\n",
     .expectedCount = 1},
};

// The separator is left out while the result is still empty, so an empty list gives "", the
// expected text of the rows without keys.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : "|") + n;
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProfileCase. Without it a failing row would be shown as a dump of the object's bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileTableTest : public testing::TestWithParam<ProfileCase> {
  protected:
    // GoogleTest builds a new fixture object for each row, so a row starts with a folder of its
    // own and the count of entries at the end sees only what that row left.
    TempFolder m_dir;
};

TEST_P(ProfileTableTest, Case) {
    const ProfileCase& c = GetParam();
    const std::string file = m_dir.File("qmtl.ini");
    // Skipped for a null initial, so that the operation meets a path where nothing exists.
    if (c.initial) WriteFile(file, *c.initial);
    std::vector<char> buffer(c.bufSize + 8, '#');  // guard bytes past the given size
    // The span ends before the 8 guard bytes, so the code under test is told the size of the row
    // and not the real one. Rows that write leave bufSize at 0 and never use it.
    const std::span<char> given(buffer.data(), c.bufSize);

    switch (c.op) {
        // The returned count leaves out the terminator: "abcdef" read into 4 chars gives "abc" and
        // 3, and a buffer of 1 char gives "" and 0. Quotation marks go before the cut, so "abcdef"
        // in quotes also gives abc there, not a mark and two letters. A default keeps its marks.
        case Op::kRead:
            EXPECT_EQ(platform::GetProfileString(c.section, c.key, c.value, given, file),
                      c.expectedCount);
            // Built from the bare pointer on purpose: the text ends at the first zero byte, so a
            // terminator that is missing or in the wrong place shows up as extra '#' characters.
            EXPECT_EQ(std::string(buffer.data()), c.expected);
            break;
        // Names are stored with a zero byte after each and one more to close the list; the count
        // includes all but the closing one. For aaaa and bbbb, 11 chars hold everything and give
        // 10. With 8 chars, aaaa takes 5, the closing zero 1, and the 2 left hold b and its zero,
        // giving 7. With 7 chars only 1 is left, too little for a letter and its zero, so the
        // second name is dropped and the count is 5.
        case Op::kKeys: {
            const size_t n = platform::GetProfileKeyNames(c.section, given, file);
            EXPECT_EQ(n, c.expectedCount);
            // An assertion that ends the test, because the next line indexes the buffer with n. It
            // also states the rule that the closing zero always lies inside the given size.
            ASSERT_LT(n, c.bufSize);
            EXPECT_EQ(buffer[n], '\0');
            // An empty list has only the closing zero at index 0, and n - 1 would wrap around for
            // an unsigned n of 0.
            if (n > 0) {
                EXPECT_EQ(buffer[n - 1], '\0') << "list not double-terminated";
            }
            EXPECT_EQ(Joined(platform::SplitKeyNames(given, n)), c.expected);
            break;
        }
        // A replaced value takes the place of all that follows the equals sign, while the text
        // before it stays: "Key = old ; c" becomes "Key =new", with the old spelling and the blank
        // before the sign. A new key goes behind the last key of its section, or right behind the
        // section line if there is none. Refused rows expect their initial text again, which shows
        // that nothing was written.
        case Op::kWrite:
            EXPECT_EQ(platform::WriteProfileString(c.section, c.key, c.value, file),
                      c.expectedCount == 1);
            EXPECT_EQ(ReadFile(file).value_or("<no file>"), c.expected);
            break;
        // Clearing removes the keys but keeps the section line and the blank lines and comments
        // that follow the last key, which may belong to the next section. A section that is not
        // there is added: "[A]\nk=1\n" cleared of T ends with a new "[T]\n" line.
        case Op::kClear:
            EXPECT_EQ(platform::ClearProfileSection(c.section, file), c.expectedCount == 1);
            EXPECT_EQ(ReadFile(file).value_or("<no file>"), c.expected);
            break;
    }
    // Starts at the first byte outside the given span, so even a single terminator written one
    // place too far is caught.
    for (size_t i = c.bufSize; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << "wrote past the buffer at " << i;
    // The condition groups as (initial or write) ? 1 : 0. A read of a missing file must not create
    // it, hence 0; otherwise just the profile may remain, so a temporary file left beside it fails
    // the row.
    EXPECT_EQ(m_dir.Entries().size(), c.initial || c.op >= Op::kWrite ? 1u : 0u)
        << "stray file left";
}

// GoogleTest accepts only letters, digits and underscores in these names, which is why the rows
// are named in one word.
INSTANTIATE_TEST_SUITE_P(Table, ProfileTableTest, testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

class ProfileTest : public testing::Test {
  protected:
    std::string Read(std::string_view section, std::string_view key) {
        char buf[256];
        platform::GetProfileString(section, key, "<none>", buf, m_file);
        return buf;
    }
    // Must be declared before m_file, whose initialiser calls it; members are initialised in the
    // order of declaration.
    TempFolder m_dir;
    std::string m_file = m_dir.File("qmtl.ini");
};

// Rebuilds a section the way a list of files is stored, with paths as keys: clear it, then write
// one entry at a time. The third path differs from the first only in case, so it changes that
// line's value to 2 and adds none. The list therefore keeps two names, in the order and spelling
// of their first writing.
TEST_F(ProfileTest, FileListsRoundTripInOrderAndKeysMergeByCase) {
    WriteFile(m_file, "[BACKUP]\nFULLBACK=/b\n[LOGFILE]\n/old=9\n");
    ASSERT_TRUE(platform::ClearProfileSection("LOGFILE", m_file));
    for (auto [path, group] :
         {std::pair{"/db/log2.zan", "1"}, {"/db/log1.zan", "1"}, {"/db/LOG2.zan", "2"}})
        ASSERT_TRUE(platform::WriteProfileString("LOGFILE", path, group, m_file));
    char buf[511];
    const size_t n = platform::GetProfileKeyNames("LOGFILE", buf, m_file);
    EXPECT_EQ(platform::SplitKeyNames(buf, n),
              (std::vector<std::string>{"/db/log2.zan", "/db/log1.zan"}));
    EXPECT_EQ(Read("logfile", "/db/log2.zan"), "2");
    EXPECT_EQ(Read("BACKUP", "FULLBACK"), "/b");
}

// WriteProfileSections returns 0 or an errno value, unlike the single-value calls, which return a
// bool. It replaces the contents of the named sections and adds those that are missing, even when
// their new list is empty, as the "[B]" at the end of several expected files shows.
TEST_F(ProfileTest, SectionsAreReplacedTogetherInOneWrite) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* label;
        std::string before;
        Entries a, b;  // the new contents of [A] and [B]
        std::string after;
    };
    // In the first row the blank line and the comment about C stay, although they stand under [A],
    // because they come after its last key. In the row with a key given twice, /DB/LOG2 matches
    // /db/Log2 without regard to case, so the result has that first spelling and place but the
    // later value 2.
    const Case cases[] = {
        {"both replaced, the rest kept",
         "; top\n[A]\nold=1\n\n; about C\n[C]\nc=3\n[B]\nx=9\n",
         {{"k1", "1"}, {"k2", ""}},
         {{"y", "2"}},
         "; top\n[A]\nk1=1\nk2=\n\n; about C\n[C]\nc=3\n[B]\ny=2\n"},
        {"missing sections and file are made", "", {{"k", "v"}}, {}, "[A]\nk=v\n[B]\n"},
        {"a section line ending the file gets its line end",
         "[A]",
         {{"k", "v"}},
         {},
         "[A]\nk=v\n[B]\n"},
        {"a key twice keeps its first place and its last value",
         "[A]\n",
         {{"/db/Log2", "1"}, {"/db/log1", "1"}, {"/DB/LOG2", "2"}},
         {},
         "[A]\n/db/Log2=2\n/db/log1=1\n[B]\n"},
        {"the file's own line ends",
         "[X]\r\nx=1\r\n[A]\r\nold=1\r\n",
         {{"k", "v"}},
         {{"y", "2"}},
         "[X]\r\nx=1\r\n[A]\r\nk=v\r\n[B]\r\ny=2\r\n"},
        {"emptied", "[A]\nk=1\n[B]\nj=2\n", {}, {}, "[A]\n[B]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty text stands for a missing file here, not for an empty one. The file of the
        // previous round has to be removed for that; removing one that does not exist is no error
        // for this function.
        if (c.before.empty()) {
            std::filesystem::remove(m_file);
        } else {
            WriteFile(m_file, c.before);
        }
        const platform::ProfileSection sections[] = {{"A", c.a}, {"B", c.b}};
        ASSERT_EQ(platform::WriteProfileSections(sections, m_file), 0);
        EXPECT_EQ(ReadFile(m_file), c.after);
    }
}

TEST_F(ProfileTest, SectionsThatCannotBeWrittenLeaveTheFileAsItWas) {
    const std::string before = "[A]\nk=1\n";
    WriteFile(m_file, before);
    struct Case {
        const char* label;
        platform::ProfileSection section;
    };
    // The first row puts a valid key before the bad one: the whole request has to be refused, with
    // the valid key not written either.
    const Case bad[] = {
        {"a key with =", {"A", {{"ok", ""}, {"a=b", ""}}}},
        {"a key of blanks", {"A", {{"  ", ""}}}},
        {"a value over two lines", {"A", {{"k", "1\n2"}}}},
        {"a section name with ]", {"A]", {}}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(platform::WriteProfileSections({&c.section, 1}, m_file), EINVAL);
        EXPECT_EQ(ReadFile(m_file), before);
    }
    // As on a full disk: the new file cannot be written whole.
    const platform::ProfileSection big{"A", {{std::string(4096, 'k'), "v"}}};
    {
        // Lives in a block of its own so that the limit applies to this one write and not to the
        // checks after it.
        FaultEnv env;
        // The limit is the size of the old file, 8 bytes, while the new content needs more than
        // 4096, so the write must fail part of the way and not at its end by chance.
        env.SetFreeSpace(before.size(), m_dir.Path());
        EXPECT_EQ(platform::WriteProfileSections({&big, 1}, m_file), ENOSPC);
    }
    EXPECT_EQ(ReadFile(m_file), before);
    // The half-written new file must be gone as well as the old one intact.
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"qmtl.ini"});
}

// Guards against a reader that remembers a file's contents and decides by its metadata whether
// they still hold. Each step takes away one more sign of change, and the read before it gives such
// a memory the chance to fill.
TEST_F(ProfileTest, ReadIsNotStaleAfterRewrites) {
    WriteFile(m_file, "[A]\nk=1\n");
    EXPECT_EQ(Read("A", "k"), "1");
    // Same size, same inode, rewritten at once: only the content changed.
    WriteFile(m_file, "[A]\nk=2\n");
    EXPECT_EQ(Read("A", "k"), "2");
    // And with the modification time put back as it was.
    struct stat before {};
    // Taken before the rewrite, so that the old times can be put back after it. The inode's change
    // time cannot be set this way and still moves on.
    stat(m_file.c_str(), &before);
    WriteFile(m_file, "[A]\nk=3\n");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, m_file.c_str(), times, 0);
    EXPECT_EQ(Read("A", "k"), "3");
    // Replaced by another file through a rename.
    ASSERT_TRUE(platform::WriteProfileString("A", "k", "4", m_file));
    EXPECT_EQ(Read("A", "k"), "4");
    std::filesystem::remove(m_file);
    // A file that has vanished must give the default, not the last value read from it.
    EXPECT_EQ(Read("A", "k"), "<none>");
}

TEST_F(ProfileTest, WriteKeepsPermissionsAndLeavesNoTemporaryFile) {
    WriteFile(m_file, "[A]\nk=1\n");
    // Set explicitly, since chmod is not affected by the umask. A write puts a new file in place
    // of the old by a rename, so the mode survives only if it is carried over to the new file.
    chmod(m_file.c_str(), 0640);
    ASSERT_TRUE(platform::WriteProfileString("A", "k", "2", m_file));
    EXPECT_EQ(ModeOf(m_file), 0640u);
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"qmtl.ini"});
}

TEST_F(ProfileTest, FileThatCannotBeReadIsNotReplaced) {
    // A FIFO exists but is no regular file. A blocking open for reading would wait for a writer
    // that never comes, so the test also hangs if the code opens it that way.
    ASSERT_EQ(mkfifo(m_file.c_str(), 0600), 0);
    EXPECT_FALSE(platform::WriteProfileString("A", "k", "2", m_file));
    EXPECT_FALSE(platform::ClearProfileSection("A", m_file));
    EXPECT_EQ(Read("A", "k"), "<none>");
    struct stat st {};
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    // A rename over the path would have succeeded and left a regular file here, so the type is
    // checked and not just that something exists.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"qmtl.ini"});
}

TEST_F(ProfileTest, FailedWritesLoseNothing) {
    WriteFile(m_file, "[A]\nk=1\n");
    FaultEnv env;
    // The faults follow the steps of a write: reading the old file, making the temporary one
    // beside it, writing, syncing and renaming it. The part of the path given selects the
    // temporary file or the profile itself.
    const struct {
        const char* what;
        testsupport::EnvFault fault;
    } cases[] = {
        // No new file can be made beside the target (a folder without write access).
        {"the new file cannot be made", {EnvCall::kOpen, EACCES, "/.qmtl.ini.tmp.", 1, 0, O_CREAT}},
        {"the disk fails under the new file", {EnvCall::kWrite, EIO, "/.qmtl.ini.tmp.", 1, 0}},
        {"the new file does not reach the disk", {EnvCall::kSync, EIO, "/.qmtl.ini.tmp.", 1, 0}},
        {"the new file cannot replace the old",
         {EnvCall::kRename, EACCES, "/.qmtl.ini.tmp.", 1, 0}},
        // Exists but cannot be read: not replaced by a file of one line.
        {"the file cannot be read", {EnvCall::kOpen, EACCES, m_file, 1, 0}},
        {"the file's disk fails", {EnvCall::kRead, EIO, m_file, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The count runs on over all rounds, so each round compares with its own start. Two more
        // failures, one for the write and one for the clear, prove that the fault was really met
        // and that neither call tried again.
        const unsigned before = env.Failures();
        env.Inject(c.fault);  // every matching call fails
        EXPECT_FALSE(platform::WriteProfileString("A", "j", "2", m_file));
        EXPECT_FALSE(platform::ClearProfileSection("A", m_file));
        EXPECT_EQ(env.Failures(), before + 2);
        // Must come before the checks, because Read opens and reads the same file and would run
        // into the faults set on it.
        env.Heal();
        EXPECT_EQ(ReadFile(m_file), "[A]\nk=1\n");
        EXPECT_EQ(Read("A", "k"), "1");
        EXPECT_EQ(m_dir.Entries(), std::vector<std::string>{"qmtl.ini"});
    }
    // With the faults gone the same write succeeds, so the failed attempts left nothing behind
    // that blocks a later one.
    ASSERT_TRUE(platform::WriteProfileString("A", "j", "2", m_file));
    EXPECT_EQ(ReadFile(m_file), "[A]\nk=1\nj=2\n");
}

TEST_F(ProfileTest, OverlongLinesAndFoldersReadSafely) {
    const std::string longName(1 << 20, 'n');
    WriteFile(m_file, "[A]\n" + longName + "=x\nk=" + std::string(100000, 'v') + "\n");
    // 100000 characters cut to the 256 of the buffer in Read, less the terminator.
    EXPECT_EQ(Read("A", "k"), std::string(255, 'v'));
    char keys[511];
    const size_t n = platform::GetProfileKeyNames("A", keys, m_file);
    // The name of 1048576 characters is cut to 509, followed by its own zero and the closing one:
    // 511 in all, of which 510 are counted. No room is left for k, so it is not listed.
    EXPECT_EQ(n, 510u);
    EXPECT_EQ(platform::SplitKeyNames(keys, n), std::vector<std::string>{std::string(509, 'n')});
    // The cut applies to the list alone; a look-up with the full name still finds the key.
    EXPECT_EQ(Read("A", longName), "x");

    char buf[16];
    EXPECT_EQ(platform::GetProfileString("A", "k", "d", buf, m_dir.Path()),
              1u);  // a folder reads as missing
    EXPECT_FALSE(platform::WriteProfileString("A", "k", "v", m_dir.Path()));
}

// Everything a document tells about its sections: names, then key=value lines.
std::map<std::string, std::string> Contents(const platform::ProfileDocument& doc) {
    std::map<std::string, std::string> out;
    for (std::string_view section : doc.SectionNames()) {
        // Using the map's index operator makes an entry even for a section without keys, which the
        // tests below rely on to see that it exists. The folded name brings different spellings of
        // one section under one entry.
        std::string& text = out[platform::CaseFold(section)];
        for (std::string_view key : doc.KeyNames(section))
            text += std::string(key) + "=" + std::string(*doc.Value(section, key)) + "\n";
    }
    return out;
}

TEST(ProfileDocument, EditsOfGarbageChangeOnlyWhatTheyAreAbout) {
    // Lines that matter to the parser, and bytes that should not.
    const std::vector<std::string> fragments = {"[a]",
                                                " [A ] ",
                                                "[\xc3\xa4"
                                                "b]",
                                                "[\xc3\x84"
                                                "B]",
                                                "[x]",
                                                "b=1",
                                                " B = 2 ",
                                                "k=",
                                                "k=3",
                                                ";b=4",
                                                "",
                                                "odd",
                                                "[x",
                                                "=v",
                                                std::string("\xff\0=\x80", 4),
                                                "a=b=c",
                                                "\t"};
    // The fixed seed makes the rounds the same on every run, so a failure can be repeated. The
    // numbers are reduced with % because the standard fixes the output of mt19937 but not that of
    // its distributions.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        const size_t lines = rng() % 12;
        for (size_t i = 0; i < lines; ++i) {
            text += fragments[rng() % fragments.size()];
            // Lines before the last always get a line end, the last one only about half the time.
            // About one end in three is \r\n, so a single text can mix both kinds.
            if (i + 1 < lines || rng() % 2) text += (rng() % 3) ? "\n" : "\r\n";
        }
        const auto doc = platform::ProfileDocument::Parse(text);
        auto before = Contents(doc);
        // The literal is split because a hex escape takes in all hex digits that follow, and b is
        // one of them.
        const std::string section = (rng() % 2) ? "a"
                                                : "\xc3\x84"
                                                  "b";
        const std::string folded = platform::CaseFold(section);
        SCOPED_TRACE(testing::PrintToString(text) + " section " + section);

        // The edit gives back a text, which is parsed afresh so that the checks see what a later
        // reader of the file would. The key is written as B and looked up as b, since the text may
        // already hold it in either case.
        const auto written = platform::ProfileDocument::Parse(doc.WithValue(section, "B", "v w"));
        EXPECT_EQ(written.Value(section, "b"), "v w");
        auto after = Contents(written);
        // Searched from the equals sign on, because the key in front keeps whatever spelling the
        // text already had.
        EXPECT_NE(after[folded].find("=v w\n"), std::string::npos);
        // With the edited section taken out of both maps, everything else must be equal. Erasing
        // is harmless where the original had no such section, and before stays reduced for the
        // second comparison below.
        after.erase(folded);
        before.erase(folded);
        EXPECT_EQ(after, before);

        const auto cleared = platform::ProfileDocument::Parse(doc.WithSectionCleared(section));
        EXPECT_TRUE(cleared.KeyNames(section).empty());
        after = Contents(cleared);
        // Counted and not indexed, as indexing would create the entry it looks for. The section
        // has to exist after clearing even if the random text had none.
        EXPECT_EQ(after.count(folded), 1u);
        after.erase(folded);
        EXPECT_EQ(after, before);
    }
}

TEST(CaseFold, FoldsLettersOfManyScriptsAndKeepsInvalidBytes) {
    EXPECT_TRUE(platform::EqualsNoCase("TBLFILE", "tblfile"));
    EXPECT_TRUE(platform::EqualsNoCase("ÉCOLE", "école"));
    // Greek has a second small sigma for the end of a word; it must match the capital just as the
    // usual one does.
    EXPECT_TRUE(platform::EqualsNoCase("ΣΊΣΥΦΟΣ", "σίσυφος"));
    EXPECT_TRUE(platform::EqualsNoCase("ПРИВЕТ", "привет"));
    // The two forms differ in length, 3 bytes against 2 in UTF-8, so comparing byte counts first
    // would be wrong.
    EXPECT_TRUE(platform::EqualsNoCase("ẞ", "ß"));
    EXPECT_FALSE(platform::EqualsNoCase("a", "b"));
    EXPECT_FALSE(platform::EqualsNoCase("é", "e"));
    // Neither byte is valid UTF-8 here: 0xff never occurs in it, and 0xc3 starts a pair that Z
    // cannot complete. Both must stay as they are, and Z must still be folded and not swallowed as
    // the second half.
    EXPECT_EQ(platform::CaseFold("A\xff\xc3Z"), "a\xff\xc3z");
}

}  // namespace
