// The newest backup damaged after it was taken, an older one good: the
// restore checks the saved copy as it reads it, refuses it before anything
// of it is written, says which file and which backup, and leaves the
// database file as it was; START again opens the dialog on the older backup,
// the damaged one marked, and repairs the database with every row the older
// backup and the archived logs hold. In a folder (a byte changed, the copy
// cut short) and on a tape (a data record replaced by one of the same length).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "recovery/run_state.h"
#include "tests/app/scenario_table.h"
#include "tests/recovery/backup_choices.h"

namespace scenariotest {
namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Damages the newest backup's copy of path (the data file) at where (a folder
// or a tape image).
using DamageCopy = std::function<void(const std::string& where, const std::string& path)>;

void ChangeAByteInTheMiddle(const std::string& where, const std::string& path) {
    const std::string copy = NewestCopyOf(where, fs::path(path).filename().string());
    ASSERT_FALSE(copy.empty());
    std::string bytes = ReadBytes(copy);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    WriteBytes(copy, bytes);
}

void CutTheCopyShort(const std::string& where, const std::string& path) {
    const std::string copy = NewestCopyOf(where, fs::path(path).filename().string());
    ASSERT_FALSE(copy.empty());
    fs::resize_file(copy, fs::file_size(copy) / 2);
}

void ReplaceADataRecord(const std::string& where, const std::string& path) {
    std::string image = ReadBytes(where);
    const auto records = recoverytest::TapeRecords(image);
    // The newest backup is the last: its header for the file is the last naming it.
    size_t header = records.size();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].kind == recoverytest::TapeRecord::Data &&
            recoverytest::HeaderPath(records[i]) == path)
            header = i;
    ASSERT_LT(header + 3, records.size());
    const recoverytest::TapeRecord& data = records[header + 2];  // a block in the middle
    ASSERT_EQ(data.kind, recoverytest::TapeRecord::Data);
    image.replace(data.offset + 4, data.data.size(), std::string(data.data.size(), 'X'));
    WriteBytes(where, image);
}

// The row of a damage: two data-file backups of USERS (in folder bk or on
// the tape), the newest damaged after it was taken; the data file damaged
// with the instance down.
Scenario NewestDamaged(const char* name, const char* what, bool tape, DamageCopy damage) {
    const Step backup = tape ? TapeBackup("datafile", "usr1zntr.zan")
                             : FolderBackup("datafile", "bk", "usr1zntr.zan");
    const auto where = [tape](const ScenarioTest& s) {
        return tape ? s.tape : s.folder.File("bk");
    };
    return {
        .name = name,
        .what = what,
        .archiveLog = true,
        .setup = {backup,  // the older backup: good
                  Insert(11, 20), NextSecond(),
                  backup,  // the newest: damaged after it was taken
                  Insert(21, 30), Abort(),
                  [=](ScenarioTest& s) { damage(where(s), s.DbFile("usr1zntr.zan")); },
                  Damage("usr1zntr.zan"), KeepFiles()},
        .presses = {{.dialogs = {{ids::kDlgTblsBackup, TakeNewest}},
                     .messages = {ids::kMsgSavedCopyDamaged},
                     .match = Match::kStartingWith,
                     .check =
                         [=](ScenarioTest& s) {
                             const std::string data = s.DbFile("usr1zntr.zan");
                             EXPECT_EQ(ReadBytes(data), s.filesBefore["usr1zntr.zan"])
                                 << "the data file was written over";
                             ASSERT_FALSE(s.app.user.messages.empty());
                             const auto& told = s.app.user.messages.front().insertions;
                             ASSERT_EQ(told.size(), 2u);
                             EXPECT_EQ(told[0], data) << "the file is named";
                             const auto& damaged = recovery::ProgramRunState().damagedBackups;
                             ASSERT_EQ(damaged.size(), 1u);
                             EXPECT_EQ(damaged[0].location, tape ? "TAPE0" : where(s));
                             EXPECT_EQ(told[1],
                                       damaged[0].date.substr(0, damaged[0].date.find(' ')))
                                 << "the backup is named by its date";
                         }},
                    // START again: the dialog opens on the older backup, the newest
                    // marked. The database opens (the media recovery of the first
                    // START's mounted database may have reset the logs on the way).
                    {.dialogs = {{ids::kDlgTblsBackup,
                                  [](ScenarioTest&, ui::CDialog* d) {
                                      const ui::CComboBox list = d->Combo(ids::kIdBackupList);
                                      EXPECT_EQ(list.GetCurSel(), 2);
                                      EXPECT_TRUE(list.GetLBText(1).value_or(QString()).endsWith(
                                          QStringLiteral(" (damaged)")));
                                      EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
                                  }}},
                     .messages = {ids::kMsgAutomaticDone},
                     .match = Match::kEndingWith,
                     .rows = 30}},
    };
}

const Scenario kRows[] = {
    NewestDamaged("FolderOneByteChangedInTheMiddle",
                  "newest backup damaged, older one good: folder, one byte changed in the middle",
                  false, ChangeAByteInTheMiddle),
    NewestDamaged("FolderTheCopyCutShort",
                  "newest backup damaged, older one good: folder, the copy cut short", false,
                  CutTheCopyShort),
    NewestDamaged("TapeADataRecordReplacedByOneOfTheSameLength",
                  "newest backup damaged, older one good: tape, a data record replaced by one of "
                  "the same length",
                  true, ReplaceADataRecord),
};

INSTANTIATE_TEST_SUITE_P(DamagedBackup, Scenarios, ::testing::ValuesIn(kRows), ScenarioName());

}  // namespace
}  // namespace scenariotest
