// The fixed views and how table columns are described.
#pragma once

#include <string_view>
#include <vector>

#include "zancommon/protocol.h"
#include "zanengine/instance.h"
#include "zanengine/schema.h"

namespace zantir::server {

enum class ViewId {
    Session,
    Parameter,
    Database,
    LogFile,
    Log,
    Instance,
    DataFiles,
    SysStat,
    Tables
};

struct ViewDef {
    ViewId id;
    std::string_view name;        // lower case, as a FROM names it
    zantir::InstanceState needs;  // the least state in which it answers
    std::vector<common::ColumnDesc> columns;
};

// Returns the view a FROM names ("v$logfile", "sys.dba_data_files"), or null.
const ViewDef* FindView(std::string_view from);
// Returns the description of a table column.
common::ColumnDesc DescribeColumn(const zantir::Column& col);

}  // namespace zantir::server
