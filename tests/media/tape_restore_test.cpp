// Restoring from tape: block arithmetic, replacing files whole, the copies
// list, unknown dates, whole backups file by file, and hostile tapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "media/tape_drive.h"
#include "platform/case_fold.h"
#include "platform/files.h"
#include "tape_image_builder.h"
#include "tests/support/fault_env.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace media;
using mediatest::TapeImageBuilder;
using testsupport::ReadAll;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// The image and the restored files live in separate folders, so Names() lists exactly what a
// restore left behind, any temporary file included.
class TapeRestoreTest : public ::testing::Test {
  protected:
    // Opens and prepares drive 0 on the image and reads its catalog of kind.
    std::unique_ptr<CTapeDrive> Drive(const TapeImageBuilder& image,
                                      TapeBackupKind kind = kFullBackup, std::string_view file = "",
                                      const std::vector<std::string>* list = nullptr) {
        // Writes the image anew on each call, so a test can open the same tape again. The checks
        // here don't stop the test: a drive is returned even when a step failed. An earlier drive
        // must be gone first, as two can't hold the device at once.
        env.Set("ZANTIR_TAPE0", tapes.Write("tape.tap", image.Image()));
        auto drive = std::make_unique<CTapeDrive>("\\\\.\\TAPE0");
        EXPECT_EQ(drive->Open(), 0u);
        EXPECT_EQ(drive->Prepare(), 0u);
        EXPECT_EQ(drive->ReadCatalog(kind, file, list), 0u);
        return drive;
    }
    static uint64_t Position(CTapeDrive& drive) {
        uint64_t p = 0;
        EXPECT_EQ(drive.m_hDevice->GetPosition(p), 0u);
        return p;
    }
    // Returns the names in the database folder.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(db.Path()))
            names.push_back(e.path().filename());
        // A directory is listed in no fixed order, so the names are sorted to be compared with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder tapes;
    TempFolder db;
    ScopedEnv env;
};

// A file of s bytes takes s / 512 + 1 data blocks, rounded down: 1000 gives 2, 511 gives 1. A size
// that is a multiple of 512 gets one block more than its bytes need, so 1024 gives 3 and an empty
// file still gives 1.
TEST_F(TapeRestoreTest, ReadsSizeOverBPlusOneDataBlocks) {
    struct Case {
        size_t size;
        uint64_t dataBlocks;
    };
    for (const Case& c : {Case{1000, 2}, Case{1024, 3}, Case{0, 1}, Case{511, 1}, Case{512, 2}}) {
        std::string content(c.size, '\0');
        // The pattern repeats every 23 bytes, which doesn't divide 512, so neighbouring blocks
        // differ and a block repeated or out of order would show.
        for (size_t i = 0; i < c.size; ++i) content[i] = static_cast<char>('a' + i % 23);
        const std::string target = db.File("usr1.zan");
        TapeImageBuilder tape;
        tape.Label().BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0);
        // Taken after the backup header and before the file, so it is the address of the file's
        // header block. For 1000 bytes the tape must end at header + 4: one header, two data
        // blocks and the setmark.
        const uint64_t header = tape.NextBlock();
        tape.File(target, content).Setmark();
        auto drive = Drive(tape, kDataFileBackup, target);
        ASSERT_EQ(drive->m_arrDates.size(), 1u);
        // For this kind RestoreBackup finds the backup and restores its file in one call. The date
        // is matched as text against the catalog, so it has to be written without leading zeros.
        EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), 0u) << c.size;
        EXPECT_EQ(ReadAll(target), content) << c.size;
        // The header, the data blocks, and the setmark after them, read to see
        // whether a sum block stands there.
        EXPECT_EQ(Position(*drive), header + 1 + c.dataBlocks + 1) << c.size;
    }
}

// The old file is far longer than the three bytes that replace it, so anything left of the old
// content would show behind "new".
TEST_F(TapeRestoreTest, ReplacesAnExistingFileOfAnySize) {
    const std::string target = db.Write("sys1.zan", std::string(5000, 'o'));
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0).File(target, "new").Setmark();
    auto drive = Drive(tape, kDataFileBackup, target);
    EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), 0u);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"sys1.zan"}));
}

