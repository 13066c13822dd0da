// Checking values against their columns and packing rows into bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zanengine/schema.h"
#include "zancommon/error_stack.h"

namespace zantir {

// Checks a column list for CREATE TABLE: 904 for a bad or repeated name, 910
// for a bad size, precision or scale.
ErrorStack ValidateColumns(const std::vector<Column>& columns);
// Checks row against columns: 913/947 for the count, then 1400, 1401, 1438,
// 1722, 1861 for the first bad value.
ErrorStack ValidateRow(const std::vector<Column>& columns, const Row& row);
// Returns the stored form of row.
std::vector<uint8_t> EncodeRow(const Row& row);
// Reads a stored row of columns values; false when the bytes do not parse.
bool DecodeRow(std::span<const uint8_t> bytes, size_t columns, Row* row);

}  // namespace zantir
