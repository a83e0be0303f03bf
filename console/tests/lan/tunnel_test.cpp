// LAN tunnels against the test server's relay and agent: the loopback place,
// the bind order, the probe and its failures, and bytes through a tunnel.
#include "lan/tunnel.h"

#include <ws2tcpip.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "lan/tunnel_frame.h"
#include "lan/tunnel_place.h"
#include "support/checked.h"
#include "lan_server.h"

namespace vv::lan {
namespace {

using testing_support::test_server;


std::vector<std::string> request_lines() {
  std::vector<std::string> out;
  const nlohmann::json requests = test_server().control("GET", "/__test/requests");
  for (const auto& r : requests)
    if (r["path"].get<std::string>().find("/__test/") == std::string::npos)
      out.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>());
  return out;
}

std::size_t count_prefix(const std::vector<std::string>& lines, std::string_view prefix) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 && l.find("/open-web") == std::string::npos;
  return n;
}

// The frames the test agent got: "kind:conn".
std::vector<std::string> agent_frames() {
  std::vector<std::string> out;
  const nlohmann::json state = test_server().control("GET", "/__test/lan/state");
  for (const auto& f : state["frames"])
    out.push_back(std::to_string(f["kind"].get<int>()) + ":" + std::to_string(f["conn"].get<std::uint32_t>()));
  return out;
}

net::Socket connect_to(const std::string& address) {
  const auto addr = testing_support::checked(net::parse_sockaddr(address));
  return testing_support::checked(net::connect_tcp(addr, std::chrono::milliseconds(5000)));
}

TEST(TunnelPlace, FollowsTheHashOfTheKey) {
  EXPECT_EQ(tunnel_key("site-1", "dev-7", 8291), "site-1:dev-7:8291");
  const struct {
    const char* key;
    int a, b, c, q;
  } cases[] = {{"a:b:22", 84, 8, 38, 23489}, {"site-1:dev-7:8291", 115, 177, 223, 31601}};
  for (const auto& t : cases) {
    const TunnelPlace p = tunnel_place(t.key);
    EXPECT_EQ(p.a, t.a) << t.key;
    EXPECT_EQ(p.b, t.b) << t.key;
    EXPECT_EQ(p.c, t.c) << t.key;
    EXPECT_EQ(p.fallback_port, t.q) << t.key;
  }
  // Whatever the key, the address stays inside its ranges.
  for (int i = 0; i < 2000; ++i) {
    const TunnelPlace p = tunnel_place(tunnel_key("s" + std::to_string(i), "d", i));
    EXPECT_GE(p.a, 64);
    EXPECT_LE(p.a, 253);
    EXPECT_GE(p.c, 1);
    EXPECT_LE(p.c, 254);
    EXPECT_GE(p.fallback_port, 20000);
    EXPECT_LE(p.fallback_port, 39999);
  }
}

// The tunnel's pump sleeps on the queue's event: a push sets it only while
// the pump sleeps, frames leave in order, and a full queue holds producers.
TEST(FrameQueue, WakesASleepingReceiverOnlyAndKeepsOrder) {
  OwnedHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  const auto signalled = [&] { return WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0; };
  FrameQueue q(2);
  q.set_wake(event.get());
  ASSERT_TRUE(q.push("a"));
  EXPECT_FALSE(signalled());  // the receiver was awake
  EXPECT_FALSE(q.sleep_if_empty());
  EXPECT_EQ(q.pop_some(8), std::deque<std::string>({"a"}));
  EXPECT_TRUE(q.sleep_if_empty());
  ASSERT_TRUE(q.push("b"));
  EXPECT_TRUE(signalled());
  ASSERT_TRUE(q.try_push("c"));
  EXPECT_FALSE(signalled());  // one wake is enough
  EXPECT_FALSE(q.try_push("d"));  // full
  std::thread producer([&] { EXPECT_TRUE(q.push("e")); });
  Sleep(50);
  EXPECT_EQ(q.pop_some(1), std::deque<std::string>({"b"}));
  producer.join();
  EXPECT_EQ(q.pop_some(8), std::deque<std::string>({"c", "e"}));
  EXPECT_TRUE(q.sleep_if_empty());
  q.awake();
  ASSERT_TRUE(q.push("f"));
  EXPECT_FALSE(signalled());
  q.nudge();
  EXPECT_TRUE(signalled());
  q.close();
  EXPECT_FALSE(q.push("g"));
  EXPECT_TRUE(q.empty());
}

