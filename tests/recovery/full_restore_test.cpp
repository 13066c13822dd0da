// The full restore against a real instance, with backups written by
// zanbackup into a folder and onto a tape image and the dialog's answers
// scripted: the copy order and its figures, failures that stop the copy, a
// control file the backup holds no copy of, the file counter of a tape
// restore, a damaged tape, and where the dialog opens.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>

#include "db/file_identity.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "recovery/advance_pacer.h"
#include "tests/media/tape_image_builder.h"
#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "tests/support/fault_env.h"
#include "ui/resource_ids.h"

namespace {

using namespace std::chrono_literals;
using recovery::BackupSource;
using recovery::CAdvancePacer;
using recovery::FullBackupChoice;
using recoverytest::ChooseFolderFullBackup;
using recoverytest::FileHeaderRecords;
using recoverytest::HeaderPath;
using recoverytest::OpenTape;
using recoverytest::TapeRecord;
using recoverytest::TapeRecords;
using testsupport::ReadAll;
using testsupport::WriteFile;

const std::string kTape0 = "\\\\.\\TAPE0";

// Returns the percentage a progress window shows for a step of size after
// done bytes of total: the file counts as half copied.
int StepPercent(uint64_t size, uint64_t done, uint64_t total) {
    return static_cast<int>(static_cast<float>(static_cast<double>(size / 2 + done) /
                                               static_cast<double>(total) * 100.0));
}

class FullRestoreTest : public recoverytest::RecoveryFixture {
  protected:
    void TearDown() override {
        CAdvancePacer::SetClockForTesting(nullptr);
        if (sid.empty()) rdb.reset();  // no instance behind it
        RecoveryFixture::TearDown();
    }

    // Makes a recovery object without an instance over the lists given, with
    // the settings file in the test's folder.
    void MakeOfflineRecoveryDb(std::vector<std::string> data, std::vector<std::string> log,
                               std::vector<std::string> ctl) {
        app.settingsFile = folder.File("qmtl.ini");
        rdb = std::make_unique<recovery::CRecoveryDb>(app.user, ports, nullptr, "",
                                                      db::DefaultClientLibrary(), &state);
        rdb->m_arrDataFiles = std::move(data);
        rdb->m_arrLogFiles = std::move(log);
        rdb->m_arrLogGroups.assign(rdb->m_arrLogFiles.size(), 1);
        rdb->m_arrCtlFiles = std::move(ctl);
    }
    void SetFullBack(const std::string& value) {
        ASSERT_TRUE(platform::WriteProfileString("BACKUP", "FULLBACK", value, app.settingsFile));
    }
    // Stops the instance in order and backs the database up whole into the
    // folder bk; returns the folder.
    std::string FullBackupToFolder() {
        Zanadm({"stop", sid});
        const std::string bk = folder.File("bk");
        Zanbackup("full", {"--folder", bk});
        return bk;
    }
    // Stops the instance in order and backs the database up whole onto the
    // tape image of drive 0; returns the image's path.
    std::string FullBackupToTape() {
        Zanadm({"stop", sid});
        const std::string image = folder.File("tape.tap");
        env.Set("ZANTIR_TAPE0", image);
        Zanbackup("full", {"--tape", kTape0});
        return image;
    }
    // Answers the dialog with the newest backup of the folder it was preset with.
    void AnswerFromPresetFolder() {
        ports.fullBackup = [](FullBackupChoice& c) {
            return ChooseFolderFullBackup(c.m_strFolder, c);
        };
    }
    // Answers the dialog with the newest full backup on drive 0.
    void AnswerFromTape() {
        ports.fullBackup = [](FullBackupChoice& c) {
            c.m_source = BackupSource::kTape;
            c.m_tape = OpenTape(kTape0, media::kFullBackup, "", nullptr, c.m_strFolder);
            return c.m_tape != nullptr;
        };
    }
    // Returns the database's files in the order of the lists.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> all = rdb->m_arrDataFiles;
        all.insert(all.end(), rdb->m_arrLogFiles.begin(), rdb->m_arrLogFiles.end());
        all.insert(all.end(), rdb->m_arrCtlFiles.begin(), rdb->m_arrCtlFiles.end());
        return all;
    }
    testsupport::FaultEnv platformEnv;
    std::map<std::string, std::string> Contents(const std::vector<std::string>& files) const {
        std::map<std::string, std::string> contents;
        for (const std::string& f : files) contents[f] = ReadAll(f);
        return contents;
    }
    // Checks that every step showed the figure of its size against the sum of
    // all sizes, and that the run ended with the reset step.
    void ExpectStepFigures() const {
        ASSERT_FALSE(ports.steps.empty());
        const auto& last = ports.steps.back();
        EXPECT_EQ(last.size, 0u);
        EXPECT_EQ(last.source, "");
        EXPECT_EQ(last.target, "");
        uint64_t total = 0;
        for (const auto& s : ports.steps) total += s.size;
        uint64_t done = 0;
        for (size_t i = 0; i + 1 < ports.steps.size(); ++i) {
            SCOPED_TRACE(ports.steps[i].target);
            EXPECT_EQ(ports.steps[i].percent, StepPercent(ports.steps[i].size, done, total));
            done += ports.steps[i].size;
        }
        EXPECT_EQ(state.progressTotal, 0u);
    }
    std::vector<std::string> StepTargets() const {
        std::vector<std::string> targets;
        for (const auto& s : ports.steps) targets.push_back(s.target);
        return targets;
    }
    // Backs the database up whole onto the tape, makes data block n (from 1)
    // of file f (from 0) unreadable and makes the recovery object; returns the
    // paths of the tape's files in tape order (empty when the tape has no
    // such block).
    std::vector<std::string> BackupWithABadBlock(size_t f, size_t n) {
        CreateDatabase(false);
        const std::string image = FullBackupToTape();
        std::string tape = ReadAll(image);
        const auto records = TapeRecords(tape);
        const auto headers = FileHeaderRecords(records);
        const size_t end = f + 1 < headers.size() ? headers[f + 1] : records.size();
        if (f >= headers.size() || headers[f] + n >= end) return {};
        recoverytest::MarkRecordBad(tape, records[headers[f] + n]);
        WriteFile(image, tape);
        MakeRecoveryDb();
        std::vector<std::string> paths;
        for (const size_t h : headers) paths.push_back(HeaderPath(records[h]));
        return paths;
    }
    void ExpectNothingLeftOpen() const {
        EXPECT_EQ(ports.openWindows, 0);
        EXPECT_EQ(app.user.busy, 0);
    }
};

