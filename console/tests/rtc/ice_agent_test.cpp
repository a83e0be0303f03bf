// Two ICE agents on a simulated network under one injected clock.
#include <gtest/gtest.h>

#include <map>

#include "rtc/crypto.h"
#include "rtc/ice_agent.h"

namespace vv::rtc {
namespace {

using namespace std::chrono_literals;

// Drives two IceAgent objects against each other by handing the datagrams one sends straight to
// the other, while the clock is moved by hand. Net builds both agents with a host candidate each,
// start exchanges credentials and candidates, and run_for fires timeouts and carries packets.
// Tests then read the selected pairs and the states. The exchange has to happen before run_for,
// either through start or by the test's own calls.
const SocketAddr a_host{0xC0000201, 40001};  // 192.0.2.1
const SocketAddr b_host{0xC6336402, 50002};  // 198.51.100.2

RandomFn test_random() {
  return [](std::uint8_t* out, std::size_t n) { random_bytes(out, n); };
}

struct Net {
  // Declared before the agents because members are initialised in declaration order and both agent
  // constructors read it.
  Instant now = std::chrono::steady_clock::now();
  IceAgent a, b;
  bool drop_from_b = false;
  std::size_t delivered = 0;

  Net(bool a_controlling, bool b_controlling)
      : a(IceConfig{a_controlling, "aaaa", "apwdapwdapwdapwdapwdapwd"}, now, &hmac_sha1, test_random()),
        b(IceConfig{b_controlling, "bbbb", "bpwdbpwdbpwdbpwdbpwdbpwd"}, now, &hmac_sha1, test_random()) {
    EXPECT_TRUE(a.add_local(CandidateType::Host, a_host, a_host));
    EXPECT_TRUE(b.add_local(CandidateType::Host, b_host, b_host));
  }

  void start(bool b_learns_a) {
    a.set_remote_credentials("bbbb", "bpwdbpwdbpwdbpwdbpwdbpwd", now);
    b.set_remote_credentials("aaaa", "apwdapwdapwdapwdapwdapwd", now);
    Candidate cb = b.local_candidates()[0].candidate;
    EXPECT_TRUE(a.add_remote(cb, now));
    // Without this step b holds a's credentials but no address for it, so it can learn a_host only
    // from an incoming check.
    if (b_learns_a) {
      EXPECT_TRUE(b.add_remote(a.local_candidates()[0].candidate, now));
    }
  }

  void run_for(std::chrono::milliseconds span) {
    const Instant end = now + span;
    while (now < end) {
      a.handle_timeout(now);
      b.handle_timeout(now);
      // Repeated passes let a packet and the replies it causes cross at the same clock value, so
      // the simulated network has no delay.
      for (int i = 0; i < 4; ++i) {
        while (auto d = a.poll_transmit())
          if (d->destination == b_host) {
            ++delivered;
            b.handle_stun(now, d->source, d->destination, d->bytes);
          }
        // The datagram is polled before the drop test, so a lost packet still leaves b's queue,
        // and traffic from a to b keeps flowing.
        while (auto d = b.poll_transmit())
          if (d->destination == a_host && !drop_from_b) {
            ++delivered;
            a.handle_stun(now, d->source, d->destination, d->bytes);
          }
      }
      now += 5ms;
    }
  }

  // Empties the agent's state queue, so a second call returns just the changes made since the
  // first.
  static std::vector<IceState> states(IceAgent& x) {
    std::vector<IceState> s;
    while (auto st = x.poll_state()) s.push_back(*st);
    return s;
  }
};

TEST(IceAgent, ControllingAndControlledAgreeOnThePair) {
  Net n(true, false);
  n.start(true);
  n.run_for(2s);
  ASSERT_TRUE(n.a.selected());
  ASSERT_TRUE(n.b.selected());
  // A pair is local address first, remote second, so the two sides hold mirrored values.
  EXPECT_EQ(*n.a.selected(), std::make_pair(a_host, b_host));
  EXPECT_EQ(*n.b.selected(), std::make_pair(b_host, a_host));
  const std::vector<IceState> want = {IceState::Checking, IceState::Connected, IceState::Completed};
  EXPECT_EQ(Net::states(n.a), want);
}

TEST(IceAgent, PeerReflexiveCandidateFromAnIncomingCheck) {
  Net n(true, false);
  n.start(false);  // the controlled side never hears of the controlling side's address
  n.run_for(2s);
  ASSERT_TRUE(n.b.selected());
  EXPECT_TRUE(n.b.known_remote(a_host));
  EXPECT_EQ(n.a.state(), IceState::Completed);
}

TEST(IceAgent, RoleConflictLeavesOneControllingSide) {
  Net n(true, true);
  n.start(true);
  n.run_for(3s);
  EXPECT_NE(n.a.config().controlling, n.b.config().controlling);
  EXPECT_TRUE(n.a.selected());
  EXPECT_TRUE(n.b.selected());
}

TEST(IceAgent, ConsentLapsesThirtySecondsAfterTheLastAnswer) {
  Net n(true, false);
  n.start(true);
  n.run_for(1s);
  ASSERT_EQ(n.a.state(), IceState::Completed);
  n.run_for(20s);  // consent requests keep being answered
  EXPECT_EQ(n.a.state(), IceState::Completed);
  n.drop_from_b = true;
  // The last answer came 0 to 6 s before the drop (requests every 4 to 6 s), so
  // consent ends between 24 and 30 s after it.
  n.run_for(23s);
  EXPECT_EQ(n.a.state(), IceState::Completed);
  // 23 s + 8 s is 31 s after the drop, past the latest possible lapse at 30 s.
  n.run_for(8s);
  EXPECT_EQ(n.a.state(), IceState::Disconnected);
}

TEST(IceAgent, ChecksWithAWrongPasswordAreIgnored) {
  Net n(true, false);
  // Replaces start so that a holds a password b was not built with; b gets no remote candidate at
  // all.
  n.a.set_remote_credentials("bbbb", "wrongwrongwrongwrongwrong", n.now);
  n.b.set_remote_credentials("aaaa", "apwdapwdapwdapwdapwdapwd", n.now);
  EXPECT_TRUE(n.a.add_remote(n.b.local_candidates()[0].candidate, n.now));
  n.run_for(5s);
  EXPECT_FALSE(n.a.selected());
  EXPECT_FALSE(n.b.selected());
  n.run_for(30s);
  EXPECT_EQ(n.a.state(), IceState::Disconnected);
}

TEST(IceAgent, LocalCandidatesNeedAKnownBase) {
  Net n(true, false);
  EXPECT_FALSE(n.a.add_local(CandidateType::Host, a_host, a_host));  // twice
  EXPECT_FALSE(n.a.add_local(CandidateType::ServerReflexive, SocketAddr{0xCB007101, 1}, SocketAddr{0x01020304, 1}));
  EXPECT_TRUE(n.a.add_local(CandidateType::ServerReflexive, SocketAddr{0xCB007101, 1}, a_host));
  // Index 0 is the host candidate added by Net, and the two refused calls left no entry, so the
  // accepted one is at 1.
  EXPECT_EQ(n.a.local_candidates()[1].candidate.related, a_host);
}

}  // namespace
}  // namespace vv::rtc
