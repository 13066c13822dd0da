/*
 * Checks the framing and the messages that client and server exchange. A writer builds a payload,
 * a frame puts a four-byte length before it, a buffer cuts an arriving stream back into payloads,
 * and the decoders turn those into requests or replies. The valid cases go the full round; the
 * rest feed cut, oversized, invented and random bytes, which must be refused without harm.
 * Decoding is strict: a message has to use up its payload exactly.
 */
#include "zancommon/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zancommon/wire.h"

namespace zantir::common {
namespace {

// Drops the four length bytes, because the decoders take a bare payload.
std::string PayloadOf(const std::string& frame) { return frame.substr(4); }

// Holds the awkward parts of a reply in one sample: two error lines, quotes within text, a column
// that allows nulls and a null value in the second row.
ReplyMsg SampleReply() {
    ReplyMsg r;
    r.error = ErrorStack{
        205,
        {"ZAN-00205: error in identifying control file", "ZAN-00202: control file: '/a/b''c'"}};
    r.kind = 4;
    r.sessionId = 7;
    r.rowsProcessed = 2;
    r.columns = {{"GROUP#", 2, 22, 40, 0, 0, false}, {"MEMBER", 1, 513, 513, 0, 0, true}};
    r.rows = {{"1", std::string("/x/log1zntr.zan")}, {"2", std::nullopt}};
    return r;
}

TEST(WireFrames, TakeFrameWaitsForWholeFramesAndRefusesOversizeOnes) {
    WireWriter w;
    w.Str("hello");
    std::string frame = w.Frame();
    FrameBuffer buffer;
    // The frame is 13 bytes: 4 of frame length, 4 of string length and the 5 letters. Six bytes
    // therefore give the whole frame length but only part of the payload.
    buffer.Append(std::string_view(frame).substr(0, 6));
    std::string payload;
    EXPECT_EQ(buffer.Take(&payload), FrameStatus::NeedMore);
    // Waiting for more takes nothing out of the buffer.
    EXPECT_EQ(buffer.Size(), 6u);
    buffer.Append(frame.substr(6) + frame);  // the rest, then a second frame
    ASSERT_EQ(buffer.Take(&payload), FrameStatus::Frame);
    EXPECT_EQ(payload, w.Payload());
    ASSERT_EQ(buffer.Take(&payload), FrameStatus::Frame);
    EXPECT_TRUE(buffer.Empty());

    WireWriter big;
    // Used without a frame around it, this number stands where the next frame's length belongs,
    // one above the limit.
    big.U32(kMaxFrameBytes + 1);
    FrameBuffer hostile;
    hostile.Append(frame + big.Payload());
    ASSERT_EQ(hostile.Take(&payload), FrameStatus::Frame);
    EXPECT_EQ(hostile.Take(&payload), FrameStatus::Bad);
    EXPECT_EQ(hostile.Size(), 4u);  // the bad length stays for no one to take
    EXPECT_EQ(hostile.Take(&payload), FrameStatus::Bad);
}

// A stream of frames of mixed sizes, empty ones included, arriving in pieces
// that cut frames anywhere: every frame comes out whole and in order however
// the taken bytes are dropped along the way, and nothing is left over.
TEST(WireFrames, FramesOfAStreamComeOutInOrderWhateverTheCuts) {
    // The fixed seed makes the sizes, letters and cuts the same on each run with the same library.
    std::mt19937 rng(32);
    std::vector<std::string> sent;
    std::string stream;
    for (int i = 0; i < 3000; ++i) {
        // Every 97th body is 70000 bytes, more than the largest socket read below, so such a frame
        // needs at least two arrivals there. The others have 0 to 39 bytes.
        const size_t size = i % 97 == 0 ? 70000 : rng() % 40;
        std::string body(size, '\0');
        for (char& ch : body) ch = static_cast<char>('a' + rng() % 26);
        WireWriter w;
        w.Str(body);
        sent.push_back(w.Payload());
        stream += w.Frame();
    }
    struct Cut {
        const char* name;
        size_t most;  // bytes of one arrival, at most
    };
    for (const Cut& cut : {Cut{"byte by byte", 1}, Cut{"small reads", 7},
                           Cut{"socket reads", 65536}, Cut{"all at once", std::string::npos}}) {
        SCOPED_TRACE(cut.name);
        FrameBuffer buffer;
        std::vector<std::string> got;
        std::string payload;
        size_t arrived = 0, taken = 0;
        while (arrived < stream.size()) {
            // Draws a piece of at least one byte, so the loop always moves on, and caps it at what
            // is left. The limit npos is first cut down to the stream's size, as it stands for no
            // limit.
            const size_t n =
                std::min(stream.size() - arrived,
                         cut.most == 1 ? 1 : 1 + rng() % std::min(cut.most, stream.size()));
            buffer.Append(std::string_view(stream).substr(arrived, n));
            arrived += n;
            FrameStatus st;
            // One arrival can complete many frames, so the buffer is drained until it asks for
            // more.
            while ((st = buffer.Take(&payload)) == FrameStatus::Frame) {
                got.push_back(payload);
                taken += 4 + payload.size();
            }
            ASSERT_EQ(st, FrameStatus::NeedMore);
            // What the buffer holds must be exactly the bytes that arrived less those handed out,
            // counting four length bytes per frame.
            ASSERT_EQ(buffer.Size(), arrived - taken);
        }
        EXPECT_TRUE(buffer.Empty());
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(got[i], sent[i]) << "frame " << i;
    }
}

TEST(WireFrames, ReaderFailsOnShortInputAndStaysFailed) {
    WireWriter w;
    w.U16(513);
    w.Str("abc");
    WireReader r(w.Payload());
    uint16_t v = 0;
    std::string s;
    ASSERT_TRUE(r.U16(&v));
    EXPECT_EQ(v, 513);
    ASSERT_TRUE(r.Str(&s));
    EXPECT_EQ(s, "abc");
    EXPECT_TRUE(r.Done());
    uint32_t x = 0;
    // The payload is used up, so this read fails, and the reader has to remember it.
    EXPECT_FALSE(r.U32(&x));
    EXPECT_FALSE(r.ok());

    // A string whose length runs past the payload.
    WireWriter lie;
    // The string claims 1000 bytes and one follows.
    lie.U32(1000);
    lie.U8('a');
    WireReader r2(lie.Payload());
    EXPECT_FALSE(r2.Str(&s));
}

TEST(Messages, RequestsAndRepliesRoundTrip) {
    RequestMsg logon{Request::Logon, "internal", "secret", "", 0};
    auto got = DecodeRequest(PayloadOf(EncodeRequest(logon)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->user, "internal");
    EXPECT_EQ(got->password, "secret");

    for (Request type : {Request::Parse, Request::Execute, Request::ExecuteCommit}) {
        got =
            DecodeRequest(PayloadOf(EncodeRequest({type, "", "", "INSERT INTO t VALUES (1)", 0})));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->type, type);
        EXPECT_EQ(got->sql, "INSERT INTO t VALUES (1)");
    }

    RequestMsg shut{Request::Shutdown, "", "", "", 64};
    got = DecodeRequest(PayloadOf(EncodeRequest(shut)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, Request::Shutdown);
    EXPECT_EQ(got->mode, 64);

    ReplyMsg sample = SampleReply();
    auto reply = DecodeReply(PayloadOf(EncodeReply(sample)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->error.code, 205);
    EXPECT_EQ(reply->error.lines, sample.error.lines);
    ASSERT_EQ(reply->columns.size(), 2u);
    EXPECT_EQ(reply->columns[0].name, "GROUP#");
    EXPECT_EQ(reply->columns[0].precision, 0);
    EXPECT_FALSE(reply->columns[0].nullable);
    EXPECT_EQ(reply->rows, sample.rows);
}

// Tries every proper prefix, from the empty one to one byte short, and then one byte too many.
TEST(Messages, EveryTruncationAndTrailingByteIsRefused) {
    std::string request = PayloadOf(EncodeRequest({Request::Execute, "", "", "SELECT 1", 0}));
    std::string reply = PayloadOf(EncodeReply(SampleReply()));
    for (size_t n = 0; n < request.size(); ++n)
        EXPECT_FALSE(DecodeRequest(request.substr(0, n))) << n;
    for (size_t n = 0; n < reply.size(); ++n) EXPECT_FALSE(DecodeReply(reply.substr(0, n))) << n;
    EXPECT_FALSE(DecodeRequest(request + "x"));
    EXPECT_FALSE(DecodeReply(reply + "x"));
}

TEST(Messages, UnknownTagsAndHostileCountsAreRefused) {
    EXPECT_FALSE(DecodeRequest(std::string("\x63", 1)));
    EXPECT_FALSE(DecodeRequest(""));
    // A reply claiming a million rows in a few bytes.
    WireWriter w;
    // Written field by field in the order the decoder reads, so that all before the row count is
    // well formed. A change to the reply's layout has to be repeated here, or the refusal would
    // come from an earlier field.
    w.U8(0x80);
    w.U16(0);
    w.U32(0);
    w.U16(4);
    w.U32(0);
    w.U32(0);
    // One column, described by the fields up to the row count.
    w.U32(1);
    w.Str("A");
    w.U16(1);
    w.I32(1);
    w.I32(1);
    w.U16(0);
    w.U16(0);
    w.U8(1);
    // No byte follows this count, so the decoder must not believe it and set aside room for a
    // million rows.
    w.U32(1000000);
    EXPECT_FALSE(DecodeReply(w.Payload()));
}

TEST(Messages, RandomBytesNeverDecodeIntoGarbage) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(rng() % 64, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        // Every second input starts with a byte from 1 to 5, since a first byte drawn from 256
        // values would seldom hit such a small tag.
        if (!bytes.empty() && i % 2 == 0) bytes[0] = static_cast<char>(1 + rng() % 5);
        auto req = DecodeRequest(bytes);
        if (req) {
            // Encoding the result again must give the same bytes, so no two payloads may decode to
            // the same request.
            EXPECT_EQ(PayloadOf(EncodeRequest(*req)), bytes);  // only exact encodings decode
        }
        // The result does not matter here; the call just has to return.
        DecodeReply(bytes);
    }
}

}  // namespace
}  // namespace zantir::common
