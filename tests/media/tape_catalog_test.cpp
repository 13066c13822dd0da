// CTapeDrive::ReadCatalog on tape images: direct listing, search by data
// file and by control-file list, skipped kinds, and scans that fail.
#include <gtest/gtest.h>

#include "media/tape_drive.h"
#include "tape_image_builder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace media;
using mediatest::TapeImageBuilder;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// Tests build a tape image in memory, note the block addresses they expect with NextBlock() on the
// way, and read the image back through a CTapeDrive. The image goes to a file named by
// ZANTIR_TAPE0, which has to be set before the drive opens. ReadCatalog leaves its result in three
// parallel arrays of the drive, and Listed folds them into pairs of date and address for one
// comparison.
class TapeCatalogTest : public ::testing::Test {
  protected:
    // Opens and prepares drive 0 on the image.
    std::unique_ptr<CTapeDrive> Drive(const TapeImageBuilder& image) {
        env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", image.Image()));
        auto drive = std::make_unique<CTapeDrive>("\\\\.\\tape0");
        // EXPECT rather than ASSERT, because the fatal form can only be used in a function
        // returning void. A failed Open therefore still runs on into Prepare.
        EXPECT_EQ(drive->Open(), 0u);
        EXPECT_EQ(drive->Prepare(), 0u);
        return drive;
    }
    static std::vector<std::pair<std::string, uint64_t>> Listed(const CTapeDrive& drive) {
        // The arrays are matched by index, so a difference in length would pair a date with the
        // wrong address or read past an end.
        EXPECT_EQ(drive.m_arrDates.size(), drive.m_arrBlockLow.size());
        EXPECT_EQ(drive.m_arrDates.size(), drive.m_arrBlockHigh.size());
        std::vector<std::pair<std::string, uint64_t>> listed;
        for (size_t i = 0; i < drive.m_arrDates.size(); ++i) {
            // The cast comes before the shift so that the high half is moved within 64 bits: high
            // 1 and low 2 give 4294967298.
            listed.emplace_back(
                drive.m_arrDates[i],
                static_cast<uint64_t>(drive.m_arrBlockHigh[i]) << 32 | drive.m_arrBlockLow[i]);
        }
        return listed;
    }

    // Members are destroyed in reverse order, so env goes first, while the image its variable
    // names still exists.
    TempFolder folder;
    ScopedEnv env;
};

TEST_F(TapeCatalogTest, ListsBackupsByKind) {
    // Records and marks both count as blocks. The label and its setmark take 0 and 1 and the
    // header 2, so fullFirst is 3. The 1000 bytes of sys1 need 1000 / 512 + 1 = 2 data blocks,
    // which puts the filemark at 6 and fullCtl1 at 7.
    TapeImageBuilder tape;
    tape.Label();
    tape.BackupHeader(kFullBackup, 1997, 5, 28, 14, 3, 0);
    const uint64_t fullFirst = tape.NextBlock();
    tape.File("/db/sys1.zan", std::string(1000, 's')).Filemark();
    const uint64_t fullCtl1 = tape.NextBlock();
    tape.File("/db/ctl1.zan", "c1").Filemark().File("/db/ctl2.zan", "c2").Setmark();
    tape.BackupHeader(kDataFileBackup, 1998, 1, 1, 0, 0, 0);
    tape.File("/db/usr1.zan", "u").Filemark();
    const uint64_t dataSys = tape.NextBlock();
    // The wanted file comes second in its backup and in capitals, so the search must go past the
    // first file, ignore case and give this file's address, not that of the backup's first file.
    tape.File("/DB/SYS1.ZAN", "S").Setmark();
    tape.BackupHeader(kControlFileBackup, 1998, 2, 3, 4, 5, 6);
    const uint64_t ctlFirst = tape.NextBlock();
    tape.File("/db/ctl2.zan", "c2").Setmark();
    // Kind 7 is none of the three kinds used above. Its backup holds /db/sys1.zan too, so a search
    // that did not skip the kind would list a third entry below.
    tape.BackupHeader(7, 1999, 1, 1, 0, 0, 0);
    tape.File("/db/sys1.zan", "x").Setmark();
    auto drive = Drive(tape);

    using Listing = std::vector<std::pair<std::string, uint64_t>>;
    // One drive serves four listings in a row, so each call has to scan from the front of the tape
    // again and replace the entries of the call before.
    EXPECT_EQ(drive->ReadCatalog(kFullBackup, "", nullptr), 0u);
    EXPECT_EQ(Listed(*drive), (Listing{{"1997-5-28,14:3:0", fullFirst}}));

    EXPECT_EQ(drive->ReadCatalog(kDataFileBackup, "/db/Sys1.zan", nullptr), 0u);
    EXPECT_EQ(Listed(*drive),
              (Listing{{"1997-5-28,14:3:0", fullFirst}, {"1998-1-1,0:0:0", dataSys}}));

    EXPECT_EQ(drive->ReadCatalog(kDataFileBackup, "/db/none.zan", nullptr), 0u);
    EXPECT_TRUE(Listed(*drive).empty());

    const std::vector<std::string> ctlFiles = {"/db/ctl1.zan", "/db/ctl2.zan"};
    // A backup is listed once, at its first file that is in the list: the full backup holds both
    // control files and gives ctl1, the later one holds just ctl2 and gives that.
    EXPECT_EQ(drive->ReadCatalog(kControlFileBackup, "", &ctlFiles), 0u);
    EXPECT_EQ(Listed(*drive),
              (Listing{{"1997-5-28,14:3:0", fullCtl1}, {"1998-2-3,4:5:6", ctlFirst}}));
}

