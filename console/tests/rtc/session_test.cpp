// Two whole sessions, offerer and answerer, on a simulated network: ICE,
// DTLS (with its cookie and certificate checks) and SCTP with the channel
// protocol, all on one injected clock.
#include <gtest/gtest.h>

#include "rtc/rtc_session.h"
#include "rtc/sdp.h"

namespace vv::rtc {
namespace {

using namespace std::chrono_literals;

const SocketAddr console_addr{0xC0000201, 40001};
const SocketAddr agent_addr{0xC6336402, 50002};

struct Side {
  RtcSession s;
  SocketAddr addr;
  std::vector<RtcOutput> events;
  Instant wake{};
  Side(Instant now, SocketAddr a) : s(now), addr(a) {}
};

struct Pair {
  Instant now = std::chrono::steady_clock::now();
  Side console{now, console_addr};
  Side agent{now, agent_addr};
  std::size_t datagrams = 0;

  bool open(const std::function<std::string(std::string)>& edit_answer = nullptr) {
    if (!console.s.ok() || !agent.s.ok()) return false;
    console.s.add_local_candidate(CandidateType::Host, console_addr, console_addr);
    agent.s.add_local_candidate(CandidateType::Host, agent_addr, agent_addr);
    console.s.add_channel("kx-media");
    auto [pending, offer] = console.s.create_offer();
    auto answer = agent.s.accept_offer(offer, now);
    if (!answer) return false;
    std::string text = edit_answer ? edit_answer(*answer) : *answer;
    return console.s.accept_answer(pending, text, now);
  }

  void drain(Side& from, Side& to) {
    for (;;) {
      RtcOutput o = from.s.poll_output();
      if (o.kind == RtcOutput::Timeout) {
        from.wake = o.at;
        return;
      }
      if (o.kind == RtcOutput::Transmit) {
        ASSERT_EQ(o.datagram.source, from.addr);
        if (o.datagram.destination == to.addr) {
          ++datagrams;
          to.s.handle_datagram(now, o.datagram.source, o.datagram.destination, o.datagram.bytes);
        }
      } else {
        from.events.push_back(std::move(o));
      }
    }
  }

  void run_for(std::chrono::milliseconds span) {
    const Instant end = now + span;
    while (now < end) {
      if (now >= console.wake) console.s.handle_timeout(now);
      if (now >= agent.wake) agent.s.handle_timeout(now);
      for (int i = 0; i < 3; ++i) {
        drain(console, agent);
        drain(agent, console);
      }
      now += 1ms;
    }
  }

  // Opened and run until the channel is up; the channel as the agent sees it.
  std::optional<std::uint16_t> open_channel() {
    if (!open()) return std::nullopt;
    run_for(std::chrono::seconds(3));
    return agent_channel();
  }

  // The channel as the agent sees it, once open.
  std::optional<std::uint16_t> agent_channel() const {
    for (const auto& e : agent.events)
      if (e.kind == RtcOutput::ChannelOpen) return e.channel;
    return std::nullopt;
  }

  // What the agent has to send now, taken without delivering it.
  std::vector<Datagram> agent_flight() {
    std::vector<Datagram> flight;
    for (RtcOutput o = agent.s.poll_output(); o.kind != RtcOutput::Timeout; o = agent.s.poll_output())
      if (o.kind == RtcOutput::Transmit) flight.push_back(std::move(o.datagram));
    return flight;
  }

