#include <gtest/gtest.h>

#include "net/websocket.h"
#include "net/ws_frames.h"
#include "support/checked.h"
#include "product_config.h"

namespace vv::net {
namespace {

TEST(WsFrames, ClientFramesAreMasked) {
  const std::string f = encode_frame(Opcode::Text, "Zdravo", {1, 2, 3, 4});
  ASSERT_EQ(f.size(), 2u + 4 + 6);
  EXPECT_EQ(static_cast<unsigned char>(f[0]), 0x81);
  EXPECT_EQ(static_cast<unsigned char>(f[1]), 0x80 | 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f[6 + i] ^ (1 + (i & 3)), "Zdravo"[i]);
  const std::string big = encode_frame(Opcode::Binary, std::string(70000, 'x'), {0, 0, 0, 0});
  EXPECT_EQ(static_cast<unsigned char>(big[1]), 0x80 | 127);
  EXPECT_EQ(big.size(), 2u + 8 + 4 + 70000);
}

// The key applies byte by byte from the payload's start, whatever its length
// against the word steps of the masking.
TEST(WsFrames, MasksEveryLengthWithTheKeyInTurn) {
  for (std::size_t n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 125, 126, 65535, 65536, 70001}) {
    std::string payload(n, '\0');
    for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<char>(i * 31 + (i >> 8));
    const std::string f = encode_frame(Opcode::Binary, payload, {0x12, 0x34, 0x56, 0x78});
    const std::size_t head = n < 126 ? 2 : n <= 0xFFFF ? 4 : 10;
    ASSERT_EQ(f.size(), head + 4 + n) << n;
    ASSERT_EQ(f.substr(head, 4), "\x12\x34\x56\x78") << n;
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < n; ++i)
      wrong += static_cast<char>(f[head + 4 + i] ^ f[head + (i & 3)]) != payload[i];
    EXPECT_EQ(wrong, 0u) << n;
  }
}

TEST(WsFrames, AssemblesFragmentsAroundControlFrames) {
  WsParser p;
  const std::string wire = std::string("\x01\x03Zdr", 5) + std::string("\x89\x02hi", 4) + std::string("\x80\x03" "avo", 5) +
                           std::string("\x88\x07\x0f\xa0konec", 9);
  for (char c : wire) p.feed(std::string_view(&c, 1));  // one byte at a time
  auto ping = p.next();
  ASSERT_TRUE(ping.ok() && ping.value());
  EXPECT_EQ(ping.value()->kind, WsMessage::Ping);
  EXPECT_EQ(ping.value()->data, "hi");
  auto text = p.next();
  ASSERT_TRUE(text.ok() && text.value());
  EXPECT_EQ(text.value()->kind, WsMessage::Text);
  EXPECT_EQ(text.value()->data, "Zdravo");
  auto close = p.next();
  ASSERT_TRUE(close.ok() && close.value());
  EXPECT_EQ(close.value()->close_code, 4000);
  EXPECT_EQ(close.value()->data, "konec");
  EXPECT_FALSE(p.next().value().has_value());
}

TEST(WsFrames, RefusesInvalidFrames) {
  const std::string bad[] = {
      std::string("\xC1\x00", 2),                 // reserved bit
      std::string("\x83\x00", 2),                 // reserved opcode
      std::string("\x81\x80\x00\x00\x00\x00", 6), // masked by the server
      std::string("\x09\x00", 2),                 // fragmented ping
      std::string("\x89\x7e\x00\x7e", 4),         // control frame of 126 bytes
      std::string("\x80\x01x", 3),                // continuation without a start
      std::string("\x01\x01x\x01\x01y", 6),       // new message inside a fragmented one
      std::string("\x81\x02\xc3\x28", 4),         // text that is not UTF-8
      std::string("\x88\x01\x03", 3),             // close with one byte
      std::string("\x82\x7f\x7f\xff\xff\xff\xff\xff\xff\xff", 10),  // absurd length
      std::string("\x82\x7f\x00\x00\x00\x00\x10\x00\x00\x01", 10),  // above 16 MiB
  };
  for (const auto& wire : bad) {
    WsParser p;
    p.feed(wire);
    EXPECT_FALSE(p.next().ok()) << testing::PrintToString(wire);
  }
}

