/*
 * Builds the list of backups a restore can choose from and fills the choice with what the taken
 * line offers. A request from RequestFor tells ListFolderBackups or ListTapeBackups which catalog
 * rule to use, and both order their result through Newer. A folder line keeps its catalog key
 * because the full restore goes back to the catalog with it for each file's copy; the other two
 * kinds take the saved files already in the line. A tape list leaves the caller's drive object as
 * the reading left it, without closing it.
 */
#include "recovery/backup_choices.h"

#include <algorithm>

#include "media/backup_catalog.h"
#include "media/backup_date.h"
#include "platform/case_fold.h"
#include "ui/resource_ids.h"

namespace recovery {

namespace {

// More drives than any machine has: ends the list even when every name opens.
constexpr int kMaxTapeDrives = 100;

// Lives as long as the program, so a reference or pointer to it from ListOrNone stays valid after
// the call.
const std::vector<std::string> kNoFiles;

const std::vector<std::string>& ListOrNone(const std::vector<std::string>* list) {
    return list ? *list : kNoFiles;
}

// Returns true when a is newer than b: the order of every backup list.
bool Newer(const std::string& a, const std::string& b) {
    // Two equal dates are newer in neither direction, which gives the sorts the strict order they
    // need and lets stable_sort keep such entries as they came.
    return media::CompareBackupDates(a, b) == 1;
}

}  // namespace

// The request borrows the choice's list pointers, so those lists must outlive it.
BackupRequest RequestFor(const FullBackupChoice& choice) {
    return {media::kFullBackup, choice.m_pDataFiles, choice.m_pLogFiles, choice.m_pCtlFiles, {}};
}

BackupRequest RequestFor(const CntlBackupChoice& choice) {
    return {media::kControlFileBackup, nullptr, nullptr, choice.m_pCtlFiles, {}};
}

BackupRequest RequestFor(const TblsBackupChoice& choice) {
    return {media::kDataFileBackup, nullptr, nullptr, nullptr, choice.m_strFileName};
}

std::vector<std::string> ListTapeDrives(const media::TapeOpener& opener) {
    std::vector<std::string> drives;
    media::CTapeDrive probe(std::string(kTapeDevicePrefix) + "TAPE0", opener);
    // The first name that fails ends the search: if TAPE0, TAPE1 and TAPE3 open, the list is TAPE0
    // and TAPE1.
    for (int n = 0; n < kMaxTapeDrives; ++n) {
        const std::string name = "TAPE" + std::to_string(n);
        probe.SetDeviceName(kTapeDevicePrefix + name);
        if (probe.Open() != 0) break;
        drives.push_back(name);
        // The one probe object serves every name, so it is closed before the next name is set.
        probe.Close();
    }
    return drives;
}

std::string FolderCatalogPath(const std::string& folder) {
    return media::CBackupCatalog(folder).Path();
}

bool FolderHasCatalog(const std::string& folder) { return media::CBackupCatalog(folder).Exists(); }

int FolderCatalogReadError(const std::string& folder) {
    const media::CBackupCatalog catalog(folder);
    // A folder without a catalog counts as no error, so existence is asked before the read error.
    return catalog.Exists() ? catalog.ReadError() : 0;
}

std::vector<FolderBackup> ListFolderBackups(const std::string& folder,
                                            const BackupRequest& request) {
    const media::CBackupCatalog catalog(folder);
    std::vector<FolderBackup> list;
    if (!catalog.Exists()) return list;
    std::vector<media::CBackupEntry> entries;
    switch (request.kind) {
        case media::kFullBackup:
            entries = catalog.SelectFullBackups(ListOrNone(request.pDataFiles),
                                                ListOrNone(request.pLogFiles),
                                                ListOrNone(request.pCtlFiles));
            break;
        case media::kControlFileBackup:
            entries = catalog.SelectControlFileBackups(ListOrNone(request.pCtlFiles));
            break;
        case media::kDataFileBackup:
            entries = catalog.SelectDataFileBackups(request.dataFile);
            break;
    }
    // The entries are local and not used again, so their strings are moved out rather than copied.
    for (media::CBackupEntry& entry : entries)
        list.push_back({std::move(entry.m_strDescription), std::move(entry.m_strKey),
                        std::move(entry.m_arrSavedFiles)});
    std::stable_sort(list.begin(), list.end(), [](const FolderBackup& a, const FolderBackup& b) {
        return Newer(a.text, b.text);
    });
    return list;
}

unsigned ListTapeBackups(media::CTapeDrive& tape, const std::string& drive,
                         const BackupRequest& request, std::vector<std::string>& dates) {
    // Cleared before anything can fail, so each early return leaves the caller an empty list and
    // not the dates of a drive chosen before.
    dates.clear();
    // The object may still be open on another drive, so it is closed before its device name
    // changes.
    tape.Close();
    tape.SetDeviceName(kTapeDevicePrefix + drive);
    if (tape.Open() != 0) return ids::kMsgTapeOpenFailed;
    uint32_t rc = tape.Prepare();
    // An empty drive gets its own message; the test must stand before the general one, which would
    // also catch this code.
    if (rc == platform::kTapeNoMediaInDrive) return ids::kMsgNoTape;
    if (rc != 0) return ids::kMsgTapePrepareFailed;
    if (!tape.HasBackupLabel()) return ids::kMsgNoBackupLabel;
    const std::string fileName = request.kind == media::kDataFileBackup ? request.dataFile : "";
    const std::vector<std::string>* fileList =
        request.kind == media::kControlFileBackup ? &ListOrNone(request.pCtlFiles) : nullptr;
    rc = tape.ReadCatalog(request.kind, fileName, fileList);
    // Damage with no backup whole before it leaves nothing to offer; else
    // the backups before it are offered, and the damage is said.
    if (rc != 0 && tape.m_arrDates.empty()) return ids::kMsgTapeCatalogFailed;
    // The copy is sorted, not m_arrDates, whose tape order still tells which backup was read last
    // before any damage.
    dates = tape.m_arrDates;
    std::stable_sort(dates.begin(), dates.end(), Newer);
    // An error that gets this far comes with at least one date, since the one without dates has
    // already returned.
    return rc != 0 ? ids::kMsgTapeDamagedAfter : 0;
}

void TakeFolderBackup(const std::string& folder, const FolderBackup& backup,
                      FullBackupChoice& choice) {
    // Trimmed before the catalog is opened, so the lookups below and the folder kept in the choice
    // use the same path.
    choice.m_strFolder = WithoutTrailingSpaces(folder);
    const media::CBackupCatalog catalog(choice.m_strFolder);
    // Gives one entry per listed file in list order, so entry i of a source list belongs to file i
    // of its target list; a null list gives an empty one.
    const auto copies = [&](const std::vector<std::string>* files) {
        std::vector<std::string> out;
        for (const std::string& file : ListOrNone(files))
            out.push_back(catalog.GetSavedCopy(backup.key, file));
        return out;
    };
    choice.m_arrDataSrc = copies(choice.m_pDataFiles);
    choice.m_arrLogSrc = copies(choice.m_pLogFiles);
    choice.m_arrCtlSrc = copies(choice.m_pCtlFiles);
    choice.m_arrNotListed = FilesNotListed(catalog, backup.key, choice);
}

std::vector<std::string> FilesNotListed(const media::CBackupCatalog& catalog,
                                        const std::string& key, const FullBackupChoice& choice) {
    std::vector<std::string> notListed;
    for (const std::string& file : catalog.FileNames(key)) {
        // A file is left out of the result once one of the three lists names it: DATA1.ORA in the
        // catalog is matched by data1.ora in a list.
        bool listed = false;
        for (const std::vector<std::string>* list :
             {choice.m_pDataFiles, choice.m_pLogFiles, choice.m_pCtlFiles})
            for (const std::string& named : ListOrNone(list))
                if (platform::EqualsNoCase(named, file)) listed = true;
        if (!listed) notListed.push_back(file);
    }
    return notListed;
}

void TakeFolderBackup(const FolderBackup& backup, CntlBackupChoice& choice) {
    choice.m_arrCtlSrc = backup.savedFiles;
}

void TakeFolderBackup(const FolderBackup& backup, TblsBackupChoice& choice) {
    // A line without saved files gives an empty path, since front() may not be called on an empty
    // vector.
    choice.m_strSavedCopy = backup.savedFiles.empty() ? std::string() : backup.savedFiles.front();
}

std::string WithoutTrailingSpaces(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace recovery
