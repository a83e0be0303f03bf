// ICE agent: candidates and pairs, the check scheduler (pacing, retransmits,
// nomination, consent), answering requests (integrity, role conflicts,
// peer-reflexive candidates) and taking responses.
#include "rtc/ice_agent.h"

#include <algorithm>

namespace vv::rtc {
namespace {

using namespace std::chrono_literals;

constexpr auto pacing = 50ms;
constexpr auto first_rto = 250ms;
constexpr auto max_rto = 1600ms;
// With the waits of send_check a check goes out at 0, 0.25, 0.75, 1.75, 3.35, 4.95 and 6.55 s, and
// is given up at 8.15 s.
constexpr int max_attempts = 7;
constexpr auto nomination_wait = 1s;
constexpr auto consent_timeout = 30s;
constexpr auto no_pair_timeout = 30s;
constexpr auto failed_grace = 10s;
constexpr std::size_t max_locals = 16;
constexpr std::size_t max_remotes = 64;
constexpr std::size_t max_pairs = 256;

}  // namespace

const char* ice_state_name(IceState s) {
  switch (s) {
    case IceState::New: return "New";
    case IceState::Checking: return "Checking";
    case IceState::Connected: return "Connected";
    case IceState::Completed: return "Completed";
    case IceState::Disconnected: return "Disconnected";
  }
  return "New";
}

IceAgent::IceAgent(IceConfig config, Instant now, HmacSha1 hmac, RandomFn random)
    : config_(std::move(config)), hmac_(hmac), random_(std::move(random)) {
  random_(reinterpret_cast<std::uint8_t*>(&tiebreaker_), sizeof tiebreaker_);
  next_check_ = now;
  last_pair_added_ = now;
}

TransactionId IceAgent::new_txid() {
  TransactionId t;
  random_(t.data(), t.size());
  return t;
}

// Checks leave from host bases, so a server-reflexive candidate is only recorded to be signalled
// and gets no pairs of its own. Its host base must have been added before it.
bool IceAgent::add_local(CandidateType type, SocketAddr addr, SocketAddr base) {
  if (locals_.size() >= max_locals) return false;
  if (type != CandidateType::Host && type != CandidateType::ServerReflexive) return false;
  if (type == CandidateType::Host) base = addr;
  const bool base_known = std::any_of(locals_.begin(), locals_.end(), [&](const LocalCandidate& l) {
    return l.candidate.type == CandidateType::Host && l.base == base;
  });
  if (type == CandidateType::ServerReflexive && !base_known) return false;
  if (type == CandidateType::Host && base_known) return false;
  for (const auto& l : locals_)
    if (l.candidate.type == type && l.candidate.addr == addr) return false;
  LocalCandidate l;
  l.base = base;
  l.candidate.type = type;
  l.candidate.addr = addr;
  // Earlier host addresses are preferred: the adapter order says which is the main one.
  l.candidate.priority = candidate_priority(type, static_cast<std::uint16_t>(65535 - locals_.size()));
  l.candidate.foundation = std::to_string((type == CandidateType::Host ? 1000u : 2000u) + (base.ip & 0xFFF));
  if (type != CandidateType::Host) l.candidate.related = base;
  locals_.push_back(l);
  // A new host base pairs with every remote candidate known so far.
  if (type == CandidateType::Host)
    for (const auto& r : remotes_) pair_for(base, r.addr, r.priority, last_pair_added_);
  return true;
}

// Only the first call starts the clocks. A later call replaces the credentials, and checks sent
// from then on are built with the new ones.
void IceAgent::set_remote_credentials(std::string ufrag, std::string pwd, Instant now) {
  remote_ufrag_ = std::move(ufrag);
  remote_pwd_ = std::move(pwd);
  if (!started_) {
    started_ = true;
    started_at_ = now;
    next_check_ = now;
  }
}

// Remotes are told apart by address alone. One already learned from an incoming check keeps its
// entry, so signalling it later returns false and adds no pair.
bool IceAgent::add_remote(const Candidate& c, Instant now) {
  for (const auto& r : remotes_)
    if (r.addr == c.addr) return false;
  if (remotes_.size() >= max_remotes) return false;
  remotes_.push_back(c);
  for (const auto& l : locals_)
    if (l.candidate.type == CandidateType::Host) pair_for(l.base, c.addr, c.priority, now);
  return true;
}

// The controlling side's priority goes first for both peers, so they rank the pairs alike. It is
// computed on demand because a role conflict can swap the roles while pairs exist.
std::uint64_t IceAgent::priority_of(const Pair& p) const {
  const std::uint32_t local = p.local_priority;
  return config_.controlling ? pair_priority(local, p.remote_priority) : pair_priority(p.remote_priority, local);
}

IceAgent::Pair* IceAgent::find_pair(const SocketAddr& local, const SocketAddr& remote) {
  for (auto& p : pairs_)
    if (p.local == local && p.remote == remote) return &p;
  return nullptr;
}

// Returns the existing pair or adds one; an existing pair keeps its first remote_priority. Null
// when the table is full or `local` is not a host base. Adding can move pairs_ in memory, so a
// Pair pointer taken earlier must not be used after this call.
IceAgent::Pair* IceAgent::pair_for(const SocketAddr& local, const SocketAddr& remote, std::uint32_t remote_priority,
                                   Instant now) {
  if (Pair* p = find_pair(local, remote)) return p;
  if (pairs_.size() >= max_pairs) return nullptr;
  const auto host = std::find_if(locals_.begin(), locals_.end(), [&](const LocalCandidate& l) {
    return l.candidate.type == CandidateType::Host && l.base == local;
  });
  if (host == locals_.end()) return nullptr;
  Pair p;
  p.local = local;
  p.remote = remote;
  // PRIORITY carries what a peer-reflexive candidate of this base would have.
  p.local_priority = (type_preference(CandidateType::PeerReflexive) << 24) | (host->candidate.priority & 0x00FFFFFF);
  p.remote_priority = remote_priority;
  pairs_.push_back(p);
  last_pair_added_ = now;
  return &pairs_.back();
}

// A fresh check gets a new transaction id and attempt count; a retransmission keeps its id, so an
// answer to any of the copies matches. The request is signed with the remote password, and
// take_response verifies the answer with the same one.
void IceAgent::send_check(Pair& p, Instant now, bool fresh) {
  if (fresh) {
    p.txid = new_txid();
    p.attempts = 0;
  }
  StunWriter w(stun::binding_request, p.txid);
  w.add(stun::username, remote_ufrag_ + ":" + config_.ufrag);
  w.add_u32(stun::priority, p.local_priority);
  w.add_u64(config_.controlling ? stun::ice_controlling : stun::ice_controlled, tiebreaker_);
  if (config_.controlling && p.use_candidate) w.add(stun::use_candidate, {});
  out_.push_back(Datagram{p.local, p.remote, w.finish(remote_pwd_, hmac_)});
  p.in_flight = true;
  p.attempts += 1;
  // attempts already counts this send, so the waits run 250, 500 and 1000 ms; the fourth would be
  // 2000 and is capped at 1600, as are the later ones.
  auto rto = first_rto * (1 << std::min(p.attempts - 1, 4));
  if (rto > max_rto) rto = max_rto;
  p.next_send = now + rto;
  if (state_ == IceState::New) set_state(IceState::Checking);
}

// Does all the timed work: retransmissions, one new check, nomination, then consent or the give-up
// test. Nothing runs before the remote credentials are set or after Disconnected.
void IceAgent::handle_timeout(Instant now) {
  if (!started_ || state_ == IceState::Disconnected) return;
  // Retransmissions, and the end of checks that got no answer.
  for (auto& p : pairs_) {
    if (!p.in_flight || now < p.next_send) continue;
    if (p.attempts >= max_attempts) {
      p.in_flight = false;
      if (p.state == PairState::InProgress) p.state = PairState::Failed;
      // A nomination without an answer is withdrawn, which lets maybe_nominate try again. The pair
      // keeps its Succeeded state, so it stays eligible.
      if (p.use_candidate) {
        p.use_candidate = false;
        nominating_ = false;
      }
      continue;
    }
    send_check(p, now, false);
  }
  // One new check per pacing interval: a triggered one first, else the best waiting pair.
  if (now >= next_check_) {
    std::optional<std::size_t> pick;
    while (!triggered_.empty() && !pick) {
      const std::size_t i = triggered_.front();
      triggered_.pop_front();
      // A queued pair whose check is already running is skipped, since that check's answer will
      // settle it.
      if (i < pairs_.size() && !pairs_[i].in_flight) pick = i;
    }
    if (!pick) {
      for (std::size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].state == PairState::Waiting && !pairs_[i].in_flight &&
            (!pick || priority_of(pairs_[i]) > priority_of(pairs_[*pick])))
          pick = i;
    }
    if (pick) {
      Pair& p = pairs_[*pick];
      // A pair that already succeeded keeps that state while it is checked again, so it stays
      // available for nomination.
      if (p.state != PairState::Succeeded) p.state = PairState::InProgress;
      send_check(p, now, true);
      // The pacing clock moves only when a check was sent, so a pair that turns up after a quiet
      // spell need not wait.
      next_check_ = now + pacing;
    }
  }
  maybe_nominate(now);
  // Consent freshness: a request every 4 to 6 s; 30 s without an answer ends it.
  if (selected_) {
    // The expiry test comes before the next request, so an expired path sends nothing more.
    if (now >= consent_until_) {
      set_state(IceState::Disconnected);
      return;
    }
    if (now >= next_consent_) {
      Pair& p = pairs_[*selected_];
      const TransactionId t = new_txid();
      // Each consent request replaces the id of the one before, so only an answer to the latest
      // request renews consent.
      consent_txid_ = t;
      StunWriter w(stun::binding_request, t);
      w.add(stun::username, remote_ufrag_ + ":" + config_.ufrag);
      w.add_u32(stun::priority, p.local_priority);
      w.add_u64(config_.controlling ? stun::ice_controlling : stun::ice_controlled, tiebreaker_);
      out_.push_back(Datagram{p.local, p.remote, w.finish(remote_pwd_, hmac_)});
      std::uint8_t jitter = 0;
      random_(&jitter, 1);
      // jitter spans 0 to 255, which scales to 0 to 2000 ms: 128 gives 1003 ms, so the next
      // request leaves after 5.003 s.
      next_consent_ = now + 4s + std::chrono::milliseconds(jitter * 2000 / 255);
    }
  } else {
    // A succeeded pair counts as busy because it may still be nominated. With every pair failed,
    // the agent waits out failed_grace from the last added pair, leaving time for late candidates;
    // no_pair_timeout ends the wait in any case.
    const bool busy = std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) {
      return p.state == PairState::Waiting || p.state == PairState::InProgress || p.state == PairState::Succeeded;
    });
    if ((!pairs_.empty() && !busy && now - last_pair_added_ >= failed_grace) || now - started_at_ >= no_pair_timeout)
      set_state(IceState::Disconnected);
  }
}

