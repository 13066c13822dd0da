// Checking values against their columns and packing rows into bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zancommon/error_stack.h"
#include "zanengine/schema.h"

namespace zantir {

// Checks a column list for CREATE TABLE: kInvalidIdentifier for a bad or repeated name,
// kInvalidLength for a bad size, precision or scale.
ErrorStack ValidateColumns(const std::vector<Column>& columns);
// Checks row against columns: kTooManyValues/kNotEnoughValues for the count, then
// kCannotInsertNull, kValueTooLarge, kPrecisionExceeded, kInvalidNumber, kBadDate for the first bad
// value.
ErrorStack ValidateRow(const std::vector<Column>& columns, const Row& row);
// Returns the stored form of row.
std::vector<uint8_t> EncodeRow(const Row& row);
// Reads a stored row of columns values; false when the bytes do not parse.
bool DecodeRow(std::span<const uint8_t> bytes, size_t columns, Row* row);

}  // namespace zantir
