// The peer thread: set-up, tear-down and the candidate queue; the stack's
// output pump with the chunk reassembly; the STUN rounds and the outside
// addresses; the commands; one pass of the loop; the thread and its start.
#include "p2p/peer_thread.h"

#include <algorithm>
#include <mutex>

#include "base/worker.h"
#include "p2p/signalling.h"
#include "rtc/candidate.h"

namespace vv::p2p {
namespace {

using namespace std::chrono_literals;

constexpr auto offer_interval = 8s;
// After a Start the offer goes out at about 0, 8, 16, 24 and 32 seconds; without an answer the
// peer is closed at 40.
constexpr std::uint32_t max_offers = 5;
constexpr auto restart_after = 30s;
constexpr auto idle_wait = 3600s;
constexpr auto stun_step = 400ms;
constexpr std::uint32_t stun_round_limit = 3;
constexpr std::size_t receive_buffer = 2048;
// Datagrams read from one socket in a pass: a flood still gets its
// acknowledgements, commands and timers in steps.
constexpr std::size_t max_reads_per_pass = 64;
constexpr char channel_label[] = "kx-media";

// The length is given because the second message ends in a zero byte, at which a plain literal
// would stop after one byte.
const std::string channel_open_message("\xF4\x01", 2);
const std::string give_up_message("\xF4\x00", 2);

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    out.push_back(l);
    pos = end + 1;
  }
  return out;
}

void record_remote(IceStats& stats, const rtc::Candidate& c) {
  std::pair<std::uint8_t, std::string> key{static_cast<std::uint8_t>(c.type), rtc::addr_text(c.addr)};
  if (stats.remote_candidates.size() < max_remote_candidates || stats.remote_candidates.count(key))
    stats.remote_candidates.insert(std::move(key));
}

// The caller holds stats.lock. Only the gain since the last call is added: with 120 sent and 100
// recorded, 20. The totals thus run on when one peer follows another.
void add_counter_gains(IceStats& stats, Peer& p) {
  stats.packets_sent += p.sent - p.sent_recorded;
  stats.packets_received += p.received - p.received_recorded;
  p.sent_recorded = p.sent;
  p.received_recorded = p.received;
}

// The stack names the source address, and the socket bound to it must send, or the datagram would
// leave from another one. With no such socket it is dropped.
void send_datagram(Peer& p, const rtc::Datagram& d) {
  for (auto& sock : p.sockets) {
    const auto own = sock->local_address();
    if (!own || *own != d.source) continue;
    if (sock->send_to(d.destination, d.bytes)) p.sent += 1;
    return;
  }
}

// Repeats the stored text of the pending offer, not a new one, so an answer to any copy fits.
void send_offer(PeerThreadState& s) {
  s.relay(encode_signal(signal_offer, s.peer->offer_sdp));
  std::lock_guard lock(s.stats->lock);
  s.stats->offers += 1;
}

}  // namespace

// The state keeps a plain pointer to system, which must outlive it. The waker is put in place
// here, before a thread runs.
PeerThreadState make_peer_state(const PeerHandle& handle, RelaySender relay, std::shared_ptr<IceStats> stats,
                                PeerSettings settings, PeerSystem& system) {
  PeerThreadState s;
  s.commands = handle.commands;
  s.relay = std::move(relay);
  s.inbox = handle.inbox;
  s.direct = handle.direct;
  s.stats = std::move(stats);
  s.settings = std::move(settings);
  s.system = &system;
  s.last_stats = system.now();
  s.buffer.resize(receive_buffer);
  std::lock_guard lock(handle.waker->lock);
  handle.waker->wake = system.waker();
  return s;
}

