// Every error code of the platform, each named once, and the table of them
// all: the catalogue holds a text and the help file a topic for each code in
// kAllCodes. A "+ n" note names the lines that follow the first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace zantir::err {

// The values are the numbers users see, so changing one changes the printed message as well as the
// code callers compare. FormatZanLine pads to five digits, so this one prints as "ZAN-00020: "
// plus its text. Zero must stay unused here because an ErrorStack with code 0 means success. A new
// constant needs a matching entry in kAllCodes, placed by value.
inline constexpr uint16_t kTooManySessions = 20;
// Also serves as the detail line under 205 and 221, so its text has to read well beneath either of
// them.
inline constexpr uint16_t kControlFileName = 202;
inline constexpr uint16_t kControlFileIdentify = 205;  // + 202
inline constexpr uint16_t kControlFileInconsistent = 214;
inline constexpr uint16_t kControlFileWrite = 221;  // + 202
inline constexpr uint16_t kArchiveLogFailed = 255;
// The stack keeps the code of its first line: a result built this way has code 257, and 255 and
// 270 appear only in its lines. Callers that test the code must look for 257, since AddLine leaves
// the code as it is.
inline constexpr uint16_t kArchiverError = 257;  // + 255 + 270
inline constexpr uint16_t kNoRecoveryRequired = 264;
inline constexpr uint16_t kInstanceRecoveryRequired = 265;
inline constexpr uint16_t kArchiveCreate = 270;
// The slashes mark alternatives: after 279, 289 and 280 comes one of 308, 310 or 339, depending on
// why the log was not usable. With 308 the lines are ZAN-00279, ZAN-00289, ZAN-00280, ZAN-00308,
// and the code stays 279.
inline constexpr uint16_t kNeedLog = 279;  // + 289 + 280 + 308/310/339
inline constexpr uint16_t kLogChange = 280;
// The line that follows has no fixed code, because it carries whatever caused the cancellation.
inline constexpr uint16_t kRecoveryCanceled = 283;  // + cause
inline constexpr uint16_t kSuggestion = 289;
inline constexpr uint16_t kCannotOpenArchived = 308;
inline constexpr uint16_t kWrongSequence = 310;
// Second line under 313 and 345, which say what went wrong while this one adds the detail.
inline constexpr uint16_t kOnlineLog = 312;
inline constexpr uint16_t kLogGroupOpen = 313;  // + 312
inline constexpr uint16_t kNoRedo = 339;
inline constexpr uint16_t kLogWriteError = 345;  // + 312
inline constexpr uint16_t kSyntax = 900;
inline constexpr uint16_t kInvalidTableName = 903;
inline constexpr uint16_t kInvalidIdentifier = 904;
inline constexpr uint16_t kMissingRightParenthesis = 907;
inline constexpr uint16_t kInvalidLength = 910;
inline constexpr uint16_t kTooManyValues = 913;
inline constexpr uint16_t kInvalidRelationalOperator = 920;
inline constexpr uint16_t kInconsistentDatatypes = 932;
inline constexpr uint16_t kMissingExpression = 936;
inline constexpr uint16_t kNotSingleGroup = 937;
inline constexpr uint16_t kNoSuchTable = 942;
inline constexpr uint16_t kNotEnoughValues = 947;
inline constexpr uint16_t kNameInUse = 955;
inline constexpr uint16_t kNoSuchTablespace = 959;
inline constexpr uint16_t kInvalidCursor = 1001;
inline constexpr uint16_t kFetchOutOfSequence = 1002;
inline constexpr uint16_t kNoStatementParsed = 1003;
inline constexpr uint16_t kNullPassword = 1005;
inline constexpr uint16_t kNoSuchColumn = 1007;
inline constexpr uint16_t kNotLoggedOn = 1012;
inline constexpr uint16_t kBadLogon = 1017;
inline constexpr uint16_t kInsufficientPrivileges = 1031;
inline constexpr uint16_t kShutdownInProgress = 1033;
inline constexpr uint16_t kNotAvailable = 1034;
inline constexpr uint16_t kParameterError = 1078;
inline constexpr uint16_t kAlreadyRunning = 1081;
inline constexpr uint16_t kAlreadyMounted = 1100;
inline constexpr uint16_t kDbNameMismatch = 1103;
inline constexpr uint16_t kNotOpen = 1109;
// Detail line shared by 1122, 1146, 1194 and 1578, so a change to its text shows up in all four
// stacks.
inline constexpr uint16_t kDataFileName = 1110;
inline constexpr uint16_t kRecoveryNotStarted = 1112;
inline constexpr uint16_t kNeedsMediaRecovery = 1113;
inline constexpr uint16_t kWriteError = 1114;
inline constexpr uint16_t kReadError = 1115;
inline constexpr uint16_t kCreateFileError = 1119;
// The parentheses mark an optional third line: 1110 follows in each case, and 1207 is added only
// when it applies.
inline constexpr uint16_t kVerificationFailed = 1122;  // + 1110 (+ 1207)
inline constexpr uint16_t kMustBeMountedNotOpen = 1126;
inline constexpr uint16_t kResetLogsNotValid = 1139;
inline constexpr uint16_t kNotInBackup = 1142;
inline constexpr uint16_t kAlreadyInBackup = 1146;  // + 1110
inline constexpr uint16_t kRecoveryInProgress = 1156;
inline constexpr uint16_t kCannotIdentifyFile = 1157;
inline constexpr uint16_t kNeedsMoreRecovery = 1194;  // + 1110
inline constexpr uint16_t kMoreRecentThanControl = 1207;
inline constexpr uint16_t kDatabaseNotOpen = 1219;
inline constexpr uint16_t kCannotInsertNull = 1400;
inline constexpr uint16_t kValueTooLarge = 1401;
inline constexpr uint16_t kNoMoreRows = 1403;
inline constexpr uint16_t kNullValue = 1405;
inline constexpr uint16_t kTruncated = 1406;
inline constexpr uint16_t kPrecisionExceeded = 1438;
// The second line tells the two kinds of failure apart: 1502 for the statement itself, 1119 for a
// file that could not be created. The code is 1501 in both cases, so the distinction is found only
// in the lines.
inline constexpr uint16_t kCreateFailed = 1501;  // CREATE DATABASE failed, + 1502 or 1119
inline constexpr uint16_t kInvalidCreateStatement = 1502;
inline constexpr uint16_t kCreateControlFailed = 1503;  // + 1565
inline constexpr uint16_t kNotMounted = 1507;
inline constexpr uint16_t kUnknownFile = 1516;
inline constexpr uint16_t kAlreadyOpen = 1531;
inline constexpr uint16_t kTransactionTooLarge = 1562;
// Detail line under 1503.
inline constexpr uint16_t kIdentifyFile = 1565;
inline constexpr uint16_t kBlockCorrupted = 1578;  // + 1110
inline constexpr uint16_t kMustUseResetLogs = 1589;
inline constexpr uint16_t kCannotExtend = 1653;
inline constexpr uint16_t kInvalidNumber = 1722;
inline constexpr uint16_t kTooManyColumns = 1792;
inline constexpr uint16_t kBadDate = 1861;
inline constexpr uint16_t kUserExists = 1920;
inline constexpr uint16_t kEndOfChannel = 3113;
// WriteFileAtomic returns this code for any failure, so the cause has to be read from the text and
// not from the code.
inline constexpr uint16_t kOsError = 7360;  // detail: operating-system error text
inline constexpr uint16_t kCannotStart = 9301;
inline constexpr uint16_t kRunFolder = 9302;
inline constexpr uint16_t kServerLost = 9303;
inline constexpr uint16_t kMalformedMessage = 9304;
inline constexpr uint16_t kInvalidShutdownMode = 9305;
inline constexpr uint16_t kQueryTooLarge = 9306;
inline constexpr uint16_t kBackupFailed = 9307;  // zanbackup: what it could not do
inline constexpr uint16_t kEmptyPassword = 9317;
// The largest value here; it still fits the five digits of a printed line and the 65535 limit of
// uint16_t.
inline constexpr uint16_t kBadConnect = 12154;

