// The numbers by which the program refers to the language library's dialog
// templates, their controls and its strings, and to the help topics. One
// table for code and tests alike; Qt-free, so that every layer may use it.
#pragma once

namespace ids {

// Dialog templates.
inline constexpr int kDlgAbout = 100;
inline constexpr int kDlgPassword = 105;
inline constexpr int kDlgDbFiles = 106;
inline constexpr int kDlgCntlBackup = 108;
inline constexpr int kDlgTblsBackup = 109;
inline constexpr int kDlgFullBackup = 110;
inline constexpr int kDlgMain = 111;
inline constexpr int kDlgProgress = 112;
inline constexpr int kDlgFolder = 114;
inline constexpr int kDlgTapeProgress = 116;
inline constexpr int kDlgDbError = 4001;

// Controls every dialog shares.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 101;

// Main window (111).
inline constexpr int kIdParameterSource = 129;
inline constexpr int kIdDataFiles = 154;
inline constexpr int kIdModeFull = 156;
inline constexpr int kIdModeDataFile = 157;
inline constexpr int kIdModeCtlFile = 158;
inline constexpr int kIdModeAutomatic = 159;
inline constexpr int kIdStart = 161;
inline constexpr int kIdDbFilesButton = 162;

// Database files dialog (106).
inline constexpr int kIdShowDataFiles = 122;  // radio: the data-file list
inline constexpr int kIdShowLogFiles = 123;   // radio: the log-file list
inline constexpr int kIdShowCtlFiles = 124;   // radio: the control-file list
inline constexpr int kIdFileList = 125;       // the list shown, its current entry editable
inline constexpr int kIdAddFile = 127;
inline constexpr int kIdDefaultFiles = 135;  // the default lists of the database folder
inline constexpr int kIdRemoveFile = 136;
inline constexpr int kIdLogGroup = 148;  // the log file's group number
inline constexpr int kIdLogGroupLabel = 149;

// Database error report (4001).
inline constexpr int kIdDbErrorHelp = 4002;  // opens the error's help topic
inline constexpr int kIdDbErrorText = 4003;
inline constexpr int kIdDbErrorIcon = 4004;

// Password prompt (105).
inline constexpr int kIdPassword = 114;
inline constexpr int kIdPasswordRefused = 115;  // shown when the preset password was refused

// Backup selection dialogs (108, 109, 110).
inline constexpr int kIdSourceRecreate = 145;
inline constexpr int kIdDataFileName = 150;
inline constexpr int kIdBrowse = 167;
inline constexpr int kIdBackupList = 168;
inline constexpr int kIdBackupFolder = 169;
inline constexpr int kIdTapeChoiceLabel = 174;
inline constexpr int kIdSourceTape = 184;
inline constexpr int kIdSourceFolder = 185;
inline constexpr int kIdTapeDrives = 186;
inline constexpr int kIdBackupListNote = 190;  // why the backup list is empty

// Progress windows (112, 116).
inline constexpr int kIdProgressSource = 163;
inline constexpr int kIdProgressTarget = 165;
inline constexpr int kIdTapeFileCounter = 170;
inline constexpr int kIdTapeFileBytes = 171;  // how much of the current file is restored
inline constexpr int kIdProgressFrame = 172;
inline constexpr int kIdProgressPercent = 183;

// Folder picker (114): the platform's standard ids of the older open-file dialog.
inline constexpr int kIdFolderNetwork = 1037;
inline constexpr int kIdFolderLabel = 1088;
inline constexpr int kIdFolderFiles = 1120;
inline constexpr int kIdFolderFolders = 1121;
inline constexpr int kIdFolderDrives = 1137;
inline constexpr int kIdFolderFileName = 1152;

// Icons.
inline constexpr int kIconProgram = 101;  // the program's icon, shown for the minimised window

// Strings and messages.
inline constexpr unsigned kStrMenuAbout = 12;         // the window menu's About item
inline constexpr unsigned kStrMenuRestore = 14;       // its Restore item
inline constexpr unsigned kStrMenuMinimize = 15;      // its Minimize item
inline constexpr unsigned kStrAppTitle = 57344;       // the program's title
inline constexpr unsigned kMsgNoInstallation = 4008;  // the installation variables are not set
inline constexpr unsigned kMsgDefaultFileLists = 19;  // built-in default file lists were used
inline constexpr unsigned kMsgParamFileOpen = 54;     // parameter file cannot be opened (%s)
inline constexpr unsigned kMsgParamValueUnclosed =
    55;                                              // a list or quoted value (%s) not closed in %s
inline constexpr unsigned kMsgParamDefsOpen = 4007;  // definitions file cannot be opened
// The error report's text when the instance cannot be started; its words before the code of
// an error the instance gave no report for.
inline constexpr unsigned kStrCannotStart = 4005;
inline constexpr unsigned kStrReported = 4006;
inline constexpr unsigned kMsgLatestBackup = 5;        // line 0 of a backup list
inline constexpr unsigned kMsgTapeOpenFailed = 6;      // the tape drive cannot be opened
inline constexpr unsigned kMsgNoTape = 7;              // no medium in the drive (1112)
inline constexpr unsigned kMsgTapePrepareFailed = 8;   // preparing the tape failed otherwise
inline constexpr unsigned kMsgNoBackupLabel = 9;       // the tape carries no backup label
inline constexpr unsigned kMsgTapeCatalogFailed = 10;  // the tape's catalog cannot be read
inline constexpr unsigned kMsgTapeRestoreFailed = 11;  // a restore from tape failed
inline constexpr unsigned kMsgAutomaticDone = 13;      // automatic recovery opened the database
// Automatic recovery opened the database after putting a full backup back: later work is not in it.
inline constexpr unsigned kMsgAutomaticFromFullBackup = 33;
inline constexpr unsigned kMsgSavedCopyGone = 16;     // the chosen saved copy is gone (%s)
inline constexpr unsigned kMsgOtherSessions = 17;     // other sessions: stop the instance?
inline constexpr unsigned kMsgFolderCopyFailed = 20;  // a copy from the backup folder failed
inline constexpr unsigned kMsgLogsReset = 24;         // opened with RESETLOGS, backup keys emptied
inline constexpr unsigned kMsgLogsResetBackupsKept = 57;  // as 24, the keys not emptied in %s
inline constexpr unsigned kMsgFullRestoreDone = 25;
inline constexpr unsigned kMsgDataFileDone = 26;
inline constexpr unsigned kMsgControlFileDone = 27;
inline constexpr unsigned kMsgNoArchiveLog = 31;        // a data-file restore needs ARCHIVELOG mode
inline constexpr unsigned kMsgDataFileCopyFailed = 32;  // a saved copy (%s) not copied over %s
// Question: the full backup of %s puts the database back to its date; restore it?
inline constexpr unsigned kMsgConfirmFullRestoreLoss = 70;
// Media recovery needs archived log %s, which is not there: put it back, press Start.
inline constexpr unsigned kMsgArchivedLogMissing = 71;
// Question: a lost online log and a restored data file; restore every data file
// and recover through the archived logs up to sequence %s?
inline constexpr unsigned kMsgRestoreEveryDataFile = 72;
// Every data file was brought up to log sequence %s and opened with a reset.
inline constexpr unsigned kMsgEveryDataFileRecovered = 73;
// A control file (%s) the automatic recovery has put back already is refused again.
inline constexpr unsigned kMsgControlFileTriedAlready = 260;
// File %s, put back from backup %s, is refused at once: its saved copy is damaged.
inline constexpr unsigned kMsgRestoredCopyRefused = 74;
// Question: archived log %s is missing; stop the recovery before it (work after
// sequence %s lost) and open with a reset of the logs?
inline constexpr unsigned kMsgStopBeforeMissingLog = 75;
// The full backup also held copies of %s (one a line), which no list names: not put back.
inline constexpr unsigned kMsgBackupFilesNotListed = 76;
// Creating a data file anew (%s) was chosen for a file that is in place.
inline constexpr unsigned kMsgDataFileInPlace = 261;
// The error report of a call that had no answer within the time limit: instance %s, %s seconds.
inline constexpr unsigned kMsgInstanceDoesNotAnswer = 262;
// Why a backup list is empty: the folder holds no catalog; then, by dialog, no backup of
// its kind in the folder or on the tape.
inline constexpr unsigned kStrNoCatalogInFolder = 263;
inline constexpr unsigned kStrNoFullBackupInFolder = 264;
inline constexpr unsigned kStrNoFullBackupOnTape = 265;
inline constexpr unsigned kStrNoCtlBackupInFolder = 266;
inline constexpr unsigned kStrNoCtlBackupOnTape = 267;
inline constexpr unsigned kStrNoDataFileBackupInFolder = 268;
inline constexpr unsigned kStrNoDataFileBackupOnTape = 269;
// What the error report adds for a database that cannot be mounted, and for a
// lost channel (%s: the installation's run folder).
inline constexpr unsigned kStrAdviceNotMounted = 2610;
inline constexpr unsigned kStrAdviceLostChannel = 2611;
inline constexpr unsigned kMsgFileListsNotStored = 56;  // settings file (%s) not written (%s)
inline constexpr unsigned kStrDamagedBackup = 270;      // "%s (damaged)": a backup list line
// The saved copy of a file (%s) in the backup of a date (%s) failed its check: nothing written.
inline constexpr unsigned kMsgSavedCopyDamaged = 271;
inline constexpr unsigned kMsgBackupUnchecked = 272;  // the backup of %s has no checksums
// A full restore stages every file first: it needs %s MiB on the disk of %s, which has %s MiB.
inline constexpr unsigned kMsgNoRoomToStage = 273;
// The disk of %s ran out of room while the full restore staged its files: nothing written.
inline constexpr unsigned kMsgStagingRanOutOfRoom = 274;
// A backup folder's catalog (%s) is there but cannot be read whole (%s).
inline constexpr unsigned kMsgCatalogUnreadable = 230;
// The tape is damaged after the backups listed, the last of them of the date %s.
inline constexpr unsigned kMsgTapeDamagedAfter = 239;
// Before a restore writes: listed control files (%s) that control_files (%s) does not name, left
// alone.
inline constexpr unsigned kMsgNotTheDatabasesFile = 231;
// Before a restore writes: no listed control file (%s) is one control_files (%s) names.
inline constexpr unsigned kMsgNoControlFileNamed = 232;
// The chosen backup's control file names another database (%s, this one: %s).
inline constexpr unsigned kMsgForeignBackup = 233;
// Before a restore writes: a database file (%s) cannot be written (%s).
inline constexpr unsigned kMsgTargetNotWritable = 234;
// Before a restore writes: a saved copy (%s) for a file (%s) cannot be read (%s).
inline constexpr unsigned kMsgSourceNotReadable = 235;
// Before a tape restore writes: the files of the chosen backup cannot be read.
inline constexpr unsigned kMsgTapeBackupNotRead = 236;
// Before a tape restore writes: a file of the backup (%s) that no list names.
inline constexpr unsigned kMsgTapeFileNotListed = 237;
// Before a tape restore writes: a control file of the backup (%s) the database does not name.
inline constexpr unsigned kMsgTapeFileNotTheDatabases = 238;
// The installation's folder %s belongs to %s, not to %s: run as it (runuser -u %s -- zanrecover).
inline constexpr unsigned kMsgForeignInstallation = 290;
// The restore does not use backup file %s: %s belongs to %s, another account.
inline constexpr unsigned kMsgBackupOfAnotherAccount = 291;
// The restore does not use backup file %s: others can write %s.
inline constexpr unsigned kMsgBackupOthersCanWrite = 292;
inline constexpr unsigned kStrBytesOfFile = 60;  // "%s of %s": bytes of a file restored from tape

// The console front end's own texts.
inline constexpr unsigned kStrConYesNo = 5001;           // "[y/N]" after a question
inline constexpr unsigned kStrConUnanswered = 5002;      // --no-input: a question ends the run
inline constexpr unsigned kStrConPassword = 5003;        // the password prompt
inline constexpr unsigned kStrConNoPassword = 5004;      // --no-input: no password to be had
inline constexpr unsigned kStrConFolderBackups = 5005;   // "Backups in %s:"
inline constexpr unsigned kStrConTapeBackups = 5006;     // "Backups on tape %s:"
inline constexpr unsigned kStrConNoBackups = 5007;       // no backup for the restore in %s
inline constexpr unsigned kStrConChooseBackup = 5008;    // number, f FOLDER, t DRIVE, c
inline constexpr unsigned kStrConChooseRecreate = 5009;  // as 5008 with r to re-create
inline constexpr unsigned kStrConNoMatch = 5010;         // --backup %s matches nothing in %s
inline constexpr unsigned kStrConDataFiles = 5011;       // "Data files:" in the menu
inline constexpr unsigned kStrConPlan = 5012;            // "What would Start do?"
inline constexpr unsigned kStrConQuit = 5013;            // "Quit"
inline constexpr unsigned kStrConChoose = 5014;          // the menu's prompt
inline constexpr unsigned kStrConFilesHelp = 5015;       // the file list commands
inline constexpr unsigned kStrConJournalLost = 5016;     // journal not written (%s); repair goes on
inline constexpr unsigned kStrConAnsweredBy = 5017;      // "-> %s (%s)": an answer from the options
inline constexpr unsigned kStrConTapeFile = 5018;        // "file %s: %s" on the tape progress line
inline constexpr unsigned kStrConChosen = 5019;          // "Backup taken: %s (%s)"
inline constexpr unsigned kStrConUnknown = 5020;         // "Not understood: %s"
inline constexpr unsigned kStrConRecreate = 5021;        // "re-create"
inline constexpr unsigned kStrConYesNoYes = 5022;  // "[Y/n]" after a question, Yes the default

// The plan (--plan, the menu's "What would Start do?"): its lines.
inline constexpr unsigned kStrConPlanTitle = 5060;
inline constexpr unsigned kStrConPlanOpens = 5061;
inline constexpr unsigned kStrConPlanRefusal = 5062;
inline constexpr unsigned kStrConPlanFile = 5063;
inline constexpr unsigned kStrConPlanNoFile = 5064;
inline constexpr unsigned kStrConPlanKindControl = 5065;
inline constexpr unsigned kStrConPlanKindData = 5066;
inline constexpr unsigned kStrConPlanKindLog = 5067;
inline constexpr unsigned kStrConPlanKindNone = 5068;
inline constexpr unsigned kStrConPlanRepair = 5069;
inline constexpr unsigned kStrConPlanRepairMedia = 5070;
inline constexpr unsigned kStrConPlanRepairControl = 5071;
inline constexpr unsigned kStrConPlanRepairData = 5072;
inline constexpr unsigned kStrConPlanRepairFull = 5073;
inline constexpr unsigned kStrConPlanRepairLog = 5074;
inline constexpr unsigned kStrConPlanRepairReport = 5075;
inline constexpr unsigned kStrConPlanCopy = 5076;
inline constexpr unsigned kStrConPlanBackup = 5077;
inline constexpr unsigned kStrConPlanNoBackupIn = 5078;
inline constexpr unsigned kStrConPlanNoBackupKey = 5079;
inline constexpr unsigned kStrConPlanLogMode = 280;
inline constexpr unsigned kStrConPlanLogModeGuessed = 281;
inline constexpr unsigned kStrConPlanLogsThere = 282;
inline constexpr unsigned kStrConPlanLogMissing = 283;
inline constexpr unsigned kStrConPlanNoLoss = 284;
inline constexpr unsigned kStrConPlanLoss = 285;
inline constexpr unsigned kStrConPlanLossUnknown = 286;
inline constexpr unsigned kStrConPlanUnmounted = 287;
inline constexpr unsigned kStrConPlanRunning = 288;
inline constexpr unsigned kStrConPlanNothingWritten = 289;

// Help topics of the application help file.
inline constexpr int kHelpMain = 1080;
inline constexpr int kHelpDbFiles = 1060;
inline constexpr int kHelpPassword = 2060;
inline constexpr int kHelpFullBackup = 2000;
inline constexpr int kHelpTblsBackup = 2020;
inline constexpr int kHelpCntlBackup = 2040;

}  // namespace ids
