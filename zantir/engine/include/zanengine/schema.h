// Tables, columns and row values as the engine stores them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zantir {

enum class ColumnType : uint8_t { Number = 1, Varchar2 = 2, Date = 3, Long = 4 };

// One column of a table. size: the VARCHAR2 length limit (0 = up to the row
// limit); precision/scale: NUMBER(p,s), precision 0 = unconstrained.
struct Column {
    std::string name;
    ColumnType type = ColumnType::Varchar2;
    int32_t size = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    bool nullable = true;
};

// The text form of a value; nullopt = NULL. NUMBER: an optional sign, digits
// with an optional decimal point, an optional exponent ("-12.5", "3e4").
// DATE: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (the SQL layer converts other
// forms). VARCHAR2 and LONG: any bytes.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// One row to add to a table, values in column order.
struct Insert {
    std::string table;
    Row row;
};

// Largest encoded row that fits one block (all values together, with a few
// bytes of overhead per value).
inline constexpr uint32_t kMaxRowBytes = 3900;

}  // namespace zantir