TEST_F(FullRestoreTest, FromFolderCopiesInListOrderAndTheDatabaseOpensWithTheBackupsRows) {
    CreateDatabase(false);
    InsertRows("t", 1, 5, true);
    const std::string bk = FullBackupToFolder();
    Zanadm({"start", sid});
    InsertRows("t", 6, 9);  // after the backup: a full restore takes them away
    MakeRecoveryDb();
    AnswerFromPresetFolder();

    ASSERT_TRUE(rdb->RestoreFullBackup());
    ASSERT_EQ(ports.fullBackupAsked.size(), 1u);
    EXPECT_EQ(ports.fullBackupAsked[0].m_strFolder, bk);
    EXPECT_EQ(ports.fullBackupAsked[0].m_source, BackupSource::kFolder);
    std::vector<std::string> expected = AllFiles();
    ASSERT_EQ(expected.size(), 8u);
    expected.push_back("");
    EXPECT_EQ(StepTargets(), expected);
    ExpectStepFigures();
    ExpectNothingLeftOpen();
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(State(), "idle");  // the restore starts nothing
    EXPECT_EQ(CountRows("t"), 5);
}

TEST_F(FullRestoreTest, ControlFileWithoutASavedCopyGetsOneThatExists) {
    CreateDatabase(false);
    InsertRows("t", 1, 3, true);
    const std::string bk = FullBackupToFolder();
    MakeRecoveryDb();
    ASSERT_EQ(rdb->m_arrCtlFiles.size(), 2u);
    const std::string ctl2 = rdb->m_arrCtlFiles[1];
    // The backup holds no copy of the second control file, which is lost.
    std::string catalog = ReadAll(bk + "/vsbackup.ini");
    const size_t line = catalog.find(ctl2 + "=");
    ASSERT_NE(line, std::string::npos);
    catalog.erase(line, catalog.find('\n', line) + 1 - line);
    WriteFile(bk + "/vsbackup.ini", catalog);
    std::filesystem::remove(ctl2);
    std::string ctl1Copy;
    ports.fullBackup = [&](FullBackupChoice& c) {
        if (!ChooseFolderFullBackup(c.m_strFolder, c)) return false;
        EXPECT_EQ(c.m_arrCtlSrc, (std::vector<std::string>{c.m_arrCtlSrc[0], ""}));
        ctl1Copy = c.m_arrCtlSrc[0];
        return true;
    };

    ASSERT_TRUE(rdb->RestoreFullBackup());
    ASSERT_EQ(ports.steps.size(), 9u);
    EXPECT_EQ(ports.steps[7].source, ctl1Copy);
    EXPECT_EQ(ports.steps[7].target, ctl2);
    EXPECT_EQ(ReadAll(ctl2), ReadAll(ctl1Copy));
    ExpectStepFigures();  // its bytes are in the total: the last file stands below 100 %
    EXPECT_LT(ports.steps[7].percent, 100);
    EXPECT_EQ(CountRows("t"), 3);
}

