// The tape devices of the platform: device names, and the SIMH tape image
// as a drive (records, marks, positions, damaged images, the sidecar).
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/tape_device.h"
#include "platform/tape_image.h"
#include "platform/tape_scsi.h"
#include "tape_image_builder.h"
#include "tape_image_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using mediatest::TapeImageBuilder;
using testsupport::ScopedEnv;
using namespace platform;

// One row is a device name, the value of the variable for drive 1, and the path the name must
// resolve to. An expected value of nullopt means the name is no tape drive name at all.
struct NameCase {
    const char* name;
    const char* tape1;  // value of ZANTIR_TAPE1, null when unset
    std::optional<std::string> expected;
};

// A set variable wins over the /dev/nst path, and an empty value counts as unset. The prefix is
// matched without regard to case and the number is read as a number, so TAPE01 asks for
// ZANTIR_TAPE1. Anything left after the digits refuses the whole name, which keeps a path such as
// TAPE1/../x from reaching the file system.
TEST(TapeDeviceName, ResolvesDriveNamesOnly) {
    const std::vector<NameCase> cases = {
        {"\\\\.\\TAPE1", "/images/one.tap", "/images/one.tap"},
        {"\\\\.\\tape1", "/images/one.tap", "/images/one.tap"},
        {"\\\\.\\TAPE1", nullptr, "/dev/nst1"},
        {"\\\\.\\TAPE1", "", "/dev/nst1"},
        {"\\\\.\\TAPE01", "/images/one.tap", "/images/one.tap"},
        {"\\\\.\\TAPE7", "/images/one.tap", "/dev/nst7"},
        {"\\\\.\\TAPE", nullptr, std::nullopt},
        {"TAPE1", nullptr, std::nullopt},
        {"\\\\.\\TAPE1x", nullptr, std::nullopt},
        {"\\\\.\\TAPE-1", nullptr, std::nullopt},
        {"\\\\.\\TAPE1/../x", nullptr, std::nullopt},
        {"\\\\.\\TAPE12345", nullptr, std::nullopt},
        {"/dev/nst0", nullptr, std::nullopt},
    };
    for (const NameCase& c : cases) {
        ScopedEnv env;
        // The null test has to come first, since a std::string must not be built from a null
        // pointer. An empty string stays a set variable, so the row with "" differs from the row
        // with nullptr.
        env.Set("ZANTIR_TAPE1", c.tape1 ? std::optional<std::string>(c.tape1) : std::nullopt);
        // Drive 7 is cleared so that a value from the caller's own environment cannot change the
        // /dev/nst7 row. That row shows that ZANTIR_TAPE1 has no effect on another drive.
        env.Set("ZANTIR_TAPE7", std::nullopt);
        EXPECT_EQ(ResolveTapeDeviceName(c.name), c.expected) << c.name;
    }
}

// ENOMEM maps to "more data" because the Linux tape driver reports a record larger than the read
// buffer that way, not because memory ran out. A name without a node (ENOENT) and a node without a
// drive (ENXIO) give the same code.
TEST(ScsiTapeDevice, ErrnoValuesMapToTapeCodes) {
    const std::vector<std::pair<int, uint32_t>> cases = {
        {ENOENT, kTapeFileNotFound},
        {ENXIO, kTapeFileNotFound},
        {EACCES, kTapeAccessDenied},
        {EBUSY, kTapeSharingViolation},
        {ENOMEDIUM, kTapeNoMediaInDrive},
        {ENOSPC, kTapeEndOfMedia},
        {ENOMEM, kTapeMoreData},
        {ENOTTY, kTapeNotSupported},
        {EIO, kTapeIoDevice},
    };
    for (const auto& [err, code] : cases)
        EXPECT_EQ(ScsiTapeDevice::CodeFromErrno(err), code) << err;
}

// /dev/null opens like a tape node but knows no tape requests. Opening must therefore succeed, and
// the refusal comes from each operation in turn.
TEST(ScsiTapeDevice, ACharacterDeviceThatIsNoTapeRefusesTapeOperations) {
    ScopedEnv env;
    env.Set("ZANTIR_TAPE0", "/dev/null");
    // Starts at 1 so that the 0 checked below must have been written by the open.
    uint32_t error = 1;
    auto device = OpenTapeDevice("\\\\.\\TAPE0", error);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(device->Prepare(TapePrepareOp::kLoad, false), kTapeNotSupported);
    EXPECT_EQ(device->GetStatus(), kTapeNotSupported);
    uint64_t position = 0;
    EXPECT_EQ(device->GetPosition(position), kTapeNotSupported);
    std::vector<char> block(512);
    uint32_t n = 0;
    EXPECT_NE(device->Read(block, n), 0u);  // nothing to read: a mark or an end
    EXPECT_EQ(n, 0u);
}

