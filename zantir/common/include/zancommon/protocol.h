// The messages between libzanclnt and zantird, one per frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zancommon/error_stack.h"

namespace zantir::common {

inline constexpr uint32_t kProtocolVersion = 1;
// Most columns one reply may describe; a reply with more is malformed.
inline constexpr uint32_t kMaxReplyColumns = 1000;

enum class Request : uint8_t {
    Logon = 1,          // user, password
    Logoff = 2,         // commits the session's pending work
    Parse = 3,          // sql: kind and columns, nothing run
    Execute = 4,        // sql: runs it; a query ships every row
    Shutdown = 5,       // mode 2, 8 or 64
    ExecuteCommit = 6,  // sql: runs it and commits on success, answered once durable
};

// A request as the client sends it.
struct RequestMsg {
    Request type = Request::Logon;
    std::string user;
    std::string password;
    std::string sql;
    uint16_t mode = 0;
};

// One select-list column as describe reports it.
struct ColumnDesc {
    std::string name;
    int16_t type = 1;  // 1 text, 2 number, 8 long, 11 row id, 12 date
    int32_t size = 0;  // declared size
    int32_t displaySize = 0;
    int16_t precision = 0;
    int16_t scale = 0;
    bool nullable = true;
};

using WireValue = std::optional<std::string>;
using WireRow = std::vector<WireValue>;

// The answer to every request.
struct ReplyMsg {
    ErrorStack error;
    uint16_t kind = 0;       // statement kind (4: a query)
    uint32_t sessionId = 0;  // logon: the session's sid
    uint32_t rowsProcessed = 0;
    std::vector<ColumnDesc> columns;
    std::vector<WireRow> rows;  // execute of a query: every row
};

// Returns the frame (length prefix included) that carries msg.
std::string EncodeRequest(const RequestMsg& msg);
// Returns the request in payload, or nullopt when it is malformed.
std::optional<RequestMsg> DecodeRequest(std::string_view payload);
// Returns the frame (length prefix included) that carries msg.
std::string EncodeReply(const ReplyMsg& msg);
// Returns the reply in payload, or nullopt when it is malformed.
std::optional<ReplyMsg> DecodeReply(std::string_view payload);

}  // namespace zantir::common