// A restore needs room for a second copy beside the file it replaces; on a
// disk without it an existing file is written over in place, when the disk
// can hold the restored file there.
TEST_F(TapeRestoreTest, ADiskWithoutRoomBesideTheFileRestoresInPlace) {
    using testsupport::EnvCall;
    std::string content;
    for (int i = 0; i < 5000; ++i) content += static_cast<char>('A' + i % 26);
    const std::string target = db.File("sys1.zan");
    struct Case {
        const char* what;
        std::optional<size_t> oldSize;  // nullopt: no file there
        uint64_t free;                  // bytes free in the database folder
        unsigned failInPlaceWrite;      // the write over the file that fails (0: none)
        uint32_t code;
        const char* after;  // "new", "old", "cut" or "none"
    };
    // The 5,000 bytes never fit beside the old file in 1,000 free ones. In place, the old file's
    // own space counts as well: 4000 + 1000 is just enough, while 100 + 1000 is not, and then the
    // old file must stay untouched. 112 is the code for a full disk.
    const Case cases[] = {
        {"an old file of the same length", 5000, 1000, 0, 0, "new"},
        {"an old file a little shorter", 4000, 1000, 0, 0, "new"},
        {"an old file too short to make room", 100, 1000, 0, 112, "old"},
        {"no old file", std::nullopt, 1000, 0, 112, "none"},
        {"the disk fills in place too", 5000, 1000, 2, 112, "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left a file here, and the case without an old file needs the
        // path to be free.
        std::filesystem::remove(target);
        const std::string old = c.oldSize ? std::string(*c.oldSize, 'o') : std::string();
        if (c.oldSize) db.Write("sys1.zan", old);
        TapeImageBuilder tape;
        tape.Label()
            .BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0)
            .File(target, content)
            .Setmark();
        auto drive = Drive(tape, kDataFileBackup, target);
        // Set up after Drive has written the image and read the catalog, so that the limits bear
        // on the restore alone. The free space is set for the database folder.
        testsupport::FaultEnv full;
        full.SetFreeSpace(c.free, db.Path());
        // Makes the chosen write to the target itself fail with ENOSPC, although the free space
        // had promised enough room.
        if (c.failInPlaceWrite != 0)
            full.Inject({EnvCall::kWrite, ENOSPC, target, c.failInPlaceWrite, 0});

        EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), c.code);
        const std::string after = c.after;
        if (after == "new") {
            EXPECT_EQ(ReadAll(target), content);
        }
        if (after == "old") {
            EXPECT_EQ(ReadAll(target), old);
        }
        if (after == "cut") {
            // Once writing in place has begun the old content can't be had back. The test asks
            // only that the error is reported and that the file is shorter than a whole one.
            EXPECT_LT(ReadAll(target).size(), content.size());
        }
        EXPECT_EQ(Names(), after == "none" ? std::vector<std::string>{}
                                           : std::vector<std::string>{"sys1.zan"})
            << "no temporary file is left";
    }
}

// Without room beside the file, a file on a tape with sums is read through
// and checked first: only a whole one goes in place, read again; a damaged
// one leaves the old file as it was, though writing in place would have fit.
TEST_F(TapeRestoreTest, ADiskWithoutRoomWritesInPlaceOnlyAFileFoundWhole) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += static_cast<char>('a' + i % 19);
    std::string damaged = content;
    damaged[2600] = '!';
    const std::string target = db.File("sys1.zan");
    // Old and new file are both 5,000 bytes, so by size alone each case could be written in place.
    // What decides is the check of the tape's data against its sum block.
    struct Case {
        const char* what;
        std::string onTape;  // the data on tape; its sum block is content's
        bool brokenSumBlock;
        uint32_t code;
        bool replaced;
    };
    const Case cases[] = {
        {"a whole file", content, false, 0, true},
        {"a byte changed in the second block", damaged, false, kTapeCopyDamaged, false},
        {"a sum block that is none", content, true, kTapeCopyDamaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old(5000, 'o');
        // Written again for each case, because the first one replaces it.
        db.Write("sys1.zan", old);
        TapeImageBuilder tape;
        tape.Label()
            .BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0)
            .File(target, c.onTape)
            .Sum(content.size(), TapeImageBuilder::Crc(content), c.brokenSumBlock)
            .Setmark();
        auto drive = Drive(tape, kDataFileBackup, target);
        testsupport::FaultEnv full;
        full.SetFreeSpace(1000, db.Path());

        EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), c.code);
        EXPECT_EQ(ReadAll(target), c.replaced ? content : old);
        // A sum block was found in every case, even the broken one, so no file counts as
        // unchecked. That count is for files that carry no sum.
        EXPECT_EQ(drive->m_nUncheckedFiles, 0u);
        EXPECT_EQ(Names(), std::vector<std::string>{"sys1.zan"}) << "no temporary file is left";
    }
}