TEST_F(FullRestoreTest, ProgressShowsHalfOfEachFileAsDoneAndMovesInsideALargeOne) {
    const std::string bk = folder.File("bk");
    const std::string dbf = folder.File("db");
    std::filesystem::create_directories(bk);
    std::filesystem::create_directories(dbf);
    struct File {
        std::string name;
        size_t size;
    };
    struct Case {
        const char* what;
        std::vector<File> files;  // data, log, control
        std::vector<int> percents;
        std::vector<uint64_t> advances;
    };
    // The clock moves 60 ms at every reading: the pacer is due at the second
    // piece of the large file and never inside a file copied in one piece.
    const Case cases[] = {
        {"600, 200, 200 bytes", {{"d", 600}, {"l", 200}, {"c", 200}}, {30, 70, 90, -1}, {}},
        {"3 MiB data file", {{"d", 3 << 20}, {"l", 200}, {"c", 200}}, {49, 99, 99, -1}, {2 << 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ports.steps.clear();
        ports.advances.clear();
        std::string catalog = "[BACKUP]\nNEXT=2\nB1=FULL 1997-5-28,14:3:0 hand-made\n[B1]\n";
        std::vector<std::string> targets;
        for (const File& f : c.files) {
            const std::string copy = WriteFile(bk + "/" + f.name, std::string(f.size, f.name[0]));
            targets.push_back(WriteFile(dbf + "/" + f.name + ".zan", "old"));
            catalog += targets.back() + "=" + copy + "\n";
        }
        WriteFile(bk + "/vsbackup.ini", catalog);
        MakeOfflineRecoveryDb({targets[0]}, {targets[1]}, {targets[2]});
        SetFullBack(bk);
        AnswerFromPresetFolder();
        auto now = std::chrono::steady_clock::time_point{};
        CAdvancePacer::SetClockForTesting([&] { return now += 60ms; });

        ASSERT_TRUE(rdb->RestoreFullBackup());
        CAdvancePacer::SetClockForTesting(nullptr);
        std::vector<int> percents;
        for (const auto& s : ports.steps) percents.push_back(s.percent);
        EXPECT_EQ(percents, c.percents);
        EXPECT_EQ(ports.advances, c.advances);
        for (size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(ReadAll(targets[i]), std::string(c.files[i].size, c.files[i].name[0]));
    }
}

TEST_F(FullRestoreTest, SizesAndTheTotalCountBeyondFourGiB) {
    // A saved copy of 4 GiB and 600 bytes, as a sparse file; the copy of it is
    // made to fail at once, so that only the figures of its step are shown.
    const std::string bk = folder.File("bk");
    std::filesystem::create_directories(bk);
    const uint64_t big = (uint64_t{4} << 30) + 600;
    const std::string dataCopy = bk + "/d";
    WriteFile(dataCopy, "");
    std::filesystem::resize_file(dataCopy, big);
    const std::string logCopy = WriteFile(bk + "/l", std::string(200, 'l'));
    const std::string ctlCopy = WriteFile(bk + "/c", std::string(200, 'c'));
    MakeOfflineRecoveryDb({folder.File("d.zan")}, {folder.File("l.zan")}, {folder.File("c.zan")});
    ports.fullBackup = [&](FullBackupChoice& c) {
        c.m_arrDataSrc = {dataCopy};
        c.m_arrLogSrc = {logCopy};
        c.m_arrCtlSrc = {ctlCopy};
        return true;
    };
    platformEnv.SetFreeSpace(0, ".zan");  // the targets' disk

    EXPECT_FALSE(rdb->RestoreFullBackup());
    platformEnv.SetFreeSpace(std::nullopt);
    ASSERT_EQ(ports.steps.size(), 2u);
    EXPECT_EQ(ports.steps[0].size, big);
    EXPECT_EQ(ports.steps[0].percent, StepPercent(big, 0, big + 400));  // 49 %, not 30 %
    // The copy is staged beside its target, and that disk has no room for it.
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgStagingRanOutOfRoom);
    EXPECT_FALSE(std::filesystem::exists(folder.File("d.zan")));
}

// Every saved copy is read before the first file is replaced: a restore that
// cannot be done whole writes nothing.
TEST_F(FullRestoreTest, MissingSavedCopyOfTheSecondDataFileWritesNothing) {
    CreateDatabase(false);
    InsertRows("t", 1, 3, true);
    FullBackupToFolder();
    MakeRecoveryDb();
    ASSERT_GE(rdb->m_arrDataFiles.size(), 2u);
    const std::string data1 = rdb->m_arrDataFiles[0];
    WriteFile(data1, "damaged");
    std::vector<std::string> others = AllFiles();
    others.erase(others.begin());
    const auto before = Contents(others);
    std::string data1Copy;
    ports.fullBackup = [&](FullBackupChoice& c) {
        if (!ChooseFolderFullBackup(c.m_strFolder, c)) return false;
        data1Copy = c.m_arrDataSrc[0];
        std::filesystem::remove(c.m_arrDataSrc[1]);  // gone after the dialog listed it
        return true;
    };

    EXPECT_FALSE(rdb->RestoreFullBackup());
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgSourceNotReadable);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    ASSERT_EQ(app.user.messages[0].insertions.size(), 3u);
    EXPECT_EQ(app.user.messages[0].insertions[1], rdb->m_arrDataFiles[1]);
    EXPECT_EQ(app.user.messages[0].insertions[2], std::strerror(ENOENT));
    EXPECT_EQ(ReadAll(data1), "damaged") << "the first file was replaced all the same";
    EXPECT_NE(ReadAll(data1Copy), "damaged");
    EXPECT_EQ(Contents(others), before) << "a file was touched";
    EXPECT_TRUE(StepTargets().empty()) << "a copy was begun";
    ExpectNothingLeftOpen();
}

TEST_F(FullRestoreTest, CancelReturnsFalseBeforeTheInstanceIsTouched) {
    CreateDatabase(false);
    EXPECT_FALSE(rdb->RestoreFullBackup());
    EXPECT_EQ(ports.fullBackupAsked.size(), 1u);
    EXPECT_EQ(State(), "open");
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(ports.progressWindows, 0);
}

TEST_F(FullRestoreTest, DialogOpensOnTheMediumTheSettingsName) {
    const std::string bk = folder.File("bk");
    std::filesystem::create_directories(bk);
    WriteFile(bk + "/vsbackup.ini", "[BACKUP]\n");
    std::filesystem::create_directories(folder.File("nocatalog"));
    struct Case {
        const char* what;
        std::string value;
        std::string folder;
        BackupSource source;
    };
    const Case cases[] = {
        {"no key", "", "", BackupSource::kFolder},
        {"a folder without a catalog", folder.File("nocatalog"), "", BackupSource::kFolder},
        {"a folder with a catalog", bk, bk, BackupSource::kFolder},
        {"a folder in quotation marks", "\"" + bk + "\"", bk, BackupSource::kFolder},
        {"a tape drive", "TAPE1", "TAPE1", BackupSource::kTape},
        {"a tape drive in lower case", "tape1", "tape1", BackupSource::kTape},
    };
    MakeOfflineRecoveryDb({"/db/d.zan"}, {"/db/l.zan"}, {"/db/c.zan"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFullBack(c.value);
        ports.fullBackupAsked.clear();
        EXPECT_FALSE(rdb->RestoreFullBackup());
        ASSERT_EQ(ports.fullBackupAsked.size(), 1u);
        const FullBackupChoice& asked = ports.fullBackupAsked[0];
        EXPECT_EQ(asked.m_strFolder, c.folder);
        EXPECT_EQ(asked.m_source, c.source);
        EXPECT_EQ(asked.m_pDataFiles, &rdb->m_arrDataFiles);
        EXPECT_EQ(asked.m_pLogFiles, &rdb->m_arrLogFiles);
        EXPECT_EQ(asked.m_pCtlFiles, &rdb->m_arrCtlFiles);
    }
}

TEST_F(FullRestoreTest, FromTapeCountsEveryFileAndTheDatabaseOpensWithTheBackupsRows) {
    CreateDatabase(false);
    InsertRows("t", 1, 4, true);
    const std::string image = FullBackupToTape();
    Zanadm({"start", sid});
    InsertRows("t", 5, 6);
    Zanadm({"stop", sid});
    MakeRecoveryDb();
    std::filesystem::remove(rdb->m_arrCtlFiles[1]);  // the tape's one copy makes it again
    AnswerFromTape();
    auto now = std::chrono::steady_clock::time_point{};
    CAdvancePacer::SetClockForTesting([&] { return now += 100ms; });

    ASSERT_TRUE(rdb->RestoreFullBackup());
    ASSERT_EQ(ports.fullBackupAsked.size(), 1u);
    EXPECT_EQ(ports.fullBackupAsked[0].m_source, BackupSource::kTape);
    EXPECT_EQ(ports.fullBackupAsked[0].m_strFolder, "TAPE0");
    const size_t files = FileHeaderRecords(TapeRecords(ReadAll(image))).size();
    EXPECT_EQ(files, 8u);
    std::vector<uint32_t> counter(files);
    std::iota(counter.begin(), counter.end(), 1u);
    EXPECT_EQ(ports.tapeCounter, counter);
    // Every piece written was shown, the largest file's (2 MiB) among them.
    EXPECT_NE(std::find(ports.advances.begin(), ports.advances.end(), uint64_t{2} << 20),
              ports.advances.end());
    ExpectNothingLeftOpen();
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(ReadAll(rdb->m_arrCtlFiles[1]), ReadAll(rdb->m_arrCtlFiles[0]));
    EXPECT_EQ(CountRows("t"), 4);
}

TEST_F(FullRestoreTest, FromTapeABackupOfFiveFilesShowsOneToFive) {
    CreateDatabase(false);
    const std::string image = FullBackupToTape();
    // The same tape with the backup's closing setmark after its fifth file.
    const std::string whole = ReadAll(image);
    const auto records = TapeRecords(whole);
    const auto headers = FileHeaderRecords(records);
    ASSERT_GT(headers.size(), 5u);
    const size_t cut = records[headers[5] - 1].offset;  // the filemark after the fifth file
    WriteFile(image, whole.substr(0, cut) + std::string("\x53\x4D\x4B\x70", 4));
    MakeRecoveryDb();
    AnswerFromTape();

    ASSERT_TRUE(rdb->RestoreFullBackup());
    EXPECT_EQ(ports.tapeCounter, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    ExpectNothingLeftOpen();
    EXPECT_TRUE(app.user.messages.empty());
}

TEST_F(FullRestoreTest, FromTapeAReadErrorInTheThirdFileWritesNoFileOfTheBackup) {
    // The third file's second data block: the check before the restore reads
    // each file's first block only, so the restore meets it, with two files
    // staged already.
    std::vector<std::string> paths = BackupWithABadBlock(2, 2);
    ASSERT_GT(paths.size(), 4u);
    paths.resize(4);
    const auto backedUp = Contents(paths);
    for (const std::string& p : paths) WriteFile(p, "junk");
    AnswerFromTape();

    EXPECT_FALSE(rdb->RestoreFullBackup());
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgTapeRestoreFailed);
    EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
    EXPECT_EQ(ports.tapeCounter, (std::vector<uint32_t>{1, 2, 3}));
    for (const std::string& p : paths) EXPECT_EQ(ReadAll(p), "junk") << p;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << "a staged file was left: " << entry.path();
    ExpectNothingLeftOpen();
}

// A data record of the third file replaced by one of the same length: only
// its sum block tells, after two files are staged already. None is written,
// the file is named, and the database still opens as it was.
TEST_F(FullRestoreTest, FromTapeADamagedThirdFileWritesNoFileOfTheBackup) {
    CreateDatabase(false);
    const std::string image = FullBackupToTape();
    std::string tape = ReadAll(image);
    const auto records = TapeRecords(tape);
    const auto headers = FileHeaderRecords(records);
    ASSERT_GT(headers.size(), 3u);
    const TapeRecord& data = records[headers[2] + 1];
    ASSERT_EQ(data.kind, TapeRecord::Data);
    tape.replace(data.offset + 4, data.data.size(), std::string(data.data.size(), 'X'));
    WriteFile(image, tape);
    MakeRecoveryDb();
    std::vector<std::string> paths;
    for (const size_t h : headers) paths.push_back(HeaderPath(records[h]));
    const auto before = Contents(paths);
    AnswerFromTape();

    EXPECT_FALSE(rdb->RestoreFullBackup());
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgSavedCopyDamaged);
    ASSERT_FALSE(app.user.messages[0].insertions.empty());
    EXPECT_EQ(app.user.messages[0].insertions[0], paths[2]);
    EXPECT_EQ(ports.tapeCounter, (std::vector<uint32_t>{1, 2, 3}));
    for (const std::string& p : paths) EXPECT_EQ(ReadAll(p), before.at(p)) << p;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << "a staged file was left: " << entry.path();
    EXPECT_EQ(rdb->m_nFullRestoresDone, 0);
    ExpectNothingLeftOpen();
}

// A file's first data block unreadable: the backup is read through before
// the first file is written, so nothing is.
TEST_F(FullRestoreTest, FromTapeABackupThatCannotBeReadThroughWritesNothing) {
    const std::vector<std::string> paths = BackupWithABadBlock(2, 1);  // the third file's first
    ASSERT_GT(paths.size(), 4u);
    for (const std::string& p : paths) WriteFile(p, "junk");
    AnswerFromTape();

    EXPECT_FALSE(rdb->RestoreFullBackup());
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgTapeBackupNotRead);
    EXPECT_TRUE(ports.tapeCounter.empty()) << "no file was restored";
    for (const std::string& p : paths) EXPECT_EQ(ReadAll(p), "junk") << p;
    ExpectNothingLeftOpen();
}

