// The table operations of an instance: create, commit rows, measure, read.
#include <algorithm>
#include <cstdint>

#include "instance_impl.h"
#include "row_codec.h"
#include "table_store.h"

namespace zantir {

// A number the control file does not list gives 0, which MeasureWithin turns into no free blocks
// rather than an error.
uint32_t Instance::Impl::FileBlocks(uint32_t file) const {
    for (const auto& e : m_control.dataFiles)
        if (e.number == file) return e.sizeBlocks;
    return 0;
}

// The new table is built in a copy of the dictionary and handed to CommitTransaction with it, so a
// return on any of the checks leaves m_dict as it was.
ErrorStack Instance::Impl::CreateTable(std::string_view name, const std::vector<Column>& columns) {
    if (m_state != InstanceState::Open) return NotOpen();
    std::string tableName(name);
    ErrorStack s = ValidateColumns(columns);
    if (!s.ok()) return s;
    // The table name has to pass the rules for column names: a column carrying nothing but that
    // name goes through ValidateColumns, and whatever is wrong with it is reported as an invalid
    // identifier.
    Column probe;
    probe.name = tableName;
    if (!ValidateColumns({probe}).ok())
        return MakeError(err::kInvalidIdentifier, "invalid identifier \"" + tableName + "\"");
    if (m_dict.Find(tableName) != nullptr)
        return MakeError(err::kNameInUse, "name is already used by an existing object");
    // The id is taken from the copy too: with nextTableId at 7 the table gets 7 and the copy goes
    // on with 8, while m_dict still says 7.
    Dictionary dict = m_dict;
    TableDef t;
    t.name = tableName;
    t.id = dict.nextTableId++;
    t.file = m_nUserFile;
    t.columns = columns;
    dict.tables.push_back(std::move(t));
    Transaction tx(&m_cache);
    return CommitTransaction(&tx, &dict);
}

// Takes the rows in order and stops at the first that fails. The rows before it are by then in tx
// and dict, so the caller must put the dictionary back. Commit and MeasureWithin share these
// steps, which keeps the measured redo in line with what a commit would log.
ErrorStack Instance::Impl::AppendInserts(Transaction* tx, Dictionary* dict,
                                         const std::vector<Insert>& inserts) {
    for (const auto& ins : inserts) {
        TableDef* t = dict->Find(ins.table);
        if (t == nullptr) return MakeError(err::kNoSuchTable, "table or view does not exist");
        ErrorStack s = ValidateRow(t->columns, ins.row);
        if (!s.ok()) return s;
        s = AppendRow(tx, dict, t, FileBlocks(t->file), FirstUsable(t->file), EncodeRow(ins.row));
        if (!s.ok()) return s;
    }
    return ErrorStack{};
}

// Unlike CreateTable this works on m_dict itself, without copying it, so the marks must be taken
// before the first row is appended.
ErrorStack Instance::Impl::Commit(const std::vector<Insert>& inserts) {
    if (m_state != InstanceState::Open) return NotOpen();
    // Rows change the dictionary in place; a commit that fails puts it back.
    const DictionaryMarks marks(m_dict);
    Transaction tx(&m_cache);
    ErrorStack s = AppendInserts(&tx, &m_dict, inserts);
    // Rows change the dictionary's blocks only when they take a new block,
    // which raises a high-water mark.
    if (s.ok()) s = CommitTransaction(&tx, &m_dict, !marks.SameHighWater(m_dict));
    // This covers a failed append as well as a failed CommitTransaction.
    if (!s.ok()) marks.Restore(&m_dict);
    return s;
}

// Makes the same table and row checks as AppendInserts but touches no block. Space in the file is
// not looked at, so a row that passes here can still fail in Commit.
ErrorStack Instance::Impl::ValidateInsert(const Insert& insert) const {
    if (m_state != InstanceState::Open) return NotOpen();
    const TableDef* t = m_dict.Find(insert.table);
    if (t == nullptr) return MakeError(err::kNoSuchTable, "table or view does not exist");
    return ValidateRow(t->columns, insert.row);
}

// MeasureWithin has several early returns; keeping it a separate function lets the one Restore
// here follow them all, on success and on failure. On an error moreRows stays 0.
ErrorStack Instance::Impl::MeasureTransaction(const std::vector<Insert>& inserts,
                                              uint64_t* moreRows) {
    *moreRows = 0;
    if (m_state != InstanceState::Open) return NotOpen();
    // The same steps as Commit, all put back: the cache only lends its blocks.
    const DictionaryMarks marks(m_dict);
    ErrorStack s = MeasureWithin(inserts, marks, moreRows);
    marks.Restore(&m_dict);
    return s;
}

// Expects marks taken before any of these rows went in, and leaves m_dict changed for the caller
// to restore. The transaction is dropped without a commit.
ErrorStack Instance::Impl::MeasureWithin(const std::vector<Insert>& inserts,
                                         const DictionaryMarks& marks, uint64_t* moreRows) {
    Transaction tx(&m_cache);
    if (ErrorStack s = AppendInserts(&tx, &m_dict, inserts); !s.ok()) return s;
    // As in Commit: the dictionary's blocks change only with a high-water mark.
    ErrorStack s =
        !marks.SameHighWater(m_dict) ? SaveDictionary(&tx, m_nSystemFile, m_dict) : ErrorStack{};
    if (!s.ok()) return s;
    const uint64_t bytes = tx.WholeRedoBytes();
    // The smallest group sets the limit, so that the transaction fits whichever group is current.
    // Groups of 100 and 50 blocks leave room for 49 blocks; no group at all, or one of a single
    // block, leaves none.
    uint64_t smallest = UINT64_MAX;
    for (const auto& g : m_control.logGroups) smallest = std::min<uint64_t>(smallest, g.sizeBlocks);
    // The first block of every log is its header.
    const uint64_t room = smallest > 1 && smallest != UINT64_MAX ? (smallest - 1) * kBlockSize : 0;
    // This test also keeps the unsigned room - bytes below from wrapping round.
    if (bytes > room)
        return MakeError(err::kTransactionTooLarge, "transaction too large for the online log");
    // A further row adds at most one fresh block of the user data file, logged whole.
    const uint64_t perRow = RecordBytes(1, kBodySize) - RecordBytes(0, 0);
    const uint32_t fileBlocks = FileBlocks(m_nUserFile);
    const uint32_t used = m_dict.HighWater(m_nUserFile, FirstUsable(m_nUserFile));
    // A high-water mark at or past the end of the file counts as no free blocks instead of
    // wrapping. The smaller limit wins: redo room for 12 rows but 5 free blocks gives 5.
    const uint64_t freeBlocks = fileBlocks > used ? fileBlocks - used : 0;
    *moreRows = std::min<uint64_t>((room - bytes) / perRow, freeBlocks);
    return ErrorStack{};
}

ErrorStack Instance::Impl::TableColumns(std::string_view table, std::vector<Column>* out) const {
    if (m_state != InstanceState::Open) return NotOpen();
    const TableDef* t = m_dict.Find(table);
    if (t == nullptr) return MakeError(err::kNoSuchTable, "table or view does not exist");
    *out = t->columns;
    return ErrorStack{};
}

// The caller's rows are cleared only once ReadRows has succeeded. A row that cannot be decoded
// ends the scan with the rows before it already in out, so out is to be used only when the result
// is ok.
ErrorStack Instance::Impl::Scan(std::string_view table, std::vector<Row>* out) {
    if (m_state != InstanceState::Open) return NotOpen();
    const TableDef* t = m_dict.Find(table);
    if (t == nullptr) return MakeError(err::kNoSuchTable, "table or view does not exist");
    Transaction tx(&m_cache);
    std::vector<std::vector<uint8_t>> stored;
    ErrorStack s = ReadRows(&tx, *t, FileBlocks(t->file), &stored);
    if (!s.ok()) return s;
    out->clear();
    for (const auto& bytes : stored) {
        Row row;
        if (!DecodeRow(bytes, t->columns.size(), &row))
            return MakeError(err::kBlockCorrupted,
                             "data block corrupted: unreadable row in table " + t->name);
        out->push_back(std::move(row));
    }
    return ErrorStack{};
}

// The state is not checked: the answer is whatever m_dict holds, in its order.
std::vector<std::string> Instance::Impl::Tables() const {
    std::vector<std::string> names;
    for (const auto& t : m_dict.tables) names.push_back(t.name);
    return names;
}

}  // namespace zantir