// The file goes to the path recorded on tape, here ctl2, and from there to the other paths in the
// list, but only if the list names ctl2 itself. Copies that don't exist yet, such as ctl3, are
// created.
TEST_F(TapeRestoreTest, CopiesListSpreadsTheRestoredControlFile) {
    const std::string ctl1 = db.Write("ctl1.zan", "old1");
    const std::string ctl2 = db.File("ctl2.zan");
    const std::string ctl3 = db.File("ctl3.zan");
    // Differs from ctl2 in case only. It must count as the same file, and the expected names show
    // that no second file in the list's spelling appears beside it.
    const std::string ctl2Upper = db.File("CTL2.zan");
    struct Case {
        const char* what;
        std::vector<std::string> copies;
        std::vector<std::string> expectedNames;
        bool ctl1Copied;
    };
    const std::vector<Case> cases = {
        {"all three", {ctl1, ctl2, ctl3}, {"ctl1.zan", "ctl2.zan", "ctl3.zan"}, true},
        {"same path in another case",
         {ctl1, ctl2Upper, ctl3},
         {"ctl1.zan", "ctl2.zan", "ctl3.zan"},
         true},
        {"path not in the list", {ctl1, ctl3}, {"ctl1.zan", "ctl2.zan"}, false},
    };
    for (const Case& c : cases) {
        // Each case starts with the old ctl1 alone, so a copy made by the case before can't pass
        // for one made now.
        std::filesystem::remove(ctl2);
        std::filesystem::remove(ctl3);
        db.Write("ctl1.zan", "old1");
        TapeImageBuilder tape;
        tape.Label()
            .BackupHeader(kControlFileBackup, 2001, 1, 1, 0, 0, 0)
            .File(ctl2, "control")
            .Setmark();
        auto drive = Drive(tape, kControlFileBackup, "", &c.copies);
        EXPECT_EQ(drive->RestoreBackup(kControlFileBackup, "2001-1-1,0:0:0", &c.copies), 0u)
            << c.what;
        EXPECT_EQ(ReadAll(ctl2), "control") << c.what;
        // Without ctl2 in its list the third case copies nothing: ctl1 keeps its old text and ctl3
        // isn't created.
        EXPECT_EQ(ReadAll(ctl1), c.ctl1Copied ? "control" : "old1") << c.what;
        EXPECT_EQ(Names(), c.expectedNames) << c.what;
    }
}

TEST_F(TapeRestoreTest, UnknownDateGives232AndLeavesTheTape) {
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0).File(db.File("a"), "a").Setmark();
    auto drive = Drive(tape);
    const uint64_t before = Position(*drive);
    // This is the same day as the one on tape, but with leading zeros it is a different text and
    // isn't found.
    EXPECT_EQ(drive->RestoreBackup(kFullBackup, "2001-01-01,0:0:0", nullptr), kTapeDateNotListed);
    EXPECT_EQ(drive->RestoreBackup(kFullBackup, "", nullptr), kTapeDateNotListed);
    // The date is looked up before the drive is moved, so a wrong one costs the caller neither the
    // position nor a file.
    EXPECT_EQ(Position(*drive), before);
    EXPECT_TRUE(Names().empty());
}