TEST_F(FullRestoreTest, FromTapeOnlyTheDatabasesFilesAreWritten) {
    // A tape from elsewhere: the data file in other letters, then a file that
    // is none of the database's, then the control file.
    const std::string data = folder.Write("d.zan", "old data");
    const std::string ctl = folder.Write("c.zan", "old control");
    const std::string victim = folder.Write("victim", "keep");
    mediatest::TapeImageBuilder tape;
    tape.Label().BackupHeader(media::kFullBackup, 2001, 1, 1, 0, 0, 0);
    tape.SummedFile(folder.File("D.ZAN"), "data")
        .Filemark()
        .SummedFile(victim, "hostile")
        .Filemark();
    tape.SummedFile(ctl, "control").Setmark();
    env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", tape.Image()));
    MakeOfflineRecoveryDb({data}, {}, {ctl});
    AnswerFromTape();

    EXPECT_FALSE(rdb->RestoreFullBackup());
    // The whole backup is held against the lists first: the stranger is
    // named and nothing at all is written.
    ASSERT_EQ(app.user.messages.size(), 1u);
    EXPECT_EQ(app.user.messages[0].id, ids::kMsgTapeFileNotListed);
    EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{victim});
    EXPECT_TRUE(ports.tapeCounter.empty());
    EXPECT_EQ(ReadAll(data), "old data");
    EXPECT_FALSE(std::filesystem::exists(folder.File("D.ZAN")));
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_EQ(ReadAll(ctl), "old control");
}

