// The newest backup damaged after it was taken, an older one good: the
// restore checks the saved copy as it reads it, refuses it before anything
// of it is written, says which file and which backup, and leaves the
// database file as it was; START again opens the dialog on the older backup,
// the damaged one marked, and repairs the database with every row the older
// backup and the archived logs hold. In a folder (a byte changed, the copy
// cut short) and on a tape (a data record replaced by one of the same length).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "recovery/run_state.h"
#include "tests/app/scenario_test.h"
#include "tests/recovery/backup_choices.h"

namespace {

using namespace scenariotest;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct DamageCase {
    const char* name;
    bool tape;
    // Damages the newest backup's copy of path (the data file) at where (a
    // folder or a tape image).
    std::function<void(const std::string& where, const std::string& path)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kCases[] = {
    {"folder, one byte changed in the middle", false,
     [](const std::string& where, const std::string& path) {
         const std::string copy = NewestCopyOf(where, fs::path(path).filename().string());
         ASSERT_FALSE(copy.empty());
         std::string bytes = ReadBytes(copy);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
         WriteBytes(copy, bytes);
     }},
    {"folder, the copy cut short", false,
     [](const std::string& where, const std::string& path) {
         const std::string copy = NewestCopyOf(where, fs::path(path).filename().string());
         ASSERT_FALSE(copy.empty());
         fs::resize_file(copy, fs::file_size(copy) / 2);
     }},
    {"tape, a data record replaced by one of the same length", true,
     [](const std::string& where, const std::string& path) {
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
     }},
};

class DamagedBackupScenario : public ScenarioTest,
                              public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBackupScenario, NewestBackupDamagedOlderOneGood) {
    const DamageCase& c = GetParam();
    recovery::ProgramRunState().damagedBackups.clear();
    Create(true, 10);
    const std::string where = c.tape ? folder.File("tape.img") : folder.File("bk");
    if (c.tape) env.Set("ZANTIR_TAPE0", where);
    const std::string data = File("usr1zntr.zan");
    const std::vector<std::string> target = c.tape ? std::vector<std::string>{"--tape", where}
                                                   : std::vector<std::string>{"--folder", where};
    const auto backup = [&] {
        std::vector<std::string> args = target;
        args.insert(args.end(), {"--file", data});
        Backup("datafile", args);
    };
    backup();  // the older backup: good
    Insert(11, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // dates are to the second
    backup();  // the newest: damaged after it was taken
    Insert(21, 30);
    Abort();
    c.damage(where, data);
    Damage("usr1zntr.zan");
    const std::string before = ReadBytes(data);
    OpenProgram();
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, TakeNewest);
        PressStart();
    }
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().front(), ids::kMsgSavedCopyDamaged);
    ASSERT_EQ(app.user.messages.front().insertions.size(), 2u);
    EXPECT_EQ(app.user.messages.front().insertions[0], data) << "the file is named";
    EXPECT_EQ(ReadBytes(data), before) << "the data file was written over";
    const auto& damaged = recovery::ProgramRunState().damagedBackups;
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].location, c.tape ? "TAPE0" : where);
    EXPECT_EQ(app.user.messages.front().insertions[1],
              damaged[0].date.substr(0, damaged[0].date.find(' ')))
        << "the backup is named by its date";

    // START again: the dialog opens on the older backup, the newest marked.
    app.user.messages.clear();
    double seconds = 0;
    {
        DialogScript dialogs;
        dialogs.Expect(ids::kDlgTblsBackup, [](ui::CDialog* d) {
            const ui::CComboBox list = d->Combo(ids::kIdBackupList);
            EXPECT_EQ(list.GetCurSel(), 2);
            EXPECT_TRUE(
                list.GetLBText(1).value_or(QString()).endsWith(QStringLiteral(" (damaged)")));
            EXPECT_TRUE(testsupport::Click(d, ids::kIdOk));
        });
        seconds = PressStart();
    }
    // The database opens (the media recovery of the first START's mounted
    // database may have reset the logs on the way: message 24).
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), ids::kMsgAutomaticDone);
    const long after = CountRows();
    EXPECT_EQ(after, 30) << "a row the older backup and the logs hold is missing";
    Report((std::string("newest backup damaged, older one good: ") + c.name).c_str(), 30, after,
           seconds);
    recovery::ProgramRunState().damagedBackups.clear();
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedBackupScenario, ::testing::ValuesIn(kCases));

}  // namespace
