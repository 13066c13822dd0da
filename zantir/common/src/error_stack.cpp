/*
 * Builds error stacks and the ZAN lines in them. FormatZanLine puts the head with the five-digit
 * code before a text, and the other builders rest on it: CatalogError takes the text from a
 * constant table, MakeError takes it from the caller, and AddLine puts a further line under an
 * existing stack. LineText goes the other way and strips the head, and ErrorStack::Text joins the
 * lines into one text. The table is searched by halves, so its order is checked while compiling.
 */
#include "zancommon/error_stack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

namespace zantir {
namespace {

// One catalog message. The text is only a view, which stays valid because the entries below are
// made from string literals.
struct CatalogEntry {
    uint16_t code;
    std::string_view text;
};

// Sorted by code.
constexpr std::array kCatalog = {
    CatalogEntry{err::kTooManySessions, "maximum number of processes exceeded"},
    CatalogEntry{err::kControlFileName, "control file: ''"},
    CatalogEntry{err::kControlFileIdentify,
                 "error in identifying control file, check alert log for more info"},
    CatalogEntry{err::kControlFileInconsistent,
                 "control file version inconsistent with another copy"},
    CatalogEntry{err::kControlFileWrite, "error in writing control file"},
    CatalogEntry{err::kArchiveLogFailed, "error archiving log of thread 1, sequence #"},
    CatalogEntry{err::kArchiverError, "archiver error. Connect internal only, until freed"},
    CatalogEntry{err::kNoRecoveryRequired, "no recovery required"},
    CatalogEntry{err::kInstanceRecoveryRequired,
                 "instance recovery required, cannot set ARCHIVELOG mode"},
    CatalogEntry{err::kArchiveCreate, "error creating archive log"},
    CatalogEntry{err::kNeedLog, "change generated at needed for thread 1"},
    CatalogEntry{err::kLogChange, "change for thread 1 is in sequence #"},
    CatalogEntry{err::kRecoveryCanceled, "recovery session canceled due to errors"},
    CatalogEntry{err::kSuggestion, "suggestion : "},
    CatalogEntry{err::kCannotOpenArchived, "cannot open archived log"},
    CatalogEntry{err::kWrongSequence, "archived log contains wrong sequence"},
    CatalogEntry{err::kOnlineLog, "online log thread 1: ''"},
    CatalogEntry{err::kLogGroupOpen, "open failed for members of log group of thread 1"},
    CatalogEntry{err::kNoRedo, "archived log does not contain any redo"},
    CatalogEntry{err::kLogWriteError, "redo log write error"},
    CatalogEntry{err::kSyntax, "invalid SQL statement"},
    CatalogEntry{err::kInvalidTableName, "invalid table name"},
    CatalogEntry{err::kInvalidIdentifier, "invalid column name"},
    CatalogEntry{err::kMissingRightParenthesis, "missing right parenthesis"},
    CatalogEntry{err::kInvalidLength, "specified length too long for its datatype"},
    CatalogEntry{err::kTooManyValues, "too many values"},
    CatalogEntry{err::kInvalidRelationalOperator, "invalid relational operator"},
    CatalogEntry{err::kInconsistentDatatypes, "inconsistent datatypes"},
    CatalogEntry{err::kMissingExpression, "missing expression"},
    CatalogEntry{err::kNotSingleGroup, "not a single-group group function"},
    CatalogEntry{err::kNoSuchTable, "table or view does not exist"},
    CatalogEntry{err::kNotEnoughValues, "not enough values"},
    CatalogEntry{err::kNameInUse, "name is already used by an existing object"},
    CatalogEntry{err::kNoSuchTablespace, "tablespace does not exist"},
    CatalogEntry{err::kInvalidCursor, "invalid cursor"},
    CatalogEntry{err::kFetchOutOfSequence, "fetch out of sequence"},
    CatalogEntry{err::kNoStatementParsed, "no statement parsed"},
    CatalogEntry{err::kNullPassword, "null password given; logon denied"},
    CatalogEntry{err::kNoSuchColumn, "variable not in select list"},
    CatalogEntry{err::kNotLoggedOn, "not logged on"},
    CatalogEntry{err::kBadLogon, "invalid username/password; logon denied"},
    CatalogEntry{err::kInsufficientPrivileges, "insufficient privileges"},
    CatalogEntry{err::kShutdownInProgress, "Zantir initialization or shutdown in progress"},
    CatalogEntry{err::kNotAvailable, "Zantir not available"},
    CatalogEntry{err::kParameterError, "failure in processing system parameters"},
    CatalogEntry{err::kAlreadyRunning, "cannot start already-running Zantir - shut it down first"},
    CatalogEntry{err::kAlreadyMounted, "database already mounted"},
    CatalogEntry{err::kDbNameMismatch, "database name in control file is not the name given"},
    CatalogEntry{err::kNotOpen, "database not open"},
    CatalogEntry{err::kDataFileName, "data file: ''"},
    CatalogEntry{err::kRecoveryNotStarted, "media recovery not started"},
    CatalogEntry{err::kNeedsMediaRecovery, "file needs media recovery"},
    CatalogEntry{err::kWriteError, "IO error writing block to file"},
    CatalogEntry{err::kReadError, "IO error reading block from file"},
    CatalogEntry{err::kCreateFileError, "error in creating database file"},
    CatalogEntry{err::kVerificationFailed, "database file failed verification check"},
    CatalogEntry{err::kMustBeMountedNotOpen,
                 "database must be mounted EXCLUSIVE and not open for this operation"},
    CatalogEntry{err::kResetLogsNotValid,
                 "RESETLOGS option only valid after an incomplete database recovery"},
    CatalogEntry{err::kNotInBackup, "cannot end online backup - none of the files are in backup"},
    CatalogEntry{err::kAlreadyInBackup, "cannot start online backup - file is already in backup"},
    CatalogEntry{err::kRecoveryInProgress, "recovery in progress may need access to files"},
    CatalogEntry{err::kCannotIdentifyFile, "cannot identify data file - file not found"},
    CatalogEntry{err::kNeedsMoreRecovery, "file needs more recovery to be consistent"},
    CatalogEntry{err::kMoreRecentThanControl,
                 "file is more recent than control file - old control file"},
    CatalogEntry{err::kDatabaseNotOpen,
                 "database not open: queries allowed on fixed tables/views only"},
    CatalogEntry{err::kCannotInsertNull,
                 "mandatory (NOT NULL) column is missing or NULL during insert"},
    CatalogEntry{err::kValueTooLarge, "inserted value too large for column"},
    CatalogEntry{err::kNoMoreRows, "no data found"},
    CatalogEntry{err::kNullValue, "fetched column value is NULL"},
    CatalogEntry{err::kTruncated, "fetched column value was truncated"},
    CatalogEntry{err::kPrecisionExceeded,
                 "value larger than specified precision allows for this column"},
    CatalogEntry{err::kCreateFailed, "CREATE DATABASE failed"},
    CatalogEntry{err::kInvalidCreateStatement, "invalid CREATE statement"},
    CatalogEntry{err::kCreateControlFailed, "CREATE CONTROLFILE failed"},
    CatalogEntry{err::kNotMounted, "database not mounted"},
    CatalogEntry{err::kUnknownFile, "nonexistent log file, data file or temporary file"},
    CatalogEntry{err::kAlreadyOpen, "a database already open by the instance"},
    CatalogEntry{err::kTransactionTooLarge, "transaction too large for the online log"},
    CatalogEntry{err::kIdentifyFile, "error in identifying file"},
    CatalogEntry{err::kBlockCorrupted, "data block corrupted"},
    CatalogEntry{err::kMustUseResetLogs,
                 "must use RESETLOGS or NORESETLOGS option for database open"},
    CatalogEntry{err::kCannotExtend, "unable to extend table"},
    CatalogEntry{err::kInvalidNumber, "invalid number"},
    CatalogEntry{err::kTooManyColumns, "maximum number of columns in a select list is 1000"},
    CatalogEntry{err::kBadDate, "literal does not match format string"},
    CatalogEntry{err::kUserExists, "user name conflicts with another user or role name"},
    CatalogEntry{err::kEndOfChannel, "end-of-file on communication channel"},
    CatalogEntry{err::kOsError, "operating system error"},
    CatalogEntry{err::kCannotStart, "local instance cannot be started"},
    CatalogEntry{err::kRunFolder, "run folder of the instance is unusable"},
    CatalogEntry{err::kServerLost, "instance server ended during start-up"},
    CatalogEntry{err::kMalformedMessage, "malformed message on communication channel"},
    CatalogEntry{err::kInvalidShutdownMode, "invalid shut-down mode"},
    CatalogEntry{err::kQueryTooLarge, "query result too large for one call"},
    CatalogEntry{err::kBackupFailed, "the backup tool could not complete the request"},
    CatalogEntry{err::kEmptyPassword, "password required for connect internal"},
    CatalogEntry{err::kBadConnect, "could not resolve the connect identifier specified"},
};

// The look-up below searches by halves, so an entry out of order would hide codes.
constexpr bool SortedByCode() {
    // Starts at 1 so that each entry has one before it to compare with. The test is >= so that a
    // code listed twice fails too: lower_bound stops at the first of two equal codes, and the
    // second text could never be returned.
    for (size_t i = 1; i < kCatalog.size(); ++i)
        if (kCatalog[i - 1].code >= kCatalog[i].code) return false;
    return true;
}
// An entry put in the wrong place stops the build here instead of making CatalogText miss codes. A
// new entry goes where its number belongs, whatever its name suggests.
static_assert(SortedByCode(), "kCatalog must be sorted by code, each code once");

}  // namespace

// Joins the lines in stack order, with a line feed between them and none after the last; a stack
// without lines gives an empty text.
std::string ErrorStack::Text() const {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

// The code is padded with zeros to five digits, a width LineText relies on: 42 with the text x
// gives "ZAN-00042: x". A 16-bit code is at most 65535, so it never needs a sixth digit.
std::string FormatZanLine(uint16_t code, std::string_view text) {
    // The head takes 4 + 5 + 2 = 11 characters and the zero byte that snprintf adds, 12 in all, so
    // it is never cut.
    char head[16];
    std::snprintf(head, sizeof head, "ZAN-%05u: ", static_cast<unsigned>(code));
    std::string out(head);
    out.append(text);
    return out;
}

// Returns nullopt for a code that is not in the table. The view found points at constant text, so
// callers may keep it without a copy.
std::optional<std::string_view> CatalogText(uint16_t code) {
    auto it = std::lower_bound(kCatalog.begin(), kCatalog.end(), code,
                               [](const CatalogEntry& e, uint16_t c) { return e.code < c; });
    // lower_bound gives the first entry whose code is not less than the one asked for, which may
    // be a higher code or the end. The end is tested first, since it must not be dereferenced.
    if (it == kCatalog.end() || it->code != code) return std::nullopt;
    return it->text;
}

// Gives a line for any code. If 7 were not in the table, the result would be "ZAN-00007: Message 7
// not found".
std::string CatalogLine(uint16_t code) {
    if (auto text = CatalogText(code)) return FormatZanLine(code, *text);
    return FormatZanLine(code, "Message " + std::to_string(code) + " not found");
}

// Undoes FormatZanLine: "ZAN-00042: x" gives "x", and a line without exactly such a head comes
// back whole. The result is a view into line, so the caller must keep the text behind it alive for
// as long as the result is used.
std::string_view LineText(std::string_view line) {
    constexpr std::string_view kPrefix = "ZAN-";
    constexpr size_t kDigits = 5;
    constexpr size_t kHead = kPrefix.size() + kDigits + 2;  // and ": "
    // The length is tested first because substr throws when its start lies beyond the end. A line
    // of exactly 11 characters can pass and then gives an empty text.
    if (line.size() < kHead || !line.starts_with(kPrefix) ||
        line.substr(kPrefix.size() + kDigits, 2) != ": ")
        return line;
    for (char c : line.substr(kPrefix.size(), kDigits))
        if (c < '0' || c > '9') return line;
    return line.substr(kHead);
}

// The code is stored as a number and again inside the only line. The catalog text goes in as it
// stands, so nothing is filled in between the quotes of a text such as "control file: ''".
ErrorStack CatalogError(uint16_t code) { return ErrorStack{code, {CatalogLine(code)}}; }

ErrorStack MakeError(uint16_t code, std::string_view text) {
    return ErrorStack{code, {FormatZanLine(code, text)}};
}

// Appends at the end and leaves s.code as it was, so the stack keeps the code it was made with
// even when the new line carries another.
void AddLine(ErrorStack& s, uint16_t code, std::string_view text) {
    s.lines.push_back(FormatZanLine(code, text));
}

// Doubles each single quote inside path, so that the closing quote can be told from one in the
// name: a'b becomes 'a''b', and an empty path gives ''.
std::string QuotePath(std::string_view path) {
    std::string out = "'";
    for (char c : path) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

}  // namespace zantir
