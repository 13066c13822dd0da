// The database being repaired, with its restore and recovery operations:
// restore preparation, the classification of the file an error names, the
// full, data-file and control-file restores, control-file re-creation, media
// recovery, the log-file repair and the recovery modes. Each group lives in
// a source file of its own in this folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_instance.h"
#include "db/file_identity.h"
#include "recovery/recovery_modes.h"
#include "recovery/recovery_plan.h"
#include "recovery/recovery_ports.h"
#include "recovery/restore_checks.h"
#include "recovery/run_state.h"
#include "recovery/startup_check.h"
#include "ui/user_port.h"

namespace recovery {

// How a step of a repair left it: go on with the next step, or the repair
// has ended, done or failed (a failure already reported).
enum class StepEnd { kGoOn, kDone, kFailed };

class CRecoveryDb : public db::CDbInstance {
  public:
    // Reports to user (a silent one where there is no screen) over owner (null:
    // no window), shows the restores' windows through ports and reaches the
    // instance at connect; user, ports and the library table must outlive the
    // object; state defaults to the program's run-wide state.
    CRecoveryDb(ui::UserPort& user, RecoveryPorts& ports, ui::Window* owner, std::string connect,
                const db::ClientLibrary& library = db::DefaultClientLibrary(),
                RunState* state = nullptr);

    // Start-up check (startup_check.cpp).
    // Reads the parameter file initFile, probes the instance and reads the file
    // lists, from the running database when it runs; returns how it ended. Shows
    // only the parameter file's own failures and what reading the lists reports.
    // storeLists false: the lists read from a running database are not stored.
    [[nodiscard]] StartupResult CheckAtStartup(const std::string& initFile, bool storeLists = true);

    // Restore preparation (restore_preparation.cpp).
    // Returns true when whether an instance runs is known, asked afresh when
    // it was not (after a lost channel); false after the probe's error was shown.
    [[nodiscard]] bool ProbeInstanceIfUnknown();
    // Returns true when the instance is not running or has been shut down;
    // false when the user declined or a step failed.
    [[nodiscard]] bool ShutDownForRestore();
    // Returns true when the instance created data file file anew (left mounted).
    [[nodiscard]] bool CreateDataFile(const std::string& file);

    // Error file classification (error_file.cpp).
    // Returns the file the error text quotes, installation variables expanded; "" when none.
    std::string FileNameFromError(std::string_view text) const;
    // Returns true when name equals a data file of the list without regard to case.
    bool IsDataFile(std::string_view name) const;
    // Returns true when name equals a log file of the list without regard to case.
    bool IsLogFile(std::string_view name) const;
    // Returns true when name equals a control file of the list without regard to case.
    bool IsControlFile(std::string_view name) const;

    // Restore checks (restore_checks.cpp), made before a restore writes.
    // Returns the control files of the lists held against the control_files
    // the instance's parameters name; shows nothing.
    NamedControlFiles ControlFilesNamed();
    // Returns false after a message when no listed control file is named;
    // true, after telling which listed files are left alone, otherwise.
    [[nodiscard]] bool TellControlFilesLeft(const NamedControlFiles& files);
    // Returns true when the saved control file (its first bytes, or at path)
    // is of this database or tells nothing; false after the message that the
    // backup is another database's.
    [[nodiscard]] bool CheckBackupDatabase(std::span<const char> savedControlFile);
    [[nodiscard]] bool CheckBackupDatabaseOf(const std::string& savedControlFile);
    // Returns true when target could be replaced; false after a message
    // naming it and the system's reason.
    [[nodiscard]] bool CheckWritable(const std::string& target);
    // Returns true when every source reads and every target can be written;
    // false after a message naming the first that cannot and why.
    [[nodiscard]] bool CheckCopies(const std::vector<FileCopy>& copies);
    // Returns true when every file of the tape backup of date goes over one of
    // targets, a control file in it is this database's, and every file it
    // writes (a control file also over each of ctlFiles) can be written;
    // false after a message naming the file and why.
    // (firstFileOnly: only the backup's first file, the one a control-file
    // restore writes.)
    // (staged: when given, gets every file written and the length it gets.)
    [[nodiscard]] bool CheckTapeBackup(
        media::CTapeDrive& tape, std::string_view date, const std::vector<std::string>& targets,
        const std::vector<std::string>& ctlFiles, bool firstFileOnly,
        std::vector<std::pair<std::string, uint64_t>>* staged = nullptr);
    // Returns true when the disks have room for files (targets and the lengths
    // they get) staged beside their targets all at once; false after message
    // 273, which names the disk, the room needed and the room free.
    [[nodiscard]] bool CheckRoomForStaging(
        const std::vector<std::pair<std::string, uint64_t>>& files);
    // Returns true with plan filled when the chosen full backup can be put
    // back whole; false after the message that says why nothing is written.
    [[nodiscard]] bool CheckFullRestore(FullBackupChoice& choice, FullRestorePlan& plan);
    // Returns true with copies (from a folder: those over control files the
    // database names) and ctlFiles set when the chosen control-file backup
    // can be put back; false after the message that says why nothing is written.
    [[nodiscard]] bool CheckControlFileRestore(CntlBackupChoice& choice,
                                               std::vector<FileCopy>& copies,
                                               std::vector<std::string>& ctlFiles);

