// The result of a query: a set of rows, each a list of column values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db {

// Column types of a value after the session's adjustments.
inline constexpr int16_t kValueInteger = 3;
inline constexpr int16_t kValueFloat = 4;
inline constexpr int16_t kValueLong = 8;

// One fetched column value.
class CDbValue {
  public:
    std::string m_strText;     // the value as text; empty for NULL and for numbers
    float m_fValue = 0;        // a column fetched as a float; 0 when NULL
    int32_t m_nValue = 0;      // an integer column, or the float truncated toward zero
    int16_t m_nIndicator = 0;  // the fetch indicator; -1 for NULL
    int32_t m_nSize = 0;       // the column's declared size after adjustment
    int16_t m_nType = 0;       // 3 integer, 4 float, 8 long, else the database's type code
};

// One fetched row: its values in column order.
class CDbRow {
  public:
    // Appends value; returns its index.
    int Add(CDbValue value);
    // Returns the value at index (0 <= index < GetSize()).
    const CDbValue& GetAt(int index) const { return m_values[static_cast<std::size_t>(index)]; }
    // Returns the number of values.
    int GetSize() const { return static_cast<int>(m_values.size()); }
    // Reserves room for count values.
    void Reserve(int count) { m_values.reserve(static_cast<std::size_t>(count)); }

  private:
    std::vector<CDbValue> m_values;
};

// The rows of a query in the order fetched.
class CDbRowSet {
  public:
    // Appends row; returns its index.
    int Add(CDbRow row);
    // Returns the row at index (0 <= index < GetSize()).
    const CDbRow& GetAt(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    // Returns the number of rows.
    int GetSize() const { return static_cast<int>(m_rows.size()); }
    // Deletes every row and value; the set is empty afterwards.
    void RemoveAll() { m_rows.clear(); }

  private:
    std::vector<CDbRow> m_rows;
};

// Empties rows when given; does nothing for null.
void ClearRows(CDbRowSet* rows);

// Returns value (row, column) of rows, or null when
// the set has no such row or value.
const CDbValue* ValueAt(const CDbRowSet& rows, int row, int column);

}  // namespace db