// A date alone can't tell two backups of the same second apart. Both are listed, in tape order,
// and the lookup takes the first match.
TEST_F(TapeRestoreTest, EqualDatesRestoreTheFirstListed) {
    TapeImageBuilder tape;
    tape.Label();
    for (const char* content : {"first", "second"}) {
        tape.BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0)
            .File(db.File("a"), content)
            .Setmark();
    }
    auto drive = Drive(tape, kDataFileBackup, db.File("a"));
    ASSERT_EQ(drive->m_arrDates.size(), 2u);
    EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), 0u);
    EXPECT_EQ(ReadAll(db.File("a")), "first");
}

// For a full backup RestoreBackup only moves to the first file, and each RestoreNextFile then
// restores one. A filemark behind a file means that more follow; the setmark sets end, which is
// why the backup of 2002 is not touched.
TEST_F(TapeRestoreTest, WholeBackupFileByFileUntilTheEndFlag) {
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
    tape.File(db.File("a"), "A").Filemark().File(db.File("b"), std::string(700, 'B')).Filemark();
    tape.File(db.File("ctl1"), "C").Setmark();
    tape.BackupHeader(kFullBackup, 2002, 1, 1, 0, 0, 0).File(db.File("later"), "L").Setmark();
    auto drive = Drive(tape);
    const std::vector<std::string> ctl = {db.File("ctl1"), db.File("ctl2")};
    ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", &ctl), 0u);
    std::vector<std::pair<uint32_t, bool>> results;
    bool end = false;
    while (!end) {
        const uint32_t rc = drive->RestoreNextFile(end, &ctl);
        results.emplace_back(rc, end);
        // Stops the loop if end is never set.
        ASSERT_LT(results.size(), 10u);
    }
    EXPECT_EQ(results, (std::vector<std::pair<uint32_t, bool>>{{0, false}, {0, false}, {0, true}}));
    // "later" belongs to the second backup and must not appear, while ctl2 is on no tape and comes
    // from the copies list.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "ctl1", "ctl2"}));
    EXPECT_EQ(ReadAll(db.File("b")), std::string(700, 'B'));
    EXPECT_EQ(ReadAll(db.File("ctl2")), "C");
}

// A tape written with checksums: each file's data is followed by its sum
// block, and a file replaces its target only when it matches it.
TEST_F(TapeRestoreTest, ASummedFileReplacesItsTargetOnlyWhenItMatches) {
    // 1,300 bytes fill two blocks and 276 bytes of a third, so there is a middle block to damage.
    std::string content(1300, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
    std::string flipped = content;
    flipped[700] ^= 0x04;  // one bit, in the middle of the second block
    const uint32_t crc = TapeImageBuilder::Crc(content);
    const std::string cut = content.substr(0, 1024);
    // file writes the file in its damaged or whole form, header included; result is the code
    // expected from the restore, and unchecked the number of files taken without a sum.
    struct Case {
        const char* what;
        std::function<void(TapeImageBuilder&, const std::string&)> file;
        uint32_t result;
        uint32_t unchecked;
    };
    const Case cases[] = {
        {"whole and right",
         [&](TapeImageBuilder& t, const std::string& p) { t.SummedFile(p, content); }, 0, 0},
        {"a byte flipped in the data",
         [&](TapeImageBuilder& t, const std::string& p) {
             t.File(p, flipped).Sum(content.size(), crc);
         },
         kTapeCopyDamaged, 0},
        {"a data block replaced by one of the same length",
         [&](TapeImageBuilder& t, const std::string& p) {
             // The header, the size and the number of blocks are all as they should be, so nothing
             // but the checksum can tell that the middle block is a foreign one.
             t.FileHeader(p, static_cast<uint32_t>(content.size()))
                 .Block(content.substr(0, 512))
                 .Block(std::string(512, 'x'))
                 .Block(content.substr(1024))
                 .Sum(content.size(), crc);
         },
         kTapeCopyDamaged, 0},
        {"cut short, header and all",
         [&](TapeImageBuilder& t, const std::string& p) {
             // Header and data agree on 1,024 bytes, so the file looks complete by itself. The sum
             // block still speaks of 1,300 bytes, and that gives the cut away.
             t.File(p, cut).Sum(content.size(), crc);
         },
         kTapeCopyDamaged, 0},
        {"its sum block damaged",
         [&](TapeImageBuilder& t, const std::string& p) {
             t.File(p, content).Sum(content.size(), crc, true);
         },
         kTapeCopyDamaged, 0},
        {"a data block where the mark should be",
         [&](TapeImageBuilder& t, const std::string& p) { t.File(p, content).Block("more"); },
         kTapeCopyDamaged, 0},
        {"written before checksums",
         [&](TapeImageBuilder& t, const std::string& p) { t.File(p, content); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = db.Write("usr1.zan", "the old file");
        TapeImageBuilder tape;
        tape.Label().BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0);
        c.file(tape, target);
        tape.Setmark();
        auto drive = Drive(tape, kDataFileBackup, target);
        ASSERT_EQ(drive->m_arrDates.size(), 1u);
        EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), c.result);
        // Any result but 0 must leave the old file as it was. The file without a sum block is
        // restored all the same and is merely counted.
        EXPECT_EQ(ReadAll(target), c.result == 0 ? content : "the old file");
        EXPECT_EQ(Names(), std::vector<std::string>{"usr1.zan"}) << "a temporary file was left";
        // The name is kept after a failure too, so a caller can say which file was damaged.
        EXPECT_EQ(drive->m_strLastFile, target);
        EXPECT_EQ(drive->m_nUncheckedFiles, c.unchecked);
    }
}

