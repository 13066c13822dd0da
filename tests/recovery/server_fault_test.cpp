// The instance server killed (SIGKILL) or out of room while the program
// repairs through it: during media recovery and CREATE CONTROLFILE, at
// chosen system calls of the server, and in the middle of a data file the
// program restores from tape with the instance mounted; and the program
// itself killed in the middle of a file it restores from tape. After each fault no file that was
// good is damaged, the failure is reported, and the next START, with the
// fault gone, repairs the database with every committed row.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "recovery/advance_pacer.h"
#include "tests/recovery/backup_choices.h"
#include "tests/recovery/recovery_fixture.h"
#include "tests/recovery/statement_fault.h"
#include "tests/support/syscall_kill.h"
#include "ui/resource_ids.h"
#include "zancommon/install.h"

namespace {

using recovery::RecoveryMode;
using testsupport::SyscallEntry;

const std::string kTape0 = "\\\\.\\TAPE0";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Returns the contents of each file that exists.
std::map<std::string, std::string> Contents(const std::vector<std::string>& files) {
    std::map<std::string, std::string> contents;
    for (const std::string& f : files)
        if (std::filesystem::exists(f)) contents[f] = ReadAll(f);
    return contents;
}

// Returns the files of folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

bool In(const std::vector<std::string>& files, const std::string& path) {
    return std::find(files.begin(), files.end(), path) != files.end();
}

class ServerFaultTest : public recoverytest::RecoveryFixture {
  protected:
    void SetUp() override { clientLibrary = &recoverytest::StatementFault::Table(); }
    void TearDown() override {
        recovery::CAdvancePacer::SetClockForTesting(nullptr);
        RecoveryFixture::TearDown();
    }

    // Returns the pid of the running instance server, 0 when none.
    pid_t ServerPid() const {
        const std::string text = ReadAll(zantir::common::LockPath(home, sid));
        const pid_t pid = static_cast<pid_t>(std::atoi(text.c_str()));
        return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
    }
    // Returns the ids of the messages shown, in order.
    std::vector<unsigned> Shown() const {
        std::vector<unsigned> shown;
        for (const auto& m : app.user.messages) shown.push_back(m.id);
        return shown;
    }
    // Returns what the user was told: message ids and database error codes.
    std::string Told() const {
        std::ostringstream text;
        for (unsigned id : Shown()) text << "message " << id << " ";
        for (int code : app.user.dbErrors) text << "error " << code << " ";
        return text.str();
    }
    void ClearTold() {
        app.user.messages.clear();
        app.user.dbErrors.clear();
    }
    std::vector<std::string> OnlineLogs() const { return rdb->m_arrLogFiles; }
    // Returns the number of files in the database folder that are copies
    // being written beside their targets.
    size_t PartialCopies() const {
        size_t n = 0;
        for (const std::string& f : FilesIn(database)) n += f.find(".tmp") != std::string::npos;
        return n;
    }
    std::vector<std::string> DataAndLogFiles() const {
        std::vector<std::string> files = rdb->m_arrDataFiles;
        files.insert(files.end(), rdb->m_arrLogFiles.begin(), rdb->m_arrLogFiles.end());
        return files;
    }
    // Starts afresh (a new installation) when the test made one before.
    void Afresh() {
        if (sid.empty()) return;
        TearDown();
        std::filesystem::remove_all(home);
        ClearTold();
        ports.waits.clear();
        state = recovery::RunState{};
    }
    // Rows 1 to 10 in table t, the instance aborted, every control file lost;
    // the control-file backup dialog answers with re-creation.
    void LoseControlFilesAfterWork() {
        Afresh();
        CreateDatabase(false);
        InsertRows("t", 1, 5, true);
        Zanadm({"stop", sid});
        Zanadm({"start", sid});
        InsertRows("t", 6, 10);
        Zanadm({"stop", sid, "--abort"});
        MakeRecoveryDb();
        for (const std::string& ctl : rdb->m_arrCtlFiles) std::filesystem::remove(ctl);
        ports.controlFileBackup = [](recovery::CntlBackupChoice& c) {
            c.m_source = recovery::BackupSource::kRecreate;
            return true;
        };
    }
    std::vector<std::string> ArchivedLogs() const { return FilesIn(home + "/archive"); }
    // Runs START again in automatic mode, which is to repair the database
    // with its one message; returns the rows of t then.
    long RepairedByAutomaticStart() {
        ClearTold();
        EXPECT_TRUE(rdb->RunMode(RecoveryMode::kAutomatic, ""));
        EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgAutomaticDone});
        return CountRows("t");
    }

    // Runs START in mode with the server killed at the nth call that matches
    // while the statement holding piece runs; returns START's result and
    // fails the test unless the kill fell inside that statement.
    bool StartKilledAt(RecoveryMode mode, const std::string& piece,
                       std::function<bool(const SyscallEntry&)> matches, int nth) {
        std::unique_ptr<testsupport::SyscallKill> trap;
        bool killed = false;
        recoverytest::StatementFault fault(
            piece,
            [&] {
                const pid_t server = ServerPid();
                EXPECT_GT(server, 0);
                trap = std::make_unique<testsupport::SyscallKill>(server, matches, nth);
                EXPECT_EQ(trap->Attached(), 0) << "the server cannot be traced";
            },
            [&] { killed = trap->Finish(); });
        const bool done = rdb->RunMode(mode, "");
        EXPECT_TRUE(fault.Fired()) << "no statement held '" << piece << "'";
        EXPECT_TRUE(killed) << "the server finished '" << piece << "' before its call " << nth;
        EXPECT_NE(fault.Code(), 0);
        return done;
    }
};