  static bool has(const Side& side, RtcOutput::Kind k) {
    for (const auto& e : side.events)
      if (e.kind == k) return true;
    return false;
  }
};

TEST(RtcSession, ChannelOpensAndCarriesMessagesToTheConsole) {
  Pair p;
  ASSERT_TRUE(p.open());
  p.run_for(3s);
  ASSERT_TRUE(Pair::has(p.console, RtcOutput::ChannelOpen));
  ASSERT_TRUE(Pair::has(p.agent, RtcOutput::ChannelOpen));
  std::uint16_t channel = 0;
  for (const auto& e : p.agent.events)
    if (e.kind == RtcOutput::ChannelOpen) {
      EXPECT_EQ(e.data, "kx-media");
      channel = e.channel;
    }
  std::vector<IceState> states;
  for (const auto& e : p.console.events)
    if (e.kind == RtcOutput::IceChange) states.push_back(e.ice);
  EXPECT_EQ(states, (std::vector<IceState>{IceState::Checking, IceState::Connected, IceState::Completed}));

  std::string big(16397, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13);
  ASSERT_TRUE(p.agent.s.send(channel, "first"));
  ASSERT_TRUE(p.agent.s.send(channel, big));
  ASSERT_TRUE(p.agent.s.send(channel, std::string(65536, 'y')));
  p.run_for(1s);
  std::vector<std::string> got;
  for (const auto& e : p.console.events)
    if (e.kind == RtcOutput::ChannelData) got.push_back(e.data);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "first");
  EXPECT_EQ(got[1], big);
  EXPECT_EQ(got[2].size(), 65536u);
  EXPECT_FALSE(Pair::has(p.console, RtcOutput::Error));
}

// The console reads a burst of datagrams with its SCTP output held: nothing
// may go out until it lets go, and then the acknowledgements must, or the
// sender stalls on its window.
TEST(RtcSession, AcknowledgementsHeldDuringABurstGoOutWhenReleased) {
  Pair p;
  const auto channel = p.open_channel();
  ASSERT_TRUE(channel);
  const std::string picture(20000, 'z');
  ASSERT_TRUE(p.agent.s.send(*channel, picture));
  const std::vector<Datagram> flight = p.agent_flight();
  ASSERT_GE(flight.size(), 2u);  // more than one packet before the first acknowledgement

  auto console_transmits = [&] {
    std::vector<Datagram> out;
    for (RtcOutput o = p.console.s.poll_output(); o.kind != RtcOutput::Timeout; o = p.console.s.poll_output()) {
      if (o.kind == RtcOutput::Transmit) out.push_back(std::move(o.datagram));
      else p.console.events.push_back(std::move(o));
    }
    return out;
  };
  p.console.s.hold_sctp_output(true);
  for (const auto& d : flight) ASSERT_TRUE(p.console.s.handle_datagram(p.now, d.source, d.destination, d.bytes));
  EXPECT_TRUE(console_transmits().empty());
  p.console.s.hold_sctp_output(false);
  const auto acks = console_transmits();
  ASSERT_FALSE(acks.empty());
  for (const auto& d : acks) p.agent.s.handle_datagram(p.now, d.source, d.destination, d.bytes);

  // Acknowledged at once, the rest of the picture comes well before any retransmission timer.
  p.run_for(50ms);
  std::vector<std::string> got;
  for (const auto& e : p.console.events)
    if (e.kind == RtcOutput::ChannelData) got.push_back(e.data);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], picture);
}

// A lone packet is acknowledged by the delayed-acknowledgement timer: the
// session must still be called in time for it, so a picture's odd last
// packet never holds the sender's window for long.
TEST(RtcSession, ALonePacketIsAcknowledgedTwentyMillisecondsLater) {
  Pair p;
  const auto channel = p.open_channel();
  ASSERT_TRUE(channel);
  ASSERT_TRUE(p.agent.s.send(*channel, "one"));
  const std::vector<Datagram> flight = p.agent_flight();
  ASSERT_EQ(flight.size(), 1u);
  const Instant arrived = p.now;
  ASSERT_TRUE(p.console.s.handle_datagram(p.now, flight[0].source, flight[0].destination, flight[0].bytes));
  // Called only when it asks to be, as the peer thread does.
  std::optional<Instant> acked;
  for (int ms = 0; ms < 100 && !acked; ++ms, p.now += 1ms) {
    if (ms > 0 && p.now >= p.console.wake) p.console.s.handle_timeout(p.now);
    for (RtcOutput o = p.console.s.poll_output();; o = p.console.s.poll_output()) {
      if (o.kind == RtcOutput::Timeout) {
        p.console.wake = o.at;
        break;
      }
      const auto first = o.kind == RtcOutput::Transmit && !o.datagram.bytes.empty() ? o.datagram.bytes[0] : 0;
      if (first >= 20 && first <= 63 && !acked) acked = p.now;  // a DTLS record: the SCTP answer
    }
  }
  ASSERT_TRUE(acked);
  EXPECT_GE(*acked - arrived, 19ms);
  EXPECT_LE(*acked - arrived, 22ms);
}

TEST(RtcSession, ACertificateThatDoesNotMatchTheAnswerNeverOpensTheChannel) {
  Pair p;
  ASSERT_TRUE(p.open([](std::string answer) {
    const auto at = answer.find("a=fingerprint:sha-256 ") + 22;
    answer[at] = answer[at] == 'A' ? 'B' : 'A';
    return answer;
  }));
  p.run_for(5s);
  EXPECT_TRUE(Pair::has(p.console, RtcOutput::Error));
  EXPECT_FALSE(Pair::has(p.console, RtcOutput::ChannelOpen));
  EXPECT_FALSE(Pair::has(p.agent, RtcOutput::ChannelOpen));
}

TEST(RtcSession, AnswerIsTakenOnceAndOnlyForItsOffer) {
  Pair p;
  ASSERT_TRUE(p.console.s.ok());
  auto [pending, offer] = p.console.s.create_offer();
  auto answer = p.agent.s.accept_offer(offer, p.now);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(p.console.s.accept_answer(PendingOffer{pending.session_id + 1}, *answer, p.now));
  EXPECT_FALSE(p.console.s.accept_answer(pending, "v=0\r\n", p.now));
  EXPECT_TRUE(p.console.s.accept_answer(pending, *answer, p.now));
  EXPECT_FALSE(p.console.s.accept_answer(pending, *answer, p.now));
  EXPECT_NE(offer.find("a=setup:actpass"), std::string::npos);
  EXPECT_NE(answer->find("a=setup:active"), std::string::npos);
}

}  // namespace
}  // namespace vv::rtc