void setup_peer(PeerThreadState& s) {
  if (s.settings.no_p2p || s.peer) return;
  PeerSystem& sys = *s.system;
  s.offer_count += 1;
  const Instant now = sys.now();
  Peer p;
  p.session = std::make_unique<rtc::RtcSession>(now);
  if (!p.session->ok()) {
    sys.log("p2p: no local address");
    return;
  }
  // An address that cannot be bound, read back or added as a candidate is skipped; its socket
  // closes as sock goes out of scope.
  for (std::uint32_t ip : sys.host_addresses()) {
    auto sock = sys.bind_udp(ip);
    if (!sock) continue;
    const auto local = sock->local_address();
    if (!local) continue;
    if (!p.session->add_local_candidate(rtc::CandidateType::Host, *local, *local)) continue;
    p.sockets.push_back(std::move(sock));
  }
  if (p.sockets.empty()) {
    sys.log("p2p: no local address");
    return;
  }
  p.session->add_channel(channel_label);
  auto [pending, sdp] = p.session->create_offer();
  // Sent before the STUN name is resolved, which can block for a while; outside addresses follow
  // later as separate candidates.
  s.relay(encode_signal(signal_offer, sdp));
  {
    std::lock_guard lock(s.stats->lock);
    s.stats->offers += 1;
    s.stats->local_host = std::max<std::uint64_t>(s.stats->local_host, p.sockets.size());
  }
  sys.log("p2p: offer sent (" + std::to_string(p.sockets.size()) + " sockets)");
  for (auto line : lines_of(sdp))
    if (line.rfind("a=candidate", 0) == 0) sys.log("p2p: local " + std::string(line));
  p.stun_server = sys.resolve_stun();
  // stun_txids and outside_known run parallel to sockets: the same index means the same socket, so
  // sockets must not be added or removed later.
  for (std::size_t i = 0; i < p.sockets.size(); ++i) p.stun_txids.push_back(sys.stun_transaction_id(i));
  p.outside_known.assign(p.sockets.size(), false);
  // sdp is moved away below, so everything that reads it comes first.
  p.mid = offer_mid(sdp);
  p.pending_offer = pending;
  p.offer_sdp = std::move(sdp);
  p.offer_time = now;
  p.next_stun = now;
  s.peer = std::move(p);
  s.poll_at.reset();
}

// Also runs without a peer: the direct flag, the timer and the half-built message are cleared all
// the same, but nothing is relayed. notify tells the agent that this side gave up. Queued
// candidates stay; Stop drops them itself.
void close_peer(PeerThreadState& s, bool notify) {
  const bool existed = s.peer.has_value();
  if (existed) {
    std::lock_guard lock(s.stats->lock);
    // The counters die with the peer, so the gain since the last statistics is added first.
    add_counter_gains(*s.stats, *s.peer);
  }
  s.peer.reset();
  s.poll_at.reset();
  s.quiet = false;
  if (existed && notify) s.relay(give_up_message);
  s.direct->store(false);
  reset_reassembly(s.reassembly);
}

void bounded_queue_push(PeerThreadState& s, std::string candidate) {
  // Candidates can come before the answer; they wait, up to the limit, until handle_answer runs
  // them through here again.
  if (!s.peer || s.peer->pending_offer) {
    if (s.queued_candidates.size() < max_queued_candidates) s.queued_candidates.push_back(std::move(candidate));
    return;
  }
  const auto c = rtc::parse_candidate(candidate);
  if (!c) return;
  {
    std::lock_guard lock(s.stats->lock);
    record_remote(*s.stats, *c);
  }
  s.peer->session->add_remote_candidate(candidate, s.system->now());
}

