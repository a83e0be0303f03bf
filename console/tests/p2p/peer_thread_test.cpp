// The peer thread on an injected clock and a simulated network: the offer
// timeline, the restart rule, the candidate queue, STUN, and a whole
// connection to an answering stack with chunks arriving in the inbox.
#include <gtest/gtest.h>

#include "fake_peer_system.h"
#include "p2p/chunk_reassembly.h"
#include "p2p/signalling.h"
#include "rtc/rtc_session.h"

namespace vv::p2p {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeNet;
using testing_support::FakeSystem;

struct Relayed {
  Instant at;
  std::string message;
};

struct Harness {
  FakeNet net;
  FakeSystem sys{net};
  PeerHandle handle;
  std::shared_ptr<IceStats> stats = std::make_shared<IceStats>();
  std::shared_ptr<std::vector<Relayed>> relayed = std::make_shared<std::vector<Relayed>>();
  PeerThreadState state;

  explicit Harness(bool no_p2p = false) {
    PeerSettings settings;
    settings.no_p2p = no_p2p;
    auto out = relayed;
    FakeNet* n = &net;
    state = make_peer_state(handle, RelaySender([out, n](std::string m) { out->push_back({n->now, std::move(m)}); }),
                            stats, settings, sys);
  }

  void command(PeerCommand c) { handle.commands->send(std::move(c)); }
  void start() { command(PeerCommand{PeerCommand::Start}); }
  void signal(std::uint8_t kind, std::string text) {
    PeerCommand c{PeerCommand::Signal};
    c.signal_kind = kind;
    c.text = std::move(text);
    command(std::move(c));
  }
  void relay_mode(bool direct) {
    PeerCommand c{PeerCommand::RelayMode};
    c.direct = direct;
    handle.direct->store(direct);
    command(std::move(c));
  }

  // Passes until the clock reaches the time; a pass without a peer may jump it.
  void run_until(double seconds) {
    const Instant end = net.start + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
    sys.limit = end;
    while (net.now < end) ASSERT_TRUE(peer_pass(state));
  }
  // One pass that leaves the clock where it is.
  void pass() {
    sys.limit = net.now;
    ASSERT_TRUE(peer_pass(state));
  }

  std::vector<double> times_of(char kind, char sub) const {
    std::vector<double> t;
    for (const auto& r : *relayed)
      if (r.message.size() >= 2 && r.message[0] == kind && r.message[1] == sub) t.push_back(net.seconds(r.at));
    return t;
  }
  std::string last_offer() const {
    for (auto it = relayed->rbegin(); it != relayed->rend(); ++it)
      if (it->message.size() > 2 && it->message[0] == '\xF2' && it->message[1] == 1) return it->message.substr(2);
    return {};
  }
};

std::vector<double> rounded(std::vector<double> v) {
  for (auto& x : v) x = static_cast<double>(static_cast<long>(x * 10 + 0.5)) / 10;
  return v;
}

TEST(PeerThread, UnansweredOffersEveryEightSecondsThenTheRelay) {
  Harness h;
  h.start();
  h.run_until(45);
  EXPECT_EQ(rounded(h.times_of('\xF2', 1)), (std::vector<double>{0, 8, 16, 24, 32}));
  EXPECT_EQ(rounded(h.times_of('\xF4', 0)), (std::vector<double>{40}));
  EXPECT_TRUE(h.net.logged("p2p: no answer, staying on the relay"));
  EXPECT_TRUE(h.net.logged("p2p: offer sent (1 sockets)"));
  EXPECT_FALSE(h.state.peer);
  {
    std::lock_guard lock(h.stats->lock);
    EXPECT_EQ(h.stats->offers, 5u);
    EXPECT_FALSE(h.stats->answered);
    EXPECT_EQ(h.stats->local_host, 1u);
  }
  h.run_until(200);
  EXPECT_EQ(h.times_of('\xF2', 1).size(), 5u);  // no restart follows
}

TEST(PeerThread, NoP2pOrNoAddressBuildsNothing) {
  Harness off(true);
  off.start();
  off.run_until(5);
  off.relay_mode(false);
  off.run_until(100);
  EXPECT_TRUE(off.relayed->empty());
  EXPECT_TRUE(off.net.log.empty());

  Harness none;
  none.sys.hosts.clear();
  none.start();
  none.run_until(5);
  EXPECT_TRUE(none.relayed->empty());
  EXPECT_TRUE(none.net.logged("p2p: no local address"));
}

// A stack on the agent's side of the simulated network that answers the offer.
struct Agent {
  FakeNet& net;
  rtc::SocketAddr addr{0xC6336402, 50002};  // 198.51.100.2
  rtc::RtcSession s;
  std::optional<std::uint16_t> channel;
  bool deaf = false;
  explicit Agent(FakeNet& n) : net(n), s(n.now) { s.add_local_candidate(rtc::CandidateType::Host, addr, addr); }
  void attach() {
    net.on_send = [this](const testing_support::Sent& d) {
      if (d.to == addr && !deaf) s.handle_datagram(net.now, d.from, d.to, d.bytes);
    };
  }
  void pump() {
    s.handle_timeout(net.now);
    for (;;) {
      auto o = s.poll_output();
      if (o.kind == rtc::RtcOutput::Timeout) return;
      if (o.kind == rtc::RtcOutput::Transmit && !deaf) net.deliver(o.datagram.source, o.datagram.destination, o.datagram.bytes);
      if (o.kind == rtc::RtcOutput::ChannelOpen) channel = o.channel;
    }
  }
};

void run_with(Harness& h, Agent& a, double until) {
  const Instant end = h.net.start + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(until));
  while (h.net.now < end) {
    a.pump();
    h.sys.limit = std::min(end, h.net.now + 1ms);  // the agent's timers run between passes
    ASSERT_TRUE(peer_pass(h.state));
    if (!h.state.peer) h.net.now += 1ms;
  }
}