TEST(ViewerPath, OnlyAPlainAbsolutePath) {
  EXPECT_TRUE(valid_viewer_path("/relay/lan/x"));
  for (const char* bad : {"", "relay", "//evil.example/x", "/a b", "/a\\b", "/a\tb", "/a\x7f"})
    EXPECT_FALSE(valid_viewer_path(bad)) << bad;
}

TEST(LanTunnel, CarriesBytesToTheEchoDeviceOnTheDerivedAddress) {
  reset_lan_server();
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 8291, false));
  EXPECT_TRUE(info.reachable) << info.probe_error;
  EXPECT_EQ(info.probe_error, "");
  EXPECT_TRUE(info.address == "127.115.177.223:8291" || info.address == "127.115.177.223:31601") << info.address;

  net::Socket s = connect_to(info.address);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + (i >> 9));
  std::thread writer([&] {
    for (std::size_t at = 0; at < sent.size();) {
      const int n = send(s.get(), sent.data() + at, static_cast<int>(std::min<std::size_t>(65536, sent.size() - at)), 0);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  });
  std::string got;
  char buf[65536];
  while (got.size() < sent.size()) {
    const int n = recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  writer.join();
  EXPECT_TRUE(got == sent) << got.size();
  s.reset();

  // The same key reuses the listener and probes again with the next id.
  const TunnelInfo again = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 8291, false));
  EXPECT_EQ(again.address, info.address);
  EXPECT_EQ(registry->listeners.size(), 1u);
  const auto frames = agent_frames();
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames[0], "142:1");  // the probe's open, then its close
  EXPECT_EQ(frames[1], "144:1");
  EXPECT_EQ(frames[2], "142:2");  // the local connection
  EXPECT_NE(std::find(frames.begin(), frames.end(), "142:3"), frames.end());
  // One open request: the connection and the second probe found the tunnel live.
  EXPECT_EQ(count_prefix(request_lines(), "POST /api/network-sites/site-1/devices/dev-7/open"), 1u);
  const auto body = test_server().control("GET", "/__test/requests")[0]["body"].get<std::string>();
  EXPECT_EQ(nlohmann::json::parse(body), nlohmann::json({{"https", false}, {"port", 8291}}));
}

