#pragma once
// A full ICE agent for one data stream with one component, sans I/O: it is fed
// STUN datagrams and timeouts at given instants and hands out the datagrams to
// send, its state changes and the pair chosen for the data. Controlling by
// default, with role conflicts resolved by the tie-breaker; connectivity
// checks with MESSAGE-INTEGRITY and FINGERPRINT, peer-reflexive candidates,
// regular nomination and consent freshness.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/candidate.h"
#include "rtc/stun_message.h"

namespace vv::rtc {

using Instant = std::chrono::steady_clock::time_point;
using RandomFn = std::function<void(std::uint8_t* out, std::size_t n)>;

enum class IceState : std::uint8_t { New = 0, Checking = 1, Connected = 2, Completed = 3, Disconnected = 4 };
const char* ice_state_name(IceState s);

struct Datagram {
  SocketAddr source;
  SocketAddr destination;
  std::string bytes;
};

struct LocalCandidate {
  Candidate candidate;
  SocketAddr base;
};

struct IceConfig {
  bool controlling = true;
  std::string ufrag;
  std::string pwd;
};

class IceAgent {
 public:
  IceAgent(IceConfig config, Instant now, HmacSha1 hmac, RandomFn random);

  // Host candidates are bases of their own; a server-reflexive one names its
  // host base. False when refused (unknown base, duplicate, too many).
  bool add_local(CandidateType type, SocketAddr addr, SocketAddr base);
  const std::vector<LocalCandidate>& local_candidates() const { return locals_; }
  const IceConfig& config() const { return config_; }
  // The answering side takes the controlled role before checks begin.
  void set_controlling(bool controlling) { config_.controlling = controlling; }

  // The remote side's credentials: checks start with the next timeout.
  void set_remote_credentials(std::string ufrag, std::string pwd, Instant now);
  bool add_remote(const Candidate& c, Instant now);

  // A STUN datagram for this agent; false when it is not one (the caller
  // passes it on or drops it).
  bool handle_stun(Instant now, const SocketAddr& source, const SocketAddr& destination, std::string_view bytes);
  void handle_timeout(Instant now);

  std::optional<Datagram> poll_transmit();
  std::optional<IceState> poll_state();
  std::optional<Instant> next_timeout() const;

  IceState state() const { return state_; }
  // (local base, remote address) of the nominated pair.
  std::optional<std::pair<SocketAddr, SocketAddr>> selected() const;
  // A source address the agent has checked or been checked from.
  bool known_remote(const SocketAddr& a) const;

 private:
  enum class PairState : std::uint8_t { Waiting, InProgress, Succeeded, Failed };
  struct Pair {
    SocketAddr local;   // a host base
    SocketAddr remote;
    std::uint32_t local_priority = 0;   // sent as PRIORITY (peer-reflexive preference)
    std::uint32_t remote_priority = 0;
    PairState state = PairState::Waiting;
    TransactionId txid{};
    bool in_flight = false;
    int attempts = 0;
    Instant next_send{};
    bool use_candidate = false;      // this transaction nominates
    bool remote_nominated = false;   // controlled: the peer asked for it
  };

  std::uint64_t priority_of(const Pair& p) const;
  Pair* find_pair(const SocketAddr& local, const SocketAddr& remote);
  Pair* pair_for(const SocketAddr& local, const SocketAddr& remote, std::uint32_t remote_priority, Instant now);
  void send_check(Pair& p, Instant now, bool fresh);
  void answer_request(const StunMessage& m, const SocketAddr& src, const SocketAddr& dst, Instant now);
  void take_response(const StunMessage& m, const SocketAddr& src, const SocketAddr& dst, Instant now);
  void select(Pair& p, Instant now);
  void set_state(IceState s);
  void maybe_nominate(Instant now);
  void update_completion();
  TransactionId new_txid();

  IceConfig config_;
  HmacSha1 hmac_;
  RandomFn random_;
  std::uint64_t tiebreaker_ = 0;
  std::vector<LocalCandidate> locals_;
  std::vector<Candidate> remotes_;
  std::string remote_ufrag_, remote_pwd_;
  bool started_ = false;
  Instant started_at_{};
  std::vector<Pair> pairs_;
  std::deque<std::size_t> triggered_;
  Instant next_check_{};
  std::optional<std::size_t> selected_;
  bool nominating_ = false;
  std::optional<Instant> first_valid_;
  Instant last_pair_added_{};
  // Consent freshness on the selected pair.
  Instant next_consent_{};
  Instant consent_until_{};
  std::optional<TransactionId> consent_txid_;
  IceState state_ = IceState::New;
  std::deque<IceState> state_changes_;
  std::deque<Datagram> out_;
};

}  // namespace vv::rtc