// Empties the stack of output. It ends with Poll when the stack asks for its next timer, or with
// Close on a lost connection, a closed channel or an error. It does not close the peer itself: the
// caller must do so on Close and not touch the peer after.
PumpVerdict pump_output(PeerThreadState& s) {
  Peer& p = *s.peer;
  PeerSystem& sys = *s.system;
  for (;;) {
    rtc::RtcOutput o = p.session->poll_output();
    switch (o.kind) {
      case rtc::RtcOutput::Transmit:
        send_datagram(p, o.datagram);
        break;
      case rtc::RtcOutput::IceChange: {
        {
          std::lock_guard lock(s.stats->lock);
          s.stats->state = static_cast<std::uint8_t>(o.ice);
        }
        sys.log(std::string("p2p: ice ") + rtc::ice_state_name(o.ice) + " (udp sent " + std::to_string(p.sent) +
                ", received " + std::to_string(p.received) + ")");
        if (o.ice == rtc::IceState::Disconnected) return PumpVerdict::Close;
        break;
      }
      case rtc::RtcOutput::ChannelOpen: {
        {
          std::lock_guard lock(s.stats->lock);
          s.stats->channel_open = true;
        }
        sys.log("p2p: channel open");
        s.relay(channel_open_message);
        break;
      }
      case rtc::RtcOutput::ChannelData: {
        if (!s.direct->load()) break;  // pictures still come over the relay
        if (auto m = reassemble_chunk(s.reassembly, o.data)) (void)push_direct_message(*s.inbox, std::move(*m));
        break;
      }
      case rtc::RtcOutput::ChannelClosed:
        sys.log("p2p: channel closed");
        return PumpVerdict::Close;
      case rtc::RtcOutput::Error:
        sys.log("p2p: stack error: " + o.data);
        return PumpVerdict::Close;
      case rtc::RtcOutput::Timeout:
        s.poll_at = o.at;
        return PumpVerdict::Poll;
    }
  }
}

