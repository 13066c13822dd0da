// The rows the instance reports once a repair has opened the database,
// written to the journal: the row count of each table, while they are few
// enough to count at once.
#include <string>
#include <vector>

#include "db/db_row_set.h"
#include "db/statement_catalogue.h"
#include "recovery/journal.h"
#include "recovery/recovery_db.h"

namespace recovery {

namespace {

// Tables counted at most: beyond them counting is no longer cheap.
constexpr std::size_t kMostTablesCounted = 50;

}  // namespace

void CRecoveryDb::JournalRowCounts() {
    if (State().pJournal == nullptr) return;  // only where a journal is kept
    db::CDbRowSet tables;
    const int listed = Execute(&tables, db::kStmtTables);
    std::vector<std::string> names;
    for (int i = 0; listed == 0 && i < tables.GetSize(); ++i) {
        const db::CDbValue* name = db::ValueAt(tables, i, 1);
        // A name goes into a statement only as a plain word.
        if (name && !name->m_strText.empty() && db::IsPlainName(name->m_strText))
            names.push_back(name->m_strText);
    }
    db::ClearRows(&tables);
    if (listed != 0) {
        Journal("rows",
                "not counted: the tables are not listed (ZAN-" + std::to_string(listed) + ")");
        return;
    }
    if (names.size() > kMostTablesCounted) {
        Journal("rows", std::to_string(names.size()) + " tables: not counted");
        return;
    }
    for (const std::string& name : names) {
        db::CDbRowSet count;
        const int rc = Execute(&count, db::kStmtText, {"SELECT COUNT(*) FROM " + name});
        const db::CDbValue* value = rc == 0 ? db::ValueAt(count, 0, 0) : nullptr;
        Journal("rows", name + ": " +
                            (value ? std::to_string(value->m_nValue)
                                   : "not counted (ZAN-" + std::to_string(rc) + ")"));
        db::ClearRows(&count);
    }
}

}  // namespace recovery
