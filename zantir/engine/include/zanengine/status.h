// Results of engine operations: a code and the error stack that explains it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zantir {

// A result: code 0 = success; otherwise the error stack, each line
// "ZAN-" + 5 digits + ": " + text, the first line for `code`.
struct Status {
  uint16_t code = 0;
  std::vector<std::string> lines;
  // True when the operation succeeded.
  bool ok() const { return code == 0; }
};

// Returns success.
inline Status OkStatus() { return {}; }
// Returns a failure whose stack is the one line for code and text.
Status MakeError(uint16_t code, std::string_view text);
// Appends a detail line to the stack of s (s keeps its code).
void AddLine(Status& s, uint16_t code, std::string_view text);
// Returns "ZAN-" + code in five digits + ": " + text.
std::string ZanLine(uint16_t code, std::string_view text);
// Returns path between single quotes, each single quote inside doubled.
std::string QuotePath(std::string_view path);

// Codes the engine returns.
namespace err {
inline constexpr uint16_t kControlFileIdentify = 205;    // + 202
inline constexpr uint16_t kControlFileName = 202;
inline constexpr uint16_t kControlFileInconsistent = 214;
inline constexpr uint16_t kControlFileWrite = 221;      // + 202
inline constexpr uint16_t kArchiverError = 257;          // + 255 + 270
inline constexpr uint16_t kArchiveLogFailed = 255;
inline constexpr uint16_t kArchiveCreate = 270;
inline constexpr uint16_t kLogWriteError = 345;          // + 312
inline constexpr uint16_t kInstanceRecoveryRequired = 265;
inline constexpr uint16_t kLogGroupOpen = 313;            // + 312
inline constexpr uint16_t kOnlineLog = 312;
inline constexpr uint16_t kNameInUse = 955;
inline constexpr uint16_t kNoSuchTable = 942;
inline constexpr uint16_t kNotEnoughValues = 947;
inline constexpr uint16_t kTooManyValues = 913;
inline constexpr uint16_t kInvalidIdentifier = 904;
inline constexpr uint16_t kInvalidLength = 910;
inline constexpr uint16_t kAlreadyMounted = 1100;
inline constexpr uint16_t kDbNameMismatch = 1103;
inline constexpr uint16_t kNotOpen = 1109;
inline constexpr uint16_t kDataFileName = 1110;
inline constexpr uint16_t kNeedsMediaRecovery = 1113;
inline constexpr uint16_t kWriteError = 1114;
inline constexpr uint16_t kReadError = 1115;
inline constexpr uint16_t kCannotIdentifyFile = 1157;
inline constexpr uint16_t kVerificationFailed = 1122;     // + 1110 (+ 1207)
inline constexpr uint16_t kMoreRecentThanControl = 1207;
inline constexpr uint16_t kDatabaseNotOpen = 1219;
inline constexpr uint16_t kMustBeMountedNotOpen = 1126;
inline constexpr uint16_t kResetLogsNotValid = 1139;
inline constexpr uint16_t kCannotInsertNull = 1400;
inline constexpr uint16_t kValueTooLarge = 1401;
inline constexpr uint16_t kPrecisionExceeded = 1438;
inline constexpr uint16_t kNotMounted = 1507;
inline constexpr uint16_t kAlreadyOpen = 1531;
inline constexpr uint16_t kTransactionTooLarge = 1562;
inline constexpr uint16_t kBlockCorrupted = 1578;         // + 1110
inline constexpr uint16_t kCannotExtend = 1653;
inline constexpr uint16_t kInvalidNumber = 1722;
inline constexpr uint16_t kBadDate = 1861;
inline constexpr uint16_t kCreateFailed = 1501;           // CREATE DATABASE failed, + 1502 or 1119
inline constexpr uint16_t kCreateSpecError = 1502;
inline constexpr uint16_t kCreateFileError = 1119;
inline constexpr uint16_t kNeedLog = 279;                 // + 289 + 280 + 308/310/339
inline constexpr uint16_t kLogChange = 280;
inline constexpr uint16_t kRecoveryCanceled = 283;        // + cause
inline constexpr uint16_t kNoRecoveryRequired = 264;
inline constexpr uint16_t kSuggestion = 289;
inline constexpr uint16_t kCannotOpenArchived = 308;
inline constexpr uint16_t kWrongSequence = 310;
inline constexpr uint16_t kNoRedo = 339;
inline constexpr uint16_t kRecoveryNotStarted = 1112;
inline constexpr uint16_t kRecoveryInProgress = 1156;
inline constexpr uint16_t kNeedsMoreRecovery = 1194;      // + 1110
inline constexpr uint16_t kMustUseResetLogs = 1589;
inline constexpr uint16_t kCreateControlFailed = 1503;    // + 1565
inline constexpr uint16_t kIdentifyFile = 1565;
inline constexpr uint16_t kUnknownFile = 1516;
inline constexpr uint16_t kNoSuchTablespace = 959;
inline constexpr uint16_t kNotInBackup = 1142;
inline constexpr uint16_t kAlreadyInBackup = 1146;      // + 1110
inline constexpr uint16_t kOsError = 7360;                // detail: operating-system error text
}  // namespace err

}  // namespace zantir
