/*
 * Saves a set of database files into a backup folder and writes down what was saved.
 * WriteFolderBackup reads the folder's catalog, picks an unused backup number, copies the files
 * under names that carry it, and rewrites the catalog last, so a failed copy leaves the catalog as
 * it was. RecordLatestBackup is a separate step that changes one value in a settings file. Both
 * edit the text in memory through ProfileText and replace the file with WriteFileAtomic.
 */
#include "zanbackup/folder_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <set>

#include "atomic_copy.h"
#include "profile_text.h"
#include "zancommon/file_util.h"
#include "zancommon/installation_owner.h"
#include "zancommon/param_text.h"

namespace zantir::backup {
namespace {

constexpr const char* kSectionBackup = "BACKUP";
constexpr const char* kKeyNext = "NEXT";

constexpr size_t kMaxIniSize = 16u << 20;

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* DescriptionWords(BackupKind kind) {
    switch (kind) {
        case BackupKind::Full:
            return "full backup";
        case BackupKind::DataFile:
            return "data-file backup";
        case BackupKind::ControlFile:
            return "control-file backup";
    }
    return "backup";
}

// Returns the content of an existing file, empty text for a missing one, or
// nullopt when it exists and cannot be read.
std::optional<std::string> ReadExisting(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        // A missing file is normal on the first run. Any other stat failure must not pass as empty
        // text, or the caller would replace a file it could not see.
        if (errno == ENOENT) return std::string();
        return std::nullopt;
    }
    return common::ReadSmallFile(path, kMaxIniSize);
}

// An absent or zero NEXT gives 1, and so does text that is no number or too large a one, because
// from_chars then leaves n at 0. Trailing text is ignored, so "7x" gives 7.
unsigned NextNumber(const ProfileText& catalog) {
    const auto text = catalog.Get(kSectionBackup, kKeyNext);
    unsigned n = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), n);
    return n == 0 ? 1 : n;
}

// The catalog names the saved copies a restore trusts: its owner's alone, as they are.
constexpr unsigned kCatalogMode = 0600;

mode_t ExistingMode(const std::string& path, mode_t fallback) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : fallback;
}

}  // namespace

ErrorStack WriteFolderBackup(const std::string& folder, const BackupSet& set, std::string& key) {
    if (set.files.empty()) return BackupError("nothing to save");
    if (folder.empty()) return BackupError("no backup folder given");
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return BackupError("cannot create the backup folder '" + folder + "': " + ErrnoText(errno));
    }
    // Whoever else can write the folder could swap a saved copy that a restore
    // later puts into the database.
    if (auto why = common::OthersCanChange(folder); !why.empty())
        return BackupError("the backup folder '" + folder + "' is not safe: " + why +
                           "; use a folder only its owner can write (chmod go-w)");
    const std::string catalogPath = common::JoinPath(folder, "vsbackup.ini");
    const auto content = ReadExisting(catalogPath);
    if (!content) return BackupError("cannot read the catalog '" + catalogPath + "'");
    ProfileText catalog(*content);

    unsigned n = NextNumber(catalog);
    // NEXT is just where the search starts: with NEXT=3 and a BACKUP3 entry or section already
    // there, the loop settles on BACKUP4. AppendSection below relies on this, since it does not
    // look for a section of the same name.
    for (;; ++n) {
        key = "BACKUP" + std::to_string(n);
        if (!catalog.Get(kSectionBackup, key) && !catalog.HasSection(key)) break;
    }

    std::vector<std::pair<std::string, std::string>> items;
    std::set<std::string> names;
    for (size_t i = 0; i < set.files.size(); ++i) {
        const std::string& file = set.files[i];
        // The source path becomes a key and the copy's path a value in the new section. Both are
        // checked in this loop, before the first copy is made, so a refusal leaves no copies
        // behind.
        if (!ProfileText::IsStorableKey(file)) {
            return BackupError("the path '" + file + "' cannot stand in a catalog");
        }
        std::string name = key + "_" + BaseName(file);
        // Files of the same name from different folders would land on one copy: for /a/x.dbf and
        // /b/x.dbf in BACKUP4 the copies are BACKUP4_x.dbf and BACKUP4_2_x.dbf, 2 being the file's
        // place in the set.
        if (!names.insert(name).second) {
            name = key + "_" + std::to_string(i + 1) + "_" + BaseName(file);
            names.insert(name);
        }
        const std::string copy = common::JoinPath(folder, name);
        if (!ProfileText::IsStorableValue(copy)) {
            return BackupError("the folder '" + folder + "' cannot stand in a catalog");
        }
        items.emplace_back(file, copy);
    }

    const auto removeCopies = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) unlink(items[i].second.c_str());
    };
    std::vector<zantir::SavedSum> sums(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (auto s = CopyFileSummed(items[i].first, items[i].second, sums[i]); !s.ok()) {
            // Removes the i copies already finished; the one that failed is not in the count.
            removeCopies(i);
            return s;
        }
    }

    const std::string description = DateText(set.moment) + " " + DescriptionWords(set.kind) +
                                    (set.sid.empty() ? std::string() : " of " + set.sid);
    catalog.Set(kSectionBackup, kKeyNext, std::to_string(n + 1));
    catalog.Set(kSectionBackup, key, std::string(CatalogKind(set.kind)) + " " + description);
    catalog.AppendSection(key, items);
    // Sums are filed under the copy's base name, not its path; the backup's key at the front of
    // that name keeps different backups apart in this shared section.
    for (size_t i = 0; i < items.size(); ++i)
        catalog.Set(zantir::kChecksumSection, BaseName(items[i].second),
                    zantir::FormatCatalogSum(sums[i]));
    if (auto e = common::WriteFileAtomic(catalogPath, catalog.Text(), kCatalogMode); !e.ok()) {
        removeCopies(items.size());
        return BackupError("cannot write the catalog '" + catalogPath + "': " + e.Text());
    }
    return ErrorStack{};
}

ErrorStack RecordLatestBackup(const std::string& settingsFile, BackupKind kind,
                              const std::string& value) {
    if (!ProfileText::IsStorableValue(value))
        return BackupError("'" + value + "' cannot stand in a settings file");
    const auto content = ReadExisting(settingsFile);
    if (!content) return BackupError("cannot read the settings file '" + settingsFile + "'");
    ProfileText settings(*content);
    settings.Set(kSectionBackup, SettingsKey(kind), value);
    // Keeps the permission bits the settings file already has; a new file gets 0640.
    if (auto e = common::WriteFileAtomic(settingsFile, settings.Text(),
                                         ExistingMode(settingsFile, 0640));
        !e.ok()) {
        return BackupError("cannot write the settings file '" + settingsFile + "': " + e.Text());
    }
    return ErrorStack{};
}

}  // namespace zantir::backup