// Where the server dies: at the nth call of a kind.
enum class Call { kDataFileWrite, kTempFileWrite, kControlFileRename };

struct KillPoint {
    const char* name;
    Call call;
    int nth;
};

// Returns a matcher for call against the database's files.
std::function<bool(const SyscallEntry&)> Matcher(Call call,
                                                 const std::vector<std::string>& dataFiles,
                                                 const std::vector<std::string>& ctlFiles) {
    return [=](const SyscallEntry& e) {
        switch (call) {
            case Call::kDataFileWrite:
                return e.nr == SYS_pwrite64 &&
                       In(dataFiles, testsupport::TracedFdPath(e.pid, static_cast<int>(e.args[0])));
            case Call::kTempFileWrite:
                return (e.nr == SYS_write || e.nr == SYS_pwrite64) &&
                       testsupport::TracedFdPath(e.pid, static_cast<int>(e.args[0])).find(".tmp") !=
                           std::string::npos;
            case Call::kControlFileRename:
                return testsupport::IsRename(e.nr) && In(ctlFiles, testsupport::RenameTarget(e));
        }
        return false;
    };
}

void Report(const std::string& fault, const std::string& outcome) {
    std::cout << "fault: " << fault << " -> " << outcome << "\n";
}

// The instance aborted after work across log switches in ARCHIVELOG mode:
// automatic recovery runs media recovery, and the server dies in it.
TEST_F(ServerFaultTest, KilledDuringMediaRecovery) {
    const KillPoint points[] = {
        {"at the first data block written", Call::kDataFileWrite, 1},
        {"at the third data block written", Call::kDataFileWrite, 3},
        {"at the first control file replaced", Call::kControlFileRename, 1},
        {"at the second control file replaced", Call::kControlFileRename, 2},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        Afresh();
        CreateDatabase(true);
        InsertRows("t", 1, 6, true);
        Sql("ALTER SYSTEM SWITCH LOGFILE");
        InsertRows("t", 7, 12);
        Sql("ALTER SYSTEM SWITCH LOGFILE");
        InsertRows("t", 13, 18);
        Zanadm({"stop", sid, "--abort"});
        MakeRecoveryDb();
        const auto logs = Contents(OnlineLogs());
        const auto archived = Contents(ArchivedLogs());

        EXPECT_FALSE(StartKilledAt(RecoveryMode::kAutomatic, "RECOVER",
                                   Matcher(point.call, rdb->m_arrDataFiles, rdb->m_arrCtlFiles),
                                   point.nth));
        const std::string told = Told();
        EXPECT_FALSE(app.user.dbErrors.empty()) << told;
        EXPECT_EQ(Contents(OnlineLogs()), logs);
        EXPECT_EQ(Contents(ArchivedLogs()), archived);

        const long rows = RepairedByAutomaticStart();
        EXPECT_EQ(rows, 18);
        Report(std::string("killed during media recovery ") + point.name,
               "told: " + told + "; second START: " + Told() + "; rows " + std::to_string(rows) +
                   " of 18");
    }
}

