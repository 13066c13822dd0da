// The lists the backup selection offers, as every front end shows them: the
// tape drives that open, a folder's backups or a tape's backups newest first
// under the kind's catalog rule, and what taking a folder's line gives the
// restore. The window's dialogs and the console's numbered lists both stand
// on these rules, so that a choice means the same in either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/tape_drive.h"
#include "recovery/recovery_ports.h"

namespace media {
class CBackupCatalog;
}  // namespace media

namespace recovery {

// The device name a tape drive is listed without.
inline constexpr char kTapeDevicePrefix[] = "\\\\.\\";

// Which selection a list is for, and the files that restore works on.
struct BackupRequest {
    media::TapeBackupKind kind = media::kFullBackup;
    const std::vector<std::string>* pDataFiles = nullptr;  // full: the three lists
    const std::vector<std::string>* pLogFiles = nullptr;
    const std::vector<std::string>* pCtlFiles = nullptr;  // full and control file
    std::string dataFile;                                 // data file
};

// Returns the request of each selection: its kind and the files its restore works on.
BackupRequest RequestFor(const FullBackupChoice& choice);
BackupRequest RequestFor(const CntlBackupChoice& choice);
BackupRequest RequestFor(const TblsBackupChoice& choice);

// One backup of a folder's list.
struct FolderBackup {
    std::string text;                     // the catalog's description, date first
    std::string key;                      // its key in the catalog's section BACKUP
    std::vector<std::string> savedFiles;  // as the kind's catalog rule gives them
};

// Returns the drive names ("TAPE0", ...) from TAPE0 up to the first that does not open.
std::vector<std::string> ListTapeDrives(const media::TapeOpener& opener);

// Returns the path of folder's backup catalog.
std::string FolderCatalogPath(const std::string& folder);
// Returns true when folder holds a backup catalog.
bool FolderHasCatalog(const std::string& folder);
// Returns 0 when folder's catalog reads whole or there is none, else the
// errno value of why it cannot be read (it then offers nothing).
int FolderCatalogReadError(const std::string& folder);

// Returns the backups folder's catalog offers for request, newest first (of two
// of one date, the one the catalog rule puts first stays first); empty when none.
std::vector<FolderBackup> ListFolderBackups(const std::string& folder,
                                            const BackupRequest& request);

// Opens drive (a name as ListTapeDrives gives it) in tape, prepares it and
// reads its catalog for request; returns 0 with the dates newest first in
// dates, kMsgTapeDamagedAfter with the dates of the backups read whole before
// the damage (the last of them, in tape order, is tape.m_arrDates.back()), or
// the number of the message that tells why the tape cannot be used.
unsigned ListTapeBackups(media::CTapeDrive& tape, const std::string& drive,
                         const BackupRequest& request, std::vector<std::string>& dates);

// Puts what the full restore takes from backup of folder into choice: the
// folder (trailing spaces dropped) and the saved copy of each file.
void TakeFolderBackup(const std::string& folder, const FolderBackup& backup,
                      FullBackupChoice& choice);
// Returns the files the backup of key in catalog holds copies of that none of
// choice's lists names (compared without regard to case), in catalog order.
std::vector<std::string> FilesNotListed(const media::CBackupCatalog& catalog,
                                        const std::string& key, const FullBackupChoice& choice);
// Puts the saved control-file copies of backup into choice.
void TakeFolderBackup(const FolderBackup& backup, CntlBackupChoice& choice);
// Puts the saved copy of the data file of backup into choice.
void TakeFolderBackup(const FolderBackup& backup, TblsBackupChoice& choice);

// Returns text without its trailing space characters (only " ").
std::string WithoutTrailingSpaces(std::string text);

}  // namespace recovery