namespace {

void handle_answer(PeerThreadState& s, const std::string& text) {
  // An offer sent several times can bring several answers; the first clears pending_offer and the
  // others end here.
  if (!s.peer || !s.peer->pending_offer) return;
  PeerSystem& sys = *s.system;
  const rtc::PendingOffer offer = *s.peer->pending_offer;
  s.peer->pending_offer.reset();
  if (!s.peer->session->accept_answer(offer, text, sys.now())) {
    sys.log("p2p: answer refused");
    close_peer(s, true);
    return;
  }
  sys.log("p2p: answer accepted");
  const auto lines = lines_of(text);
  {
    std::lock_guard lock(s.stats->lock);
    s.stats->answered = true;
    for (auto line : lines)
      if (line.rfind("a=", 0) == 0)
        if (auto c = rtc::parse_candidate(line.substr(2))) record_remote(*s.stats, *c);
  }
  // These went out once when they were found; the agent gets them again now that it has answered.
  for (const auto& m : s.peer->srflx_sent) s.relay(m);
  for (auto line : lines)
    if (line.rfind("a=candidate", 0) == 0) sys.log("p2p: remote " + std::string(line));
  // Swapped out first, because bounded_queue_push may write to the same queue. pending_offer is
  // clear by now, so they go to the session.
  std::deque<std::string> queued;
  queued.swap(s.queued_candidates);
  for (auto& c : queued) {
    if (!s.peer) break;
    bounded_queue_push(s, std::move(c));
  }
}

// False on Shutdown.
bool handle_command(PeerThreadState& s, PeerCommand c) {
  PeerSystem& sys = *s.system;
  switch (c.kind) {
    case PeerCommand::Start:
      // A fresh Start has all five offers ahead and cancels a planned restart. A peer already
      // there is kept.
      s.offer_count = 0;
      s.restart_deadline.reset();
      setup_peer(s);
      break;
    case PeerCommand::Signal:
      if (c.signal_kind == signal_answer) {
        handle_answer(s, c.text);
      } else if (c.signal_kind == signal_candidate) {
        if (auto cand = trickle_candidate(c.text)) {
          sys.log("p2p: remote trickle " + trickle_log_words(*cand));
          bounded_queue_push(s, std::move(*cand));
        }
      }
      break;
    case PeerCommand::RelayMode:
      // Nothing to do when direct is true: send_relay_mode has already set the flag that
      // pump_output reads.
      if (!c.direct) {
        const bool existed = s.peer.has_value();
        close_peer(s, false);
        // One new try, 30 seconds later, and only when the first offer was never repeated. The
        // restart raises offer_count to 2, so a second switch to the relay plans none.
        if (existed && s.offer_count <= 1 && !s.settings.no_p2p) s.restart_deadline = sys.now() + restart_after;
      }
      break;
    case PeerCommand::Stop:
      close_peer(s, false);
      s.queued_candidates.clear();
      s.restart_deadline.reset();
      break;
    case PeerCommand::Shutdown:
      close_peer(s, false);
      return false;
  }
  return true;
}

// With a server known, rounds go out at about 0, 400 and 1200 milliseconds: the pause is 400 after
// the first, 800 after the second. A socket keeps its transaction id over the rounds, so a late
// answer to an earlier one still counts.
void stun_round(PeerThreadState& s, Instant now) {
  Peer& p = *s.peer;
  if (!p.stun_server || p.stun_rounds >= stun_round_limit || now < p.next_stun) return;
  for (std::size_t i = 0; i < p.sockets.size(); ++i)
    if (!p.outside_known[i]) (void)p.sockets[i]->send_to(*p.stun_server, encode_stun_binding(p.stun_txids[i]));
  p.stun_rounds += 1;
  p.next_stun = now + stun_step * p.stun_rounds;
}

void trickle_outside(PeerThreadState& s, const std::vector<std::pair<std::size_t, rtc::SocketAddr>>& found) {
  for (const auto& [i, outside] : found) {
    if (!s.peer) return;
    Peer& p = *s.peer;
    const auto base = p.sockets[i]->local_address();
    if (!base || p.outside_known[i]) continue;
    // Set before the candidate is tried, so repeated answers are skipped and later rounds leave
    // this socket out, even if the session refuses the address.
    p.outside_known[i] = true;
    const auto text = p.session->add_local_candidate(rtc::CandidateType::ServerReflexive, outside, *base);
    if (!text) continue;
    s.system->log("p2p: srflx candidate sent");
    std::string m = srflx_candidate_message(*text, p.mid);
    p.srflx_sent.push_back(m);
    s.relay(std::move(m));
    std::lock_guard lock(s.stats->lock);
    s.stats->local_srflx = std::max<std::uint64_t>(s.stats->local_srflx, p.srflx_sent.size());
  }
}

// The earliest of the stack's timer, the offer's resend, the next STUN round
// and the statistics; datagrams and commands end the wait before it.
Instant next_deadline(const PeerThreadState& s) {
  const Peer& p = *s.peer;
  // The statistics keep the wait to about a second. A time already past is fine: the wait then
  // returns at once.
  Instant at = s.last_stats + 1s;
  if (s.poll_at) at = std::min(at, *s.poll_at);
  if (p.pending_offer) at = std::min(at, p.offer_time + offer_interval);
  if (p.stun_server && p.stun_rounds < stun_round_limit) at = std::min(at, p.next_stun);
  return at;
}

// Steps 2 to 8 of a pass with a peer; false when the peer was closed.
bool drive_peer(PeerThreadState& s) {
  std::vector<char>& buffer = s.buffer;
  PeerSystem& sys = *s.system;
  Instant now = sys.now();
  if (s.peer->pending_offer && now - s.peer->offer_time >= offer_interval) {
    if (s.offer_count >= max_offers) {
      sys.log("p2p: no answer, staying on the relay");
      close_peer(s, true);
      return false;
    }
    s.offer_count += 1;
    s.peer->offer_time = now;
    send_offer(s);
  }
  if (pump_output(s) == PumpVerdict::Close) {
    close_peer(s, true);
    return false;
  }
  stun_round(s, now);
  std::vector<std::pair<std::size_t, rtc::SocketAddr>> outside;
  // A picture comes as a burst of datagrams: read them all before answering,
  // so the last piece is not kept waiting behind acknowledgement sends (each
  // a server round trip under Wine) and the message reaches the inbox first.
  s.peer->session->hold_sctp_output(true);
  bool more_waiting = false;
  // After a wait that ran out (a timer's turn) a read could only find nothing:
  // under Wine that is a server round trip per socket, once per timer.
  const std::size_t sockets_to_read = s.quiet ? 0 : s.peer->sockets.size();
  s.quiet = false;
  for (std::size_t i = 0; i < sockets_to_read; ++i) {
    for (std::size_t reads = 0;; ++reads) {
      // The rest waits in the socket: more_waiting skips the wait below, so peer_pass takes
      // commands and comes straight back to reading.
      if (reads == max_reads_per_pass) {
        more_waiting = true;
        break;
      }
      auto got = s.peer->sockets[i]->receive(buffer.data(), buffer.size());
      if (!got) break;
      const std::string_view d(buffer.data(), got->second);
      Peer& p = *s.peer;
      // Only the STUN server's own answers name our outside address.
      if (p.stun_server && got->first == *p.stun_server) {
        // The id must be this socket's own. Anything else from the server's address goes on to the
        // session like other datagrams.
        if (auto a = read_binding_response(d, p.stun_txids[i])) {
          outside.emplace_back(i, *a);
          continue;
        }
      }
      const auto own = p.sockets[i]->local_address();
      if (!own) continue;
      if (p.session->handle_datagram(sys.now(), got->first, *own, d)) {
        // Only datagrams the session took are counted. Pumping after each one moves finished
        // messages to the inbox while SCTP output is still held.
        p.received += 1;
        if (pump_output(s) == PumpVerdict::Close) {
          close_peer(s, true);
          return false;
        }
      }
    }
  }
  s.peer->session->hold_sctp_output(false);
  if (pump_output(s) == PumpVerdict::Close) {
    close_peer(s, true);
    return false;
  }
  trickle_outside(s, outside);
  if (!s.peer) return false;
  now = sys.now();
  if (s.poll_at && now >= *s.poll_at) {
    s.peer->session->handle_timeout(now);
    s.poll_at.reset();
    // What the timers made goes out now, and the wait follows at once: the
    // sockets were last read empty (above, or before a wait that ran out),
    // so a datagram since then ends it.
    if (pump_output(s) == PumpVerdict::Close) {
      close_peer(s, true);
      return false;
    }
  }
  // quiet is true only after a wait that ran out with nothing received, and makes the next pass
  // skip its reads. With more_waiting it stays false.
  if (!more_waiting) s.quiet = !sys.wait_datagrams(next_deadline(s));
  return true;
}

}  // namespace