// Adds two short forms to the fixture, so that a test can check the code, the text and the address
// after each step in a line each.
class TapeImageTest : public mediatest::TapeImageFixture {
  protected:
    // Returns the code of one read and stores the text read in *text.
    static uint32_t ReadText(TapeDevice& device, std::string* text = nullptr, size_t size = 512) {
        std::vector<char> buffer(size);
        uint32_t n = 0;
        const uint32_t rc = device.Read(buffer, n);
        // Going through c_str() ends the text at the first zero byte. A 512-byte block made from
        // "label" comes back as "label", without its padding. A mark delivers no text, so it gives
        // "".
        if (text) *text = std::string(buffer.data(), n).c_str();
        return rc;
    }
    static uint64_t Position(TapeDevice& device) {
        // 99 shows up in a failed comparison if GetPosition returns 0 without storing a position.
        uint64_t p = 99;
        EXPECT_EQ(device.GetPosition(p), 0u);
        return p;
    }
};

// Follows one drive through its ways of refusing: no image at the path, a name that is no device,
// and an image already open. The first two share one code, so a caller can't tell them apart by
// it.
TEST_F(TapeImageTest, OpenFailsForMissingImageAndWhileHeld) {
    env.Set("ZANTIR_TAPE0", folder.File("none.tap"));
    uint32_t error = 0;
    EXPECT_EQ(OpenTapeDevice("\\\\.\\TAPE0", error), nullptr);
    EXPECT_EQ(error, kTapeFileNotFound);
    EXPECT_EQ(OpenTapeDevice("C:\\TAPE0", error), nullptr);
    EXPECT_EQ(error, kTapeFileNotFound);

    // OpenImage also points ZANTIR_TAPE0 at the image it wrote, so the next open by name meets the
    // drive that is held here.
    auto held = OpenImage(TapeImageBuilder().Label().Image());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(OpenTapeDevice("\\\\.\\TAPE0", error), nullptr);
    EXPECT_EQ(error, kTapeSharingViolation);
    // Destroying the device is what gives the drive back; the open below succeeds only after it.
    held.reset();
    EXPECT_NE(OpenTapeDevice("\\\\.\\TAPE0", error), nullptr);
}

// A mark takes an address like a block does: reading it returns its code, yields no text and still
// moves the position on by one. At the end of the image the position stays at 6 however often the
// read is repeated.
TEST_F(TapeImageTest, ReadsRecordsAndMarksCountingPositions) {
    auto device = OpenImage(TapeImageBuilder()
                                .Block("label")
                                .Setmark()
                                .Block("one")
                                .Filemark()
                                .Block("two")
                                .Setmark()
                                .Image());
    ASSERT_NE(device, nullptr);
    struct Step {
        uint32_t rc;
        const char* text;
        uint64_t positionAfter;
    };
    const std::vector<Step> steps = {
        {0, "label", 1},
        {kTapeSetmarkDetected, "", 2},
        {0, "one", 3},
        {kTapeFilemarkDetected, "", 4},
        {0, "two", 5},
        {kTapeSetmarkDetected, "", 6},
        {kTapeNoDataDetected, "", 6},
        {kTapeNoDataDetected, "", 6},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string text;
        // The read must come before the position check, since positionAfter is the address behind
        // the item just read.
        EXPECT_EQ(ReadText(*device, &text), steps[i].rc) << "step " << i;
        EXPECT_EQ(text, steps[i].text) << "step " << i;
        EXPECT_EQ(Position(*device), steps[i].positionAfter) << "step " << i;
    }
}