    // Full restore (full_restore.cpp).
    // When the full restore asks whether to lose what came after the backup.
    enum class LossQuestion {
        kNone,            // the only way back: no question
        kAlways,          // the logs hold later work: always
        kWhenFilesNewer,  // chosen by the user: when the database is newer than the backup
    };
    // Returns true when every file of the chosen full backup was put back;
    // false on cancel, failure, or No to the question ask calls for (nothing changed).
    [[nodiscard]] bool RestoreFullBackup(LossQuestion ask = LossQuestion::kNone);

    // Data-file restore (data_file_restore.cpp).
    // Returns true when data file file was put in place (or created anew);
    // shutDownFirst stops a running instance first.
    [[nodiscard]] bool RestoreDataFile(const std::string& file, bool shutDownFirst);

    // Media recovery (media_recovery.cpp).
    // Returns true when the database was recovered, opened and shut down in
    // order (or needed no recovery); the full restore's result when that takes over.
    [[nodiscard]] bool MediaRecovery(bool useBackupControlFile);

    // Every data file restored (every_data_file_restore.cpp).
    // Returns true when, with the user's Yes, every data file was put back and
    // recovered through the archived logs up to sequence reached (its text),
    // the database opened with a reset of the logs; false on No or failure.
    [[nodiscard]] bool RestoreEveryDataFile(const std::string& reached);

    // Control-file restore and re-creation (control_file_restore.cpp,
    // control_file_recreate.cpp).
    // Returns true when a surviving copy was put over damaged or a restore
    // succeeded; false on cancel, failure, or when everything was tried for it
    // (which it says).
    [[nodiscard]] bool RestoreControlFile(const std::string& damaged, bool skipCopies);
    // Returns true when the control files were put back from the backup the user chose
    // (or re-created) and recovered; false on cancel or failure, shown.
    [[nodiscard]] bool RestoreControlFileFromBackup();
    // Returns the result of media recovery after a successful CREATE
    // CONTROLFILE, the full restore's when that takes over, false otherwise.
    [[nodiscard]] bool RecreateControlFiles();
    // Returns true when the control files are to be re-created in ARCHIVELOG
    // mode: the log mode the database had, as its instance says or said
    // earlier in the run, else as its parameter file starts it.
    bool ArchiveLogModeToRecreate();

    // Recovery modes (data_file_recovery.cpp, automatic_recovery.cpp,
    // log_file_repair.cpp, data_file_repair.cpp, run_mode.cpp; the log-mode
    // question in restore_preparation.cpp).
    // Returns true when data file file was restored and recovered.
    [[nodiscard]] bool RecoverDataFile(const std::string& file);
    // Returns the database's log mode, asked of its instance, which is started
    // and mounted for the question when it is down and shut down again after
    // it; nullopt after a reported failure.
    [[nodiscard]] std::optional<db::LogMode> AskArchiveLogMode();
    // Returns true when data file file, lost or damaged in an ARCHIVELOG
    // database, was put back alone and rolled forward; when that cannot be
    // done, the result of the full restore the user agreed to.
    [[nodiscard]] bool RepairDataFile(const std::string& file);
    // Returns true when another member of the file's group was copied over it,
    // or media recovery succeeded.
    [[nodiscard]] bool RepairLogFile(const std::string& file);
    // Runs the automatic recovery until the database opens; returns true when it opened.
    [[nodiscard]] bool AutomaticRecovery();
    // Returns what the automatic recovery's first start would meet and do
    // (automatic_recovery_plan.cpp). Writes no database, settings or catalog
    // file; an instance it starts is shut down again (at once: only mounted,
    // nothing to write), one that ran is left running.
    [[nodiscard]] RecoveryPlan PlanAutomaticRecovery();
    // Returns the position in the control-file list, from from on, of the
    // first copy other than damaged that exists; nullopt when none.
    std::optional<std::size_t> SurvivingControlFileCopy(const std::string& damaged,
                                                        std::size_t from) const;
    // Returns the position in the log-file list, from from on, of the first
    // other member of file's group that exists; nullopt when none.
    std::optional<std::size_t> LogMemberToCopy(const std::string& file, std::size_t from) const;
    // Runs mode with the main window's data file; shows the mode's message on
    // success. Returns true when the mode succeeded.
    [[nodiscard]] bool RunMode(RecoveryMode mode, const std::string& dataFile);
    // Runs mode as RunMode does, without the journal's lines around it; returns the same.
    [[nodiscard]] bool RunModeOnce(RecoveryMode mode, const std::string& dataFile);

