/*
 * Checks who else could change a backup's files before a restore reads them, and stops at the
 * first that fails, so the user sees one message. Folder and tape backups both go through Trusted,
 * which asks the platform and words the refusal.
 */
#include "recovery/backup_trust.h"

#include <sys/stat.h>

#include "media/backup_catalog.h"
#include "platform/env.h"
#include "platform/file_owner.h"
#include "ui/resource_ids.h"

namespace recovery {
namespace {

// Returns true when file may be read for a restore; false after the message
// naming it and what is wrong.
bool Trusted(const std::string& file, ui::UserPort& user, ui::Window* owner) {
    const platform::FileTrust trust = platform::WhoElseCanChange(file);
    // Of the reasons for refusal, kOwner alone has a message that names the other account; the
    // rest share the one about write access.
    if (trust.why == platform::Distrust::kNone) return true;
    if (trust.why == platform::Distrust::kOwner)
        user.ShowMessage(owner, ids::kMsgBackupOfAnotherAccount, ui::kMbIconExclamation,
                         {file, trust.path, trust.owner});
    else
        user.ShowMessage(owner, ids::kMsgBackupOthersCanWrite, ui::kMbIconExclamation,
                         {file, trust.path});
    return false;
}

}  // namespace

bool TrustFolderBackup(const std::string& folder, const std::vector<std::string>& copies,
                       ui::UserPort& user, ui::Window* owner) {
    if (!Trusted(media::CBackupCatalog(folder).Path(), user, owner)) return false;
    for (const std::string& copy : copies)
        if (!copy.empty() && !Trusted(copy, user, owner)) return false;
    return true;
}

bool TrustTapeBackup(const media::CTapeDrive* tape, ui::UserPort& user, ui::Window* owner) {
    if (tape == nullptr) return true;  // nothing is read: the restore says so
    // The check is for tape images, which are regular files: a device, an unresolved name or a
    // failed Stat returns true without a message.
    const std::optional<std::string> path = platform::ResolveTapeDeviceName(tape->m_strDeviceName);
    struct stat st {};
    if (!path || platform::CurrentEnv().Stat(*path, st) != 0 || !S_ISREG(st.st_mode)) return true;
    return Trusted(*path, user, owner);
}

}  // namespace recovery
