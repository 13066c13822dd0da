// Which repair the automatic recovery runs for the instance's refusal to
// open: decided once, for the recovery itself and for the plan that tells
// beforehand what it would do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/db_instance.h"

namespace recovery {

class CRecoveryDb;

// The repairs of the automatic recovery.
enum class Repair {
    kMediaRecovery,  // the instance crashed, the control file is old, a file is behind: recover
    kControlFile,    // restore the control file named
    kDataFile,       // ARCHIVELOG: put the data file named back alone and roll it forward
    kFullRestore,    // NOARCHIVELOG: a data file is lost, put the whole backup back
    kLogFile,        // repair the online log named
    kReport,         // nothing the program can do: report the error
};

// Returns the repair for start error code with text naming file, the first
// rule that applies, for a database in log mode logMode (nullopt: not known).
Repair RepairFor(const CRecoveryDb& db, int code, std::string_view text, const std::string& file,
                 std::optional<db::LogMode> logMode);

// Returns the repair's name as the journal writes it.
const char* RepairName(Repair repair);

// The lists a file a refusal names is found in.
enum class NamedFileKind { kNone, kControlFile, kDataFile, kLogFile, kInNoList };

// Returns which list of db holds file (kNone for an empty name).
NamedFileKind KindOfNamedFile(const CRecoveryDb& db, const std::string& file);

// Returns the kind's name as the journal writes it ("" for kNone).
const char* NamedFileKindName(NamedFileKind kind);

}  // namespace recovery
