#include "zancommon/error_stack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace zantir::common {
namespace {

struct CatalogEntry {
  uint16_t code;
  std::string_view text;
};

// Sorted by code.
constexpr std::array kCatalog = {
    CatalogEntry{20, "maximum number of processes exceeded"},
    CatalogEntry{202, "control file: ''"},
    CatalogEntry{205, "error in identifying control file, check alert log for more info"},
    CatalogEntry{214, "control file version inconsistent with another copy"},
    CatalogEntry{221, "error in writing control file"},
    CatalogEntry{255, "error archiving log of thread 1, sequence #"},
    CatalogEntry{257, "archiver error. Connect internal only, until freed"},
    CatalogEntry{264, "no recovery required"},
    CatalogEntry{265, "instance recovery required, cannot set ARCHIVELOG mode"},
    CatalogEntry{270, "error creating archive log"},
    CatalogEntry{279, "change generated at needed for thread 1"},
    CatalogEntry{280, "change for thread 1 is in sequence #"},
    CatalogEntry{283, "recovery session canceled due to errors"},
    CatalogEntry{289, "suggestion : "},
    CatalogEntry{308, "cannot open archived log"},
    CatalogEntry{310, "archived log contains wrong sequence"},
    CatalogEntry{312, "online log thread 1: ''"},
    CatalogEntry{313, "open failed for members of log group of thread 1"},
    CatalogEntry{339, "archived log does not contain any redo"},
    CatalogEntry{345, "redo log write error"},
    CatalogEntry{900, "invalid SQL statement"},
    CatalogEntry{903, "invalid table name"},
    CatalogEntry{904, "invalid column name"},
    CatalogEntry{907, "missing right parenthesis"},
    CatalogEntry{910, "specified length too long for its datatype"},
    CatalogEntry{913, "too many values"},
    CatalogEntry{920, "invalid relational operator"},
    CatalogEntry{932, "inconsistent datatypes"},
    CatalogEntry{936, "missing expression"},
    CatalogEntry{937, "not a single-group group function"},
    CatalogEntry{942, "table or view does not exist"},
    CatalogEntry{947, "not enough values"},
    CatalogEntry{955, "name is already used by an existing object"},
    CatalogEntry{959, "tablespace does not exist"},
    CatalogEntry{1001, "invalid cursor"},
    CatalogEntry{1002, "fetch out of sequence"},
    CatalogEntry{1003, "no statement parsed"},
    CatalogEntry{1005, "null password given; logon denied"},
    CatalogEntry{1007, "variable not in select list"},
    CatalogEntry{1012, "not logged on"},
    CatalogEntry{1017, "invalid username/password; logon denied"},
    CatalogEntry{1031, "insufficient privileges"},
    CatalogEntry{1033, "Zantir initialization or shutdown in progress"},
    CatalogEntry{1034, "Zantir not available"},
    CatalogEntry{1078, "failure in processing system parameters"},
    CatalogEntry{1081, "cannot start already-running Zantir - shut it down first"},
    CatalogEntry{1100, "database already mounted"},
    CatalogEntry{1103, "database name in control file is not the name given"},
    CatalogEntry{1109, "database not open"},
    CatalogEntry{1110, "data file: ''"},
    CatalogEntry{1112, "media recovery not started"},
    CatalogEntry{1113, "file needs media recovery"},
    CatalogEntry{1114, "IO error writing block to file"},
    CatalogEntry{1115, "IO error reading block from file"},
    CatalogEntry{1119, "error in creating database file"},
    CatalogEntry{1122, "database file failed verification check"},
    CatalogEntry{1126, "database must be mounted EXCLUSIVE and not open for this operation"},
    CatalogEntry{1139, "RESETLOGS option only valid after an incomplete database recovery"},
    CatalogEntry{1142, "cannot end online backup - none of the files are in backup"},
    CatalogEntry{1146, "cannot start online backup - file is already in backup"},
    CatalogEntry{1156, "recovery in progress may need access to files"},
    CatalogEntry{1157, "cannot identify data file - file not found"},
    CatalogEntry{1194, "file needs more recovery to be consistent"},
    CatalogEntry{1207, "file is more recent than control file - old control file"},
    CatalogEntry{1219, "database not open: queries allowed on fixed tables/views only"},
    CatalogEntry{1400, "mandatory (NOT NULL) column is missing or NULL during insert"},
    CatalogEntry{1401, "inserted value too large for column"},
    CatalogEntry{1403, "no data found"},
    CatalogEntry{1405, "fetched column value is NULL"},
    CatalogEntry{1406, "fetched column value was truncated"},
    CatalogEntry{1438, "value larger than specified precision allows for this column"},
    CatalogEntry{1501, "CREATE DATABASE failed"},
    CatalogEntry{1502, "invalid CREATE statement"},
    CatalogEntry{1503, "CREATE CONTROLFILE failed"},
    CatalogEntry{1507, "database not mounted"},
    CatalogEntry{1516, "nonexistent log file, data file or temporary file"},
    CatalogEntry{1531, "a database already open by the instance"},
    CatalogEntry{1562, "transaction too large for the online log"},
    CatalogEntry{1565, "error in identifying file"},
    CatalogEntry{1578, "data block corrupted"},
    CatalogEntry{1589, "must use RESETLOGS or NORESETLOGS option for database open"},
    CatalogEntry{1653, "unable to extend table"},
    CatalogEntry{1722, "invalid number"},
    CatalogEntry{1792, "maximum number of columns in a select list is 1000"},
    CatalogEntry{1861, "literal does not match format string"},
    CatalogEntry{1920, "user name conflicts with another user or role name"},
    CatalogEntry{3113, "end-of-file on communication channel"},
    CatalogEntry{7360, "operating system error"},
    CatalogEntry{9301, "local instance cannot be started"},
    CatalogEntry{9302, "run folder of the instance is unusable"},
    CatalogEntry{9303, "instance server ended during start-up"},
    CatalogEntry{9304, "malformed message on communication channel"},
    CatalogEntry{9305, "invalid shut-down mode"},
    CatalogEntry{9306, "query result too large for one call"},
    CatalogEntry{9317, "password required for connect internal"},
    CatalogEntry{12154, "could not resolve the connect identifier specified"},
};

// The look-up below searches by halves, so an entry out of order would hide codes.
constexpr bool SortedByCode() {
  for (size_t i = 1; i < kCatalog.size(); ++i)
    if (kCatalog[i - 1].code >= kCatalog[i].code) return false;
  return true;
}
static_assert(SortedByCode(), "kCatalog must be sorted by code, each code once");

}  // namespace

std::string ErrorStack::Text() const {
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string FormatZanLine(uint16_t code, std::string_view text) {
  char head[16];
  std::snprintf(head, sizeof head, "ZAN-%05u: ", static_cast<unsigned>(code));
  std::string out(head);
  out.append(text);
  return out;
}

std::optional<std::string_view> CatalogText(uint16_t code) {
  auto it = std::lower_bound(kCatalog.begin(), kCatalog.end(), code,
                             [](const CatalogEntry& e, uint16_t c) { return e.code < c; });
  if (it == kCatalog.end() || it->code != code) return std::nullopt;
  return it->text;
}

std::string CatalogLine(uint16_t code) {
  if (auto text = CatalogText(code)) return FormatZanLine(code, *text);
  return FormatZanLine(code, "Message " + std::to_string(code) + " not found");
}

ErrorStack CatalogError(uint16_t code) {
  return ErrorStack{code, {CatalogLine(code)}};
}

ErrorStack MakeStack(uint16_t code, std::string_view text) {
  return ErrorStack{code, {FormatZanLine(code, text)}};
}

}  // namespace zantir::common