// Summed and unsummed backups on one tape: the catalog scan and a whole
// backup's restore pass every file's sum block or mark alike.
TEST_F(TapeRestoreTest, SumBlocksAreSkippedByTheScanAndByWholeBackups) {
    const std::vector<std::string> ctl = {db.File("ctl1"), db.File("ctl2")};
    for (const bool summed : {true, false}) {
        SCOPED_TRACE(summed ? "with sums" : "without sums");
        // Writes a file with or without its sum block and hands back the builder, so that the mark
        // can be chained on in both forms.
        const auto file = [&](TapeImageBuilder& t, const std::string& path,
                              const std::string& content) -> TapeImageBuilder& {
            return summed ? t.SummedFile(path, content) : t.File(path, content);
        };
        TapeImageBuilder tape;
        tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
        file(tape, db.File("a"), "A").Filemark();
        // 1,024 bytes take three data blocks, as a multiple of 512 does, and the sum block comes
        // after the third. Skipping one block too few or too many would miss the mark.
        file(tape, db.File("b"), std::string(1024, 'B')).Filemark();
        file(tape, db.File("ctl1"), "C").Setmark();
        tape.BackupHeader(kFullBackup, 2002, 1, 1, 0, 0, 0);
        file(tape, db.File("later"), "L").Setmark();

        // Looking for one data file also searches full backups. Only the 2001 backup holds "b", so
        // only its date is listed, though the scan has to pass every file on the way.
        auto search = Drive(tape, kDataFileBackup, db.File("b"));
        EXPECT_EQ(search->m_arrDates, std::vector<std::string>{"2001-1-1,0:0:0"});
        search.reset();  // the drive is held by one object at a time
        auto drive = Drive(tape);
        ASSERT_EQ(drive->m_arrDates.size(), 2u);
        ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", &ctl), 0u);
        std::vector<std::pair<uint32_t, bool>> results;
        bool end = false;
        while (!end && results.size() < 10) {
            const uint32_t rc = drive->RestoreNextFile(end, &ctl);
            results.emplace_back(rc, end);
        }
        EXPECT_EQ(results,
                  (std::vector<std::pair<uint32_t, bool>>{{0, false}, {0, false}, {0, true}}));
        EXPECT_EQ(ReadAll(db.File("b")), std::string(1024, 'B'));
        EXPECT_EQ(ReadAll(db.File("ctl2")), "C");
        // The count adds up over the backup's three files. Copying ctl1 to ctl2 adds nothing to
        // it.
        EXPECT_EQ(drive->m_nUncheckedFiles, summed ? 0u : 3u);
        // The tape stands at the next backup, which restores as well.
        ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2002-1-1,0:0:0", nullptr), 0u);
        EXPECT_EQ(drive->RestoreNextFile(end, nullptr), 0u);
        EXPECT_TRUE(end);
        EXPECT_EQ(ReadAll(db.File("later")), "L");
        // Empties the folder, so that the pass without sums can't succeed on files left by the
        // pass with them.
        for (const char* name : {"a", "b", "ctl1", "ctl2", "later"})
            std::filesystem::remove(db.File(name));
    }
}

