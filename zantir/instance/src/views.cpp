/*
 * Holds a fixed table of view definitions and turns table columns into column descriptions. A FROM
 * name is matched against that table, while a table column is translated by its type. Both paths
 * yield the same ColumnDesc form, with the same type codes for text and numbers. The lookup does
 * not test the instance state, so a caller has to compare it with the needs field of the result.
 */
#include "views.h"

namespace zantir::server {
namespace {

using common::ColumnDesc;
using zantir::InstanceState;

constexpr int16_t kText = 1;
constexpr int16_t kNumber = 2;

ColumnDesc Text(std::string name, int32_t size, bool nullable = true) {
    return ColumnDesc{std::move(name), kText, size, size, 0, 0, nullable};
}
// An unconstrained NUMBER: precision 0 and scale 0.
ColumnDesc Number(std::string name) {
    return ColumnDesc{std::move(name), kNumber, 22, 40, 0, 0, false};
}

// Built on the first call and never changed afterwards, so the pointers FindView hands out stay
// valid while the program runs.
const std::vector<ViewDef>& Views() {
    static const std::vector<ViewDef> views = {
        {ViewId::Session,
         "v$session",
         InstanceState::Started,
         {Number("SID"), Number("SERIAL#"), Text("USERNAME", 30), Text("STATUS", 8, false),
          Text("TYPE", 10, false), Text("PROGRAM", 48)}},
        {ViewId::Parameter,
         "v$parameter",
         InstanceState::Started,
         {Number("NUM"), Text("NAME", 64, false), Number("TYPE"), Text("VALUE", 512),
          Text("ISDEFAULT", 9, false)}},
        {ViewId::SysStat,
         "v$sysstat",
         InstanceState::Started,
         {Text("NAME", 64, false), Number("VALUE")}},
        {ViewId::Instance,
         "v$instance",
         InstanceState::Started,
         {Text("INSTANCE_NAME", 16, false), Text("STATUS", 12, false)}},
        {ViewId::Database,
         "v$database",
         InstanceState::Mounted,
         {Number("DBID"), Text("NAME", 30, false), Text("LOG_MODE", 12, false),
          Number("CHECKPOINT_CHANGE#"), Number("CURRENT_SCN"), Number("RESETLOGS_COUNT")}},
        {ViewId::LogFile,
         "v$logfile",
         InstanceState::Mounted,
         {Number("GROUP#"), Text("STATUS", 7), Text("MEMBER", 513, false)}},
        {ViewId::Log,
         "v$log",
         InstanceState::Mounted,
         {Number("GROUP#"), Number("THREAD#"), Number("SEQUENCE#"), Number("BYTES"),
          Number("MEMBERS"), Text("ARCHIVED", 3, false), Text("STATUS", 16, false),
          Number("FIRST_CHANGE#")}},
        {ViewId::DataFiles,
         "dba_data_files",
         InstanceState::Open,
         {Text("FILE_NAME", 513, false), Number("FILE_ID"), Text("TABLESPACE_NAME", 30, false),
          Number("BYTES"), Text("STATUS", 9, false)}},
        // The tables of the open database; they all belong to SYS, the one schema.
        {ViewId::Tables,
         "all_tables",
         InstanceState::Open,
         {Text("OWNER", 30, false), Text("TABLE_NAME", 30, false)}},
    };
    return views;
}

}  // namespace

const ViewDef* FindView(std::string_view from) {
    // One leading prefix is dropped, so "sys.v$log" finds "v$log". The comparison is
    // case-sensitive, so the name must arrive in lower case; a text shorter than the prefix is
    // left whole.
    if (from.substr(0, 4) == "sys.") from.remove_prefix(4);
    for (const auto& v : Views())
        if (v.name == from) return &v;
    return nullptr;
}

ColumnDesc DescribeColumn(const zantir::Column& col) {
    ColumnDesc d;
    d.name = col.name;
    d.nullable = col.nullable;
    switch (col.type) {
        case zantir::ColumnType::Number:
            d.type = kNumber;
            d.size = 22;
            // A declared precision of 5 gives a width of 7; without one the width is 40, as for
            // the view columns made by Number.
            d.displaySize = col.precision > 0 ? col.precision + 2 : 40;
            d.precision = col.precision;
            d.scale = col.scale;
            break;
        case zantir::ColumnType::Varchar2:
            d.type = kText;
            // A column without a positive size is described as 4000 wide, and the display width
            // follows that result.
            d.size = col.size > 0 ? col.size : 4000;
            d.displaySize = d.size;
            break;
        case zantir::ColumnType::Date:
            d.type = 12;
            d.size = 7;
            d.displaySize = 9;
            break;
        case zantir::ColumnType::Long:
            d.type = 8;
            // Both sizes are zero, so the description gives no length for this type.
            d.size = 0;
            d.displaySize = 0;
            break;
    }
    return d;
}

}  // namespace zantir::server