// The numbers in the layout below are the addresses that the seeks use. The image ends in an
// end-of-medium word, so running off the data gives kTapeEndOfMedia here, where an image that
// simply stops gives kTapeNoDataDetected.
TEST_F(TapeImageTest, PositionsBySpacingAndAbsoluteBlocks) {
    // 0 label, 1 setmark, 2 a, 3 filemark, 4 b, 5 setmark, 6 c, 7 end-of-medium word.
    auto device = OpenImage(TapeImageBuilder()
                                .Block("label")
                                .Setmark()
                                .Block("a")
                                .Filemark()
                                .Block("b")
                                .Setmark()
                                .Block("c")
                                .Word(0xFFFFFFFF)
                                .Image());
    ASSERT_NE(device, nullptr);
    std::string text;
    // Far forward before anything was read, then back.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 6, false), 0u);
    EXPECT_EQ(ReadText(*device, &text), 0u);
    EXPECT_EQ(text, "c");
    // Block 6 was the last one, so this read meets the end-of-medium word at address 7.
    EXPECT_EQ(ReadText(*device), kTapeEndOfMedia);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 4, false), 0u);
    EXPECT_EQ(ReadText(*device, &text), 0u);
    EXPECT_EQ(text, "b");
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 9, false),
              kTapeEndOfMedia);

    // Setmarks are skipped while spacing filemarks until the drive reports them.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kRewind, 0, 0, false), 0u);
    // Two filemarks are asked for and the tape has one, at 3. Spacing passes the setmarks at 1 and
    // 5 without a word and runs on to the end-of-medium word.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 2, false),
              kTapeEndOfMedia);
    TapeDriveSettings settings;
    settings.reportSetmarks = true;
    EXPECT_EQ(device->SetDriveInfo(settings), 0u);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kRewind, 0, 0, false), 0u);
    // With reporting on, the same kind of request stops at the setmark at 1 and leaves the tape
    // behind it, at 2. The next request goes from there over "a" and the filemark at 3 to 4, and
    // the third stops behind the setmark at 5, at 6.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1, false),
              kTapeSetmarkDetected);
    EXPECT_EQ(Position(*device), 2u);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1, false), 0u);
    EXPECT_EQ(Position(*device), 4u);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1, false),
              kTapeSetmarkDetected);
    EXPECT_EQ(Position(*device), 6u);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kRewind, 0, 0, false), 0u);
    // Spacing over setmarks counts those at 1 and 5 and passes the filemark at 3, so it ends at 6.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceSetmarks, 0, 2, false), 0u);
    EXPECT_EQ(Position(*device), 6u);
}

TEST_F(TapeImageTest, AbsoluteBlocksOfALongTapeInAnyOrder) {
    // Far more blocks than the device keeps offsets for, with marks between
    // them: each block holds its own address as text.
    TapeImageBuilder builder;
    // Indexed by address, like the tape itself: entry b tells whether address b holds a filemark
    // or a block.
    std::vector<bool> isMark;
    for (uint64_t b = 0; b < 5000; ++b) {
        // Puts marks at 776, 1553, 2330 and so on. They take addresses but are shorter than
        // blocks, so an offset can't be had by multiplying the address by a block's length.
        if (b % 777 == 776) {
            builder.Filemark();
            isMark.push_back(true);
        } else {
            builder.Block(std::to_string(b));
            isMark.push_back(false);
        }
    }
    auto device = OpenImage(builder.Image());
    ASSERT_NE(device, nullptr);
    // The order jumps far forward and back, steps through neighbours of 1024 and 2048, and
    // includes the mark at 776. A seek that lands one item off reads a different number, or a
    // mark.
    for (uint64_t block : {4999u, 3u, 2048u, 1023u, 1024u, 1025u, 4096u, 0u, 776u, 4999u, 2047u}) {
        SCOPED_TRACE(block);
        ASSERT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, block, false), 0u);
        EXPECT_EQ(Position(*device), block);
        std::string text;
        if (isMark[block]) {
            EXPECT_EQ(ReadText(*device, &text), kTapeFilemarkDetected);
        } else {
            EXPECT_EQ(ReadText(*device, &text), 0u);
            EXPECT_EQ(text, std::to_string(block));
        }
        EXPECT_EQ(Position(*device), block + 1);
    }
    // The address just behind the last item is a valid place to stand, as it is where a reader of
    // the whole tape ends. One further is beyond the data.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 5000, false), 0u);
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 5001, false),
              kTapeNoDataDetected);
}