// Only the controlling side nominates, one pair at a time and until one is selected. The
// nomination is a second check on a pair that has already succeeded, this time with USE-CANDIDATE;
// take_response selects the pair when the answer comes.
void IceAgent::maybe_nominate(Instant now) {
  if (!config_.controlling || selected_ || nominating_) return;
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < pairs_.size(); ++i)
    if (pairs_[i].state == PairState::Succeeded && (!best || priority_of(pairs_[i]) > priority_of(pairs_[*best])))
      best = i;
  if (!best) return;
  if (!first_valid_) first_valid_ = now;
  // Wait a little for better pairs still being checked.
  const bool better_pending = std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
    return (p.state == PairState::Waiting || p.state == PairState::InProgress) && priority_of(p) > priority_of(pairs_[*best]);
  });
  // If the first pair succeeds at 2.0 s while a better one is unanswered, nomination waits until
  // 3.0 s at the latest.
  if (better_pending && now - *first_valid_ < nomination_wait) return;
  Pair& p = pairs_[*best];
  p.use_candidate = true;
  nominating_ = true;
  send_check(p, now, true);
}

// True means the bytes parsed as STUN, not that they were used: messages with a bad fingerprint,
// or arriving after Disconnected, are swallowed here.
bool IceAgent::handle_stun(Instant now, const SocketAddr& src, const SocketAddr& dst, std::string_view bytes) {
  auto m = parse_stun(bytes);
  if (!m) return false;
  if (state_ == IceState::Disconnected) return true;
  if (!fingerprint_ok(*m)) return true;
  if (m->type == stun::binding_request) answer_request(*m, src, dst, now);
  else if (m->type == stun::binding_success || m->type == stun::binding_error) take_response(*m, src, dst, now);
  return true;
}

