// Running catalogue statements on the session's cursor: describing the
// columns of a query into the fixed records and fetching its rows.
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "db/db_error_codes.h"
#include "db/db_session.h"

namespace db {

namespace {

// Float to integer toward zero, without leaving the 32-bit range.
int32_t TruncateToInt(float value) {
    // NaN compares false with both limits below, so without this test it would reach the cast,
    // whose result the language leaves undefined.
    if (std::isnan(value)) return 0;
    // The limit is 2 to the 31st, which a float holds exactly, whereas the largest int32_t is not
    // representable as a float. So 3e9 gives 2147483647, and -2.7 passes both tests and becomes
    // -2.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

// Wraps RunStatement so that its early returns also pass through here: the callback hears of a
// formatting failure too, then with the empty text FormatStatement leaves.
int CDbSession::Execute(CDbRowSet* rows, int id, std::initializer_list<std::string_view> args) {
    const int rc = RunStatement(rows, id, args);
    if (m_fnStatementSent) m_fnStatementSent(m_szStatement.data(), rc);
    // The error text of the lost channel is still read through this logon, so
    // the logon is kept; the next start of work logs off first. Whether an
    // instance still runs is not known any more: the next step asks afresh.
    if (rc == kZanLostChannel) {
        m_bChannelLost = true;
        m_nInstanceUp = -1;
    }
    return rc;
}

// Formats, parses, describes, executes and fetches in that order, stopping at the first failing
// code. The cursor is opened on first need and stays open for the next statement.
int CDbSession::RunStatement(CDbRowSet* rows, int id,
                             std::initializer_list<std::string_view> args) {
    const int formatted = FormatStatement(
        id, std::span<const std::string_view>(args.begin(), args.size()), m_szStatement);
    // Cleared before the formatting result is looked at, so that a refused statement does not
    // leave the rows of an earlier query behind.
    ClearRows(rows);
    if (formatted != 0) return formatted;

    if (!m_bCursorOpen) {
        if (int rc = OpenCursor(); rc != 0) return rc;
    }
    if (int rc = Parse(m_szStatement.data()); rc != 0) return rc;
    // Parsing leaves the statement's kind in the cursor area; memcpy reads it from the raw bytes
    // without alignment or aliasing trouble.
    uint16_t kind;
    std::memcpy(&kind, m_cursorArea.data() + ZAN_KIND_OFFSET, sizeof kind);
    const bool query = kind == ZAN_KIND_QUERY;
    if (query) {
        // The output buffers must be defined before the first fetch, which writes into them.
        if (int rc = DescribeColumns(); rc != 0) return rc;
    }
    if (int rc = ExecuteCursor(); rc != 0) return rc;
    return query ? FetchRows(rows) : 0;
}

// Asks for positions 1, 2, 3 and so on until the library knows no such column. With three columns,
// position 4 fails with kZanNoSuchColumn and the count becomes 3. On any other failure the count
// stays 0.
int CDbSession::DescribeColumns() {
    m_nColumnCount = 0;
    for (int position = 1; position <= kMaxColumns; ++position) {
        ColumnDescription& column = m_columns[static_cast<std::size_t>(position - 1)];
        // The records are reused by each query, so what the previous one left is cleared first.
        column = ColumnDescription{};
        column.nameLength = 255;
        if (Library().describe(m_cursorArea.data(), position, &column.declaredSize, &column.type,
                               column.name, &column.nameLength, &column.displaySize,
                               &column.precision, &column.scale, &column.nullable) != 0) {
            const int rc = CursorCode();
            if (rc == kZanNoSuchColumn) {
                m_nColumnCount = position - 1;
                return 0;
            }
            return rc;
        }
        column.name[sizeof column.name - 1] = '\0';
        if (int rc = DefineColumn(position); rc != 0) return rc;
    }
    // Reached when all 15 positions were described; a sixteenth column is not asked for and its
    // values are not fetched.
    m_nColumnCount = kMaxColumns;
    return 0;
}

// Binds the column to its buffer and rewrites the described type and size, which FetchedValue
// later relies on to interpret the bytes.
int CDbSession::DefineColumn(int position) {
    ColumnDescription& column = m_columns[static_cast<std::size_t>(position - 1)];
    OutputBuffer& buffer = m_buffers[static_cast<std::size_t>(position - 1)];
    buffer = OutputBuffer{};
    int bufferLength;
    int externalType;
    if (column.type == ZAN_TYPE_NUMBER) {
        column.declaredSize = 8;
        // Precision 5 with scale 0 is fetched as an integer; scale 2, or a precision of 0, makes
        // it a float.
        const bool integer = column.scale == 0 && column.precision != 0;
        column.type = integer ? kValueInteger : kValueFloat;
        externalType = integer ? ZAN_EXT_INTEGER : ZAN_EXT_FLOAT;
        bufferLength = 4;
    } else {
        if (column.type == ZAN_TYPE_DATE) column.declaredSize = 9;
        if (column.type == ZAN_TYPE_ROWID) column.declaredSize = 18;
        // A negative size from the library gets the smallest buffer, not a wrapped one.
        bufferLength = column.declaredSize <= 255 ? std::max(column.declaredSize, 0) + 1 : 255;
        externalType = column.type == ZAN_TYPE_LONG ? ZAN_EXT_LONG : ZAN_EXT_STRING;
    }
    // The library keeps these addresses and writes through them at each fetch, so the buffers must
    // not move while the cursor uses them.
    if (Library().define(m_cursorArea.data(), position, buffer.data, bufferLength, externalType, -1,
                         &buffer.indicator, nullptr, -1, -1, &buffer.returnedLength,
                         &buffer.columnRc) != 0)
        return CursorCode();
    return 0;
}

// Adds one row per fetch until kZanNoMoreRows. kZanNullValue still delivers a row, whose
// indicators tell which columns are null; other codes discard the rows collected so far.
int CDbSession::FetchRows(CDbRowSet* rows) {
    for (;;) {
        if (Library().fetch(m_cursorArea.data()) != 0) {
            const int rc = CursorCode();
            if (rc == kZanNoMoreRows) return 0;
            if (rc != kZanNullValue) {
                ClearRows(rows);
                return rc;
            }
        }
        CDbRow row;
        row.Reserve(m_nColumnCount);
        for (int column = 0; column < m_nColumnCount; ++column) {
            CDbValue value = FetchedValue(column);
            if (value.m_nType == kValueLong && value.m_nIndicator != -1) {
                if (ReadLongValue(column, value.m_strText) == kZanNullValue) return kZanNullValue;
            }
            row.Add(std::move(value));
        }
        if (rows) rows->Add(std::move(row));
    }
}

// Turns one buffer into a value by the type DefineColumn settled. A null (indicator -1) keeps the
// value's initial content, so readers must look at the indicator.
CDbValue CDbSession::FetchedValue(int column) const {
    const ColumnDescription& description = m_columns[static_cast<std::size_t>(column)];
    const OutputBuffer& buffer = m_buffers[static_cast<std::size_t>(column)];
    CDbValue value;
    value.m_nIndicator = buffer.indicator;
    value.m_nSize = description.declaredSize;
    value.m_nType = description.type;
    const bool null = buffer.indicator == -1;
    switch (description.type) {
        case kValueInteger:
            if (!null) std::memcpy(&value.m_nValue, buffer.data, sizeof value.m_nValue);
            break;
        case kValueFloat:
            if (!null) {
                std::memcpy(&value.m_fValue, buffer.data, sizeof value.m_fValue);
                value.m_nValue = TruncateToInt(value.m_fValue);
            }
            break;
        case kValueLong:
            break;  // read in portions by the caller
        default:
            if (!null) {
                // Bounded by the buffer even if the library left no zero byte.
                const auto* text = reinterpret_cast<const char*>(buffer.data);
                value.m_strText.assign(text, strnlen(text, sizeof buffer.data));
            }
            break;
    }
    return value;
}

// Appends the value in pieces of 100 bytes; a short piece marks the end. 250 bytes arrive as 100,
// 100 and 50, while 200 bytes need a third call that returns 0.
int CDbSession::ReadLongValue(int column, std::string& text) {
    std::array<unsigned char, kLongPieceSize> piece{};
    int32_t offset = 0;
    for (;;) {
        uint32_t returned = 0;
        // Library positions start at 1, the session's column indexes at 0.
        if (Library().flng(m_cursorArea.data(), column + 1, piece.data(),
                           static_cast<int>(piece.size()), ZAN_EXT_LONG, &returned, offset) != 0) {
            const int rc = CursorCode();
            // Any other failure ends the value with what was read so far.
            return rc == kZanNullValue ? rc : 0;
        }
        // The library's count is held to the piece size, so the append cannot read past the array.
        const std::size_t length = std::min<std::size_t>(returned, piece.size());
        text.append(reinterpret_cast<const char*>(piece.data()), length);
        if (length < piece.size()) return 0;
        // Stops before the next addition would overflow the 32-bit offset; the text read up to
        // here is kept.
        if (offset > std::numeric_limits<int32_t>::max() - static_cast<int32_t>(piece.size()))
            return 0;
        offset += static_cast<int32_t>(piece.size());
    }
}

}  // namespace db