TEST_F(TapeCatalogTest, EmptyTapeBehindTheLabelGivesAnEmptyCatalog) {
    // The temporary builder lives until the end of this statement, long enough for Drive to write
    // its image to the file.
    auto drive = Drive(TapeImageBuilder().Label());
    // Stale entries, to show that a scan that finds nothing still empties the three arrays.
    drive->m_arrDates = {"old"};
    drive->m_arrBlockLow = {1};
    drive->m_arrBlockHigh = {0};
    EXPECT_EQ(drive->ReadCatalog(kFullBackup, "", nullptr), 0u);
    EXPECT_TRUE(Listed(*drive).empty());
}

TEST_F(TapeCatalogTest, BackupsOfTheSameSecondKeepTheirOwnAddresses) {
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 2, 3, 4, 5, 6);
    // The first file is at block 3 and the second at 7. Dates are equal, so the address is what
    // tells the two backups apart.
    const uint64_t first = tape.NextBlock();
    tape.File("/db/a", "a").Setmark().BackupHeader(kFullBackup, 2001, 2, 3, 4, 5, 6);
    const uint64_t second = tape.NextBlock();
    tape.File("/db/a", "b").Setmark();
    auto drive = Drive(tape);
    EXPECT_EQ(drive->ReadCatalog(kFullBackup, "", nullptr), 0u);
    using Listing = std::vector<std::pair<std::string, uint64_t>>;
    EXPECT_EQ(Listed(*drive), (Listing{{"2001-2-3,4:5:6", first}, {"2001-2-3,4:5:6", second}}));
}