// Every file a full restore would write is checked before the first is
// replaced: one that cannot be written is named with the system's reason,
// and nothing is written, from a folder and from tape alike.
TEST_F(FullRestoreTest, AFileThatCannotBeWrittenIsNamedAndNothingIsWritten) {
    struct Case {
        const char* what;
        bool fromTape;
        size_t file;  // index in the lists, data files first
        int error;
        int openFlags;  // the opens that fail: O_WRONLY the file, O_CREAT its folder's new files
    };
    const Case cases[] = {
        {"an immutable data file, from a folder", false, 2, EPERM, O_WRONLY},
        {"a control file on a read-only disk, from a folder", false, 5, EROFS, O_WRONLY},
        {"a log file's folder taking no new file, from a folder", false, 4, EACCES, O_CREAT},
        {"an immutable data file, from tape", true, 2, EPERM, O_WRONLY},
        {"the second control file, from tape", true, 7, EPERM, O_WRONLY},
    };
    CreateDatabase(false);
    FullBackupToFolder();
    Zanadm({"start", sid});
    FullBackupToTape();
    MakeRecoveryDb();
    const std::vector<std::string> files = AllFiles();
    ASSERT_EQ(files.size(), 8u) << "four data files, two logs, two control files";
    for (const std::string& f : files) WriteFile(f, "before " + f);
    const auto before = Contents(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.user.messages.clear();
        ports.steps.clear();
        ports.tapeCounter.clear();
        if (c.fromTape)
            AnswerFromTape();
        else
            AnswerFromPresetFolder();
        if (!c.fromTape) SetFullBack(folder.File("bk"));
        // For a folder's new files the fault names the hidden copy beside the file.
        const std::string target = files[c.file];
        const std::string part = c.openFlags == O_CREAT
                                     ? target.substr(0, target.rfind('/') + 1) + "." +
                                           target.substr(target.rfind('/') + 1)
                                     : target;
        platformEnv.Heal();
        platformEnv.Inject({testsupport::EnvCall::kOpen, c.error, part, 1, 0, c.openFlags});

        EXPECT_FALSE(rdb->RestoreFullBackup());
        platformEnv.Heal();
        ASSERT_EQ(app.user.messages.size(), 1u);
        EXPECT_EQ(app.user.messages[0].id, ids::kMsgTargetNotWritable);
        EXPECT_EQ(app.user.messages[0].insertions,
                  (std::vector<std::string>{target, std::strerror(c.error)}));
        EXPECT_EQ(Contents(files), before) << "a file was written";
        EXPECT_TRUE(StepTargets().empty());
        EXPECT_TRUE(ports.tapeCounter.empty());
        ExpectNothingLeftOpen();
    }
}

