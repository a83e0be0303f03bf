// The WebSocket connector against the private test server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "net/websocket.h"
#include "support/test_server.h"

namespace vv::net {
namespace {

using testing_support::test_server;

Result<WsMessage> read_blocking(WebSocket& ws) { return ws.read(); }

TEST(WebSocketLive, EchoesWithTheBearerToken) {
  ASSERT_NE(test_server().port, 0);
  auto ws = connect_websocket(test_server().http(), "/ws/echo?auth=zeton", std::string("zeton"));
  ASSERT_TRUE(ws.ok()) << ws.error().message;
  ASSERT_TRUE(ws->write({WsMessage::Text, "Živjo"}).ok());
  ASSERT_TRUE(ws->write({WsMessage::Binary, std::string(70000, '\x01')}).ok());
  ASSERT_TRUE(ws->flush().ok());
  auto a = read_blocking(ws.value());
  ASSERT_TRUE(a.ok()) << a.error().message;
  EXPECT_EQ(a->kind, WsMessage::Text);
  EXPECT_EQ(a->data, "Živjo");
  auto b = read_blocking(ws.value());
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->kind, WsMessage::Binary);
  EXPECT_EQ(b->data.size(), 70000u);
}

TEST(WebSocketLive, RefusedUpgradeNamesTheStatus) {
  auto ws = connect_websocket(test_server().http(), "/ws/echo?auth=zeton", std::string("napacen"));
  ASSERT_FALSE(ws.ok());
  EXPECT_NE(ws.error().message.find("401"), std::string::npos) << ws.error().message;
  auto bad = connect_websocket(test_server().http(), "/ws/echo", std::string("a\nb"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "Neveljavna prijava za dogodke.");
  auto accept = connect_websocket("http://127.0.0.1:" + std::to_string(test_server().raw_port()), "/ws-bad-accept", std::nullopt);
  ASSERT_FALSE(accept.ok());
  EXPECT_NE(accept.error().message.find("Sec-WebSocket-Accept"), std::string::npos) << accept.error().message;
  auto refused = connect_websocket("http://127.0.0.1:" + std::to_string(test_server().closed_port()), "/ws/echo", std::nullopt);
  ASSERT_FALSE(refused.ok());
}

TEST(WebSocketLive, ReachedTellsAServerThatAnsweredFromNone) {
  // Fail-over moves on only when no server took the connection.
  const std::string raw = "http://127.0.0.1:" + std::to_string(test_server().raw_port());
  struct Case { std::string base; std::string path; bool reached; };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(test_server().closed_port()), "/ws/echo", false},
      {test_server().https("untrusted"), "/ws/echo", false},
      {raw, "/ws-bad-accept", true},
      {test_server().http(), "/ws/echo?auth=zeton", true},  // 401 with the wrong bearer below
  };
  for (const auto& c : cases) {
    bool reached = !c.reached;
    auto ws = connect_websocket(c.base, c.path, std::string("napacen"), &reached);
    ASSERT_FALSE(ws.ok()) << c.base;
    EXPECT_EQ(reached, c.reached) << c.base << ": " << ws.error().message;
  }
  bool reached = false;
  auto ok = connect_websocket(test_server().http(), "/ws/echo", std::nullopt, &reached);
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  EXPECT_TRUE(reached);
  EXPECT_EQ(ok->port(), test_server().port);
}

TEST(WebSocketLive, FragmentsPingPongAndClose) {
  auto ws = connect_websocket(test_server().http(), "/ws/echo", std::nullopt);
  ASSERT_TRUE(ws.ok()) << ws.error().message;
  ASSERT_TRUE(ws->write({WsMessage::Text, "fragments"}).ok());
  ASSERT_TRUE(ws->flush().ok());
  auto ping = read_blocking(ws.value());
  ASSERT_TRUE(ping.ok()) << ping.error().message;
  EXPECT_EQ(ping->kind, WsMessage::Ping);
  auto text = read_blocking(ws.value());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->data, "Zdravo");
  auto pong_seen = read_blocking(ws.value());  // the server saw our automatic pong
  ASSERT_TRUE(pong_seen.ok());
  EXPECT_EQ(pong_seen->data, "pong:ping");
  ASSERT_TRUE(ws->write({WsMessage::Text, "close"}).ok());
  ASSERT_TRUE(ws->flush().ok());
  auto close = read_blocking(ws.value());
  ASSERT_TRUE(close.ok());
  EXPECT_EQ(close->kind, WsMessage::Close);
  EXPECT_EQ(close->close_code, 4000);
}

