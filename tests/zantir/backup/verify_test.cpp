// zanbackup verify: every saved copy of a folder's or a tape's backups read
// and checked against what was recorded when it was saved; damage of each
// kind found, old backups reported without checksums, the command's output
// and exit status.
#include "zanbackup/verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tool_runner.h"
#include "zanbackup/folder_backup.h"
#include "zanbackup/tape_backup.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFolder;
using testsupport::WriteFile;
using namespace zantir::backup;

// Builds a data file backup whose moment varies only in its second, so two backups in one folder
// can be told apart by date. The 18 is the day: with second 1 the moment reads 2026-12-18,14:12:1,
// without padding.
BackupSet Set(std::vector<std::string> files, uint16_t second) {
    BackupSet set;
    set.kind = BackupKind::DataFile;
    set.files = std::move(files);
    set.moment = BackupMoment{2026, 12, 5, 18, 14, 12, second, 0};
    set.sid = "ORCL";
    return set;
}

// Keeps only the file name and state of each copy, in the report's order. The temporary folder's
// path drops out, and a comparison with the result checks the order as well.
std::vector<std::pair<std::string, CopyState>> States(const VerifyReport& report) {
    std::vector<std::pair<std::string, CopyState>> states;
    for (const VerifiedCopy& c : report.copies)
        states.emplace_back(std::filesystem::path(c.file).filename().string(), c.state);
    return states;
}

class VerifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The 23-letter cycle makes neighbouring stretches of the file differ. The sizes matter to
        // the tape test: with 512 data bytes to a block, 70000 bytes need 137 blocks and 5000 need
        // 10.
        std::string big(70000, '\0');
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
        sys = db.Write("sys1.zan", big);
        usr = db.Write("usr1.zan", big.substr(0, 5000));
    }
    TempFolder db, backups;
    std::string sys, usr;
};