// The console's offer answered by the agent and run until the channel is open.
void open_direct(Harness& h, Agent& agent) {
  agent.attach();
  h.start();
  h.pass();
  const auto answer = agent.s.accept_offer(h.last_offer(), h.net.now);
  ASSERT_TRUE(answer);
  h.signal(signal_answer, *answer);
  run_with(h, agent, 3);
  ASSERT_TRUE(agent.channel);
}

TEST(PeerThread, AnsweredPeerOpensTheChannelAndChunksReachTheInboxOnlyWhileDirect) {
  Harness h;
  Agent agent(h.net);
  ASSERT_NO_FATAL_FAILURE(open_direct(h, agent));
  EXPECT_TRUE(h.net.logged("p2p: answer accepted"));
  EXPECT_TRUE(h.net.logged("p2p: channel open"));
  EXPECT_EQ(h.times_of('\xF4', 1).size(), 1u);
  {
    std::lock_guard lock(h.stats->lock);
    EXPECT_TRUE(h.stats->answered);
    EXPECT_TRUE(h.stats->channel_open);
    EXPECT_EQ(h.stats->state, 3);  // Completed
    EXPECT_EQ(h.stats->remote_candidates.size(), 1u);
  }
  // Before the agent reports pictures direct, chunks are discarded.
  ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(1, 0, 1, 5, "early")));
  run_with(h, agent, 3.2);
  EXPECT_TRUE(h.handle.inbox->messages.empty());
  h.relay_mode(true);
  const std::string big(40000, 'p');
  for (std::uint16_t i = 0; i < 3; ++i)
    ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(2, i, 3, 40000, std::string_view(big).substr(i * 16384, 16384))));
  ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(3, 0, 1, 3, "\x09xy")));
  run_with(h, agent, 3.5);
  auto got = take_direct_messages(h.handle);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], big);
  EXPECT_EQ(got[1], "\x09xy");
  {
    std::lock_guard lock(h.stats->lock);
    EXPECT_GT(h.stats->packets_received, 0u);
    EXPECT_GT(h.stats->packets_sent, 0u);
  }
  // A full inbox drops, and takes again once emptied.
  for (std::uint32_t i = 0; i < 257; ++i) ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(10 + i, 0, 1, 1, "m")));
  run_with(h, agent, 4.5);
  EXPECT_EQ(take_direct_messages(h.handle).size(), 256u);
  ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(999, 0, 1, 1, "n")));
  run_with(h, agent, 5);
  EXPECT_EQ(take_direct_messages(h.handle).size(), 1u);
  // The agent goes silent: consent lapses, the peer closes and tells the agent.
  agent.deaf = true;
  run_with(h, agent, 40);
  EXPECT_FALSE(h.state.peer);
  bool disconnected_logged = false;
  for (const auto& l : h.net.log) disconnected_logged |= l.second.rfind("p2p: ice Disconnected (udp sent ", 0) == 0;
  EXPECT_TRUE(disconnected_logged);
  EXPECT_EQ(h.times_of('\xF4', 0).size(), 1u);
  EXPECT_FALSE(h.handle.direct->load());
}