// Answers a peer's check and turns it into a check of our own in the other direction. Requests and
// their answers are signed with the password of the side that receives the request, here
// config_.pwd.
void IceAgent::answer_request(const StunMessage& m, const SocketAddr& src, const SocketAddr& dst, Instant now) {
  const StunAttr* user = find_attr(m, stun::username);
  const std::string want = config_.ufrag + ":";
  // USERNAME holds the receiver's ufrag, a colon, then the sender's. Only our part is compared, as
  // the peer's may not be known yet.
  if (!user || user->value.substr(0, want.size()) != want) return;
  if (!integrity_ok(m, config_.pwd, hmac_)) return;
  const auto their_controlling = attr_u64(find_attr(m, stun::ice_controlling));
  const auto their_controlled = attr_u64(find_attr(m, stun::ice_controlled));
  // Role conflict: the larger tie-breaker keeps the controlling role.
  if ((config_.controlling && their_controlling) || (!config_.controlling && their_controlled)) {
    const std::uint64_t theirs = their_controlling ? *their_controlling : *their_controlled;
    // With ours 9 and theirs 5, a controlling agent keeps its role and answers with the error,
    // while a controlled one switches to controlling. On equal values the agent ends up
    // controlling in both cases.
    const bool keep = config_.controlling ? tiebreaker_ >= theirs : tiebreaker_ < theirs;
    if (keep) {
      StunWriter w(stun::binding_error, m.txid);
      w.add_error(stun::role_conflict, "Role Conflict");
      out_.push_back(Datagram{dst, src, w.finish(config_.pwd, hmac_)});
      return;
    }
    config_.controlling = !config_.controlling;
  }
  StunWriter w(stun::binding_success, m.txid);
  w.add_xor_address(src);
  out_.push_back(Datagram{dst, src, w.finish(config_.pwd, hmac_)});
  // A request that comes before the remote credentials is still answered, but creates no pair.
  if (!started_) return;  // checks wait for the answer's credentials
  const auto prio = attr_u32(find_attr(m, stun::priority)).value_or(0);
  if (!known_remote(src) && remotes_.size() < max_remotes) {
    Candidate c;
    c.type = CandidateType::PeerReflexive;
    c.addr = src;
    c.priority = prio;
    c.foundation = "prflx";
    remotes_.push_back(c);
  }
  Pair* p = pair_for(dst, src, prio, now);
  if (!p) return;
  const bool nominated = !config_.controlling && find_attr(m, stun::use_candidate) != nullptr;
  // The nomination is remembered, because our own check on this pair may not have succeeded yet;
  // take_response then selects the pair on success.
  if (nominated) p->remote_nominated = true;
  if (p->state == PairState::Succeeded) {
    if (nominated && !selected_) select(*p, now);
    return;
  }
  // A failed pair gets another chance here, since the peer's request shows that the path carries
  // traffic. A check in flight is left alone.
  if (!p->in_flight) {
    p->state = PairState::Waiting;
    // The queue holds indices, which stay valid as pairs_ only grows; pointers would not survive a
    // reallocation.
    triggered_.push_back(static_cast<std::size_t>(p - pairs_.data()));
  }
}

