// The automatic recovery's choice of repair.
#include "recovery/repair_choice.h"

#include "db/db_error_codes.h"
#include "recovery/recovery_db.h"

namespace recovery {

// A named control file keeps its own rules. A data file newer than the control file means an old
// control file: media recovery then takes it as a backup and keeps the work the data files hold.
// In ARCHIVELOG mode a data file is never a reason to throw the later work away: it is restored
// alone (or, when it is there and only behind, recovered) and rolled forward through the logs.
Repair RepairFor(const CRecoveryDb& db, int code, std::string_view text, const std::string& file,
                 std::optional<db::LogMode> logMode) {
    if (code == db::kZanCrashRecoveryNeeded) return Repair::kMediaRecovery;
    if (db.IsControlFile(file)) return Repair::kControlFile;
    if (db.IsDataFile(file)) {
        if (text.find(db::kMarkerOldControlFile) != std::string_view::npos)
            return Repair::kMediaRecovery;
        if (logMode != db::LogMode::kArchiveLog) return Repair::kFullRestore;
        return code == db::kZanNeedsMediaRecovery ? Repair::kMediaRecovery : Repair::kDataFile;
    }
    if (db.IsLogFile(file)) return Repair::kLogFile;
    return Repair::kReport;
}

const char* RepairName(Repair repair) {
    switch (repair) {
        case Repair::kMediaRecovery:
            return "media recovery";
        case Repair::kControlFile:
            return "control file restore";
        case Repair::kDataFile:
            return "data file restore";
        case Repair::kFullRestore:
            return "full restore";
        case Repair::kLogFile:
            return "log file repair";
        case Repair::kReport:
            return "none: the error is reported";
    }
    return "?";
}

NamedFileKind KindOfNamedFile(const CRecoveryDb& db, const std::string& file) {
    if (file.empty()) return NamedFileKind::kNone;
    if (db.IsControlFile(file)) return NamedFileKind::kControlFile;
    if (db.IsDataFile(file)) return NamedFileKind::kDataFile;
    if (db.IsLogFile(file)) return NamedFileKind::kLogFile;
    return NamedFileKind::kInNoList;
}

const char* NamedFileKindName(NamedFileKind kind) {
    switch (kind) {
        case NamedFileKind::kNone:
            return "";
        case NamedFileKind::kControlFile:
            return "control file";
        case NamedFileKind::kDataFile:
            return "data file";
        case NamedFileKind::kLogFile:
            return "log file";
        case NamedFileKind::kInNoList:
            return "in no list";
    }
    return "?";
}

}  // namespace recovery