// The instance dies under mode 2 (the data-file restore) in its media
// recovery: the lost channel leaves it unknown whether an instance runs, so
// the next START asks afresh and repairs, where it used to fail with ZAN-1034
// at every START on the instance that was gone.
TEST_F(ServerFaultTest, AnInstanceKilledUnderModeTwoIsAskedAfreshAtTheNextStart) {
    CreateDatabase(true);
    InsertRows("t", 1, 5, true);
    const std::string usr = DbFile("usr1zntr.zan");
    const std::string bk = folder.File("bk");
    Zanbackup("datafile", {"--folder", bk, "--file", usr});
    WorkThenLose(usr);
    ports.dataFileBackup = [bk](recovery::TblsBackupChoice& c) {
        return recoverytest::ChooseFolderDataFileBackup(bk, c);
    };
    std::unique_ptr<testsupport::SyscallKill> trap;
    bool killed = false;
    {
        recoverytest::StatementFault fault(
            "RECOVER",
            [&] {
                trap = std::make_unique<testsupport::SyscallKill>(
                    ServerPid(), Matcher(Call::kDataFileWrite, rdb->m_arrDataFiles, {}), 1);
                EXPECT_EQ(trap->Attached(), 0) << "the server cannot be traced";
            },
            [&] { killed = trap->Finish(); });
        EXPECT_FALSE(rdb->RunMode(RecoveryMode::kDataFile, usr));
        EXPECT_TRUE(fault.Fired());
    }
    ASSERT_TRUE(killed) << "the server finished its recovery";
    EXPECT_FALSE(app.user.dbErrors.empty()) << Told();
    const std::string first = Told();

    ClearTold();
    EXPECT_TRUE(rdb->RunMode(RecoveryMode::kDataFile, usr));
    EXPECT_TRUE(app.user.dbErrors.empty()) << Told();
    EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgDataFileDone});
    const long rows = RepairedByAutomaticStart();
    EXPECT_EQ(rows, 10);
    Report(
        "server killed under mode 2's media recovery",
        "told: " + first + "; second START: mode 2 done; rows " + std::to_string(rows) + " of 10");
}

// Every control file lost after work that the online logs hold: the
// control-file mode re-creates them (CREATE CONTROLFILE ... NORESETLOGS),
// and the server dies while it writes them.
TEST_F(ServerFaultTest, KilledDuringCreateControlFile) {
    const KillPoint points[] = {
        {"before the first control file's bytes", Call::kTempFileWrite, 1},
        {"with the first control file written, not yet in place", Call::kControlFileRename, 1},
        {"with one control file in place, the other not", Call::kControlFileRename, 2},
    };
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.name);
        LoseControlFilesAfterWork();
        const auto kept = Contents(DataAndLogFiles());

        EXPECT_FALSE(StartKilledAt(RecoveryMode::kControlFile, "CREATE CONTROLFILE",
                                   Matcher(point.call, rdb->m_arrDataFiles, rdb->m_arrCtlFiles),
                                   point.nth));
        const std::string told = Told();
        EXPECT_FALSE(app.user.dbErrors.empty()) << told;
        EXPECT_EQ(Contents(DataAndLogFiles()), kept);
        const size_t leftBehind = PartialCopies();

        ClearTold();
        EXPECT_TRUE(rdb->RunMode(RecoveryMode::kControlFile, ""));
        EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgControlFileDone});
        for (const std::string& ctl : rdb->m_arrCtlFiles)
            EXPECT_TRUE(std::filesystem::exists(ctl)) << ctl;
        const long rows = CountRows("t");
        EXPECT_EQ(rows, 10);
        EXPECT_EQ(PartialCopies(), 0u) << "the next re-creation removes what the killed one left";
        Report(std::string("killed during CREATE CONTROLFILE ") + point.name,
               "told: " + told + "; " + std::to_string(leftBehind) +
                   " partial copy left beside a control file (" + std::to_string(PartialCopies()) +
                   " after the next START); second START: " + Told() + "; rows " +
                   std::to_string(rows) + " of 10");
    }
}

// The same re-creation with the server unable to write a file past one byte
// (its file size limit, as on a full disk): the statement fails, nothing
// else is touched, and once the limit is gone the next START re-creates.
TEST_F(ServerFaultTest, DiskFullDuringCreateControlFile) {
    LoseControlFilesAfterWork();
    const auto kept = Contents(DataAndLogFiles());
    recoverytest::StatementFault fault(
        "CREATE CONTROLFILE",
        [&] {
            const pid_t server = ServerPid();
            ASSERT_GT(server, 0);
            const rlimit full{1, RLIM_INFINITY};
            ASSERT_EQ(::prlimit(server, RLIMIT_FSIZE, &full, nullptr), 0);
        },
        nullptr);

    EXPECT_FALSE(rdb->RunMode(RecoveryMode::kControlFile, ""));
    EXPECT_TRUE(fault.Fired());
    EXPECT_NE(fault.Code(), 0);
    const std::string told = Told();
    EXPECT_FALSE(app.user.dbErrors.empty()) << told;
    EXPECT_EQ(Contents(DataAndLogFiles()), kept);
    for (const std::string& ctl : rdb->m_arrCtlFiles)
        EXPECT_FALSE(std::filesystem::exists(ctl)) << ctl;
    EXPECT_EQ(PartialCopies(), 0u);  // the failed write took its copy away

    // The instance the program starts next has no limit.
    ClearTold();
    EXPECT_TRUE(rdb->RunMode(RecoveryMode::kControlFile, ""));
    EXPECT_EQ(Shown(), std::vector<unsigned>{ids::kMsgControlFileDone});
    const long rows = CountRows("t");
    EXPECT_EQ(rows, 10);
    Report("file size limit of the server during CREATE CONTROLFILE",
           "told: " + told + "; second START: " + Told() + "; rows " + std::to_string(rows) +
               " of 10");
}

