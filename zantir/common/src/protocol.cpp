/*
 * Turns requests and replies into framed bytes and back. Each encoder writes a tag byte, then its
 * fields in a fixed order, and ends with Frame, which puts the length in front; the decoders take
 * the payload without that length and must read the same fields in the same order. A decoder
 * returns nullopt for a wrong tag, an excessive count or a failed Done check at the end.
 */
#include "zancommon/protocol.h"

#include "zancommon/wire.h"

namespace zantir::common {
namespace {

constexpr uint8_t kReplyTag = 0x80;
// Bounds that no honest peer reaches; they keep a hostile count from
// reserving memory before the bytes behind it are checked.
constexpr uint32_t kMaxLines = 256;

void PutStack(WireWriter& w, const ErrorStack& e) {
    w.U16(e.code);
    w.U32(static_cast<uint32_t>(e.lines.size()));
    for (const auto& line : e.lines) w.Str(line);
}

bool GetStack(WireReader& r, ErrorStack* e) {
    uint32_t n = 0;
    if (!r.U16(&e->code) || !r.U32(&n) || n > kMaxLines) return false;
    e->lines.resize(n);
    for (auto& line : e->lines)
        if (!r.Str(&line)) return false;
    return true;
}

}  // namespace

std::string EncodeRequest(const RequestMsg& msg) {
    WireWriter w;
    w.U8(static_cast<uint8_t>(msg.type));
    switch (msg.type) {
        case Request::Logon:
            // The version goes ahead of the other fields, so that DecodeRequest can refuse a
            // different one before relying on the layout after it.
            w.U32(kProtocolVersion);
            w.Str(msg.user);
            w.Str(msg.password);
            break;
        case Request::Logoff:
            break;
        case Request::Parse:
        case Request::Execute:
        case Request::ExecuteCommit:
            w.Str(msg.sql);
            break;
        case Request::Shutdown:
            w.U16(msg.mode);
            break;
    }
    return w.Frame();
}

std::optional<RequestMsg> DecodeRequest(std::string_view payload) {
    WireReader r(payload);
    uint8_t tag = 0;
    if (!r.U8(&tag)) return std::nullopt;
    RequestMsg msg;
    // The byte may match no request; the default case turns it away.
    msg.type = static_cast<Request>(tag);
    switch (msg.type) {
        case Request::Logon: {
            uint32_t version = 0;
            if (!r.U32(&version) || version != kProtocolVersion) return std::nullopt;
            // Results are not tested here: after a short read the reader stays failed, and the
            // verdict is left to Done below.
            r.Str(&msg.user);
            r.Str(&msg.password);
            break;
        }
        case Request::Logoff:
            break;
        case Request::Parse:
        case Request::Execute:
        case Request::ExecuteCommit:
            r.Str(&msg.sql);
            break;
        case Request::Shutdown:
            r.U16(&msg.mode);
            break;
        default:
            return std::nullopt;
    }
    if (!r.Done()) return std::nullopt;
    return msg;
}

std::string EncodeReply(const ReplyMsg& msg) {
    WireWriter w;
    w.U8(kReplyTag);
    PutStack(w, msg.error);
    w.U16(msg.kind);
    w.U32(msg.sessionId);
    w.U32(msg.rowsProcessed);
    w.U32(static_cast<uint32_t>(msg.columns.size()));
    for (const auto& c : msg.columns) {
        w.Str(c.name);
        w.U16(static_cast<uint16_t>(c.type));
        w.I32(c.size);
        w.I32(c.displaySize);
        w.U16(static_cast<uint16_t>(c.precision));
        w.U16(static_cast<uint16_t>(c.scale));
        w.U8(c.nullable ? 1 : 0);
    }
    w.U32(static_cast<uint32_t>(msg.rows.size()));
    // No count goes with a row, as DecodeReply cuts rows by the column count; each row must
    // therefore hold exactly one value per column.
    for (const auto& row : msg.rows) {
        for (const auto& v : row) {
            // A null is the single byte 0; an empty string is a 1 followed by a length of 0, five
            // bytes in all, so the two stay distinct.
            w.U8(v ? 1 : 0);
            if (v) w.Str(*v);
        }
    }
    return w.Frame();
}

std::optional<ReplyMsg> DecodeReply(std::string_view payload) {
    WireReader r(payload);
    uint8_t tag = 0;
    if (!r.U8(&tag) || tag != kReplyTag) return std::nullopt;
    ReplyMsg msg;
    uint32_t ncols = 0;
    if (!GetStack(r, &msg.error) || !r.U16(&msg.kind) || !r.U32(&msg.sessionId) ||
        !r.U32(&msg.rowsProcessed) || !r.U32(&ncols) || ncols > kMaxReplyColumns)
        return std::nullopt;
    msg.columns.resize(ncols);
    for (auto& c : msg.columns) {
        uint16_t type = 0, precision = 0, scale = 0;
        uint8_t nullable = 0;
        if (!r.Str(&c.name) || !r.U16(&type) || !r.I32(&c.size) || !r.I32(&c.displaySize) ||
            !r.U16(&precision) || !r.U16(&scale) || !r.U8(&nullable))
            return std::nullopt;
        // The signed fields travel as their 16-bit patterns: a scale of -127 is sent as 65409, and
        // the cast brings back -127.
        c.type = static_cast<int16_t>(type);
        c.precision = static_cast<int16_t>(precision);
        c.scale = static_cast<int16_t>(scale);
        c.nullable = nullable != 0;
    }
    uint32_t nrows = 0;
    if (!r.U32(&nrows)) return std::nullopt;
    // Every value takes at least one byte, so a count beyond the bytes left is a lie.
    if (ncols == 0 ? nrows != 0 : nrows > r.Left() / ncols) return std::nullopt;
    // The bound above keeps this resize in proportion to the data received: with 3 columns and 12
    // bytes left, at most 4 rows pass. Without columns only 0 rows pass, and the division is
    // skipped.
    msg.rows.resize(nrows);
    for (auto& row : msg.rows) {
        row.resize(ncols);
        for (auto& v : row) {
            uint8_t present = 0;
            if (!r.U8(&present) || present > 1) return std::nullopt;
            if (present) {
                std::string s;
                if (!r.Str(&s)) return std::nullopt;
                v = std::move(s);
            }
        }
    }
    if (!r.Done()) return std::nullopt;
    return msg;
}

}  // namespace zantir::common
