#include "zancommon/known_parameters.h"

#include <array>

#include "zancommon/param_text.h"

namespace zantir::common {
namespace {

constexpr std::array<KnownParameter, 27> kKnown = {{
    {"db_name", 2, "NOCHG", ""},
    {"control_files", 2, "NOCHG", ""},
    {"db_block_size", 3, "NOCHG", "4096"},
    {"db_files", 3, "NOCHG", "20"},
    {"compatible", 2, "NOCHG", "7.3.0"},
    {"log_archive_dest", 2, "SRVR", ""},
    {"log_archive_format", 2, "SRVR", "arch%s.zan"},
    {"log_archive_start", 1, "SRVR", "FALSE"},
    {"log_buffer", 3, "SRVR", "65536"},
    {"log_checkpoint_interval", 3, "SRVR", "10000"},
    {"db_block_buffers", 3, "SRVR", "200"},
    {"shared_pool_size", 3, "SRVR", "3500000"},
    {"processes", 3, "SRVR", "50"},
    {"open_cursors", 3, "SRVR", "50"},
    {"sessions", 3, "DRV", "60"},
    {"transactions", 3, "DRV", "66"},
    {"dml_locks", 3, "DRV", "264"},
    {"rollback_segments", 2, "SRVR", ""},
    {"remote_login_passwordfile", 2, "SRVR", "EXCLUSIVE"},
    {"timed_statistics", 1, "NULL", "FALSE"},
    {"global_names", 1, "NULL", "FALSE"},
    {"background_dump_dest", 2, "NA", ""},
    {"user_dump_dest", 2, "NA", ""},
    {"max_dump_file_size", 3, "NA", "10240"},
    // Bounds of the instance server: how long a connection may take to log
    // on (seconds), the values one query may produce, the bytes of rows one
    // transaction may hold before it commits.
    {"inbound_connect_timeout", 3, "SRVR", "60"},
    {"max_query_values", 3, "SRVR", "1000000"},
    {"max_transaction_bytes", 3, "SRVR", "16777216"},
}};

}  // namespace

std::span<const KnownParameter> KnownParameters() { return kKnown; }

const KnownParameter* FindKnownParameter(std::string_view name) {
    for (const auto& p : kKnown)
        if (EqualsNoCase(p.name, name)) return &p;
    return nullptr;
}

}  // namespace zantir::common