// In ARCHIVELOG mode a lost data file is put back from tape with the
// instance mounted, and the server dies in the middle of the file. The
// program still puts the file back whole, the recovery after it reports the
// lost instance, the logs are untouched, and the next START recovers the
// database with every committed row.
TEST_F(ServerFaultTest, KilledDuringATapeRestoreOfADataFile) {
    CreateDatabase(true);
    InsertRows("t", 1, 5, true);
    const std::string usr = DbFile("usr1zntr.zan");
    env.Set("ZANTIR_TAPE0", folder.File("tape.tap"));
    Zanbackup("datafile", {"--tape", kTape0, "--file", usr});
    WorkThenLose(usr);
    const auto logs = Contents(OnlineLogs());
    const auto archived = Contents(ArchivedLogs());
    ports.dataFileBackup = [](recovery::TblsBackupChoice& c) {
        c.m_source = recovery::BackupSource::kTape;
        c.m_tape = recoverytest::OpenTape(kTape0, media::kDataFileBackup, c.m_strFileName, nullptr,
                                          c.m_strFolder);
        return c.m_tape != nullptr;
    };
    // Every piece written is shown; at the first inside the file the server dies.
    auto now = std::chrono::steady_clock::time_point{};
    recovery::CAdvancePacer::SetClockForTesting(
        [&] { return now += std::chrono::milliseconds(100); });
    pid_t killed = 0;
    uint64_t killedAt = 0, fileSize = 0;
    ports.onAdvance = [&](uint64_t done, uint64_t size) {
        if (killed != 0 || done == 0 || done >= size) return;
        killed = ServerPid();
        killedAt = done;
        fileSize = size;
        if (killed > 0) ::kill(killed, SIGKILL);
    };

    EXPECT_FALSE(rdb->RunMode(RecoveryMode::kAutomatic, ""));
    ports.onAdvance = nullptr;
    ASSERT_GT(killed, 0) << "no piece of the data file was written from tape";
    const std::string told = Told();
    EXPECT_EQ(app.user.dbErrors, std::vector<int>{3113}) << told;  // the instance is gone
    EXPECT_EQ(std::filesystem::file_size(usr), fileSize) << "the file was not put back whole";
    EXPECT_EQ(PartialCopies(), 0u);
    EXPECT_EQ(Contents(OnlineLogs()), logs);
    EXPECT_EQ(Contents(ArchivedLogs()), archived);

    const long rows = RepairedByAutomaticStart();
    EXPECT_EQ(rows, 10);
    Report("server killed in the middle of a data file restored from tape",
           "killed at " + std::to_string(killedAt) + " of " + std::to_string(fileSize) +
               " bytes; told: " + told + "; second START: " + Told() + "; rows " +
               std::to_string(rows) + " of 10");
}