// Two programs at once write large blocks through one tunnel: each gets its
// own bytes back in order, and every data frame the agent saw carries 1 to
// 32768 bytes however much one local read took.
TEST(LanTunnel, LargeWritesOfTwoConnectionsKeepTheirFramesAndOrder) {
  reset_lan_server();
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-4", "dev-7", 8291, false));
  ASSERT_TRUE(info.reachable) << info.probe_error;
  const auto echo = [&](int seed, std::string* got) {
    net::Socket s = connect_to(info.address);
    std::string sent(3 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * seed + (i >> 13));
    std::thread writer([&] {
      for (std::size_t at = 0; at < sent.size();) {
        const int n = send(s.get(), sent.data() + at, static_cast<int>(std::min<std::size_t>(300000, sent.size() - at)), 0);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
    });
    std::string buf(1 << 18, '\0');
    while (got->size() < sent.size()) {
      const int n = recv(s.get(), buf.data(), static_cast<int>(buf.size()), 0);
      if (n <= 0) break;
      got->append(buf.data(), static_cast<std::size_t>(n));
    }
    writer.join();
    return sent;
  };
  std::string got_a, got_b, sent_b;
  std::thread b([&] { sent_b = echo(13, &got_b); });
  const std::string sent_a = echo(7, &got_a);
  b.join();
  EXPECT_EQ(got_a.size(), sent_a.size());
  EXPECT_TRUE(got_a == sent_a);
  EXPECT_EQ(got_b.size(), sent_b.size());
  EXPECT_TRUE(got_b == sent_b);
  const nlohmann::json state = test_server().control("GET", "/__test/lan/state");
  std::size_t data_bytes = 0, full = 0;
  for (const auto& f : state["frames"]) {
    if (f["kind"].get<int>() != static_cast<int>(TunnelFrameKind::Data)) continue;
    const auto size = f["size"].get<std::size_t>();
    EXPECT_GE(size, 1u);
    EXPECT_LE(size, max_tunnel_payload);
    data_bytes += size;
    full += size == max_tunnel_payload;
  }
  EXPECT_EQ(data_bytes, sent_a.size() + sent_b.size());
  EXPECT_GT(full, 0u);
}

// The device answers and closes at once: the answer still reaches the local
// program before its connection ends.
TEST(LanTunnel, AnAnswerArrivesBeforeTheDevicesClose) {
  reset_lan_server();
  test_server().control("POST", "/__test/lan/config", {{"hosts", {{"dev-web", "192.168.88.10"}}}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-web", 80, false));
  ASSERT_TRUE(info.reachable) << info.probe_error;
  for (int round = 0; round < 3; ++round) {
    net::Socket s = connect_to(info.address);
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(send(s.get(), request.data(), static_cast<int>(request.size()), 0), static_cast<int>(request.size()));
    std::string got;
    char buf[4096];
    for (;;) {
      const int n = recv(s.get(), buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("TUNEL-TEST-OK"), std::string::npos) << got;
  }
}

// Listener threads sleep until a connection comes, yet end as soon as the
// registry goes: the address stops taking connections.
TEST(LanTunnel, TheListenerClosesWhenTheRegistryGoes) {
  reset_lan_server();
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-3", "dev-7", 8291, false));
  const auto addr = testing_support::checked(net::parse_sockaddr(info.address));
  ASSERT_TRUE(net::connect_tcp(addr, std::chrono::milliseconds(2000)).ok());
  registry.reset();
  bool refused = false;
  for (int i = 0; i < 40 && !refused; ++i) {
    refused = !net::connect_tcp(addr, std::chrono::milliseconds(500)).ok();
    if (!refused) Sleep(50);
  }
  EXPECT_TRUE(refused) << info.address;
}

TEST(LanTunnel, BindsTheFallbackPortWhenTheDevicePortIsTaken) {
  reset_lan_server();
  const TunnelPlace p = tunnel_place("site-2:dev-7:8291");
  const std::string own = "127." + std::to_string(p.a) + "." + std::to_string(p.b) + "." + std::to_string(p.c);
  net::Socket taken(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(8291);
  inet_pton(AF_INET, own.c_str(), &a.sin_addr);
  ASSERT_EQ(bind(taken.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken.get(), 1), 0);
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-2", "dev-7", 8291, false));
  EXPECT_EQ(info.address, own + ":" + std::to_string(p.fallback_port));
  EXPECT_TRUE(info.reachable) << info.probe_error;
}

TEST(LanTunnel, ProbeFailuresKeepTheListener) {
  reset_lan_server();
  test_server().control("POST", "/__test/lan/config", {{"hosts", {{"dev-silent", "192.168.88.20"}, {"dev-closed", "192.168.88.30"}}}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo silent = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-silent", 8291, false));
  EXPECT_FALSE(silent.reachable);
  EXPECT_EQ(silent.probe_error, no_confirmation_text);
  const TunnelInfo closed = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-closed", 23, false));
  EXPECT_FALSE(closed.reachable);
  EXPECT_FALSE(closed.probe_error.empty());
  const TunnelInfo unmapped = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-closed", 24, false));
  EXPECT_EQ(unmapped.probe_error, "Cilj ni dovoljen.");
  EXPECT_EQ(registry->listeners.size(), 3u);
  // Every failed attempt still tells the agent.
  const auto frames = agent_frames();
  EXPECT_NE(std::find(frames.begin(), frames.end(), "144:1"), frames.end());
}

TEST(LanTunnel, NotInSessionRetriesOnceOnANewTunnel) {
  reset_lan_server();
  test_server().control("POST", "/__test/lan/config", {{"nosession_times", 1}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 22, false));
  EXPECT_TRUE(info.reachable) << info.probe_error;
  // The ended tunnel's session is ended once; give its pump a round to get there.
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) {
    lines = request_lines();
    if (count_prefix(lines, "POST /api/sessions/") >= 1) break;
    Sleep(50);
  }
  EXPECT_EQ(count_prefix(lines, "POST /api/network-sites/site-1/devices/dev-7/open"), 2u);
  EXPECT_EQ(count_prefix(lines, "POST /api/sessions/"), 1u);

  // Twice in a row: the error comes back.
  test_server().control("POST", "/__test/lan/config", {{"nosession_times", 2}});
  const TunnelInfo failed = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 80, false));
  EXPECT_FALSE(failed.reachable);
  EXPECT_EQ(failed.probe_error, not_in_session_text);
}

TEST(LanTunnel, AReplyWithoutHostEndsTheSession) {
  reset_lan_server();
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"},
                         {"path", "/api/network-sites/site-1/devices/dev-7/open"},
                         {"body", {{"sessionId", "lan-x"}, {"viewer", {{"path", "/relay/lan/x"}, {"ticket", "t"}}}}}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 443, true));
  EXPECT_FALSE(info.reachable);
  EXPECT_EQ(info.probe_error, no_ticket_text);
  EXPECT_EQ(count_prefix(request_lines(), "POST /api/sessions/lan-x/end"), 1u);
}

// The agent's closes: with an empty reason before the confirmation the attempt
// names it; after the confirmation the local program sees its connection end
// and the agent hears the console's close for the id.
TEST(LanTunnel, TheAgentsClosesBeforeAndAfterTheConfirmation) {
  reset_lan_server();
  test_server().control("POST", "/__test/lan/config",
                        {{"hosts", {{"dev-empty", "192.168.88.40"}, {"dev-bye", "192.168.88.41"}}},
                         {"targets", {{"192.168.88.40:23", "emptyclose"}, {"192.168.88.41:23", "closeafter"}}}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo empty = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-empty", 23, false));
  EXPECT_FALSE(empty.reachable);
  EXPECT_EQ(empty.probe_error, closed_before_confirmation_text);

  const TunnelInfo bye = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-bye", 23, false));
  ASSERT_TRUE(bye.reachable) << bye.probe_error;
  net::Socket s = connect_to(bye.address);
  const DWORD limit = 5000;
  setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  char buf[16];
  EXPECT_EQ(recv(s.get(), buf, sizeof buf, 0), 0);  // shut down, not timed out
  // The probe took id 1 on this listener; the local connection is id 2.
  std::vector<std::string> frames;
  for (int i = 0; i < 100; ++i) {
    frames = agent_frames();
    if (std::count(frames.begin(), frames.end(), "144:2") == 1) break;
    Sleep(50);
  }
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "144:2"), 1) << testing::PrintToString(frames);
}

// An open reply without "sessionId" still makes a tunnel; when it ends, no
// session end request goes out.
TEST(LanTunnel, ATunnelWithoutSessionIdEndsWithoutAnEndRequest) {
  reset_lan_server();
  test_server().control("POST", "/__test/lan/config", {{"omit_session_id", true}, {"nosession_times", 1}});
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site-1", "dev-7", 22, false));
  EXPECT_TRUE(info.reachable) << info.probe_error;
  // The first tunnel ended on the agent's "not in session": once its relay is
  // closed, its end request would follow at once.
  for (int i = 0; i < 100 && test_server().control("GET", "/__test/lan/state")["open"].get<int>() > 1; ++i) Sleep(50);
  Sleep(300);
  const auto lines = request_lines();
  EXPECT_EQ(count_prefix(lines, "POST /api/network-sites/site-1/devices/dev-7/open"), 2u);
  EXPECT_EQ(count_prefix(lines, "POST /api/sessions/"), 0u);
}

TEST(LanTunnel, RefusesPortsOutsideTheRangeAndEncodesIds) {
  reset_lan_server();
  auto registry = std::make_shared<TunnelRegistry>(signed_in_client());
  EXPECT_FALSE(open_tunnel_listener(registry, "s", "d", 65536, false).ok());
  EXPECT_FALSE(open_tunnel_listener(registry, "s", "d", -1, false).ok());
  const TunnelInfo info = testing_support::checked(open_tunnel_listener(registry, "site 1", "dev#7", 8291, false));
  EXPECT_TRUE(info.reachable) << info.probe_error;
  const auto raw = test_server().control("GET", "/__test/requests")[0]["raw_path"].get<std::string>();
  EXPECT_EQ(raw, "/api/network-sites/site%201/devices/dev%237/open");
}

}  // namespace
}  // namespace vv::lan
