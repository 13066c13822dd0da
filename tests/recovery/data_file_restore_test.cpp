// The data-file restore against a real instance in ARCHIVELOG mode, with
// backups written by zanbackup while the database is open and the dialog's
// answers scripted: the lost file put back from a folder, from tape (the file
// counter going on from one restore to the next) and by re-creation, each
// followed by media recovery by plain SQL; a saved copy gone or not copied;
// where the dialog opens; the shut-down only when asked for.
#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/media/tape_image_builder.h"
#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "tests/support/fault_env.h"
#include "ui/resource_ids.h"

namespace {

using recovery::BackupSource;
using recovery::TblsBackupChoice;
using recoverytest::ChooseFolderDataFileBackup;
using recoverytest::OpenTape;
using testsupport::ReadAll;
using testsupport::WriteFile;

// With the escapes resolved this is \\.\TAPE0, the Windows device path, whereas the dialog's
// folder field is expected to read plain TAPE0.
const std::string kTape0 = "\\\\.\\TAPE0";

// A test either creates a real database or calls MakeOfflineRecoveryDb, then scripts the dialog
// through ports.dataFileBackup and runs RestoreDataFile. What the dialog was opened with is read
// back from ports.dataFileAsked.
class DataFileRestoreTest : public recoverytest::RecoveryFixture {
  protected:
    void TearDown() override {
        if (sid.empty()) rdb.reset();  // no instance behind it
        RecoveryFixture::TearDown();
    }

    // Creates the database in ARCHIVELOG mode with rows 1 to 5 in table t;
    // returns the data file that holds them.
    std::string CreateWithRows() {
        CreateDatabase(true);
        // These five rows exist before a test takes its backup. The tests later expect ten, so a
        // restored copy alone can't satisfy them: the rest has to come back through media
        // recovery.
        InsertRows("t", 1, 5, true);
        return DbFile("usr1zntr.zan");
    }
    // Recovers the database by SQL as an administrator would and opens it;
    // returns the rows of t then.
    long RecoverAndCount() {
        // A restore may leave the instance idle or already mounted. Only an idle one is started,
        // and just to the mount stage, because the file must be recovered before the database can
        // open.
        if (State() == "idle") Zanadm({"start", sid, "--stage", "mount"});
        Sql("ALTER DATABASE " + rdb->m_strDbName + " RECOVER AUTOMATIC\nALTER DATABASE " +
            rdb->m_strDbName + " OPEN");
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning long can't do.
        EXPECT_EQ(State(), "open");
        return CountRows("t");
    }
    // Makes a recovery object without an instance, with the settings file in
    // the test's folder.
    void MakeOfflineRecoveryDb() {
        // SetBackupKey writes to this path, so a test without an instance calls this helper before
        // it sets a key.
        app.settingsFile = folder.File("qmtl.ini");
        rdb = std::make_unique<recovery::CRecoveryDb>(app.user, ports, nullptr, "",
                                                      db::DefaultClientLibrary(), &state);
    }
    testsupport::FaultEnv platformEnv;
    void SetBackupKey(const char* key, const std::string& value) {
        // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(platform::WriteProfileString("BACKUP", key, value, app.settingsFile));
    }
    // Makes folder name a backup folder whose catalog holds a copy of file; returns the folder.
    std::string HandMadeBackup(const std::string& name, const std::string& file) {
        const std::string bk = folder.File(name);
        // An existing folder is accepted, so a test can call this again under the same name to put
        // back a copy it removed.
        std::filesystem::create_directories(bk);
        const std::string copy = WriteFile(bk + "/copy.zan", "saved " + name);
        // B1 under [BACKUP] lists the backup, and the section [B1] maps the data file to its copy.
        // For the name "bk" the copy is bk/copy.zan and holds "saved bk", so the content tells
        // which backup a file came from.
        WriteFile(bk + "/vsbackup.ini",
                  "[BACKUP]\nB1=TBLS 2001-1-1,0:0:0 hand-made\n[B1]\n" + file + "=" + copy + "\n");
        return bk;
    }
    void AnswerFromPresetFolder() {
        // The folder is the one RestoreDataFile preset in the choice, so a wrong preset makes the
        // restore itself go wrong.
        ports.dataFileBackup = [](TblsBackupChoice& c) {
            return ChooseFolderDataFileBackup(c.m_strFolder, c);
        };
    }
    void AnswerFromTape() {
        ports.dataFileBackup = [](TblsBackupChoice& c) {
            c.m_source = BackupSource::kTape;
            c.m_tape =
                OpenTape(kTape0, media::kDataFileBackup, c.m_strFileName, nullptr, c.m_strFolder);
            // A tape that did not open answers false, so a null tape is not passed on as an
            // accepted choice.
            return c.m_tape != nullptr;
        };
    }
};

// The test names bk only to zanbackup and writes no TBLSBACK key itself, yet the dialog has to
// open on that folder.
TEST_F(DataFileRestoreTest, FromAFolderThenMediaRecoveryGivesEveryCommittedRow) {
    const std::string usr = CreateWithRows();
    const std::string bk = folder.File("bk");
    Zanbackup("datafile", {"--folder", bk, "--file", usr});
    WorkThenLose(usr);
    AnswerFromPresetFolder();

    ASSERT_TRUE(rdb->RestoreDataFile(usr, false));
    ASSERT_EQ(ports.dataFileAsked.size(), 1u);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFileName, usr);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFolder, bk);
    EXPECT_EQ(ports.dataFileAsked[0].m_source, BackupSource::kFolder);
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(ports.progressWindows, 0);
    EXPECT_EQ(RecoverAndCount(), 10);
}