// The file lists may hold a stale control-file entry naming a file that is
// not the database's: it is left alone and named, the rest is restored; when
// no listed control file is the database's, nothing is written.
TEST_F(FullRestoreTest, AListedControlFileTheParameterFileDoesNotNameIsLeftAlone) {
    CreateDatabase(false);
    InsertRows("t", 1, 3, true);
    FullBackupToFolder();
    Zanadm({"start", sid});
    FullBackupToTape();
    MakeRecoveryDb();
    const std::string stranger = folder.Write("notes.txt", "the user's own notes");
    const std::vector<std::string> ctlFiles = rdb->m_arrCtlFiles;
    struct Case {
        const char* what;
        bool fromTape;
        bool onlyTheStranger;  // the lists name no control file of the database
    };
    // (From a folder the dialog offers no backup for lists without one of
    // the database's control files: only a tape gets that far.)
    for (const Case& c : {Case{"from a folder", false, false}, Case{"from tape", true, false},
                          Case{"from tape, none of the database's", true, true}}) {
        SCOPED_TRACE(c.what);
        app.user.messages.clear();
        rdb->m_arrCtlFiles = ctlFiles;
        if (c.onlyTheStranger) rdb->m_arrCtlFiles.clear();
        rdb->m_arrCtlFiles.push_back(stranger);
        for (const std::string& ctl : ctlFiles) WriteFile(ctl, "stale");
        if (c.fromTape) {
            AnswerFromTape();
        } else {
            SetFullBack(folder.File("bk"));
            AnswerFromPresetFolder();
        }

        EXPECT_EQ(rdb->RestoreFullBackup(), !c.onlyTheStranger);
        ASSERT_EQ(app.user.messages.size(), 1u);
        EXPECT_EQ(app.user.messages[0].id,
                  c.onlyTheStranger ? ids::kMsgNoControlFileNamed : ids::kMsgNotTheDatabasesFile);
        ASSERT_EQ(app.user.messages[0].insertions.size(), 2u);
        EXPECT_EQ(app.user.messages[0].insertions[0], stranger);
        EXPECT_NE(app.user.messages[0].insertions[1].find(ctlFiles[0]), std::string::npos)
            << "the message says which files the database names";
        EXPECT_EQ(ReadAll(stranger), "the user's own notes");
        for (const std::string& ctl : ctlFiles) {
            EXPECT_EQ(ReadAll(ctl) == "stale", c.onlyTheStranger) << ctl;
        }
    }
}