// The hook gets the bytes done and the file's size after each piece of at most 1 MiB, starting
// again with each file. The empty file has no piece and so causes no call.
TEST_F(TapeRestoreTest, ProgressHookFollowsEachFileUpToItsSize) {
    const size_t big = (5 << 19) + 77;  // two and a half MiB and a bit: three pieces
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
    tape.File(db.File("big"), std::string(big, 'g')).Filemark().File(db.File("empty"), "");
    tape.Filemark().File(db.File("small"), std::string(700, 's')).Setmark();
    auto drive = Drive(tape);
    std::vector<std::pair<uint64_t, uint64_t>> told;
    drive->m_fnProgress = [&](uint64_t done, uint64_t size) { told.emplace_back(done, size); };
    ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", nullptr), 0u);
    bool end = false;
    while (!end) ASSERT_EQ(drive->RestoreNextFile(end, nullptr), 0u);
    // The last call for a file has both numbers equal, also when its last piece is short: 2 MiB is
    // followed by the full size. The 700 bytes of the small file come in a single call.
    EXPECT_EQ(told, (std::vector<std::pair<uint64_t, uint64_t>>{
                        {1 << 20, big}, {2 << 20, big}, {big, big}, {700, 700}}));
    EXPECT_EQ(ReadAll(db.File("big")), std::string(big, 'g'));
}

// The path on tape is only a proposal once the hook is set. The path it returns is the one
// written, and nullopt refuses the file, which ends the backup with kTapeInvalidData.
TEST_F(TapeRestoreTest, TargetHookMapsOrRefusesTheRecordedPath) {
    const std::string ctl1 = db.Write("ctl1", "old1");
    const std::string ctl2 = db.Write("ctl2", "old2");
    const std::string victim = db.Write("victim", "keep");
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
    tape.File(db.File("CTL2"), "control").Filemark().File(victim, "hostile").Setmark();
    auto drive = Drive(tape);
    std::vector<std::string> asked;
    // Only the control files, in their list's spelling, whatever the tape's case.
    const std::vector<std::string> ctl = {ctl1, ctl2};
    // Returns the list's own spelling instead of the recorded one, so the tape's "CTL2" goes to
    // the existing ctl2 and no new file of that name is created.
    drive->m_fnTarget = [&](const std::string& recorded) -> std::optional<std::string> {
        asked.push_back(recorded);
        for (const std::string& c : ctl)
            if (platform::EqualsNoCase(c, recorded)) return c;
        return std::nullopt;
    };
    ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", nullptr), 0u);
    bool end = false;
    EXPECT_EQ(drive->RestoreNextFile(end, &ctl), 0u);
    EXPECT_FALSE(end);
    EXPECT_EQ(drive->RestoreNextFile(end, &ctl), platform::kTapeInvalidData);
    EXPECT_TRUE(end);
    // The hook sees the path as recorded, before any mapping, and once per file.
    EXPECT_EQ(asked, (std::vector<std::string>{db.File("CTL2"), victim}));
    EXPECT_EQ(ReadAll(ctl2), "control");
    EXPECT_EQ(ReadAll(ctl1), "control");  // the copies list compares the mapped path
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_EQ(Names(), (std::vector<std::string>{"ctl1", "ctl2", "victim"}));
}