void IceAgent::take_response(const StunMessage& m, const SocketAddr& src, const SocketAddr& dst, Instant now) {
  // Consent requests are not tied to a pair's txid, so they are matched first. An error or a
  // failed integrity check leaves consent_until_ as it was.
  if (consent_txid_ && m.txid == *consent_txid_) {
    if (m.type == stun::binding_success && integrity_ok(m, remote_pwd_, hmac_)) {
      consent_until_ = now + consent_timeout;
      consent_txid_.reset();
    }
    return;
  }
  Pair* p = nullptr;
  for (auto& q : pairs_)
    if (q.in_flight && q.txid == m.txid) p = &q;
  // Integrity is verified before in_flight is cleared, so an answer that fails it does not stop
  // the retransmissions.
  if (!p || !integrity_ok(m, remote_pwd_, hmac_)) return;
  p->in_flight = false;
  if (m.type == stun::binding_error) {
    if (error_number(m) == stun::role_conflict) {
      config_.controlling = !config_.controlling;
      // Nominating belongs to the controlling role, so it is given up before the pair is queued
      // for another check.
      if (p->use_candidate) {
        p->use_candidate = false;
        nominating_ = false;
      }
      p->state = PairState::Waiting;
      triggered_.push_back(static_cast<std::size_t>(p - pairs_.data()));
    } else {
      p->state = PairState::Failed;
    }
    return;
  }
  // Checks are symmetric: an answer from elsewhere fails the pair.
  if (!(src == p->remote && dst == p->local)) {
    p->state = PairState::Failed;
    return;
  }
  p->state = PairState::Succeeded;
  if (!first_valid_) first_valid_ = now;
  if (p->use_candidate || p->remote_nominated) {
    if (!selected_) select(*p, now);
  }
  update_completion();
}