// A backup of another database (a different database id under the same
// name) is refused before anything is written, from a folder and from tape;
// the tape says so instead of blaming the tape.
TEST_F(FullRestoreTest, AnotherDatabasesBackupIsRefusedBeforeAnythingIsWritten) {
    CreateDatabase(false);
    const std::string bk = FullBackupToFolder();
    // Another database of the same default name, backed up onto the tape.
    const std::string otherHome = folder.File("other");
    Zanadm({"create", "--home", otherHome, "--sid", "OTHERDB"});
    const std::string otherControl = otherHome + "/database/ctl1zntr.zan";
    ASSERT_TRUE(std::filesystem::exists(otherControl));
    const std::string image = folder.File("tape.tap");
    env.Set("ZANTIR_TAPE0", image);
    const testsupport::ToolResult backedUp =
        testsupport::RunTool(recoverytest::kZanbackup,
                             {"full", "--home", otherHome, "--sid", "OTHERDB", "--tape", kTape0});
    ASSERT_EQ(backedUp.exitCode, 0) << backedUp.Output();
    // The folder's saved control files become the other database's.
    for (const auto& e : std::filesystem::directory_iterator(bk))
        if (e.path().filename().string().find("ctl") != std::string::npos)
            WriteFile(e.path().string(), ReadAll(otherControl));
    MakeRecoveryDb();
    // The database's own control files tell its id.
    const std::vector<std::string> files = AllFiles();
    const auto before = Contents(files);
    for (const bool fromTape : {false, true}) {
        SCOPED_TRACE(fromTape ? "from tape" : "from a folder");
        app.user.messages.clear();
        if (fromTape) {
            AnswerFromTape();
        } else {
            SetFullBack(bk);
            AnswerFromPresetFolder();
        }
        EXPECT_FALSE(rdb->RestoreFullBackup());
        ASSERT_EQ(app.user.messages.size(), 1u);
        EXPECT_EQ(app.user.messages[0].id, ids::kMsgForeignBackup);
        EXPECT_EQ(Contents(files), before) << "a file was written";
        EXPECT_TRUE(ports.tapeCounter.empty());
    }
}