TEST(WebSocketLive, InvalidFrameIsAnError) {
  auto ws = connect_websocket(test_server().http(), "/ws/echo", std::nullopt);
  ASSERT_TRUE(ws.ok());
  ASSERT_TRUE(ws->write({WsMessage::Text, "invalid"}).ok());
  ASSERT_TRUE(ws->flush().ok());
  auto r = read_blocking(ws.value());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("opcode"), std::string::npos);
}

TEST(WebSocketLive, PollHandleMakesReadsNonBlocking) {
  for (const std::string& base : {test_server().http(), test_server().https("trusted")}) {
    auto ws = connect_websocket(base, "/ws/echo", std::nullopt);
    ASSERT_TRUE(ws.ok()) << base << ": " << ws.error().message;
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(ws->poll_handle(), FIONBIO, &on), 0);
    auto none = ws->read();
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(is_would_block(none.error())) << none.error().message;
    ASSERT_TRUE(ws->write({WsMessage::Text, "tik"}).ok());
    auto flushed = ws->flush();
    ASSERT_TRUE(flushed.ok() || is_would_block(flushed.error()));
    std::optional<WsMessage> got;
    for (int i = 0; i < 50 && !got; ++i) {
      auto r = ws->read();
      if (r.ok()) {
        got = r.value();
        break;
      }
      ASSERT_TRUE(is_would_block(r.error())) << r.error().message;
      WSAPOLLFD p{ws->poll_handle(), POLLRDNORM, 0};
      WSAPoll(&p, 1, 100);
    }
    ASSERT_TRUE(got.has_value()) << base;
    EXPECT_EQ(got->data, "tik");
  }
}

// Waits for the socket to be readable or writable, as a non-blocking caller does.
void wait_for(WebSocket& ws, SHORT events) {
  WSAPOLLFD p{ws.poll_handle(), events, 0};
  WSAPoll(&p, 1, 200);
}

TEST(WebSocketLive, APeerThatPingsWithoutReadingGetsNoPileOfPongs) {
  auto ws = connect_websocket("http://127.0.0.1:" + std::to_string(test_server().raw_port()), "/ws-ping-flood", std::nullopt);
  ASSERT_TRUE(ws.ok()) << ws.error().message;
  u_long on = 1;
  ASSERT_EQ(ioctlsocket(ws->poll_handle(), FIONBIO, &on), 0);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  // Reads until the server's text; returns it, counting the pings before it.
  auto next_text = [&](int* pings) -> std::optional<std::string> {
    while (std::chrono::steady_clock::now() < give_up) {
      auto r = ws->read();
      if (!r.ok()) {
        if (!is_would_block(r.error())) return std::nullopt;
        wait_for(ws.value(), POLLRDNORM);
      } else if (r->kind == WsMessage::Ping && pings) {
        ++*pings;
      } else if (r->kind == WsMessage::Text) {
        return r->data;
      }
    }
    return std::nullopt;
  };
  int pings = 0;
  ASSERT_EQ(next_text(&pings), "konec");
  EXPECT_EQ(pings, 400000);
  ASSERT_TRUE(ws->write({WsMessage::Text, "stevilo"}).ok());
  for (;;) {
    auto st = ws->flush();
    if (st.ok()) break;
    ASSERT_TRUE(is_would_block(st.error())) << st.error().message;
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    wait_for(ws.value(), POLLWRNORM);
  }
  auto count = next_text(nullptr);
  ASSERT_TRUE(count.has_value());
  ASSERT_EQ(count->rfind("pongs:", 0), 0u) << *count;
  const int pongs = std::stoi(count->substr(6));
  // Every ping gets a pong only while the last one has gone out; the rest are
  // not kept, so far fewer reach a peer that did not read.
  EXPECT_GE(pongs, 1);
  EXPECT_LT(pongs, pings / 2) << *count;
}

TEST(WebSocketLive, TlsNeedsATrustedCertificate) {
  auto ok = connect_websocket(test_server().https("trusted"), "/ws/echo?auth=t", std::string("t"));
  ASSERT_TRUE(ok.ok()) << ok.error().message;
  ASSERT_TRUE(ok->write({WsMessage::Text, "varno"}).ok());
  ASSERT_TRUE(ok->flush().ok());
  auto echo = ok->read();
  ASSERT_TRUE(echo.ok()) << echo.error().message;
  EXPECT_EQ(echo->data, "varno");
  auto bad = connect_websocket(test_server().https("untrusted"), "/ws/echo", std::nullopt);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("TLS"), std::string::npos) << bad.error().message;
}

}  // namespace
}  // namespace vv::net
