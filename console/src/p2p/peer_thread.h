#pragma once
// The peer thread of a session: at most one direct-connection attempt at a
// time, built when the agent says a direct path is possible, offered over the
// relay, resent while unanswered, fed the answer and trickled candidates,
// driven through the WebRTC stack, and torn down or restarted by the rules of
// the relay mode. Complete data-channel messages go into the direct inbox.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "p2p/chunk_reassembly.h"
#include "p2p/peer_handle.h"
#include "p2p/peer_system.h"
#include "rtc/rtc_session.h"

namespace vv::p2p {

constexpr std::size_t max_queued_candidates = 64;
constexpr std::size_t max_remote_candidates = 128;

struct Peer {
  std::optional<rtc::PendingOffer> pending_offer;
  std::uint64_t sent = 0, received = 0;
  std::uint64_t sent_recorded = 0, received_recorded = 0;
  Instant offer_time{};
  std::unique_ptr<rtc::RtcSession> session;
  // STUN, per socket in socket order, then for the peer.
  std::vector<StunTxid> stun_txids;
  std::vector<bool> outside_known;
  Instant next_stun{};
  std::optional<rtc::SocketAddr> stun_server;
  std::uint32_t stun_rounds = 0;
  std::vector<std::unique_ptr<UdpSocket>> sockets;
  std::string offer_sdp;
  std::string mid;
  std::vector<std::string> srflx_sent;
};

struct PeerThreadState {
  SharedChannel<PeerCommand> commands;
  std::deque<std::string> queued_candidates;
  RelaySender relay;
  std::optional<Instant> restart_deadline;
  Instant last_stats{};
  ReassemblyState reassembly;
  std::optional<Peer> peer;
  std::shared_ptr<DirectInbox> inbox;
  std::shared_ptr<std::atomic<bool>> direct;
  std::shared_ptr<IceStats> stats;
  std::uint32_t offer_count = 0;
  PeerSettings settings;
  PeerSystem* system = nullptr;
  std::optional<Instant> poll_at;  // when the stack asked to be called again
  bool quiet = false;              // the last wait ran out: the sockets have nothing
  std::vector<char> buffer;        // one received datagram
};

// The state for a session's handle; the system is borrowed for the thread's life.
PeerThreadState make_peer_state(const PeerHandle& handle, RelaySender relay, std::shared_ptr<IceStats> stats,
                                PeerSettings settings, PeerSystem& system);

// One pass of the thread's loop; false when the thread is to end.
bool peer_pass(PeerThreadState& s);
// The thread body: passes until Shutdown or until no sender is left.
void peer_thread(PeerThreadState s);

// Starts the session's peer thread on the system's own clock and network.
bool start_peer_thread(const PeerHandle& handle, RelaySender relay, std::shared_ptr<IceStats> stats);

void setup_peer(PeerThreadState& s);
void close_peer(PeerThreadState& s, bool notify);
void bounded_queue_push(PeerThreadState& s, std::string candidate);

enum class PumpVerdict : std::uint8_t { Poll, Close };
// Moves the stack's output out: datagrams to the sockets, events to the log,
// the statistics and the inbox.
PumpVerdict pump_output(PeerThreadState& s);

}  // namespace vv::p2p
