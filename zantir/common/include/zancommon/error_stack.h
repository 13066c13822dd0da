// Error codes with their stack of "ZAN-nnnnn: text" lines, and the catalogue
// of one-line texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantir::common {

// A result: code 0 = success; otherwise lines[0] is the line of code and the
// lines after it explain it.
struct ErrorStack {
  uint16_t code = 0;
  std::vector<std::string> lines;
  // True when no error is held.
  bool ok() const { return code == 0; }
  // Returns the lines joined by line feeds.
  std::string Text() const;
};

// Returns "ZAN-" + code in five digits + ": " + text.
std::string FormatZanLine(uint16_t code, std::string_view text);
// Returns the catalogue text of code (without the "ZAN-nnnnn: " prefix), or
// nullopt when the catalogue has none.
std::optional<std::string_view> CatalogText(uint16_t code);
// Returns the catalogue line of code, or a "message not found" line.
std::string CatalogLine(uint16_t code);
// Returns a one-line stack with the catalogue text of code.
ErrorStack CatalogError(uint16_t code);
// Returns a one-line stack with the given text.
ErrorStack MakeStack(uint16_t code, std::string_view text);

// Codes used by the client library and the server.
namespace code {
inline constexpr uint16_t kSyntax = 900;
inline constexpr uint16_t kInvalidIdentifier = 904;
inline constexpr uint16_t kNoSuchTable = 942;
inline constexpr uint16_t kNotLoggedOn = 1012;
inline constexpr uint16_t kInvalidCursor = 1001;
inline constexpr uint16_t kFetchOutOfSequence = 1002;
inline constexpr uint16_t kNullPassword = 1005;
inline constexpr uint16_t kNoSuchColumn = 1007;
inline constexpr uint16_t kBadLogon = 1017;
inline constexpr uint16_t kInsufficientPrivileges = 1031;
inline constexpr uint16_t kShutdownInProgress = 1033;
inline constexpr uint16_t kNotAvailable = 1034;
inline constexpr uint16_t kParameterError = 1078;
inline constexpr uint16_t kAlreadyRunning = 1081;
inline constexpr uint16_t kNotOpen = 1109;
inline constexpr uint16_t kDatabaseNotOpen = 1219;
inline constexpr uint16_t kNoMoreRows = 1403;
inline constexpr uint16_t kNullValue = 1405;
inline constexpr uint16_t kTruncated = 1406;
inline constexpr uint16_t kNotMounted = 1507;
inline constexpr uint16_t kInvalidNumber = 1722;
inline constexpr uint16_t kTooManyColumns = 1792;
inline constexpr uint16_t kEndOfChannel = 3113;
inline constexpr uint16_t kBadConnect = 12154;
inline constexpr uint16_t kCannotStart = 9301;
inline constexpr uint16_t kRunFolder = 9302;
inline constexpr uint16_t kServerLost = 9303;
inline constexpr uint16_t kMalformedMessage = 9304;
inline constexpr uint16_t kQueryTooLarge = 9306;
inline constexpr uint16_t kEmptyPassword = 9317;
}  // namespace code

}  // namespace zantir::common
