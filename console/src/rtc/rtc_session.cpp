// The session: credentials and identity, descriptions, candidates, the
// datagram demultiplexer and the pump that moves data between ICE, DTLS and
// SCTP and turns their news into outputs.
#include "rtc/rtc_session.h"

#include "rtc/crypto.h"
#include "rtc/dtls.h"
#include "rtc/sctp.h"

namespace vv::rtc {
namespace {

constexpr std::size_t max_outputs = 8192;
constexpr std::uint16_t sctp_port = 5000;

// The alphabet has 64 characters, so the low six bits of a random byte pick each one equally
// often: 200 & 63 is 8, giving 'I'. Eight characters carry 48 random bits, 24 carry 144.
std::string ice_text(std::size_t n) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string t(n, 'A');
  std::string raw(n, '\0');
  random_bytes(reinterpret_cast<std::uint8_t*>(raw.data()), n);
  for (std::size_t i = 0; i < n; ++i) t[i] = alphabet[static_cast<std::uint8_t>(raw[i]) & 63];
  return t;
}

std::string route_id(const SocketAddr& a) { return addr_text(a); }

// RFC 7983: the first byte tells STUN (0-3) from DTLS (20-63).
bool is_dtls(std::string_view d) {
  return !d.empty() && static_cast<std::uint8_t>(d[0]) >= 20 && static_cast<std::uint8_t>(d[0]) <= 63;
}

}  // namespace

// The agent starts as controlling, the offerer's role; accept_offer changes that. Without an
// identity the session still exists, but ok() is false and start_dtls does nothing.
RtcSession::RtcSession(Instant now) : now_(now) {
  identity_ = make_identity();
  std::uint64_t sid = 0;
  random_bytes(reinterpret_cast<std::uint8_t*>(&sid), sizeof sid);
  local_.session_id = sid >> 2;  // SDP wants it to fit a signed 63-bit number
  local_.ice_ufrag = ice_text(8);
  local_.ice_pwd = ice_text(24);
  if (identity_) local_.fingerprint = identity_fingerprint(*identity_);
  ice_ = std::make_unique<IceAgent>(IceConfig{true, local_.ice_ufrag, local_.ice_pwd}, now, &hmac_sha1,
                                    [](std::uint8_t* out, std::size_t n) { random_bytes(out, n); });
}

RtcSession::~RtcSession() = default;

bool RtcSession::ok() const { return identity_ != nullptr; }

std::optional<std::string> RtcSession::add_local_candidate(CandidateType type, SocketAddr addr, SocketAddr base) {
  if (!ice_->add_local(type, addr, base)) return std::nullopt;
  // A successful add_local appends, so the last entry is the new candidate.
  const Candidate& c = ice_->local_candidates().back().candidate;
  return candidate_text(c);
}

// Labels are only collected here. pump opens them when it creates the SCTP association, so they
// must be added before DTLS connects.
void RtcSession::add_channel(std::string label) { channel_labels_.push_back(std::move(label)); }

// Changes nothing in the session. The offer lists the local candidates known at this moment, and
// its session id ties the answer to it.
std::pair<PendingOffer, std::string> RtcSession::create_offer() {
  Description d = local_;
  d.setup = DtlsSetup::ActPass;
  for (const auto& l : ice_->local_candidates()) d.candidates.push_back(l.candidate);
  return {PendingOffer{local_.session_id}, render_description(d)};
}

// One remote description per session: a second answer, or one for another session's offer, is
// refused. An answer that does not parse leaves the session untouched, so another can be tried.
bool RtcSession::accept_answer(const PendingOffer& offer, std::string_view sdp, Instant now) {
  if (remote_ || offer.session_id != local_.session_id) return false;
  auto d = parse_description(sdp);
  if (!d) return false;
  // The answerer that takes "active" is the DTLS client; we serve it.
  dtls_server_ = d->setup == DtlsSetup::Active;
  apply_remote(*d, now);
  return true;
}