TEST(WsHandshake, AcceptValueOfTheRfcExample) {
  EXPECT_EQ(websocket_accept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(base64_encode("ab"), "YWI=");
}

TEST(WsAddress, BuiltFromEveryBaseForm) {
  struct Case { const char* base; const char* address; const char* host_port; bool tls; };
  const Case cases[] = {
      {"https://h.example:8443", "wss://h.example:8443/x?a=1", "h.example:8443", true},
      {"https://h.example:8443/", "wss://h.example:8443/x?a=1", "h.example:8443", true},
      {"https://h.example/reriziv/", "wss://h.example:443/reriziv/x?a=1", "h.example:443", true},
      {"http://127.0.0.1:5000", "ws://127.0.0.1:5000/x?a=1", "127.0.0.1:5000", false},
      {"https://[::1]:8443", "wss://[::1]:8443/x?a=1", "[::1]:8443", true},
      {"http://h.example", "ws://h.example:80/x?a=1", "h.example:80", false},
      {"ftp://h.example", "ws://h.example:21/x?a=1", "h.example:21", false},
  };
  for (const auto& c : cases) {
    auto t = websocket_target(c.base, "/x?a=1");
    ASSERT_TRUE(t.ok()) << c.base;
    EXPECT_EQ(t->address, c.address);
    EXPECT_EQ(t->host_port, c.host_port);
    EXPECT_EQ(t->tls, c.tls);
  }
  EXPECT_EQ(websocket_target("foo://h.example", "/x").error().message, "manjkajo vrata strežnika");
  EXPECT_EQ(websocket_target("mailto:a@b", "/x").error().message, "manjka naslov strežnika");
}

// The default server off port 443 also has its alternative on 443, first once
// a connection got through there; any other base is tried alone.
TEST(WsCandidates, TheBaseAndTheDefaultServersAlternativeInTheirOrder) {
  const std::string host = VV_DEFAULT_SERVER_HOST;
  const std::string base = "https://" + host + ":8443", alt = "https://" + host + ":443";
  struct Case { std::string base; bool alternative_first; std::vector<std::string> tried; };
  const Case cases[] = {
      {base, false, {base, alt}},
      {base, true, {alt, base}},
      {base + "/pot", false, {base + "/pot", alt}},
      {"https://" + host, false, {"https://" + host}},
      {"https://" + host, true, {"https://" + host}},
      {"https://drug.example:8443", true, {"https://drug.example:8443"}},
      {"http://127.0.0.1:5000", true, {"http://127.0.0.1:5000"}},
  };
  for (const auto& c : cases) EXPECT_EQ(websocket_candidates(c.base, c.alternative_first), c.tried) << c.base;
}

TEST(WsCandidates, OnlyAConnectionOn443ForABaseOffItPutsTheAlternativeFirst) {
  const std::string host = VV_DEFAULT_SERVER_HOST;
  struct Case { std::string base; std::string candidate; bool first; };
  const Case cases[] = {
      {"https://" + host + ":8443", "https://" + host + ":443", true},
      {"https://" + host + ":8443", "https://" + host + ":8443", false},
      {"https://" + host + ":443", "https://" + host + ":443", false},
      {"https://" + host, "https://" + host, false},
  };
  for (const auto& c : cases) EXPECT_EQ(puts_alternative_first(c.base, c.candidate), c.first) << c.base << " " << c.candidate;
}

// A path from the server that could split the request line, carry the ticket
// to another host or reach outside the base is refused before any connection.
TEST(WsTarget, OnlyAPlainAbsolutePathFollowsTheOrigin) {
  for (const std::string& path : std::vector<std::string>{"/relay/viewer/s 1", "/relay/viewer/s\r\nHost: b.example", "/relay\\viewer",
                                 "//b.example/relay", "relay/viewer", "", "/x\x7F", std::string("/x\0y", 4)}) {
    auto t = websocket_target("https://h.example:8443/base", path);
    ASSERT_FALSE(t.ok()) << path;
    EXPECT_EQ(t.error().message, "Pot povezave strežnika ni veljavna.");
  }
  WsTarget t = testing_support::checked(websocket_target("https://h.example:8443/base/", "/relay/viewer/s-1?a=%20&b=č"));
  EXPECT_EQ(t.address, "wss://h.example:8443/base/relay/viewer/s-1?a=%20&b=č");
  EXPECT_EQ(t.host_port, "h.example:8443");
}

TEST(WsHandshake, RequestHeadersInOrder) {
  WsTarget t = testing_support::checked(websocket_target("https://h.example/reriziv/", "/x?a=1"));
  EXPECT_EQ(websocket_handshake_request(t, "KEY", std::nullopt),
            "GET /reriziv/x?a=1 HTTP/1.1\r\nHost: h.example:443\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
            "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: KEY\r\n\r\n");
  EXPECT_NE(websocket_handshake_request(t, "KEY", std::string()).find("\r\nAuthorization: Bearer \r\n\r\n"), std::string::npos);
}

TEST(Handshake, TheUpgradeReplyMustMatchTheKey) {
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string accept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";  // RFC 6455's example
  const auto head = [](const std::string& text) { return parse_response_head(text).value_or(ResponseHead{}); };
  struct Case { std::string reply; bool ok; };
  const Case cases[] = {
      {"HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n", true},
      {"HTTP/1.1 101 OK\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n", true},
      {"HTTP/1.1 200 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n", false},
      {"HTTP/1.1 101 OK\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n", false},
      {"HTTP/1.1 101 OK\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: x\r\n\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_upgrade_reply(head(c.reply), key).ok(), c.ok) << c.reply;
}

}  // namespace
}  // namespace vv::net
