// Whether a restore may read its backup. A catalog, saved copy or tape image
// that another account owns or can write is never restored from: that
// account could have put its own bytes into the database, or named a file it
// cannot read itself as a saved copy.
#pragma once

#include <string>
#include <vector>

#include "media/tape_drive.h"
#include "ui/user_port.h"

namespace recovery {

// Returns true when the catalog of folder and every saved copy of copies
// (empty ones passed over) may be restored from; false after the message
// that names the first that may not and why.
bool TrustFolderBackup(const std::string& folder, const std::vector<std::string>& copies,
                       ui::UserPort& user, ui::Window* owner);
// Returns true when the tape image the drive reads may be restored from (a
// tape device always may); false after the message that says why not.
bool TrustTapeBackup(const media::CTapeDrive* tape, ui::UserPort& user, ui::Window* owner);

}  // namespace recovery
