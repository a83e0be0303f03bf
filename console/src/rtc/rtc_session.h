#pragma once
// One WebRTC session with data channels, sans I/O: the caller gives it its
// local candidates, the remote description and candidates, every datagram
// received and the passing of time; it answers with datagrams to send, events
// and the time it wants to be called again. ICE, DTLS and SCTP inside are the
// agent, Mbed TLS and usrsctp; nothing here opens a socket, starts a thread or
// reads a clock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtc/candidate.h"
#include "rtc/ice_agent.h"
#include "rtc/sdp.h"

namespace vv::rtc {

class Dtls;
class Sctp;
struct DtlsIdentity;

struct RtcOutput {
  enum Kind : std::uint8_t {
    Transmit,       // datagram
    IceChange,      // ice
    ChannelOpen,    // channel, data = label
    ChannelData,    // channel, data
    ChannelClosed,  // channel
    Timeout,        // at
    Error,          // data = what failed
  } kind = Timeout;
  Datagram datagram;
  IceState ice = IceState::New;
  std::uint16_t channel = 0;
  std::string data;
  Instant at{};
};

// The offer a session made and still waits to have answered.
struct PendingOffer {
  std::uint64_t session_id = 0;
};

class RtcSession {
 public:
  explicit RtcSession(Instant now);
  ~RtcSession();
  RtcSession(const RtcSession&) = delete;
  RtcSession& operator=(const RtcSession&) = delete;

  // False when the session's certificate could not be made.
  bool ok() const;

  // The candidate's SDP text when it was taken.
  std::optional<std::string> add_local_candidate(CandidateType type, SocketAddr addr, SocketAddr base);
  // A reliable, ordered channel, opened once the connection is up.
  void add_channel(std::string label);

  // The offer as SDP, with the local candidates added so far.
  std::pair<PendingOffer, std::string> create_offer();
  bool accept_answer(const PendingOffer& offer, std::string_view sdp, Instant now);
  // The answering side (the test peers use it): the answer's SDP.
  std::optional<std::string> accept_offer(std::string_view sdp, Instant now);
  // "candidate:…" from the remote side.
  bool add_remote_candidate(std::string_view text, Instant now);

  // True when the datagram was taken (ICE or DTLS for this session).
  bool handle_datagram(Instant now, const SocketAddr& source, const SocketAddr& destination, std::string_view bytes);
  void handle_timeout(Instant now);
  // Never empty: when nothing else is waiting, the time to be called again.
  RtcOutput poll_output();

  // While set, the SCTP packets the stack makes (mostly acknowledgements)
  // wait unencrypted, so a reader can take a whole burst of datagrams before
  // it spends time answering; clearing it lets them out, in order.
  void hold_sctp_output(bool hold);

  // One binary message on an open channel (the test peers send with it).
  bool send(std::uint16_t channel, std::string_view message);

  const Description& local_description() const { return local_; }

 private:
  void apply_remote(const Description& d, Instant now);
  void pump(Instant now);
  void start_dtls(Instant now, const SocketAddr& peer);
  std::optional<std::pair<SocketAddr, SocketAddr>> data_route() const;
  void fail(std::string what);

  Instant now_{};
  std::shared_ptr<DtlsIdentity> identity_;
  Description local_;
  std::unique_ptr<IceAgent> ice_;
  std::optional<Description> remote_;
  bool dtls_server_ = false;
  std::unique_ptr<Dtls> dtls_;
  std::unique_ptr<Sctp> sctp_;
  std::vector<std::string> channel_labels_;
  std::optional<std::pair<SocketAddr, SocketAddr>> last_route_;  // where DTLS last came from
  std::deque<RtcOutput> out_;
  bool failed_ = false;
  bool holding_ = false;
};

}  // namespace vv::rtc