// One round: commands, restart, peer, statistics. With a peer the commands are only looked at,
// because the waiting is done in drive_peer, which the waker ends; without one the thread sleeps
// on the command channel until a command comes or the restart is due. False ends the thread.
bool peer_pass(PeerThreadState& s) {
  PeerSystem& sys = *s.system;
  std::optional<PeerCommand> first;
  if (s.peer) {
    first = s.commands->try_recv();
  } else {
    const Instant now = sys.now();
    Instant deadline = now + idle_wait;
    if (s.restart_deadline) deadline = std::min(deadline, *s.restart_deadline);
    first = sys.wait_command(*s.commands, deadline);
  }
  for (auto c = std::move(first); c; c = s.commands->try_recv())
    if (!handle_command(s, std::move(*c))) return false;
  // Only this thread still holds the channel: nobody can send again.
  if (s.commands.use_count() <= 1) {
    close_peer(s, false);
    return false;
  }
  if (!s.peer && s.restart_deadline && sys.now() >= *s.restart_deadline) {
    s.restart_deadline.reset();
    setup_peer(s);
  }
  if (s.peer) (void)drive_peer(s);
  const Instant now = sys.now();
  if (now - s.last_stats >= 1s) {
    std::lock_guard lock(s.stats->lock);
    if (s.peer) add_counter_gains(*s.stats, *s.peer);
    s.last_stats = now;
  }
  return true;
}

void peer_thread(PeerThreadState s) {
  while (peer_pass(s)) {
  }
}

bool start_peer_thread(const PeerHandle& handle, RelaySender relay, std::shared_ptr<IceStats> stats) {
  const PeerSettings settings = read_peer_settings();
  auto system = make_system_peer_env(settings);
  PeerThreadState s = make_peer_state(handle, std::move(relay), std::move(stats), settings, *system);
  // Set before the thread exists, so no command sent right after is dropped.
  handle.running->store(true);
  // State and system travel together, as the state points to the system. Moving the unique_ptr
  // does not move the object, so the pointer stays good.
  const bool started = start_detached("", [s = std::move(s), system = std::move(system), running = handle.running]() mutable {
                         peer_thread(std::move(s));
                         running->store(false);
                       }).ok();
  // Nobody would take the commands now, so post has to drop them.
  if (!started) handle.running->store(false);
  return started;
}

}  // namespace vv::p2p