// The header promises 2,000 bytes but a filemark comes after 600. The mark's code is returned as
// the error, and end is set so that the caller doesn't go on to "c" from a place in the middle of
// a damaged file.
TEST_F(TapeRestoreTest, ReadErrorMidFileEndsAndLeavesTheOldFileWhole) {
    const std::string b = db.Write("b", "old b");
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
    tape.File(db.File("a"), "A").Filemark().FileHeader(b, 2000).Data(std::string(600, 'x'));
    tape.Filemark().File(db.File("c"), "C").Setmark();  // b's data stop short at a filemark
    auto drive = Drive(tape);
    ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", nullptr), 0u);
    bool end = false;
    EXPECT_EQ(drive->RestoreNextFile(end, nullptr), 0u);
    EXPECT_FALSE(end);
    EXPECT_EQ(drive->RestoreNextFile(end, nullptr), platform::kTapeFilemarkDetected);
    EXPECT_TRUE(end);
    EXPECT_EQ(ReadAll(b), "old b");
    // "a" was finished before the error and stays; "c" was never reached.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TapeRestoreTest, ABadSectorInTheMiddleOfAFileLeavesTheOldFileWhole) {
    const std::string target = db.Write("usr1.zan", "old usr1");
    std::string content;
    // Larger than the drive's read cache, so that the restore reads the image again.
    for (int i = 0; i < 3 << 20; ++i) content += static_cast<char>('a' + i % 26);
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0).File(target, content).Setmark();
    testsupport::FaultEnv bad;  // before the drive opens the image, so that it knows its reads
    auto drive = Drive(tape, kDataFileBackup, target);
    // Half-way through the file's data on the image, past its header block.
    const size_t header = tape.Image().find(target + std::string(1, '\0'));
    ASSERT_NE(header, std::string::npos);
    bad.BadSector(tapes.File("tape.tap"), header + 512 + content.size() / 2, 512);
    EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr),
              platform::kTapeDataError);
    // Proves that the restore really met the bad sector. Had the data come from the cache, the
    // test would say nothing about read errors.
    EXPECT_NE(bad.Failures(), 0u);
    EXPECT_EQ(ReadAll(target), "old usr1");
    EXPECT_EQ(Names(), (std::vector<std::string>{"usr1.zan"}));
    bad.Heal();
    drive.reset();  // a drive serves one user at a time
    auto again = Drive(tape, kDataFileBackup, target);
    // The failed restore did no lasting harm: with the sector readable again, the same tape
    // replaces the file.
    EXPECT_EQ(again->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), 0u);
    // Compared inside EXPECT_TRUE so that a failure doesn't print two strings of 3 MiB.
    EXPECT_TRUE(ReadAll(target) == content);
}

TEST_F(TapeRestoreTest, ImageCutInTheDataLeavesTheOldFileWhole) {
    // A catalog read over such a tape fails, so the address is given here.
    const std::string victim = db.Write("victim", "keep");
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0);
    const uint64_t header = tape.NextBlock();
    // 600 bytes take two data blocks. The first is whole; the second announces 512 bytes, and the
    // filler words supply them.
    tape.FileHeader(victim, 600).Block(std::string(512, 'x')).Word(512);
    // 150 words are 600 bytes, enough for the 512 of data and the word behind them. That word
    // reads 0x42424242 where the trailing length should repeat 512, so the record counts as
    // damaged.
    for (int i = 0; i < 150; ++i) tape.Word(0x42424242);
    env.Set("ZANTIR_TAPE0", tapes.Write("tape.tap", tape.Image()));
    CTapeDrive drive("\\\\.\\TAPE0");
    ASSERT_EQ(drive.Open(), 0u);
    ASSERT_EQ(drive.Prepare(), 0u);
    // The three arrays belong together by index: the date, and the low and high halves of the
    // address of the file's header block. They must be of equal length, as the place of the date
    // found picks the address.
    drive.m_arrDates = {"2001-1-1,0:0:0"};
    drive.m_arrBlockLow = {static_cast<uint32_t>(header)};
    drive.m_arrBlockHigh = {0};
    EXPECT_EQ(drive.RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr),
              platform::kTapeDataError);
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_EQ(Names(), (std::vector<std::string>{"victim"}));
}