// The first selected pair stays: callers test selected_ before calling. Consent starts with a full
// 30 s, as the check just answered counts as proof, and the first consent request follows after 4
// s.
void IceAgent::select(Pair& p, Instant now) {
  selected_ = static_cast<std::size_t>(&p - pairs_.data());
  nominating_ = false;
  consent_until_ = now + consent_timeout;
  next_consent_ = now + std::chrono::seconds(4);
  set_state(IceState::Connected);
  // With no other check open this queues Completed right behind Connected, so poll_state hands out
  // both in order.
  update_completion();
}

void IceAgent::update_completion() {
  if (!selected_ || state_ != IceState::Connected) return;
  const bool pending = std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) {
    return p.in_flight || p.state == PairState::Waiting || p.state == PairState::InProgress;
  });
  if (!pending) set_state(IceState::Completed);
}

// Disconnected is final. Each real change is queued, so the caller sees passing states too.
void IceAgent::set_state(IceState s) {
  if (s == state_ || state_ == IceState::Disconnected) return;
  state_ = s;
  state_changes_.push_back(s);
}

std::optional<Datagram> IceAgent::poll_transmit() {
  if (out_.empty()) return std::nullopt;
  Datagram d = std::move(out_.front());
  out_.pop_front();
  return d;
}

std::optional<IceState> IceAgent::poll_state() {
  if (state_changes_.empty()) return std::nullopt;
  const IceState s = state_changes_.front();
  state_changes_.pop_front();
  return s;
}

// None before the credentials are set and after Disconnected. next_check_ counts only while a pair
// waits for its check; otherwise its old value would wake the caller for nothing.
std::optional<Instant> IceAgent::next_timeout() const {
  if (!started_ || state_ == IceState::Disconnected) return std::nullopt;
  Instant t = selected_ ? consent_until_ : std::min(started_at_ + no_pair_timeout, last_pair_added_ + failed_grace);
  const bool waiting = !triggered_.empty() || std::any_of(pairs_.begin(), pairs_.end(), [](const Pair& p) {
    return p.state == PairState::Waiting && !p.in_flight;
  });
  if (waiting) t = std::min(t, next_check_);
  for (const auto& p : pairs_)
    if (p.in_flight) t = std::min(t, p.next_send);
  if (selected_) t = std::min(t, next_consent_);
  return t;
}

std::optional<std::pair<SocketAddr, SocketAddr>> IceAgent::selected() const {
  if (!selected_) return std::nullopt;
  return std::make_pair(pairs_[*selected_].local, pairs_[*selected_].remote);
}

bool IceAgent::known_remote(const SocketAddr& a) const {
  return std::any_of(remotes_.begin(), remotes_.end(), [&](const Candidate& c) { return c.addr == a; });
}

}  // namespace vv::rtc
