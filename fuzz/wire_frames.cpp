// Feeds the client-server frame decoder: the input is a byte stream as one
// side receives it, cut into frames as the server and the client cut them,
// each decoded as a request and as a reply. What decodes encodes back to a
// frame that decodes to the same message.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "zancommon/protocol.h"
#include "zancommon/wire.h"

namespace {

using namespace zantir::common;

bool SameRequest(const RequestMsg& a, const RequestMsg& b) {
    return a.type == b.type && a.user == b.user && a.password == b.password && a.sql == b.sql &&
           a.mode == b.mode;
}

// Returns the payload of a whole frame.
std::string PayloadOf(const std::string& frame) {
    FrameBuffer buffer;
    buffer.Append(frame);
    std::string payload;
    FUZZ_CHECK(buffer.Take(&payload) == FrameStatus::Frame);
    FUZZ_CHECK(buffer.Empty());
    return payload;
}

void DecodeBoth(const std::string& payload) {
    if (std::optional<RequestMsg> request = DecodeRequest(payload)) {
        const std::optional<RequestMsg> again = DecodeRequest(PayloadOf(EncodeRequest(*request)));
        FUZZ_CHECK(again && SameRequest(*request, *again));
    }
    if (std::optional<ReplyMsg> reply = DecodeReply(payload)) {
        FUZZ_CHECK(reply->columns.size() <= kMaxReplyColumns);
        const std::string encoded = EncodeReply(*reply);
        const std::optional<ReplyMsg> again = DecodeReply(PayloadOf(encoded));
        FUZZ_CHECK(again && EncodeReply(*again) == encoded);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream arrives in two reads: the first ends at the input's first byte value.
    const std::string stream(reinterpret_cast<const char*>(data), size);
    const size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    FrameBuffer buffer;
    buffer.Append(std::string_view(stream).substr(0, cut));
    std::string payload;
    bool secondRead = false;
    for (;;) {
        const FrameStatus status = buffer.Take(&payload);
        if (status == FrameStatus::Bad) break;
        if (status == FrameStatus::NeedMore) {
            if (secondRead) break;
            buffer.Append(std::string_view(stream).substr(cut));
            secondRead = true;
            continue;
        }
        FUZZ_CHECK(payload.size() <= kMaxFrameBytes);
        DecodeBoth(payload);
    }
    return 0;
}