// A database file's header names its kind and database; a header that is
// short, of another format or fails its checksum tells nothing, so that a
// damaged saved control file is never taken for another database's.
TEST_F(FullRestoreTest, AFileHeaderTellsItsDatabaseOnlyWhenIntact) {
    CreateDatabase(false);
    Zanadm({"stop", sid});
    const std::string control = ReadAll(DbFile("ctl1zntr.zan"));
    const std::string data = ReadAll(DbFile("sys1zntr.zan"));
    const auto own = db::ReadFileIdentity(std::span<const char>(control));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->kind, db::FileKind::kControl);
    EXPECT_EQ(own->dbName, "zantir");
    EXPECT_NE(own->dbId, 0u);
    const auto dataFile = db::ReadFileIdentity(std::span<const char>(data));
    ASSERT_TRUE(dataFile.has_value());
    EXPECT_EQ(dataFile->kind, db::FileKind::kData);
    EXPECT_EQ(dataFile->dbId, own->dbId);
    EXPECT_EQ(db::ReadFileIdentityOf(DbFile("ctl1zntr.zan"))->dbId, own->dbId);

    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = control;
    flipped[48] = static_cast<char>(flipped[48] ^ 1);  // the id, its checksum unchanged
    std::string otherFormat = control;
    otherFormat[0] = 'X';
    for (const Case& c :
         {Case{"an id changed under its checksum", flipped}, Case{"another format", otherFormat},
          Case{"cut short", control.substr(0, 100)}, Case{"empty", ""}}) {
        EXPECT_FALSE(db::ReadFileIdentity(std::span<const char>(c.bytes)).has_value()) << c.what;
    }
    EXPECT_FALSE(db::ReadFileIdentityOf(folder.File("none")).has_value());
}

}  // namespace
