/*
 * Builds query results by appending values to rows and rows to a set, and reads them back with
 * bounds checks, so a missing row or column yields null.
 */
#include "db/db_row_set.h"

#include <utility>

namespace db {

int CDbRow::Add(CDbValue value) {
    m_values.push_back(std::move(value));
    return GetSize() - 1;
}

int CDbRowSet::Add(CDbRow row) {
    m_rows.push_back(std::move(row));
    return GetSize() - 1;
}

void ClearRows(CDbRowSet* rows) {
    if (rows) rows->RemoveAll();
}

const CDbValue* ValueAt(const CDbRowSet& rows, int row, int column) {
    if (row < 0 || row >= rows.GetSize()) return nullptr;
    const CDbRow& r = rows.GetAt(row);
    if (column < 0 || column >= r.GetSize()) return nullptr;
    return &r.GetAt(column);
}

}  // namespace db