// The roles are set before apply_remote, because its pump may already act on them. The answer
// repeats the offer's mid and lists only the candidates gathered so far.
std::optional<std::string> RtcSession::accept_offer(std::string_view sdp, Instant now) {
  if (remote_) return std::nullopt;
  auto d = parse_description(sdp);
  if (!d) return std::nullopt;
  // The answerer: controlled, the DTLS client.
  ice_->set_controlling(false);
  dtls_server_ = false;
  Description a = local_;
  a.setup = DtlsSetup::Active;
  a.mid = d->mid;
  for (const auto& l : ice_->local_candidates()) a.candidates.push_back(l.candidate);
  apply_remote(*d, now);
  return render_description(a);
}

void RtcSession::apply_remote(const Description& d, Instant now) {
  now_ = now;
  remote_ = d;
  ice_->set_remote_credentials(d.ice_ufrag, d.ice_pwd, now);
  for (const auto& c : d.candidates) ice_->add_remote(c, now);
  pump(now);
}

bool RtcSession::add_remote_candidate(std::string_view text, Instant now) {
  auto c = parse_candidate(text);
  if (!c) return false;
  const bool added = ice_->add_remote(*c, now);
  pump(now);
  return added;
}

// STUN goes to the agent even before a remote description. DTLS needs one for its fingerprint, and
// its source must be an address the agent knows; otherwise the datagram is refused with false.
bool RtcSession::handle_datagram(Instant now, const SocketAddr& src, const SocketAddr& dst, std::string_view bytes) {
  now_ = now;
  if (failed_) return false;
  if (looks_like_stun(bytes)) {
    const bool taken = ice_->handle_stun(now, src, dst, bytes);
    pump(now);
    return taken;
  }
  if (!is_dtls(bytes) || !remote_ || !ice_->known_remote(src)) return false;
  // Stored as (local, remote), the reverse of how it arrived, so replies can leave before ICE has
  // selected a pair.
  last_route_ = std::make_pair(dst, src);
  if (!dtls_) start_dtls(now, src);
  if (!dtls_) return false;
  dtls_->handle_datagram(now, bytes);
  pump(now);
  return true;
}

void RtcSession::handle_timeout(Instant now) {
  now_ = now;
  if (failed_) return;
  ice_->handle_timeout(now);
  if (dtls_) dtls_->handle_timeout(now);
  if (sctp_) sctp_->handle_timeout(now);
  pump(now);
}

// Does nothing when DTLS already runs. A client sends its hello at once, while a server waits for
// the peer's.
void RtcSession::start_dtls(Instant now, const SocketAddr& peer) {
  if (dtls_ || !remote_ || !identity_) return;
  dtls_ = std::make_unique<Dtls>(identity_, dtls_server_, remote_->fingerprint, route_id(peer));
  if (!dtls_server_) dtls_->start(now);
}

std::optional<std::pair<SocketAddr, SocketAddr>> RtcSession::data_route() const {
  if (auto s = ice_->selected()) return s;
  return last_route_;
}

// Only the first failure is reported. failed_ then stops the pump and makes later datagrams and
// timeouts do nothing.
void RtcSession::fail(std::string what) {
  if (failed_) return;
  failed_ = true;
  RtcOutput o;
  o.kind = RtcOutput::Error;
  o.data = std::move(what);
  out_.push_back(std::move(o));
}