// A scan that meets damage keeps the backups it passed whole before it, for
// every kind of listing; the backup the damage is in is not listed.
TEST_F(TapeCatalogTest, FailedScansKeepTheBackupsBeforeTheDamage) {
    TapeImageBuilder good;
    good.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0).File("/db/a", "a").Setmark();
    // A copy carries on from the whole first backup, so the images below share the same leading
    // bytes.
    TapeImageBuilder two = good;
    two.BackupHeader(kFullBackup, 2002, 2, 2, 0, 0, 0)
        .File("/db/a", std::string(5000, 'b'))
        .Filemark()
        .File("/db/c", "c")
        .Setmark();
    struct Case {
        const char* what;
        std::string image;
        uint32_t expected;
        std::vector<std::string> kept;
    };
    TapeImageBuilder filemark = good;
    filemark.Filemark();
    TapeImageBuilder shortHeader = good;
    shortHeader.Record("short");
    const std::string& g = good.Image();
    const std::string& t = two.Image();
    const std::vector<std::string> first = {"2001-1-1,0:0:0"};
    const std::vector<Case> cases = {
        {"a filemark where a header should be", filemark.Image(), platform::kTapeFilemarkDetected,
         first},
        {"a block of another size", shortHeader.Image(), platform::kTapeInvalidBlockLength, first},
        {"a cut image after a whole backup", g + g.substr(0, 300), platform::kTapeDataError, first},
        {"cut inside the second backup's first file", t.substr(0, g.size() + 2000),
         platform::kTapeDataError, first},
        {"cut inside the first backup", g.substr(0, g.size() - 20), platform::kTapeDataError, {}},
    };
    // This file is in the second backup alone, and its header is read before the cut made after
    // the loop.
    const std::vector<std::string> ctlFiles = {"/db/c"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", c.image));
        CTapeDrive drive("\\\\.\\TAPE0");
        ASSERT_EQ(drive.Open(), 0u);
        ASSERT_EQ(drive.Prepare(), 0u);
        EXPECT_EQ(drive.ReadCatalog(kFullBackup, "", nullptr), c.expected);
        EXPECT_EQ(drive.m_arrDates, c.kept);
        EXPECT_EQ(drive.m_arrBlockLow.size(), c.kept.size());
        EXPECT_EQ(drive.m_arrBlockHigh.size(), c.kept.size());
        // A search lists the backups whose file it found before the damage.
        EXPECT_EQ(drive.ReadCatalog(kDataFileBackup, "/db/a", nullptr), c.expected);
        // With the cut in the second backup's first file, the header of that /db/a has already
        // matched, yet the backup is left out because its end was not reached.
        EXPECT_EQ(drive.m_arrDates, c.kept);
    }
    // The backup the search found in before the damage struck is not kept either.
    env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", t.substr(0, t.size() - 30)));
    CTapeDrive drive("\\\\.\\TAPE0");
    ASSERT_EQ(drive.Open(), 0u);
    ASSERT_EQ(drive.Prepare(), 0u);
    EXPECT_NE(drive.ReadCatalog(kControlFileBackup, "", &ctlFiles), 0u);
    EXPECT_TRUE(drive.m_arrDates.empty());
    EXPECT_NE(drive.ReadCatalog(kDataFileBackup, "/db/a", nullptr), 0u);
    EXPECT_EQ(drive.m_arrDates, first);
}

TEST_F(TapeCatalogTest, PrepareThroughTheImageSidecar) {
    struct Case {
        const char* sidecar;
        uint32_t expected;
        uint32_t blockSize;
    };
    // Results 1110 and 1111 are repeated until the list runs out, 1112 ends Prepare. After a
    // failure the block size stays 512 although the image has 1024-byte blocks, and a reported
    // size of 0 gives 512 as well.
    const std::vector<Case> cases = {
        {"load=1110,1111,1110\nstatus=1111,1110\n", 0, 1024},
        {"load=1112\n", platform::kTapeNoMediaInDrive, 512},
        {"load=1111\nstatus=1110,1112\n", platform::kTapeNoMediaInDrive, 512},
        {"block_size=0\n", 0, 512},
    };
    for (const Case& c : cases) {
        env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", TapeImageBuilder(1024).Label().Image()));
        folder.Write("tape.tap.drive", c.sidecar);
        CTapeDrive drive("\\\\.\\tape0");
        ASSERT_EQ(drive.Open(), 0u);
        EXPECT_EQ(drive.Prepare(), c.expected) << c.sidecar;
        EXPECT_EQ(drive.m_dwBlockSize, c.blockSize) << c.sidecar;
    }
}

TEST_F(TapeCatalogTest, HostileFileHeadersAreSkippedBySearches) {
    TapeImageBuilder tape;
    tape.Label().BackupHeader(kFullBackup, 2001, 1, 1, 0, 0, 0);
    // 512 bytes fill the block exactly, so Block adds no zero padding that could end the path. The
    // scan must still get past this file to the one behind the filemark, at block 6.
    tape.Block(std::string(512, 'x')).Data("").Filemark();  // no zero byte in the header
    const uint64_t wanted = tape.NextBlock();
    tape.File("/db/a", "a").Setmark();
    auto drive = Drive(tape);
    EXPECT_EQ(drive->ReadCatalog(kDataFileBackup, "/db/a", nullptr), 0u);
    ASSERT_EQ(drive->m_arrDates.size(), 1u);
    EXPECT_EQ(drive->m_arrBlockLow[0], wanted);
}

}  // namespace