// Each case saves the same two files twice and harms only the second backup's copy of usr1. The
// other three copies must stay Ok, which shows that damage is charged to the one copy it is in.
TEST_F(VerifyTest, AFolderBackupsCopiesAreCheckedOneByOne) {
    struct Case {
        const char* what;
        std::function<void(const std::string& copy)> damage;  // of BACKUP2's usr1 copy
        CopyState state;
    };
    const Case cases[] = {
        {"as saved", [](const std::string&) {}, CopyState::Ok},
        {"one byte changed",
         [](const std::string& copy) {
             std::string bytes = ReadAll(copy);
             // Flips a single bit in the middle of the 5000 bytes. The length stays as it was, so
             // only the contents can give the change away.
             bytes[2500] ^= 0x20;
             WriteFile(copy, bytes);
         },
         CopyState::Damaged},
        {"cut short", [](const std::string& copy) { std::filesystem::resize_file(copy, 4096); },
         CopyState::Damaged},
        {"gone", [](const std::string& copy) { std::filesystem::remove(copy); },
         CopyState::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case makes the numbering start again, so the second backup is
        // BACKUP2 every time.
        TempFolder folder;
        std::string key;
        ASSERT_TRUE(WriteFolderBackup(folder.Path(), Set({sys, usr}, 1), key).ok());
        ASSERT_TRUE(WriteFolderBackup(folder.Path(), Set({sys, usr}, 2), key).ok());
        c.damage(folder.File("BACKUP2_usr1.zan"));
        VerifyReport all;
        // Finding damage is not a failure of the call: it returns ok in every case, and the bad
        // copy shows only in the report.
        ASSERT_TRUE(VerifyFolder(folder.Path(), {}, all).ok());
        EXPECT_EQ(States(all),
                  (std::vector<std::pair<std::string, CopyState>>{{"sys1.zan", CopyState::Ok},
                                                                  {"usr1.zan", CopyState::Ok},
                                                                  {"sys1.zan", CopyState::Ok},
                                                                  {"usr1.zan", c.state}}));
        EXPECT_EQ(all.Good(), c.state == CopyState::Ok);
        VerifyReport one;
        // The selector holds a backup name and a date, one of them left empty. The name is given
        // in lower case and still finds BACKUP1.
        ASSERT_TRUE(VerifyFolder(folder.Path(), {"backup1", ""}, one).ok());
        EXPECT_EQ(one.copies.size(), 2u);
        EXPECT_TRUE(one.Good()) << "the older backup is good";
        VerifyReport byDate;
        // Second 2 belongs to the second backup, so the date alone must pick BACKUP2 and its
        // possibly damaged copy.
        ASSERT_TRUE(VerifyFolder(folder.Path(), {"", "2026-12-18,14:12:2"}, byDate).ok());
        ASSERT_EQ(byDate.copies.size(), 2u);
        EXPECT_EQ(byDate.copies[1].state, c.state);
        EXPECT_EQ(byDate.copies[1].backup, "BACKUP2");
    }
}

TEST_F(VerifyTest, ACatalogWrittenBeforeChecksumsIsReportedWithoutThem) {
    backups.Write("BACKUP1_usr1.zan", "saved");
    // The catalog is written by hand. The checksum entry gives the right length, 5 for "saved",
    // but zzzzzzzz is no hexadecimal number. The second file's copy was never written, so it
    // counts as Missing and not as NoChecksum.
    backups.Write("vsbackup.ini",
                  "[BACKUP]\nNEXT=2\nBACKUP1=TBLS 1997-5-28,14:3:0 old\n\n[BACKUP1]\n" + usr + "=" +
                      backups.File("BACKUP1_usr1.zan") + "\n" + sys + "=" +
                      backups.File("BACKUP1_gone.zan") + "\n" +
                      "\n[CHECKSUMS]\nBACKUP1_usr1.zan=CRC32C zzzzzzzz 5\n");
    VerifyReport report;
    ASSERT_TRUE(VerifyFolder(backups.Path(), {}, report).ok());
    // A record that does not read counts as none: the copy cannot be checked.
    EXPECT_EQ(States(report),
              (std::vector<std::pair<std::string, CopyState>>{{"usr1.zan", CopyState::NoChecksum},
                                                              {"sys1.zan", CopyState::Missing}}));
    EXPECT_FALSE(report.Good());
    VerifyReport none;
    // An unknown backup name and a folder that does not exist are errors of the call itself, not
    // empty reports.
    EXPECT_FALSE(VerifyFolder(backups.Path(), {"BACKUP9", ""}, none).ok());
    EXPECT_FALSE(VerifyFolder(db.File("nowhere"), {}, none).ok());
}

// Offsets of the records of a SIMH image.
struct Record {
    // Position of the leading length word; the data starts 4 bytes further on.
    size_t offset;
    uint32_t length;  // 0 for a mark
};

// Walks the image from length word to length word, and stops when fewer than 4 bytes are left.
// Indexes into the result count marks as well as data records.
std::vector<Record> Records(const std::string& image) {
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= image.size();) {
        uint32_t w = 0;
        // The lowest byte comes first. Going through unsigned char keeps a byte of 0x80 or more
        // from spreading its sign over the higher bits.
        for (size_t i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(static_cast<unsigned char>(image[at + i])) << (8 * i);
        // Either value is a mark, which is this one word with no data and no trailing length.
        if (w == 0 || w == 0x704B4D53) {
            records.push_back({at, 0});
            at += 4;
            continue;
        }
        records.push_back({at, w});
        // A record has its length before and after the data, and odd data is padded to even: 512
        // bytes take 520, 5 bytes take 14.
        at += 8 + w + (w % 2);
    }
    return records;
}

TEST_F(VerifyTest, ATapesFilesAreCheckedOneByOne) {
    // Records: 0 label, 1 setmark, 2 backup header; sys1: 3 header, 4-140 its
    // 137 data blocks, 141 sum, 142 filemark; usr1: 143 header, 144-153 data,
    // 154 sum, 155 setmark.
    struct Case {
        const char* what;
        std::function<void(std::string& image, const std::vector<Record>& r)> damage;
        CopyState sys, usr;
    };
    // Overwrites the data only. The length words around it stay valid, so the image can still be
    // walked past this record.
    const auto fill = [](std::string& image, const Record& r, char c) {
        image.replace(r.offset + 4, r.length, std::string(r.length, c));
    };
    // Record 60 lies among the data blocks of sys1 and record 154 is the sum of usr1. Cutting at
    // record 148 leaves usr1 its header and 4 of its 10 blocks, with no sum and no closing mark.
    const Case cases[] = {
        {"as saved", [](std::string&, const std::vector<Record>&) {}, CopyState::Ok, CopyState::Ok},
        {"a data record replaced by one of the same length",
         [&](std::string& image, const std::vector<Record>& r) { fill(image, r[60], 'X'); },
         CopyState::Damaged, CopyState::Ok},
        {"a sum block damaged",
         [](std::string& image, const std::vector<Record>& r) {
             image[r[154].offset + 4 + 14] ^= 1;  // the length it records
         },
         CopyState::Ok, CopyState::Damaged},
        {"cut short in the middle of the last file",
         [](std::string& image, const std::vector<Record>& r) { image.resize(r[148].offset); },
         CopyState::Ok, CopyState::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string tape = folder.File("tape.img");
        ASSERT_TRUE(WriteTapeBackup(tape, 0, Set({sys, usr}, 1)).ok());
        std::string image = ReadAll(tape);
        // The offsets are taken from the intact image before the damage is done, so the indexes in
        // the table hold for every case.
        c.damage(image, Records(image));
        WriteFile(tape, image);
        VerifyReport report;
        ASSERT_TRUE(VerifyTape(tape, {}, report).ok());
        EXPECT_EQ(States(report), (std::vector<std::pair<std::string, CopyState>>{
                                      {"sys1.zan", c.sys}, {"usr1.zan", c.usr}}));
        EXPECT_EQ(report.Good(), c.sys == CopyState::Ok && c.usr == CopyState::Ok);
    }
}

TEST(VerifyCommand, PrintsALinePerCopyAndExitsNonZeroOnDamage) {
    TempFolder db, backups;
    const std::string usr = db.Write("usr1.zan", std::string(3000, 'u'));
    std::string key;
    ASSERT_TRUE(WriteFolderBackup(backups.Path(), Set({usr}, 1), key).ok());
    const testsupport::ToolResult good =
        testsupport::RunTool(ZANBACKUP_PATH, {"verify", "--folder", backups.Path()});
    EXPECT_EQ(good.exitCode, 0) << good.Output();
    EXPECT_NE(good.out.find("ok  BACKUP1 2026-12-18,14:12:1  " + usr), std::string::npos)
        << good.out;
    EXPECT_NE(good.out.find("1 saved copies: 1 ok, 0 damaged, 0 missing, 0 without checksum"),
              std::string::npos)
        << good.out;
    // Same length as before, so the size alone cannot show the change.
    WriteFile(backups.File("BACKUP1_usr1.zan"), std::string(3000, 'v'));
    const testsupport::ToolResult bad =
        testsupport::RunTool(ZANBACKUP_PATH, {"verify", "--folder", backups.Path()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.out.find("damaged  BACKUP1"), std::string::npos) << bad.out;
    // In order: no place, two places, a backup name with a tape, a backup not in the catalog, and
    // a file that is no tape image. These exit with 1 just as damage does, so the status alone
    // does not tell them apart.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"verify"},
          {"verify", "--folder", backups.Path(), "--tape", "x"},
          {"verify", "--tape", "x", "--backup", "BACKUP1"},
          {"verify", "--folder", backups.Path(), "--backup", "BACKUP7"},
          {"verify", "--tape", db.File("usr1.zan")}}) {
        EXPECT_EQ(testsupport::RunTool(ZANBACKUP_PATH, wrong).exitCode, 1) << wrong.size();
    }
}

}  // namespace
