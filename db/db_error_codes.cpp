/*
 * Gives the database layer's own codes a text in the same ZAN-nnnnn form as the library's error
 * lines; any other code yields nullopt, so the caller must find its text elsewhere.
 */
#include "db/db_error_codes.h"

namespace db {

std::optional<std::string> OwnErrorText(int code) {
    switch (code) {
        case kDbErrStatementTooLong:
            return "ZAN-65001: statement longer than 2047 characters, not sent";
        case kDbErrNoRow:
            return "ZAN-65002: query returned no row where one was expected";
        case kDbErrBadStatement:
            return "ZAN-65003: unknown statement or wrong arguments, not sent";
        case kDbErrBadName:
            return "ZAN-65004: database name is not a plain word, not sent";
        default:
            return std::nullopt;
    }
}

}  // namespace db