// Every code above, sorted.
inline constexpr auto kAllCodes = std::to_array<uint16_t>({
    kTooManySessions,
    kControlFileName,
    kControlFileIdentify,
    kControlFileInconsistent,
    kControlFileWrite,
    kArchiveLogFailed,
    kArchiverError,
    kNoRecoveryRequired,
    kInstanceRecoveryRequired,
    kArchiveCreate,
    kNeedLog,
    kLogChange,
    kRecoveryCanceled,
    kSuggestion,
    kCannotOpenArchived,
    kWrongSequence,
    kOnlineLog,
    kLogGroupOpen,
    kNoRedo,
    kLogWriteError,
    kSyntax,
    kInvalidTableName,
    kInvalidIdentifier,
    kMissingRightParenthesis,
    kInvalidLength,
    kTooManyValues,
    kInvalidRelationalOperator,
    kInconsistentDatatypes,
    kMissingExpression,
    kNotSingleGroup,
    kNoSuchTable,
    kNotEnoughValues,
    kNameInUse,
    kNoSuchTablespace,
    kInvalidCursor,
    kFetchOutOfSequence,
    kNoStatementParsed,
    kNullPassword,
    kNoSuchColumn,
    kNotLoggedOn,
    kBadLogon,
    kInsufficientPrivileges,
    kShutdownInProgress,
    kNotAvailable,
    kParameterError,
    kAlreadyRunning,
    kAlreadyMounted,
    kDbNameMismatch,
    kNotOpen,
    kDataFileName,
    kRecoveryNotStarted,
    kNeedsMediaRecovery,
    kWriteError,
    kReadError,
    kCreateFileError,
    kVerificationFailed,
    kMustBeMountedNotOpen,
    kResetLogsNotValid,
    kNotInBackup,
    kAlreadyInBackup,
    kRecoveryInProgress,
    kCannotIdentifyFile,
    kNeedsMoreRecovery,
    kMoreRecentThanControl,
    kDatabaseNotOpen,
    kCannotInsertNull,
    kValueTooLarge,
    kNoMoreRows,
    kNullValue,
    kTruncated,
    kPrecisionExceeded,
    kCreateFailed,
    kInvalidCreateStatement,
    kCreateControlFailed,
    kNotMounted,
    kUnknownFile,
    kAlreadyOpen,
    kTransactionTooLarge,
    kIdentifyFile,
    kBlockCorrupted,
    kMustUseResetLogs,
    kCannotExtend,
    kInvalidNumber,
    kTooManyColumns,
    kBadDate,
    kUserExists,
    kEndOfChannel,
    kOsError,
    kCannotStart,
    kRunFolder,
    kServerLost,
    kMalformedMessage,
    kInvalidShutdownMode,
    kQueryTooLarge,
    kBackupFailed,
    kEmptyPassword,
    kBadConnect,
});
// Checked at compile time wherever this header is included, so a misplaced or repeated entry stops
// the build. is_sorted alone accepts equal neighbours, as in 20, 202, 202; adjacent_find then
// finds the pair and the check fails. Looking at neighbours is enough because sorting puts equal
// values side by side. The check sees only what the table lists, so a constant left out of
// kAllCodes does not trip it.
static_assert(std::is_sorted(kAllCodes.begin(), kAllCodes.end()) &&
                  std::adjacent_find(kAllCodes.begin(), kAllCodes.end()) == kAllCodes.end(),
              "kAllCodes is sorted, each code once");

}  // namespace zantir::err