void RtcSession::pump(Instant now) {
  // Several rounds: a DTLS record may carry SCTP packets whose answers go out again.
  for (int round = 0; round < 8 && !failed_; ++round) {
    bool moved = false;
    while (auto d = ice_->poll_transmit()) {
      moved = true;
      // Past the limit datagrams are dropped like packets lost on the network, while state changes
      // and errors are still queued.
      if (out_.size() < max_outputs) out_.push_back(RtcOutput{RtcOutput::Transmit, std::move(*d), {}, 0, {}, {}});
    }
    while (auto s = ice_->poll_state()) {
      moved = true;
      RtcOutput o;
      o.kind = RtcOutput::IceChange;
      o.ice = *s;
      out_.push_back(std::move(o));
      // The DTLS client starts as soon as a pair is selected. The server instead starts in
      // handle_datagram, on the first record from the peer.
      if (*s == IceState::Connected && !dtls_ && !dtls_server_)
        if (auto r = ice_->selected()) start_dtls(now, r->second);
    }
    if (dtls_) {
      const auto route = data_route();
      // Records are drained even without a route, and before the state is read, so what DTLS
      // queued before failing or closing can still leave.
      while (auto rec = dtls_->poll_transmit()) {
        moved = true;
        if (route && out_.size() < max_outputs)
          out_.push_back(RtcOutput{RtcOutput::Transmit, Datagram{route->first, route->second, std::move(*rec)}, {}, 0, {}, {}});
      }
      const DtlsState st = dtls_->state();
      if (st == DtlsState::Failed) {
        fail(dtls_->failure());
        return;
      }
      if (st == DtlsState::Connected && !sctp_) {
        sctp_ = std::make_unique<Sctp>(!dtls_server_, sctp_port, remote_ ? remote_->sctp_port : sctp_port);
        if (!sctp_->ok()) {
          fail("sctp");
          return;
        }
        // Channels are opened before start, so their requests already wait in SCTP when the
        // association begins.
        for (const auto& label : channel_labels_) sctp_->open_channel(label, "");
        sctp_->start(now);
        moved = true;
      }
      if (sctp_) {
        while (auto pkt = dtls_->poll_data()) {
          moved = true;
          sctp_->handle_packet(now, *pkt);
        }
        // While output is held, packets stay inside SCTP. A packet that DTLS cannot send is
        // treated as lost and left to SCTP's retransmission.
        while (!holding_) {
          auto pkt = sctp_->poll_transmit();
          if (!pkt) break;
          moved = true;
          (void)dtls_->send(now, *pkt);
        }
        while (auto e = sctp_->poll_event()) {
          moved = true;
          RtcOutput o;
          o.channel = e->stream;
          o.data = std::move(e->data);
          switch (e->kind) {
            case SctpEvent::ChannelOpen: o.kind = RtcOutput::ChannelOpen; break;
            case SctpEvent::Data: o.kind = RtcOutput::ChannelData; break;
            case SctpEvent::ChannelClosed: o.kind = RtcOutput::ChannelClosed; break;
            case SctpEvent::Closed: o.kind = RtcOutput::ChannelClosed; break;
          }
          if (out_.size() < max_outputs) out_.push_back(std::move(o));
        }
      }
      // Tested after SCTP has been drained, so data received before the close comes out ahead of
      // ChannelClosed. Setting failed_ directly ends the session without an Error output.
      if (st == DtlsState::Closed) {
        RtcOutput o;
        o.kind = RtcOutput::ChannelClosed;
        out_.push_back(std::move(o));
        failed_ = true;
        return;
      }
    }
    if (!moved) break;
  }
}

void RtcSession::hold_sctp_output(bool hold) {
  holding_ = hold;
  if (!hold) pump(now_);
}

// Queued outputs come first, one per call. When none is left, the result is the time for the next
// handle_timeout: the earliest timer, but at most one second after now_. With now_ at 10.0 s and
// an ICE timer at 10.05 s, it is 10.05 s.
RtcOutput RtcSession::poll_output() {
  if (!out_.empty()) {
    RtcOutput o = std::move(out_.front());
    out_.pop_front();
    return o;
  }
  RtcOutput o;
  o.kind = RtcOutput::Timeout;
  Instant at = now_ + std::chrono::seconds(1);
  if (!failed_) {
    if (auto t = ice_->next_timeout()) at = std::min(at, *t);
    if (dtls_)
      if (auto t = dtls_->next_timeout()) at = std::min(at, *t);
    if (sctp_)
      if (auto t = sctp_->next_timeout()) at = std::min(at, *t);
  }
  o.at = at;
  return o;
}

bool RtcSession::send(std::uint16_t channel, std::string_view message) {
  if (!sctp_ || !dtls_) return false;
  // SCTP cannot carry an empty message, so one zero byte is sent in its place, and identifier 57
  // instead of 53 tells the peer that the message was empty.
  const bool sent = sctp_->send(channel, message.empty() ? 57 : 53, message.empty() ? std::string_view("\0", 1) : message);
  pump(now_);
  return sent;
}

}  // namespace vv::rtc