// Spacing passes runs of data blocks without reading them: it must end where
// reading every record would, whatever stands inside the run, and a seek into
// a run passed so must find each block where it is.
TEST_F(TapeImageTest, SpacingOverLongRunsEndsWhereReadingWould) {
    struct Case {
        const char* what;
        std::vector<uint64_t> runs;  // blocks between filemarks
        // Written at this block of the first run instead of a block (-1: none):
        // 0 a short record, 1 a record flagged bad, 2 an erase gap before the block.
        int oddAt;
        int odd;
    };
    const Case cases[] = {
        {"runs around the skip lengths",
         {7, 8, 9, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097},
         -1,
         0},
        {"a long run", {20000}, -1, 0},
        {"a short record inside", {9000}, 4500, 0},
        {"a record flagged bad inside", {9000}, 2049, 1},
        {"an erase gap inside", {9000}, 7000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapeImageBuilder builder;
        builder.Block("label");
        std::vector<uint64_t> markAt;            // the address of each filemark
        // Grows by one entry for each address written, marks included, so text.size() is the
        // address of the next item. With the label at 0, block b of the first run has address b +
        // 1.
        std::vector<std::string> text{"label"};  // each address's block text ("" for a mark)
        for (size_t r = 0; r < c.runs.size(); ++r) {
            for (uint64_t b = 0; b < c.runs[r]; ++b) {
                const std::string t = std::to_string(text.size());
                if (r == 0 && static_cast<int>(b) == c.oddAt && c.odd == 0) {
                    // Record writes the text without padding. At address 4501 that is 4 bytes and
                    // two length words, 12 bytes instead of 520, so every later item stands 508
                    // bytes earlier than in a run of equal blocks.
                    builder.Record(t);
                } else {
                    // The gap word takes no address, so text gets no entry for it, yet it moves
                    // everything behind it by four bytes.
                    if (r == 0 && static_cast<int>(b) == c.oddAt && c.odd == 2)
                        builder.Word(0xFFFFFFFE);
                    builder.Block(t);
                }
                text.push_back(t);
            }
            builder.Filemark();
            markAt.push_back(text.size());
            text.push_back("");
        }
        std::string image = builder.Image();
        if (c.odd == 1) {
            // The flag on both of the record's length words; every record before
            // it is a block of 512 bytes and its two words.
            const size_t at = static_cast<size_t>(c.oddAt + 1) * 520;
            // The length words are little-endian, so their top byte comes last: at + 3 for the
            // leading word, and at + 4 + 512 + 3 for the trailing one. Changing just one would
            // make the two words differ, which is another kind of damage.
            image[at + 3] = static_cast<char>(image[at + 3] | 0x80);
            image[at + 519] = static_cast<char>(image[at + 519] | 0x80);
        }
        auto device = OpenImage(image);
        ASSERT_NE(device, nullptr);
        for (size_t m = 0; m < markAt.size(); ++m) {
            // Short and flagged records inside the run must not stop the spacing. They matter to a
            // read of that record, not to the count of marks.
            ASSERT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1, false), 0u)
                << m;
            EXPECT_EQ(Position(*device), markAt[m] + 1) << m;
        }
        EXPECT_EQ(device->SetPosition(TapePositionMethod::kSpaceFilemarks, 0, 1, false),
                  kTapeNoDataDetected);
        // Seeks back into what was passed unread, in any order.
        for (uint64_t block : {text.size() - 2, uint64_t{1}, text.size() / 2, uint64_t{1025},
                               uint64_t{4097}, text.size() / 3}) {
            if (block >= text.size() || text[block].empty()) continue;
            SCOPED_TRACE(block);
            ASSERT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, block, false), 0u);
            std::string read;
            const uint32_t rc = ReadText(*device, &read);
            if (c.odd == 1 && static_cast<int>(block) == c.oddAt + 1) {
                EXPECT_EQ(rc, kTapeDataError);
            } else if (c.odd == 0 && static_cast<int>(block) == c.oddAt + 1) {
                // With 9,000 blocks text has 9,002 entries, and half of that is 4501, the short
                // record itself. The drive is in 512-byte mode from the label, so four bytes are
                // refused.
                EXPECT_EQ(rc, kTapeInvalidBlockLength);
            } else {
                EXPECT_EQ(rc, 0u);
                EXPECT_EQ(read, text[block]);
            }
        }
        device.reset();
    }
}

