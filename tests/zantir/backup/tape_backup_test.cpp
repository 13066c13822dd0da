// Tape backups: the layout written onto a tape image, appending, and tapes
// that are refused or left as they were.
#include "zanbackup/tape_backup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string_view>

#include "tape_sink.h"
#include "tests/support/temp_folder.h"
#include "zanchecksum/crc32c.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFolder;
using namespace zantir::backup;
using zantir::ErrorStack;

// Builds the expected tape image byte by byte from small helpers and compares it with what
// WriteTapeBackup leaves in the file. Le32 makes the words, Record frames data with its length,
// Block pads to the block size, and SumBlock adds the checksums, so the layout is stated here a
// second time, apart from the writer. The other tests start from such images or from a first
// backup, and check appending, refusals and tape names.
BackupSet Set(BackupKind kind, std::vector<std::string> files) {
    BackupSet set;
    set.kind = kind;
    set.files = std::move(files);
    set.moment = BackupMoment{1997, 5, 3, 28, 14, 3, 0, 999};
    return set;
}

std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (size_t i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A data record of the image.
std::string Record(std::string data) {
    // The length stands before and after the data. No padding byte is needed, as the block sizes
    // used here are even.
    return Le32(static_cast<uint32_t>(data.size())) + data +
           Le32(static_cast<uint32_t>(data.size()));
}

std::string Block(std::string content, size_t b) {
    // Fills up with zero bytes; content longer than b would be cut.
    content.resize(b, '\0');
    return Record(content);
}

// The sum block after a file's data: its length and CRC-32C, and the block's own.
std::string SumBlock(std::string_view data, size_t b) {
    const auto crc = [](std::string_view bytes) {
        return zantir::Crc32c(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    };
    // Ten letters and two zero bytes, the length as a low and a high word, and the CRC of the data
    // make 24 bytes. The block's own CRC covers just these, not the padding after them.
    std::string sum = std::string("ZANTIR_SUM") + std::string(2, '\0') +
                      Le32(static_cast<uint32_t>(data.size())) + Le32(0) + Le32(crc(data));
    return Block(sum + Le32(crc(sum)), b);
}

TEST(TapeBackup, WritesTheLayoutOntoANewImage) {
    TempFolder folder;
    const std::string a = folder.Write("a.zan", std::string(600, 'a'));
    const std::string e = folder.Write("e.zan", "");
    const std::string image = folder.File("tape.tap");
    ASSERT_TRUE(WriteTapeBackup(image, 0, Set(BackupKind::DataFile, {a, e})).ok());

    std::string header(20, '\0');
    const uint16_t fields[8] = {1997, 5, 3, 28, 14, 3, 0, 999};
    // Copies the low two bytes of each word, so the fields are little-endian on any host: 1997
    // becomes CD 07.
    for (size_t i = 0; i < 8; ++i) std::memcpy(&header[2 * i], Le32(fields[i]).data(), 2);
    std::memcpy(&header[16], Le32(1).data(), 4);
    const std::string setmark = Le32(kTapeImageSetmarkWord);
    // The 600 bytes fill one block of 512 and 88 bytes of a second. The empty file still gets a
    // data block, all zero, and a sum block. A zero word stands between the files and a setmark
    // ends the backup.
    const std::string expected =
        Block("ZANTIR_TAPE", 512) + setmark + Block(header, 512) +
        Block(a + '\0' + Le32(600), 512) + Block(std::string(512, 'a'), 512) +
        Block(std::string(88, 'a'), 512) + SumBlock(std::string(600, 'a'), 512) + Le32(0) +
        Block(e + '\0' + Le32(0), 512) + Block("", 512) + SumBlock("", 512) + setmark;
    EXPECT_EQ(ReadAll(image), expected);
}

TEST(TapeBackup, AppendsAfterTheLastBackup) {
    TempFolder folder;
    const std::string a = folder.Write("a.zan", "a");
    const std::string image = folder.File("tape.tap");
    ASSERT_TRUE(WriteTapeBackup(image, 1024, Set(BackupKind::Full, {a})).ok());
    const std::string first = ReadAll(image);
    // An end-of-medium word behind the data is written over.
    folder.Write("tape.tap", first + Le32(0xFFFFFFFF));
    // Block size 0 takes over the tape's own, here 1024; the size comparison below depends on
    // that.
    ASSERT_TRUE(WriteTapeBackup(image, 0, Set(BackupKind::ControlFile, {a})).ok());
    const std::string both = ReadAll(image);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ(both.substr(0, first.size()), first);
    // Label and its setmark are written once.
    EXPECT_EQ(both.size() - first.size(), first.size() - (1024 + 8 + 4));
}

// Backups are found on tape by their date text, first listed first: two
// backups taken one right after the other must not share a date.
TEST(TapeBackup, BackupsTakenInARowGetDifferentDates) {
    TempFolder folder;
    const std::string a = folder.Write("a.zan", "a");
    const std::string image = folder.File("tape.tap");
    BackupSet first = Set(BackupKind::Full, {a});
    first.moment = CurrentMoment();
    ASSERT_TRUE(WriteTapeBackup(image, 512, first).ok());
    BackupSet second = Set(BackupKind::ControlFile, {a});
    // The test does not wait between the backups, so the calls themselves have to see to it that
    // the second moment falls in a later second.
    second.moment = CurrentMoment();
    ASSERT_TRUE(WriteTapeBackup(image, 512, second).ok());
    EXPECT_GT(second.moment.epochSecond, first.moment.epochSecond);
    EXPECT_NE(DateText(second.moment), DateText(first.moment));
}

TEST(TapeBackup, RefusedTapesAreLeftAsTheyWere) {
    TempFolder folder;
    const std::string a = folder.Write("a.zan", "a");
    const std::string label = Block("ZANTIR_TAPE", 512) + Le32(kTapeImageSetmarkWord);
    struct Case {
        const char* what;
        std::string image;
        std::vector<std::string> files;
        uint32_t blockSize;
    };
    // The first five images are refused for what is on the tape, the others for the block size or
    // the files asked for. The damaged record announces 512 bytes and holds two.
    const std::vector<Case> cases = {
        {"no label", Block("OTHER_TAPE", 512), {a}, 0},
        {"label in lower case", Block("zantir_tape", 512), {a}, 0},
        {"setmark first", Le32(kTapeImageSetmarkWord) + label, {a}, 0},
        {"damaged record", label + Le32(512) + "xx", {a}, 0},
        {"unknown marker", label + Le32(0x7000000F), {a}, 0},
        {"other block size", label, {a}, 1024},
        {"block size too small", label, {a}, 100},
        {"a file that is missing", label, {a, folder.File("gone.zan")}, 0},
        {"a path longer than a header holds", label, {a, "/" + std::string(300, 'p')}, 0},
    };
    for (const Case& c : cases) {
        const std::string image = folder.Write("tape.tap", c.image);
        const ErrorStack s = WriteTapeBackup(image, c.blockSize, Set(BackupKind::Full, c.files));
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_FALSE(BackupMessage(s).empty()) << c.what;
        EXPECT_EQ(ReadAll(image), c.image) << c.what;
    }
    const std::string fresh = folder.File("fresh.tap");
    EXPECT_FALSE(WriteTapeBackup(fresh, 0, Set(BackupKind::Full, {folder.File("gone.zan")})).ok());
    // A failed backup must not leave a new, empty image behind either.
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST(TapeBackup, TapeNamesAndSettingsValues) {
    TempFolder folder;
    setenv("ZANTIR_TAPE3", "/images/three.tap", 1);
    unsetenv("ZANTIR_TAPE4");
    // ZANTIR_TAPE3 decides when it is set; without a variable tape 4 becomes the device /dev/nst4,
    // and a plain path stays as it is.
    EXPECT_EQ(ResolveTapeName("\\\\.\\TAPE3"), "/images/three.tap");
    EXPECT_EQ(ResolveTapeName("\\\\.\\tape4"), "/dev/nst4");
    EXPECT_EQ(ResolveTapeName("/images/x.tap"), "/images/x.tap");
    EXPECT_EQ(SettingsTapeName("\\\\.\\tape4"), "TAPE4");
    // The reverse lookup: a path that a ZANTIR_TAPE variable names gets its tape name back, any
    // other path has none.
    EXPECT_EQ(SettingsTapeName("/images/three.tap"), "TAPE3");
    EXPECT_EQ(SettingsTapeName("/images/x.tap"), std::nullopt);
    unsetenv("ZANTIR_TAPE3");
}

}  // namespace
