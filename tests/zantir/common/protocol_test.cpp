#include "zancommon/protocol.h"

#include <gtest/gtest.h>

#include <random>

#include "zancommon/wire.h"

namespace zantir::common {
namespace {

std::string PayloadOf(const std::string& frame) { return frame.substr(4); }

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
    std::string buffer = frame.substr(0, 6);
    std::string payload;
    EXPECT_EQ(TakeFrame(&buffer, &payload), FrameStatus::NeedMore);
    buffer += frame.substr(6) + frame;  // the rest, then a second frame
    ASSERT_EQ(TakeFrame(&buffer, &payload), FrameStatus::Frame);
    EXPECT_EQ(payload, w.Payload());
    ASSERT_EQ(TakeFrame(&buffer, &payload), FrameStatus::Frame);
    EXPECT_TRUE(buffer.empty());

    WireWriter big;
    big.U32(kMaxFrameBytes + 1);
    std::string hostile = big.Payload();
    EXPECT_EQ(TakeFrame(&hostile, &payload), FrameStatus::Bad);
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
    EXPECT_FALSE(r.U32(&x));
    EXPECT_FALSE(r.ok());

    // A string whose length runs past the payload.
    WireWriter lie;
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
    w.U8(0x80);
    w.U16(0);
    w.U32(0);
    w.U16(4);
    w.U32(0);
    w.U32(0);
    w.U32(1);
    w.Str("A");
    w.U16(1);
    w.I32(1);
    w.I32(1);
    w.U16(0);
    w.U16(0);
    w.U8(1);
    w.U32(1000000);
    EXPECT_FALSE(DecodeReply(w.Payload()));
}

TEST(Messages, RandomBytesNeverDecodeIntoGarbage) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(rng() % 64, '\0');
        for (auto& c : bytes) c = static_cast<char>(rng());
        if (!bytes.empty() && i % 2 == 0) bytes[0] = static_cast<char>(1 + rng() % 5);
        auto req = DecodeRequest(bytes);
        if (req) {
            EXPECT_EQ(PayloadOf(EncodeRequest(*req)), bytes);  // only exact encodings decode
        }
        DecodeReply(bytes);
    }
}

}  // namespace
}  // namespace zantir::common