// Between pictures the stack's timers come every few milliseconds: a pass on
// a timer's turn reads no socket (under Wine each read is a server round
// trip), only a wait that something ended leads to reads, and what arrives
// after a quiet stretch is still taken at once.
TEST(PeerThread, QuietWaitsLeadToNoReadsAndNothingThatArrivesIsMissed) {
  Harness h;
  Agent agent(h.net);
  ASSERT_NO_FATAL_FAILURE(open_direct(h, agent));
  h.relay_mode(true);
  run_with(h, agent, 3.1);

  const std::uint64_t waits = h.sys.waits, empty_reads = h.net.empty_reads;
  run_with(h, agent, 5);  // two seconds in one-millisecond slices, the stack's timers among them
  EXPECT_GT(h.sys.waits - waits, 1000u);
  EXPECT_LT(h.net.empty_reads - empty_reads, 20u);  // only after the consent checks' datagrams

  ASSERT_TRUE(agent.s.send(*agent.channel, encode_chunk(7, 0, 1, 3, "\x09zz")));
  agent.pump();
  const Instant sent_at = h.net.now;
  for (int i = 0; i < 3; ++i) h.pass();  // passes that leave the clock where it is
  const auto got = take_direct_messages(h.handle);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "\x09zz");
  EXPECT_EQ(h.net.now, sent_at);
}

TEST(PeerThread, RelayFallBackRestartsOnceThirtySecondsLater) {
  Harness h;
  h.start();
  h.pass();
  rtc::RtcSession agent(h.net.now);
  agent.add_local_candidate(rtc::CandidateType::Host, {0xC6336402, 50002}, {0xC6336402, 50002});
  h.signal(signal_answer, *agent.accept_offer(h.last_offer(), h.net.now));
  h.run_until(2);
  h.relay_mode(false);
  h.run_until(31.9);
  EXPECT_EQ(h.times_of('\xF2', 1).size(), 1u);
  h.run_until(33);
  EXPECT_EQ(rounded(h.times_of('\xF2', 1)), (std::vector<double>{0, 32}));  // restart at 2 + 30
  EXPECT_TRUE(h.times_of('\xF4', 0).empty());  // the agent fell back itself: no notice
  rtc::RtcSession agent2(h.net.now);
  h.signal(signal_answer, *agent2.accept_offer(h.last_offer(), h.net.now));
  h.run_until(34);
  h.relay_mode(false);
  h.run_until(120);
  EXPECT_EQ(h.times_of('\xF2', 1).size(), 2u);  // no second restart
}

TEST(PeerThread, StopCancelsTheRestartAndTheQueuedCandidates) {
  Harness h;
  h.start();
  h.pass();
  rtc::RtcSession agent(h.net.now);
  h.signal(signal_answer, *agent.accept_offer(h.last_offer(), h.net.now));
  h.run_until(1);
  h.relay_mode(false);
  h.run_until(5);
  h.signal(signal_candidate, R"({"candidate":"candidate:1 1 udp 1 198.51.100.9 5000 typ host"})");
  h.run_until(6);
  EXPECT_EQ(h.state.queued_candidates.size(), 1u);
  h.command(PeerCommand{PeerCommand::Stop});
  h.run_until(100);
  EXPECT_EQ(h.times_of('\xF2', 1).size(), 1u);
  EXPECT_TRUE(h.state.queued_candidates.empty());
}

TEST(PeerThread, TrickledCandidatesWaitForTheAnswerAndTheQueueIsBounded) {
  Harness h;
  h.start();
  h.pass();
  for (int i = 0; i < 65; ++i)
    h.signal(signal_candidate, R"({"candidate":"candidate:1 1 UDP 1 198.51.100.)" + std::to_string(i + 10) +
                                   R"( 5000 typ host","sdpMid":"0"})");
  h.signal(signal_candidate, R"({"candidate":"candidate:1 1 tcp 1 198.51.100.3 9 typ host"})");
  h.run_until(1);
  EXPECT_EQ(h.state.queued_candidates.size(), 64u);
  EXPECT_TRUE(h.net.logged("p2p: remote trickle 198.51.100.10 5000 typ host"));
  rtc::RtcSession agent(h.net.now);
  agent.add_local_candidate(rtc::CandidateType::Host, {0xC6336402, 50002}, {0xC6336402, 50002});
  const std::string answer = *agent.accept_offer(h.last_offer(), h.net.now);
  h.signal(signal_answer, answer);
  h.signal(signal_answer, answer);  // a second answer is ignored
  h.run_until(2);
  EXPECT_TRUE(h.state.queued_candidates.empty());
  std::lock_guard lock(h.stats->lock);
  EXPECT_EQ(h.stats->remote_candidates.size(), 65u);  // the answer's own and 64 trickled
  EXPECT_EQ(h.stats->offers, 1u);
}