TEST_F(DataFileRestoreTest, FromTapeTheCounterGoesOnFromOneRestoreToTheNext) {
    const std::string usr = CreateWithRows();
    // Set before zanbackup runs, so that the backup and both restores use the same image file as
    // drive 0.
    env.Set("ZANTIR_TAPE0", folder.File("tape.tap"));
    Zanbackup("datafile", {"--tape", kTape0, "--file", usr});
    WorkThenLose(usr);
    AnswerFromTape();

    ASSERT_TRUE(rdb->RestoreDataFile(usr, false));
    ASSERT_EQ(ports.dataFileAsked.size(), 1u);
    EXPECT_EQ(ports.dataFileAsked[0].m_strFolder, "TAPE0");
    EXPECT_EQ(ports.dataFileAsked[0].m_source, BackupSource::kTape);
    EXPECT_EQ(ports.tapeCounter, (std::vector<uint32_t>{1}));
    // Checked after the restore has returned: whatever windows it opened are closed again and the
    // busy count is back at zero.
    EXPECT_EQ(ports.openWindows, 0);
    EXPECT_EQ(app.user.busy, 0);
    EXPECT_EQ(RecoverAndCount(), 10);

    // Lost once more: the second restore of the run shows the next number.
    Zanadm({"stop", sid, "--abort"});
    // RecoverAndCount left the database open, so the instance is stopped before its file is
    // deleted.
    std::filesystem::remove(usr);
    // The counter must go on to 2 although the recovery object is set up anew, so the number can't
    // live in that object alone.
    MakeRecoveryDb();
    ASSERT_TRUE(rdb->RestoreDataFile(usr, false));
    EXPECT_EQ(ports.tapeCounter, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(app.user.messages.empty());
    EXPECT_EQ(RecoverAndCount(), 10);
}

// No backup is taken here, so there are no saved rows to start from and all ten have to come from
// the redo.
TEST_F(DataFileRestoreTest, ByRecreationThenMediaRecoveryGivesEveryCommittedRow) {
    const std::string usr = CreateWithRows();
    WorkThenLose(usr);
    ports.dataFileBackup = [](TblsBackupChoice& c) {
        c.m_source = BackupSource::kRecreate;
        return true;
    };

    ASSERT_TRUE(rdb->RestoreDataFile(usr, false));
    // The instance itself creates the file, so it is left mounted, and RecoverAndCount skips its
    // start step.
    EXPECT_EQ(State(), "mounted");
    EXPECT_TRUE(std::filesystem::exists(usr));
    EXPECT_TRUE(app.user.dbErrors.empty());
    EXPECT_EQ(RecoverAndCount(), 10);
}

TEST_F(DataFileRestoreTest, ASavedCopyGoneOrNotCopiedIsReportedAndTheFileLeftAlone) {
    MakeOfflineRecoveryDb();
    const std::string file = WriteFile(folder.File("usr1.zan"), "damaged");
    const std::string bk = HandMadeBackup("bk", file);
    SetBackupKey("TBLSBACK", bk);
    struct Case {
        const char* what;
        bool removeCopy;
        std::optional<uint64_t> freeSpace;  // on the data file's disk
        unsigned message;
    };
    const Case cases[] = {
        {"deleted after the dialog listed it", true, std::nullopt, ids::kMsgSavedCopyGone},
        {"the copy fails: the disk is full", false, 0, ids::kMsgDataFileCopyFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.user.messages.clear();
        // Written anew in each round, because the first case deletes the copy.
        HandMadeBackup("bk", file);
        std::string copy;
        ports.dataFileBackup = [&](TblsBackupChoice& choice) {
            if (!ChooseFolderDataFileBackup(choice.m_strFolder, choice)) return false;
            // The path is noted before the copy is removed, since the message is later compared
            // with it. Removing it here, after the choice is made, puts the loss between the
            // dialog's listing and the copying.
            copy = choice.m_strSavedCopy;
            if (c.removeCopy) std::filesystem::remove(copy);
            return true;
        };
        // The limit is set after the backup's own files are written and names only the data file.
        // It is lifted before the ASSERT below, which would otherwise leave the test with the
        // limit still on.
        platformEnv.SetFreeSpace(c.freeSpace, "usr1.zan");

        EXPECT_FALSE(rdb->RestoreDataFile(file, false));
        platformEnv.SetFreeSpace(std::nullopt);
        ASSERT_EQ(app.user.messages.size(), 1u);
        EXPECT_EQ(app.user.messages[0].id, c.message);
        EXPECT_EQ(app.user.messages[0].type, ui::kMbIconExclamation);
        EXPECT_EQ(app.user.messages[0].insertions.at(0), copy);
        // A failed copy must not have emptied or shortened the old file either.
        EXPECT_EQ(ReadAll(file), "damaged");
    }
}

// No answer is scripted and every restore is expected to return false; what counts is the question
// recorded in ports.dataFileAsked.
TEST_F(DataFileRestoreTest, DialogOpensOnTheDataFileBackupElseTheFullBackup) {
    MakeOfflineRecoveryDb();
    const std::string file = "/db/usr1zntr.zan";
    const std::string tbls = HandMadeBackup("tbls", file);
    const std::string full = HandMadeBackup("full", file);
    // The folder exists but has no vsbackup.ini, so it is the missing catalog, not a missing
    // folder, that makes the preset move on.
    std::filesystem::create_directories(folder.File("nocatalog"));
    const std::string none = folder.File("nocatalog");
    struct Case {
        const char* what;
        std::string tblsBack, fullBack;
        std::string folder;
        BackupSource source;
    };
    // A drive name is taken as it stands, while a folder counts only with a catalog. So none and
    // full give full, but none twice gives an empty folder field.
    const Case cases[] = {
        {"the data-file backup's folder", tbls, full, tbls, BackupSource::kFolder},
        {"a tape drive; the full backup's key is not read", "TAPE0", full, "TAPE0",
         BackupSource::kTape},
        {"no catalog there: the full backup's folder", none, full, full, BackupSource::kFolder},
        {"no key: the full backup's tape drive", "", "TAPE1", "TAPE1", BackupSource::kTape},
        {"both empty", "", "", "", BackupSource::kFolder},
        {"neither folder holds a catalog", none, none, "", BackupSource::kFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are written in every round, empty ones too, so that no value lingers from the
        // round before.
        SetBackupKey("TBLSBACK", c.tblsBack);
        SetBackupKey("FULLBACK", c.fullBack);
        ports.dataFileAsked.clear();
        EXPECT_FALSE(rdb->RestoreDataFile(file, true));
        ASSERT_EQ(ports.dataFileAsked.size(), 1u);
        EXPECT_EQ(ports.dataFileAsked[0].m_strFileName, file);
        EXPECT_EQ(ports.dataFileAsked[0].m_strFolder, c.folder);
        EXPECT_EQ(ports.dataFileAsked[0].m_source, c.source);
    }
}

TEST_F(DataFileRestoreTest, TheInstanceIsStoppedOnlyWhenAsked) {
    CreateDatabase(true);
    // The database has no such file, so it can be replaced even while the instance is open.
    const std::string file = WriteFile(folder.File("spare.zan"), "old");
    const std::string bk = HandMadeBackup("bk", file);
    SetBackupKey("TBLSBACK", bk);
    AnswerFromPresetFolder();
    struct Case {
        bool shutDownFirst;
        const char* state;
    };
    // The order matters: the second case stops the instance, and nothing starts it again for a
    // case that expects "open".
    for (const Case& c : {Case{false, "open"}, Case{true, "idle"}}) {
        SCOPED_TRACE(c.shutDownFirst);
        // Put back to "old", so that the second round can't pass on the first round's copy.
        WriteFile(file, "old");
        EXPECT_TRUE(rdb->RestoreDataFile(file, c.shutDownFirst));
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(ReadAll(file), "saved bk");
    }
}

TEST_F(DataFileRestoreTest, CreatingAnewIsOfferedOnlyForAMissingFileAndRefusedBeforeAnyStop) {
    CreateDatabase(true);  // open: a restore would stop the instance first
    const std::string file = WriteFile(folder.File("spare.zan"), "healthy");
    struct Case {
        const char* what;
        bool present;
    };
    // The file in place comes first, because its refusal leaves the instance open, as the next
    // case needs it; the missing file's case ends with the instance no longer open.
    for (const Case& c : {Case{"a file in place", true}, Case{"a missing file", false}}) {
        SCOPED_TRACE(c.what);
        if (c.present)
            WriteFile(file, "healthy");
        else
            std::filesystem::remove(file);
        ports.dataFileAsked.clear();
        app.user.messages.clear();
        // The user chooses to create the file anew, offered or not (a front end may not grey it).
        ports.dataFileBackup = [](TblsBackupChoice& choice) {
            choice.m_source = BackupSource::kRecreate;
            return true;
        };
        // A stop is asked for in both cases, so an instance still open after the refusal shows
        // that the check came before the stop.
        const bool done = rdb->RestoreDataFile(file, true);
        ASSERT_EQ(ports.dataFileAsked.size(), 1u);
        EXPECT_EQ(ports.dataFileAsked[0].m_bMayRecreate, !c.present);
        if (c.present) {
            EXPECT_FALSE(done);
            ASSERT_EQ(app.user.messages.size(), 1u);
            EXPECT_EQ(app.user.messages[0].id, ids::kMsgDataFileInPlace);
            EXPECT_EQ(app.user.messages[0].insertions, std::vector<std::string>{file});
            EXPECT_EQ(State(), "open") << "nothing was stopped";
            EXPECT_EQ(ReadAll(file), "healthy");
            EXPECT_TRUE(app.user.dbErrors.empty());
        } else {
            // The instance does not know this file: its refusal is its own, after the stop.
            EXPECT_NE(State(), "open");
            // Other messages may appear here; only the one about a file in place would be wrong.
            EXPECT_TRUE(
                std::none_of(app.user.messages.begin(), app.user.messages.end(),
                             [](const auto& m) { return m.id == ids::kMsgDataFileInPlace; }));
        }
    }
}

// The tape holds USR1.ZAN and the data file is usr1.zan. A restore that used the tape's spelling
// would leave "damaged" in place and create a second file.
TEST_F(DataFileRestoreTest, FromTapeTheFileGoesToItsOwnNameWhateverTheTapesCase) {
    MakeOfflineRecoveryDb();
    const std::string file = folder.Write("usr1.zan", "damaged");
    mediatest::TapeImageBuilder tape;
    // The header has the same backup kind that AnswerFromTape asks OpenTape for.
    tape.Label().BackupHeader(media::kDataFileBackup, 2001, 1, 1, 0, 0, 0);
    tape.SummedFile(folder.File("USR1.ZAN"), "saved").Setmark();
    env.Set("ZANTIR_TAPE0", folder.Write("tape.tap", tape.Image()));
    AnswerFromTape();

    ASSERT_TRUE(rdb->RestoreDataFile(file, false));
    EXPECT_EQ(ReadAll(file), "saved");
    // This can hold only on a file system that tells upper from lower case; elsewhere both names
    // reach the same file.
    EXPECT_FALSE(std::filesystem::exists(folder.File("USR1.ZAN")));
    EXPECT_TRUE(app.user.messages.empty());
}

}  // namespace