    // Returns the user the operations report to.
    ui::UserPort& User() { return m_user; }

    int m_nFullRestoresDone = 0;    // full restores that put every file back
    int m_nFullRestoresOpened = 0;  // of those, the ones before the database last opened
    // What the last restore put back and from which backup: a start or
    // recovery that at once names one of these files again has met a damaged
    // saved copy, and must not restore it again.
    struct PutBack {
        std::vector<std::string> files;
        BackupRef backup;
    };
    PutBack m_lastPutBack;
    // The archived log the last media recovery stopped for because it is not
    // there (empty when it did not): the user may put it back and go on.
    std::string m_strMissingLog;

  protected:
    // Returns the run-wide state the operations share.
    RunState& State() { return *m_pState; }
    // Returns the restores' windows.
    RecoveryPorts& Ports() { return m_ports; }
    // Shuts the instance down at once (mode 2), the result not used.
    void ShutDownAtOnce();
    // Logs on and starts the instance to stage, under the busy cursor; returns
    // true when it is there, false after a refused logon or a reported failure
    // (the instance then shut down at once).
    [[nodiscard]] bool StartForRepair(db::StartStage stage);
    // Puts back data file file that a recovery or re-creation named, with the
    // instance mounted: restored in ARCHIVELOG mode, otherwise the instance is
    // shut down at once and the full restore takes over. Returns kGoOn when
    // the file was restored, else the full restore's end (the instance down).
    [[nodiscard]] StepEnd PutBackNamedDataFile(const std::string& file);
    // Remembers files as put back from backup.
    void RememberPutBack(std::vector<std::string> files, BackupRef backup);
    // Returns true, after telling the user and marking the backup damaged for
    // the run, when file was put back by the last restore; false otherwise.
    bool RefusedCopyPutBack(const std::string& file);

  private:
    // One media recovery as it goes (media_recovery.cpp): whether the control
    // file is taken as a backup, and the instance's last answer to it.
    struct RecoveryPass {
        bool backup = false;  // recovered until cancel, opened with a reset of the logs
        int rc = 0;
        std::string text;  // the error text of rc when it asked for a log
    };
    // Tells the user the automatic recovery opened the database, and ends the
    // session.
    void ReportOpened();
    // Writes the row count of each table of the open database to the run's
    // journal, when one is kept and the tables are few (row_counts.cpp).
    void JournalRowCounts();
    // The steps of MediaRecovery, each returning how it left the recovery.
    [[nodiscard]] StepEnd RecoverUntilStopped(RecoveryPass& pass);
    [[nodiscard]] StepEnd OfferOnlineLogs(RecoveryPass& pass);
    [[nodiscard]] StepEnd OpenAndShutDown(RecoveryPass& pass);
    // Empties the latest-backup references after a reset and tells the user.
    void ForgetBackupsAfterReset();
    // The steps of PlanAutomaticRecovery (automatic_recovery_plan.cpp).
    // Returns false after a failed or cancelled logon; else true with the
    // outcome, code and text of the open's checks in plan.
    [[nodiscard]] bool AskWhatTheOpenRefuses(RecoveryPlan& plan);
    // Sets the copy the repair would take, or the selection and its preset location.
    void PlanRepairSource(RecoveryPlan& plan);
    // Sets the date of the backup the selection would preset; returns the
    // header of its copy of the data file (a data-file restore), else nullopt.
    std::optional<db::FileIdentity> PresetBackupDate(RecoveryPlan& plan);
    // Sets the logs needed and whether committed work would be lost.
    void PlanLoss(RecoveryPlan& plan);

    ui::UserPort& m_user;
    RecoveryPorts& m_ports;
    RunState* m_pState;
    bool m_bRestoringEveryDataFile = false;  // inside RestoreEveryDataFile: no second offer
};

}  // namespace recovery
