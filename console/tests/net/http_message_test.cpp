#include <gtest/gtest.h>

#include "net/http_message.h"
#include "support/checked.h"

namespace vv::net {
namespace {

TEST(ReplyHead, ParsesStatusAndHeaders) {
  auto h = parse_response_head("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Request-ID:  abc \r\n\r\n");
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->header("x-request-id"), "abc");
  EXPECT_EQ(testing_support::checked(body_framing(h.value(), "GET")).kind, BodyFraming::Length);
  EXPECT_EQ(testing_support::checked(body_framing(h.value(), "HEAD")).kind, BodyFraming::None);
}

TEST(ReplyHead, RefusesMalformedHeads) {
  const char* bad[] = {
      "HTLP/1.1 200 OK\r\n\r\n",        "HTTP/1.1 2x0 OK\r\n\r\n",          "HTTP/2 200\r\n\r\n",
      "HTTP/1.1 200 OK\r\nNoColon\r\n\r\n", "HTTP/1.1 200 OK\r\n folded\r\n\r\n", "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n",
  };
  for (const char* head : bad) EXPECT_FALSE(parse_response_head(head).ok()) << head;
  std::string many = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 200; ++i) many += "X-A: b\r\n";
  EXPECT_FALSE(parse_response_head(many + "\r\n").ok());
  EXPECT_FALSE(parse_response_head("HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'a') + "\r\n\r\n").ok());
}

TEST(BodyFramingTest, RefusesNegativeAbsurdAndConflictingLengths) {
  for (const char* value : {"-5", "99999999999999999999999", "5, 6", "abc", ""}) {
    auto h = parse_response_head(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + value + "\r\n\r\n");
    ASSERT_TRUE(h.ok());
    EXPECT_FALSE(body_framing(h.value(), "GET").ok()) << value;
  }
  using testing_support::checked;
  const auto same = checked(parse_response_head("HTTP/1.1 200 OK\r\nContent-Length: 5, 5\r\n\r\n"));
  EXPECT_EQ(checked(body_framing(same, "GET")).length, 5u);
  const auto chunked =
      checked(parse_response_head("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: 3\r\n\r\n"));
  EXPECT_EQ(checked(body_framing(chunked, "GET")).kind, BodyFraming::Chunked);
  const auto close = checked(parse_response_head("HTTP/1.0 200 OK\r\n\r\n"));
  EXPECT_EQ(checked(body_framing(close, "GET")).kind, BodyFraming::UntilClose);
  EXPECT_FALSE(keeps_alive(close));
}

TEST(ReplyLoop, TakesTheFinalHeadOnceItIsWhole) {
  std::string buf = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Le";
  auto waiting = take_reply_head(buf);
  ASSERT_TRUE(waiting.ok());
  EXPECT_FALSE(waiting.value().has_value());
  EXPECT_EQ(buf, "HTTP/1.1 200 OK\r\nContent-Le");  // the interim reply is gone
  buf += "ngth: 2\r\n\r\nok";
  auto head = take_reply_head(buf);
  ASSERT_TRUE(head.ok() && head.value().has_value());
  EXPECT_EQ(head.value()->status, 200);
  EXPECT_EQ(buf, "ok");  // the body stays
  std::string upgrade = "HTTP/1.1 101 Switching Protocols\r\n\r\n\x81";
  auto switched = take_reply_head(upgrade);
  ASSERT_TRUE(switched.ok() && switched.value().has_value());
  EXPECT_EQ(switched.value()->status, 101);  // final, not interim
  std::string big = "HTTP/1.1 200 OK\r\nX: " + std::string(kMaxHeadBytes, 'a');
  EXPECT_FALSE(take_reply_head(big).ok());
  std::string bad = "HTLP/1.1 200 OK\r\n\r\n";
  EXPECT_FALSE(take_reply_head(bad).ok());
}

TEST(Chunked, DecodesAcrossArbitrarySplits) {
  const std::string wire = "4;ext=1\r\nWiki\r\n5\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nX-T: 1\r\n\r\n";
  for (std::size_t step = 1; step <= wire.size(); ++step) {
    ChunkedDecoder d;
    std::string out;
    for (std::size_t i = 0; i < wire.size(); i += step) {
      std::string_view piece = std::string_view(wire).substr(i, step);
      while (!piece.empty()) {
        auto used = d.feed(piece, out, 1 << 20);
        ASSERT_TRUE(used.ok());
        piece.remove_prefix(used.value());
      }
    }
    EXPECT_TRUE(d.done());
    EXPECT_EQ(out, "Wikipedia in\r\n\r\nchunks.");
  }
}

TEST(Chunked, RefusesBrokenFraming) {
  for (const char* wire : {"zz\r\n", "4\r\nWikiX\r\n", "1234567890123456\r\n", "4\nWiki\r\n"}) {
    ChunkedDecoder d;
    std::string out;
    EXPECT_FALSE(d.feed(wire, out, 1 << 20).ok()) << wire;
  }
  ChunkedDecoder d;
  std::string out;
  EXPECT_FALSE(d.feed(std::string(5000, '1'), out, 1 << 20).ok());  // endless size line
}

TEST(HeaderValue, RefusesControlBytes) {
  EXPECT_TRUE(valid_header_value("Bearer abc\tdef"));
  EXPECT_FALSE(valid_header_value("Bearer abc\r\nX-Evil: 1"));
  EXPECT_FALSE(valid_header_value(std::string("a\x7f", 2)));
}

}  // namespace
}  // namespace vv::net