// A full restore from tape runs in the program with the instance down: the
// process doing it (a child here) is killed in the middle of a file. Every
// file is then whole, as it was or as the backup has it, and the next START
// (the program run again) restores the backup and the database opens.
TEST_F(ServerFaultTest, TapeRestoreKilledInTheMiddleOfAFile) {
    CreateDatabase(false);
    InsertRows("t", 1, 8, true);
    Zanadm({"stop", sid});
    env.Set("ZANTIR_TAPE0", folder.File("tape.tap"));
    Zanbackup("full", {"--tape", kTape0});
    // The same backup in a folder, to know what the tape holds of each file.
    Zanbackup("full", {"--folder", folder.File("same")});
    MakeRecoveryDb();
    std::vector<std::string> files = DataAndLogFiles();
    files.insert(files.end(), rdb->m_arrCtlFiles.begin(), rdb->m_arrCtlFiles.end());
    recovery::FullBackupChoice same;
    same.m_pDataFiles = &rdb->m_arrDataFiles;
    same.m_pLogFiles = &rdb->m_arrLogFiles;
    same.m_pCtlFiles = &rdb->m_arrCtlFiles;
    ASSERT_TRUE(recoverytest::ChooseFolderFullBackup(folder.File("same"), same));
    std::vector<std::string> copies = same.m_arrDataSrc;
    copies.insert(copies.end(), same.m_arrLogSrc.begin(), same.m_arrLogSrc.end());
    copies.insert(copies.end(), same.m_arrCtlSrc.begin(), same.m_arrCtlSrc.end());
    ASSERT_EQ(copies.size(), files.size());
    std::map<std::string, std::string> saved;
    for (size_t i = 0; i < files.size(); ++i) saved[files[i]] = ReadAll(copies[i]);
    std::filesystem::remove(rdb->m_arrDataFiles.back());
    const auto before = Contents(files);
    // A file put back from the tape is a new file renamed over the old one.
    const auto inode = [](const std::string& f) {
        struct stat st {};
        return ::stat(f.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    std::map<std::string, ino_t> inodes;
    for (const std::string& f : files) inodes[f] = inode(f);
    const auto answerFromTape = [](recovery::FullBackupChoice& c) {
        c.m_source = recovery::BackupSource::kTape;
        c.m_tape = recoverytest::OpenTape(kTape0, media::kFullBackup, "", nullptr, c.m_strFolder);
        return c.m_tape != nullptr;
    };
    ports.fullBackup = answerFromTape;
    // The database is newer than the backup: the question before each restore is answered Yes.
    app.user.answersById[ids::kMsgConfirmFullRestoreLoss] = ui::kIdYes;

    int midFile[2];
    ASSERT_EQ(::pipe(midFile), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Every piece written is shown; the first inside a file after the
        // first file stops here.
        auto now = std::chrono::steady_clock::time_point{};
        recovery::CAdvancePacer::SetClockForTesting(
            [&] { return now += std::chrono::milliseconds(100); });
        ports.onAdvance = [&](uint64_t done, uint64_t size) {
            if (ports.tapeCounter.size() < 2 || done == 0 || done >= size) return;
            const char c = 'm';
            [[maybe_unused]] ssize_t n = ::write(midFile[1], &c, 1);
            for (;;) ::pause();
        };
        // The exit code tells what happened.
        (void)rdb->RunMode(RecoveryMode::kFullRestore, "");
        ::_exit(3);  // the restore ended without a piece inside a file
    }
    ASSERT_GT(child, 0);
    ::close(midFile[1]);
    char c = 0;
    const bool reached = ::read(midFile[0], &c, 1) == 1;
    ::close(midFile[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << "the restore ended (status " << status
                         << ") before a file was half written";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // Each file as it was, or put back whole as the backup has it.
    int restored = 0;
    for (const std::string& f : files) {
        const bool missing = !std::filesystem::exists(f);
        if (!missing && inode(f) != inodes[f]) {
            ++restored;
            EXPECT_EQ(ReadAll(f), saved[f]) << f << " was put back, but not as saved";
        } else if (before.count(f) != 0) {
            EXPECT_FALSE(missing) << f;
            EXPECT_EQ(ReadAll(f), before.at(f)) << f << " was changed in place";
        } else {
            EXPECT_TRUE(missing) << f;
        }
    }
    // The kill came after the first file was staged: no file is replaced
    // before every one is staged, so none was.
    EXPECT_EQ(restored, 0);
    const size_t leftBehind = PartialCopies();

    // The program run again.
    MakeRecoveryDb();
    ports.fullBackup = answerFromTape;
    app.user.answersById[ids::kMsgConfirmFullRestoreLoss] = ui::kIdYes;
    EXPECT_TRUE(rdb->RunMode(RecoveryMode::kFullRestore, ""));
    // What the killed restore wrote is newer than the backup: asked first.
    EXPECT_EQ(Shown(),
              (std::vector<unsigned>{ids::kMsgConfirmFullRestoreLoss, ids::kMsgFullRestoreDone}));
    const long rows = CountRows("t");
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(PartialCopies(), 0u) << "the next restore removes what the killed one left";
    Report("program killed in the middle of a file of a full restore from tape",
           std::to_string(restored) + " files restored before, the rest as they were, " +
               std::to_string(leftBehind) + " partial copy left beside its target (" +
               std::to_string(PartialCopies()) + " after the next START); second START: " + Told() +
               "; rows " + std::to_string(rows) + " of 8");
}

}  // namespace