TEST(PeerThread, RefusedAnswerClosesWithTheNotice) {
  Harness h;
  h.start();
  h.pass();
  h.signal(signal_answer, "v=0\r\nnot an answer\r\n");
  h.run_until(1);
  EXPECT_TRUE(h.net.logged("p2p: answer refused"));
  EXPECT_EQ(h.times_of('\xF4', 0).size(), 1u);
  EXPECT_FALSE(h.state.peer);
}

TEST(PeerThread, StunAnswersOnlyFromTheServerBecomeOneCandidate) {
  Harness h;
  const rtc::SocketAddr stun{0xC6336432, 19302};
  h.sys.stun = stun;
  h.start();
  h.pass();
  ASSERT_TRUE(h.state.peer);
  const rtc::SocketAddr sock = *h.state.peer->sockets[0]->local_address();
  auto response = [](const StunTxid& id, std::uint32_t ip, std::uint16_t port) {
    std::string r = {0x01, 0x01, 0x00, 0x0C, 0x21, 0x12, static_cast<char>(0xA4), 0x42};
    r.append(reinterpret_cast<const char*>(id.data()), 12);
    const std::uint16_t xp = port ^ 0x2112;
    const std::uint32_t xi = ip ^ 0x2112A442;
    r += std::string{0x00, 0x20, 0x00, 0x08, 0x00, 0x01, static_cast<char>(xp >> 8), static_cast<char>(xp & 0xFF),
                     static_cast<char>(xi >> 24), static_cast<char>(xi >> 16), static_cast<char>(xi >> 8),
                     static_cast<char>(xi)};
    return r;
  };
  const StunTxid id = h.state.peer->stun_txids[0];
  StunTxid wrong = id;
  wrong[0] ^= 1;
  h.net.deliver({0xC6336499, 19302}, sock, response(id, 0xCB007109, 41000));  // not the server
  h.net.deliver(stun, sock, response(wrong, 0xCB007109, 41000));            // not our transaction
  h.run_until(1);  // rounds at 0 and 0.4 s; the third is due at 1.2 s
  EXPECT_TRUE(h.times_of('\xF2', 3).empty());
  h.net.deliver(stun, sock, response(id, 0xCB007109, 41000));
  h.net.deliver(stun, sock, response(id, 0xCB00710A, 42000));  // a late second answer
  h.run_until(2);
  ASSERT_EQ(h.times_of('\xF2', 3).size(), 1u);
  std::string msg;
  for (const auto& r : *h.relayed)
    if (r.message[1] == 3) msg = r.message.substr(2);
  EXPECT_NE(msg.find(R"({"candidate":"candidate:)"), std::string::npos);
  EXPECT_NE(msg.find("203.0.113.9 41000 typ srflx raddr 192.0.2.1"), std::string::npos);
  EXPECT_NE(msg.find(R"("sdpMLineIndex":0,"sdpMid":"0"})"), std::string::npos);
  // Requests: two rounds before the answer, none after it.
  std::size_t requests = 0;
  for (const auto& s : h.net.sent)
    if (s.to == stun) ++requests;
  EXPECT_EQ(requests, 2u);
  {
    std::lock_guard lock(h.stats->lock);
    EXPECT_EQ(h.stats->local_srflx, 1u);
  }
  rtc::RtcSession agent(h.net.now);
  h.signal(signal_answer, *agent.accept_offer(h.last_offer(), h.net.now));
  h.run_until(3);
  EXPECT_EQ(h.times_of('\xF2', 3).size(), 2u);  // sent again after the answer
}

TEST(PeerThread, ShutdownEndsTheThread) {
  Harness h;
  h.start();
  h.pass();
  h.command(PeerCommand{PeerCommand::Shutdown});
  EXPECT_FALSE(peer_pass(h.state));
  EXPECT_FALSE(h.state.peer);
}

}  // namespace
}  // namespace vv::p2p
