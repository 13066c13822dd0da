// Error codes of the database layer's own, beside the client library's codes.
// Library codes are unsigned 16-bit numbers; these lie at the top of that range,
// where no library code lives, so a caller can report them like any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace db {

inline constexpr int kDbOk = 0;
// The formatted statement would not fit the 2047 characters of the statement text;
// nothing was sent.
inline constexpr int kDbErrStatementTooLong = 65001;
// A query that must answer with a row (and enough values in it) answered without one.
inline constexpr int kDbErrNoRow = 65002;
// A statement id outside 0..59, an argument count that is not the template's,
// or an argument holding a zero byte; nothing was sent.
inline constexpr int kDbErrBadStatement = 65003;
// A database name that is not a plain word; nothing was sent.
inline constexpr int kDbErrBadName = 65004;

// Library codes with a fixed meaning to the program.
inline constexpr int kZanNoInstance = 1034;
inline constexpr int kZanLostChannel = 3113;
inline constexpr int kZanNotMounted = 1507;  // the statement needs a mounted database
// OPEN RESETLOGS: a data file is not recovered as far as the others.
inline constexpr int kZanNeedsMoreRecovery = 1194;
inline constexpr int kZanEmptyPassword = 1005;
inline constexpr int kZanBadPrivilege = 1031;
inline constexpr int kZanPasswordRequired = 9317;
inline constexpr int kZanNoMoreRows = 1403;
inline constexpr int kZanNullValue = 1405;
inline constexpr int kZanNoSuchColumn = 1007;
// The server program cannot be started, or its run folder is unusable: its
// report is the program's own text whatever the session's state.
inline constexpr int kZanCannotStart = 9301;
// The log mode cannot change before crash recovery (the instance crashed).
inline constexpr int kZanCrashRecoveryNeeded = 265;
// OPEN: a data file is there but older than the rest (needs media recovery).
inline constexpr int kZanNeedsMediaRecovery = 1113;
// RECOVER stopped; the cause follows in the error text.
inline constexpr int kZanRecoveryStopped = 283;
// RECOVER asks for a log it cannot find or use.
inline constexpr int kZanLogNeeded = 279;

// Markers the program looks for in an error text (a stack of "ZAN-nnnnn:" lines).
inline constexpr std::string_view kMarkerVerification = "ZAN-01122";    // a file failed its check
inline constexpr std::string_view kMarkerOldControlFile = "ZAN-01207";  // files newer than it
inline constexpr std::string_view kMarkerNoRecovery = "ZAN-00264";      // nothing to recover
inline constexpr std::string_view kMarkerChangeWanted = "ZAN-00280";    // "... in sequence #S"
inline constexpr std::string_view kMarkerCannotOpenLog = "ZAN-00308";
inline constexpr std::string_view kMarkerWrongSequence = "ZAN-00310";  // holds S1, S2 required
inline constexpr std::string_view kMarkerNoRedo = "ZAN-00339";

// Returns the text of one of the layer's own codes, or nullopt for any other code.
std::optional<std::string> OwnErrorText(int code);

}  // namespace db