// Damage is found when the tape is read, not when it is opened, so every image must open first. A
// rewind must still work after the error.
TEST_F(TapeImageTest, DamagedImagesReportDataErrors) {
    const std::string good = TapeImageBuilder().Block("label").Image();
    struct Case {
        const char* what;
        std::string image;
    };
    std::string badTrailer = good;
    // Changes the top byte of the trailing length word, so that it no longer agrees with the
    // leading one.
    badTrailer[badTrailer.size() - 1] = 0x11;
    const std::vector<Case> cases = {
        {"cut in the data", good.substr(0, 100)},
        {"cut in the trailer", good.substr(0, good.size() - 2)},
        {"cut in a header word", good + std::string("\x01\x02", 2)},
        {"trailer differs", badTrailer},
        {"length beyond the file", TapeImageBuilder().Word(0x0FFFFFF0).Word(0).Image()},
        {"unknown marker class", TapeImageBuilder().Word(0x70000001).Image()},
        {"record flagged bad",
         TapeImageBuilder().Word(0x80000004).Word(0x41414141).Word(0x80000004).Image()},
    };
    for (const Case& c : cases) {
        auto device = OpenImage(c.image);
        ASSERT_NE(device, nullptr) << c.what;
        // A damaged record is never read as data.
        uint32_t rc = 0;
        // Up to three reads, because the damage may stand behind a good block: in the image cut in
        // a header word the first read succeeds and the second fails. The 4,096-byte buffer keeps
        // a short buffer from being the reason for the error.
        for (int i = 0; i < 3 && rc == 0; ++i) rc = ReadText(*device, nullptr, 4096);
        EXPECT_EQ(rc, kTapeDataError) << c.what;
        EXPECT_EQ(device->SetPosition(TapePositionMethod::kRewind, 0, 0, false), 0u);
        // None of these images holds a setmark, so success would mean the damage was passed as if
        // it were one. The code itself is left open.
        EXPECT_NE(device->SetPosition(TapePositionMethod::kSpaceSetmarks, 0, 1, false), 0u)
            << c.what;
        device.reset();
    }
}

// The block size starts as the first record's length, and while it isn't 0 a record of another
// length is refused. A block size of 0 accepts records of any length that fits the buffer.
TEST_F(TapeImageTest, BlockSizeRulesOfReads) {
    auto device = OpenImage(TapeImageBuilder(1024).Block("label").Record("short").Image());
    ASSERT_NE(device, nullptr);
    TapeMediaInfo media;
    ASSERT_EQ(device->GetMediaInfo(media), 0u);
    EXPECT_EQ(media.blockSize, 1024u);  // the first record's length
    // The record is passed even though it didn't fit: the next read meets the five-byte record,
    // not the rest of this one.
    EXPECT_EQ(ReadText(*device, nullptr, 512), kTapeMoreData);
    EXPECT_EQ(ReadText(*device, nullptr, 1024),
              kTapeInvalidBlockLength);  // 5 bytes in 1,024-byte mode
    EXPECT_EQ(device->SetMediaBlockSize(0), 0u);
    // The refused read above had moved on too, so the short record is sought again by its address.
    EXPECT_EQ(device->SetPosition(TapePositionMethod::kAbsoluteBlock, 0, 1, false), 0u);
    std::string text;
    EXPECT_EQ(ReadText(*device, &text, 1024), 0u);
    EXPECT_EQ(text, "short");
}

// Each Prepare or GetStatus takes the next code from its own list, and when the list is used up
// the call succeeds. The blank after a comma and the line without an equals sign must do no harm.
TEST_F(TapeImageTest, SidecarSetsWhatTheDriveReports) {
    auto device =
        OpenImage(TapeImageBuilder().Label().Image(),
                  "load=1110, 1111,1112\nstatus=1111\nblock_size=0\nreport_setmarks=1\nnoise\n");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Prepare(TapePrepareOp::kLoad, false), kTapeMediaChanged);
    EXPECT_EQ(device->Prepare(TapePrepareOp::kLoad, false), kTapeBusReset);
    EXPECT_EQ(device->Prepare(TapePrepareOp::kLoad, false), kTapeNoMediaInDrive);
    EXPECT_EQ(device->Prepare(TapePrepareOp::kLoad, false), 0u);
    EXPECT_EQ(device->GetStatus(), kTapeBusReset);
    EXPECT_EQ(device->GetStatus(), 0u);
    TapeMediaInfo media;
    ASSERT_EQ(device->GetMediaInfo(media), 0u);
    // The sidecar's 0 wins over the size that would be taken from the first record.
    EXPECT_EQ(media.blockSize, 0u);
    TapeDriveInfo drive;
    ASSERT_EQ(device->GetDriveInfo(drive), 0u);
    EXPECT_TRUE(drive.reportSetmarks);
    EXPECT_NE(drive.featuresHigh & TAPE_DRIVE_SETMARKS, 0u);
}

}  // namespace
