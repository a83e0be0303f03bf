// The system's wait for datagrams on real loopback sockets: a datagram, a
// second datagram after the first was read, and the waker each end it long
// before its deadline; with neither it lasts until the deadline. Reads take
// every datagram, a zero-length one too.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "p2p/peer_system.h"

namespace vv::p2p {
namespace {

using namespace std::chrono_literals;
constexpr std::uint32_t loopback = 0x7F000001;

struct Pair {
  std::unique_ptr<PeerSystem> sys = make_system_peer_env(PeerSettings{});
  std::unique_ptr<PeerSystem> other = make_system_peer_env(PeerSettings{});
  std::unique_ptr<UdpSocket> a = sys->bind_udp(loopback);
  std::unique_ptr<UdpSocket> b = other->bind_udp(loopback);
};

// How long a wait with a far deadline lasted while `act` ran on another thread after a pause.
template <class F>
std::chrono::steady_clock::duration wait_while(PeerSystem& sys, F act) {
  const auto t0 = std::chrono::steady_clock::now();
  std::thread t([&] {
    std::this_thread::sleep_for(50ms);
    act();
  });
  sys.wait_datagrams(t0 + 30s);
  const auto took = std::chrono::steady_clock::now() - t0;
  t.join();
  return took;
}

TEST(PeerSystem, DatagramsAndTheWakerEndTheWait) {
  Pair p;
  ASSERT_TRUE(p.a && p.b);
  const rtc::SocketAddr to = *p.a->local_address();
  char buf[64];

  EXPECT_LT(wait_while(*p.sys, [&] { EXPECT_TRUE(p.b->send_to(to, "one")); }), 15s);
  auto got = p.a->receive(buf, sizeof buf);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buf, got->second), "one");
  EXPECT_EQ(got->first, *p.b->local_address());
  EXPECT_FALSE(p.a->receive(buf, sizeof buf));

  // Read empty, then the next datagram still ends the next wait.
  EXPECT_LT(wait_while(*p.sys, [&] { EXPECT_TRUE(p.b->send_to(to, "two")); }), 15s);
  ASSERT_TRUE(p.a->receive(buf, sizeof buf));

  const auto wake = p.sys->waker();
  EXPECT_LT(wait_while(*p.sys, wake), 15s);

  // Nothing: the deadline ends it, not earlier, and it says so.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(p.sys->wait_datagrams(t0 + 300ms));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 290ms);
  // A datagram that came while nobody waited ends the next wait at once.
  ASSERT_TRUE(p.b->send_to(to, "early"));
  std::this_thread::sleep_for(50ms);
  const auto t1 = std::chrono::steady_clock::now();
  EXPECT_TRUE(p.sys->wait_datagrams(t1 + 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 5s);
  ASSERT_TRUE(p.a->receive(buf, sizeof buf));
  EXPECT_EQ(std::string(buf, 5), "early");
  EXPECT_FALSE(p.a->receive(buf, sizeof buf));

  // A burst is read whole in one go, and a zero-length datagram, which the
  // look for more cannot tell from none, still comes out at the next read
  // with what follows it.
  for (const char* d : {"b1", "b2", "b3"}) ASSERT_TRUE(p.b->send_to(to, d));
  std::vector<std::string> burst;
  const auto burst_deadline = std::chrono::steady_clock::now() + 15s;
  while (burst.size() < 3 && std::chrono::steady_clock::now() < burst_deadline) {
    p.sys->wait_datagrams(std::chrono::steady_clock::now() + 50ms);
    while (auto d = p.a->receive(buf, sizeof buf)) burst.emplace_back(buf, d->second);
  }
  EXPECT_EQ(burst, (std::vector<std::string>{"b1", "b2", "b3"}));
  ASSERT_TRUE(p.b->send_to(to, ""));
  ASSERT_TRUE(p.b->send_to(to, "after"));
  std::vector<std::string> read;
  for (int pass = 0; pass < 100 && read.size() < 2; ++pass) {
    p.sys->wait_datagrams(std::chrono::steady_clock::now() + 50ms);
    while (auto d = p.a->receive(buf, sizeof buf)) read.emplace_back(buf, d->second);
  }
  EXPECT_EQ(read, (std::vector<std::string>{"", "after"}));

  // A waker outlives its system.
  p.a.reset();
  p.sys.reset();
  wake();
}

}  // namespace
}  // namespace vv::p2p