// A header is checked before its file is created. The path must end within 260 bytes, must not be
// empty and must be absolute, and a size that the tape can't hold is refused at once instead of
// being read towards.
TEST_F(TapeRestoreTest, HostileHeadersWriteNothing) {
    const std::string victim = db.Write("victim", "keep");
    struct Case {
        const char* what;
        std::function<void(TapeImageBuilder&)> file;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"no zero byte within 260 bytes",
         [](TapeImageBuilder& t) { t.Block(std::string(512, 'p')).Data(""); },
         platform::kTapeInvalidData},
        {"empty path", [](TapeImageBuilder& t) { t.FileHeader("", 0).Data(""); },
         platform::kTapeInvalidData},
        {"relative path", [](TapeImageBuilder& t) { t.FileHeader("victim", 1).Data("x"); },
         platform::kTapeInvalidData},
        {"size beyond the tape",
         [&](TapeImageBuilder& t) { t.FileHeader(victim, 0xFFFFFFF0u).Data("x"); },
         platform::kTapeInvalidData},
        {"size beyond the data",
         [&](TapeImageBuilder& t) {
             // 900 bytes need two data blocks and the tape has one before the setmark. The next
             // backup holds blocks for the same path, so a restore that read on past the mark
             // would fill the file with them.
             t.FileHeader(victim, 900).Data("short").Setmark();
             t.BackupHeader(kFullBackup, 2002, 1, 1, 0, 0, 0)
                 .File(victim, std::string(2000, 'o'))
                 .Setmark();
         },
         platform::kTapeSetmarkDetected},
        {"folder that does not exist", [&](TapeImageBuilder& t) { t.File(db.File("none/x"), "x"); },
         2},
    };
    for (const Case& c : cases) {
        TapeImageBuilder tape;
        tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
        c.file(tape);
        auto drive = Drive(tape);
        // Succeeds even for these tapes, because for a full backup it only positions the drive.
        // The header is read and judged by RestoreNextFile.
        ASSERT_EQ(drive->RestoreBackup(kFullBackup, "2001-1-1,0:0:0", nullptr), 0u) << c.what;
        bool end = false;
        EXPECT_EQ(drive->RestoreNextFile(end, nullptr), c.expected) << c.what;
        // Every one of these errors ends the backup, so a loop that runs until end is set can't go
        // round for ever.
        EXPECT_TRUE(end);
        EXPECT_EQ(ReadAll(victim), "keep") << c.what;
        EXPECT_EQ(Names(), (std::vector<std::string>{"victim"})) << c.what;
    }
}

// File errors reach the caller as the platform's codes, never as bare errno
// values that would read as tape codes (EACCES is 13, a block outside the layout).
TEST_F(TapeRestoreTest, FileErrorsComeBackAsThePlatformsCodes) {
    struct Case {
        const char* what;
        std::string target;
        uint32_t code;
    };
    std::filesystem::create_directory(db.File("folder"));
    const std::vector<Case> cases = {
        {"target folder missing", db.File("missing/sys1.zan"), 2},
        {"target is a folder", db.File("folder"), 5},
    };
    for (const Case& c : cases) {
        TapeImageBuilder tape;
        tape.Label()
            .BackupHeader(kDataFileBackup, 2001, 1, 1, 0, 0, 0)
            .File(c.target, "data")
            .Setmark();
        auto drive = Drive(tape, kDataFileBackup, c.target);
        EXPECT_EQ(drive->RestoreBackup(kDataFileBackup, "2001-1-1,0:0:0", nullptr), c.code)
            << c.what;
    }
    // The folder must be neither removed nor replaced by the file, and no temporary file may be
    // left beside it.
    EXPECT_TRUE(std::filesystem::is_directory(db.File("folder")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"folder"}));
}

// Several errno values share a code: EACCES and EPERM give 5, a full disk and a used-up quota both
// give 112. A path through something that is no folder gives 3, apart from the 2 of a name not
// found, and 0 stays 0.
TEST(FileErrorCodeTest, ErrnoValuesMapToPlatformCodes) {
    const std::vector<std::pair<int, uint32_t>> cases = {
        {0, 0},      {ENOENT, 2},   {ENOTDIR, 3},  {EACCES, 5}, {EPERM, 5},
        {EROFS, 19}, {ENOSPC, 112}, {EDQUOT, 112}, {EIO, 1117}, {EMFILE, 1117},
    };
    for (const auto& [err, code] : cases) EXPECT_EQ(platform::FileErrorCode(err), code) << err;
}

}  // namespace
