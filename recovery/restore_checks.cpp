// The checks a restore makes before it writes: the control files of the
// lists held against the ones the database names, the backup held against
// this database (a saved control file names its database), every source
// read and every target writable, and, from tape, every file of the backup
// one that the lists name.
#include "recovery/restore_checks.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/control_file_value.h"
#include "db/file_identity.h"
#include "platform/case_fold.h"
#include "platform/expand_install_vars.h"
#include "platform/files.h"
#include "platform/staged_files.h"
#include "recovery/recovery_db.h"
#include "recovery/tape_targets.h"
#include "ui/resource_ids.h"
#include "ui/user_port.h"

namespace recovery {
namespace {

// Returns the value of parameter name (any case) of parameters, or nullopt.
std::optional<std::string> Parameter(const config::CMapStringToString& parameters,
                                     std::string_view name) {
    for (const auto& [key, value] : parameters)
        if (platform::EqualsNoCase(key, name)) return value;
    return std::nullopt;
}

bool Contains(const std::vector<std::string>& files, const std::string& file) {
    return std::find(files.begin(), files.end(), file) != files.end();
}

// Returns "NAME (id N)", or the name alone when the id is not known.
std::string Describe(const std::string& name, std::optional<uint32_t> id) {
    return id ? name + " (id " + std::to_string(*id) + ")" : name;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

std::vector<FileCopy> FullBackupCopies(const FullBackupChoice& choice,
                                       const std::vector<std::string>& dataFiles,
                                       const std::vector<std::string>& logFiles,
                                       const std::vector<std::string>& ctlFiles) {
    const auto saved = [](const std::vector<std::string>& sources, std::size_t i) {
        return i < sources.size() ? sources[i] : std::string();
    };
    std::vector<FileCopy> copies;
    for (std::size_t i = 0; i < dataFiles.size(); ++i)
        copies.push_back({saved(choice.m_arrDataSrc, i), dataFiles[i]});
    for (std::size_t i = 0; i < logFiles.size(); ++i)
        copies.push_back({saved(choice.m_arrLogSrc, i), logFiles[i]});
    std::string spare;
    for (const std::string& source : choice.m_arrCtlSrc) {
        if (!source.empty() && platform::FileExists(source)) {
            spare = source;
            break;
        }
    }
    for (std::size_t i = 0; i < ctlFiles.size(); ++i) {
        std::string source = saved(choice.m_arrCtlSrc, i);
        copies.push_back({source.empty() ? spare : std::move(source), ctlFiles[i]});
    }
    return copies;
}

NamedControlFiles CRecoveryDb::ControlFilesNamed() {
    NamedControlFiles result;
    const std::optional<std::string> value = Parameter(StartupParameters(), "CONTROL_FILES");
    if (!value || value->empty()) {
        result.kept = m_arrCtlFiles;  // nothing to hold the list against
        return result;
    }
    std::string text = db::ApplyDefaultControlFileRule(*value);
    if (auto expanded = platform::ExpandInstallVars(text, 256)) text = std::move(*expanded);
    result.named = db::SplitControlFiles(text);
    for (const std::string& file : m_arrCtlFiles)
        (Contains(result.named, file) ? result.kept : result.left).push_back(file);
    return result;
}

bool CRecoveryDb::TellControlFilesLeft(const NamedControlFiles& files) {
    if (files.kept.empty()) {
        User().ShowMessage(m_pOwner, ids::kMsgNoControlFileNamed, ui::kMbIconExclamation,
                           {JoinLines(files.left), JoinLines(files.named)});
        return false;
    }
    // A stale entry of the lists may name any file: it is never written over.
    if (!files.left.empty())
        User().ShowMessage(m_pOwner, ids::kMsgNotTheDatabasesFile, ui::kMbIconExclamation,
                           {JoinLines(files.left), JoinLines(files.named)});
    return true;
}

bool CRecoveryDb::CheckBackupDatabase(std::span<const char> savedControlFile) {
    const std::optional<db::FileIdentity> saved = db::ReadFileIdentity(savedControlFile);
    // A copy that tells nothing is left to the instance to judge.
    if (!saved || saved->kind != db::FileKind::kControl) return true;
    std::optional<std::string> name;
    std::optional<uint32_t> id;
    for (const std::string& file : m_arrCtlFiles) {
        const std::optional<db::FileIdentity> own = db::ReadFileIdentityOf(file);
        if (own && own->kind == db::FileKind::kControl) {
            name = own->dbName;
            id = own->dbId;
            break;
        }
    }
    if (!name) name = Parameter(StartupParameters(), "DB_NAME");
    if (!name || name->empty()) return true;  // nothing to compare with
    const bool same = platform::EqualsNoCase(*name, saved->dbName) && (!id || *id == saved->dbId);
    if (same) return true;
    User().ShowMessage(m_pOwner, ids::kMsgForeignBackup, ui::kMbIconExclamation,
                       {Describe(saved->dbName, saved->dbId), Describe(*name, id)});
    return false;
}

bool CRecoveryDb::CheckBackupDatabaseOf(const std::string& savedControlFile) {
    std::vector<char> start(db::kFileHeaderBytes);
    std::size_t got = 0;
    if (platform::ReadFileStart(savedControlFile, start, got) != 0) return true;
    start.resize(got);
    return CheckBackupDatabase(std::span<const char>(start));
}

bool CRecoveryDb::CheckWritable(const std::string& target) {
    const int rc = platform::CheckReplaceable(target);
    if (rc == 0) return true;
    User().ShowMessage(m_pOwner, ids::kMsgTargetNotWritable, ui::kMbIconExclamation,
                       {target, std::strerror(rc)});
    return false;
}

bool CRecoveryDb::CheckCopies(const std::vector<FileCopy>& copies) {
    for (const FileCopy& copy : copies) {
        char probe = 0;
        std::size_t got = 0;
        int rc =
            copy.source.empty() ? ENOENT : platform::ReadFileStart(copy.source, {&probe, 1}, got);
        if (rc != 0) {
            User().ShowMessage(m_pOwner, ids::kMsgSourceNotReadable, ui::kMbIconExclamation,
                               {copy.source, copy.target, std::strerror(rc)});
            return false;
        }
    }
    return std::all_of(copies.begin(), copies.end(),
                       [&](const FileCopy& copy) { return CheckWritable(copy.target); });
}

bool CRecoveryDb::CheckTapeBackup(media::CTapeDrive& tape, std::string_view date,
                                  const std::vector<std::string>& targets,
                                  const std::vector<std::string>& ctlFiles, bool firstFileOnly,
                                  std::vector<std::pair<std::string, uint64_t>>* staged) {
    std::vector<media::TapeBackupFile> files;
    uint32_t rc = 0;
    {
        ui::BusyScope busy(User());
        rc = tape.ReadBackupFiles(date, files);
    }
    if (rc != 0 || files.empty()) {
        User().ShowMessage(m_pOwner, ids::kMsgTapeBackupNotRead, ui::kMbIconExclamation);
        return false;
    }
    if (firstFileOnly) files.resize(1);
    // Another database's backup names other files: that is said first.
    for (const media::TapeBackupFile& file : files) {
        const std::optional<db::FileIdentity> identity =
            db::ReadFileIdentity(std::span<const char>(file.start));
        if (identity && identity->kind == db::FileKind::kControl &&
            !CheckBackupDatabase(std::span<const char>(file.start)))
            return false;
    }
    const auto placed = OnlyOver(targets);
    const auto listedControl = OnlyOver(m_arrCtlFiles);
    std::vector<std::string> written;
    bool control = false;
    for (const media::TapeBackupFile& file : files) {
        if (const std::optional<std::string> target = placed(file.path)) {
            written.push_back(*target);
            if (staged) staged->emplace_back(*target, file.size);
            if (OnlyOver(ctlFiles)(file.path)) {
                control = true;
                if (staged)
                    for (const std::string& copy : ctlFiles) staged->emplace_back(copy, file.size);
            }
            continue;
        }
        // Why it cannot be placed: no list names it, or it is a control file
        // of the lists that the database does not name.
        User().ShowMessage(m_pOwner,
                           listedControl(file.path) ? ids::kMsgTapeFileNotTheDatabases
                                                    : ids::kMsgTapeFileNotListed,
                           ui::kMbIconExclamation, {file.path});
        return false;
    }
    // A restored control file is spread over every control file as well.
    if (control) written.insert(written.end(), ctlFiles.begin(), ctlFiles.end());
    return std::all_of(written.begin(), written.end(),
                       [&](const std::string& target) { return CheckWritable(target); });
}

bool CRecoveryDb::CheckRoomForStaging(const std::vector<std::pair<std::string, uint64_t>>& files) {
    const std::optional<platform::RoomShortfall> shortfall = platform::FindRoomShortfall(files);
    if (!shortfall) return true;
    const auto mib = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
    User().ShowMessage(m_pOwner, ids::kMsgNoRoomToStage, ui::kMbIconExclamation,
                       {mib(shortfall->needed), shortfall->folder, mib(shortfall->free)});
    return false;
}

bool CRecoveryDb::CheckFullRestore(FullBackupChoice& choice, FullRestorePlan& plan) {
    const NamedControlFiles named = ControlFilesNamed();
    if (!TellControlFilesLeft(named)) return false;
    plan.ctlFiles = named.kept;
    if (choice.m_source == BackupSource::kTape) {
        plan.targets = m_arrDataFiles;
        plan.targets.insert(plan.targets.end(), m_arrLogFiles.begin(), m_arrLogFiles.end());
        plan.targets.insert(plan.targets.end(), plan.ctlFiles.begin(), plan.ctlFiles.end());
        if (!choice.m_tape) return true;  // the restore reports the missing drive
        // Every file is staged beside its target before any is replaced.
        std::vector<std::pair<std::string, uint64_t>> staged;
        return CheckTapeBackup(*choice.m_tape, choice.m_strFolder, plan.targets, plan.ctlFiles,
                               false, &staged) &&
               CheckRoomForStaging(staged);
    }
    plan.copies = FullBackupCopies(choice, m_arrDataFiles, m_arrLogFiles, m_arrCtlFiles);
    // The control files come last; those the database does not name are left alone.
    const auto controls = plan.copies.end() - static_cast<std::ptrdiff_t>(m_arrCtlFiles.size());
    plan.copies.erase(
        std::remove_if(controls, plan.copies.end(),
                       [&](const FileCopy& copy) { return !Contains(plan.ctlFiles, copy.target); }),
        plan.copies.end());
    for (const FileCopy& copy : plan.copies) {
        if (!Contains(plan.ctlFiles, copy.target) || copy.source.empty()) continue;
        if (!CheckBackupDatabaseOf(copy.source)) return false;
        break;  // one saved control file names the backup's database
    }
    if (!CheckCopies(plan.copies)) return false;
    // Every copy is staged beside its target before any is replaced.
    std::vector<std::pair<std::string, uint64_t>> staged;
    for (const FileCopy& copy : plan.copies)
        staged.emplace_back(copy.target, platform::FileLength(copy.source).value_or(0));
    return CheckRoomForStaging(staged);
}

bool CRecoveryDb::CheckControlFileRestore(CntlBackupChoice& choice, std::vector<FileCopy>& copies,
                                          std::vector<std::string>& ctlFiles) {
    const NamedControlFiles named = ControlFilesNamed();
    if (!TellControlFilesLeft(named)) return false;
    ctlFiles = named.kept;
    if (choice.m_source == BackupSource::kTape) {
        // A control-file restore from tape writes the one file found there.
        if (!choice.m_tape) return true;  // the restore reports the missing drive
        return CheckTapeBackup(*choice.m_tape, choice.m_strFolder, ctlFiles, ctlFiles, true);
    }
    std::erase_if(copies, [&](const FileCopy& copy) { return !Contains(ctlFiles, copy.target); });
    for (const FileCopy& copy : copies) {
        if (copy.source.empty()) continue;
        if (!CheckBackupDatabaseOf(copy.source)) return false;
        break;  // one saved control file names the backup's database
    }
    return CheckCopies(copies);
}

}  // namespace recovery
