// usrsctp glue: the process-wide stack (one lock, the address registry, the
// timer clock), one association's socket and options, notifications, the
// receive path with message reassembly, and the channel protocol.
#include "rtc/sctp.h"

#include <winsock2.h>

#include <usrsctp.h>
// Its Windows branch names the fixed-width types by macro; the types are the same.
#undef uint8_t
#undef uint16_t
#undef uint32_t
#undef uint64_t
#undef int16_t
#undef int32_t
#undef ssize_t

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "rtc/dcep.h"

namespace vv::rtc {
namespace {

// Both queues are bounded, since the caller may poll slowly. Packets or events beyond 4096 are
// dropped and the ones already waiting are kept; a dropped packet looks like network loss to SCTP,
// which sends its data again.
constexpr std::size_t max_packets = 4096;
constexpr std::size_t max_events = 4096;
// Counts the bytes of one reassembled message, 1,048,576 at most, not the size of a single piece.
constexpr std::size_t max_message = 1024 * 1024;
// Asked for in both directions, so stream numbers run from 0 to 1023. With even numbers for one
// side and odd for the other, that leaves 512 channels each.
constexpr std::uint16_t stream_count = 1024;
// SCTP packets travel inside DTLS records: they must fit one record below the
// DTLS MTU whatever the path could take.
constexpr std::uint32_t sctp_mtu = 1200;
// Pictures come in bursts: a picture's last odd packet should not wait 200 ms for its SACK.
constexpr std::uint32_t delayed_sack_ms = 20;
// The library's timers are driven on every call and, in silence, one tick
// after the last: a lone packet's delayed SACK, the shortest timer while data
// flows, is due just then, and the gap between two pictures at 60 a second
// passes without a wake (each a server round trip under Wine).
constexpr auto tick = std::chrono::milliseconds(delayed_sack_ms);

// The library keeps one stack per process: every call into it happens under
// this lock, and its output callback finds the association by its number.
std::mutex& stack_lock() {
  static std::mutex m;
  return m;
}
// Keyed by number, not by pointer: the library gets the number as its address, and a callback that
// comes after an association is gone finds no entry instead of touching freed memory.
std::map<std::uintptr_t, Sctp::Impl*>& registry() {
  static std::map<std::uintptr_t, Sctp::Impl*> r;
  return r;
}
// Starts at 1, so the address made from it is not null.
std::uintptr_t next_id = 1;
// Shared by every association, as the library's timers are: time that one association's call has
// driven is not driven again by another's.
std::optional<Instant> last_tick;

int conn_output(void* addr, void* buffer, std::size_t length, std::uint8_t, std::uint8_t);
int on_receive(struct socket*, union sctp_sockstore, void* data, std::size_t length, struct sctp_rcvinfo info, int flags,
               void* ulp);

// Runs its body once per process. The plain flag is enough because the constructor calls this with
// the stack lock held.
void init_stack() {
  static bool done = false;
  if (done) return;
  done = true;
  usrsctp_init_nothreads(0, &conn_output, nullptr);
  usrsctp_sysctl_set_sctp_ecn_enable(0);
  // At 2 the stack stays silent where it would otherwise answer an unexpected packet with an
  // ABORT.
  usrsctp_sysctl_set_sctp_blackhole(2);
  usrsctp_sysctl_set_sctp_nr_outgoing_streams_default(stream_count);
  usrsctp_sysctl_set_sctp_delayed_sack_time_default(delayed_sack_ms);
}

// The library's timers run on the clock of whoever calls in; a clock that
// goes back only restarts the count.
void drive_timers(Instant now) {
  if (!last_tick || now < *last_tick) {
    last_tick = now;
    return;
  }
  // Cut to whole milliseconds, and the last tick moves on by just that much, so fractions are not
  // lost: after 20.7 ms the timers get 20 and the other 0.7 counts towards the next call.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *last_tick);
  if (elapsed.count() <= 0) return;
  // One call drives at most a second. After a pause of 5 s the timers advance 1000 ms, and the
  // remaining 4 s are skipped, not made up later.
  const auto step = std::min<std::int64_t>(elapsed.count(), 1000);
  usrsctp_handle_timers(static_cast<std::uint32_t>(step));
  *last_tick += elapsed;
}

}  // namespace

// State of one association, touched with the stack lock held. Library callbacks fill the out,
// events and acks members while a call is running; the poll methods empty the first two, and
// after_call the last.
struct Sctp::Impl {
  std::uintptr_t id = 0;
  struct socket* sock = nullptr;
  bool dtls_client = false;
  std::uint16_t local_port = 5000, remote_port = 5000;
  bool up = false, closed = false, started = false;
  std::deque<std::string> out;
  std::deque<SctpEvent> events;
  std::map<std::uint16_t, std::string> partial;  // messages arriving in pieces, per stream
  std::map<std::uint16_t, bool> dropping;        // streams whose current message was too long
  struct Channel {
    std::uint16_t stream;
    std::string label, protocol;
    bool sent = false, open = false;
  };
  std::vector<Channel> channels;
  std::uint16_t next_stream = 0;
  std::vector<std::uint16_t> acks;  // OPENs to acknowledge after the call that brought them
  Instant now{};

  // Sends decided inside the library's callbacks go out once it has returned.
  void after_call() {
    if (!up) return;
    // Does nothing for channels already announced, so it can run after every call. This is also
    // what sends the OPENs of channels added before the association was up.
    send_opens();
    for (std::uint16_t s : acks) (void)send_raw(s, ppid::dcep, encode_dcep_ack());
    acks.clear();
  }

  // When the queue is full the new event is lost, whatever its kind.
  void event(SctpEvent e) {
    if (events.size() < max_events) events.push_back(std::move(e));
  }

  void notification(const void* data, std::size_t length) {
    // The common header is checked first, then each case checks the size of its own structure
    // before reading further fields.
    if (length < sizeof(sctp_notification::sn_header)) return;
    const auto* n = static_cast<const sctp_notification*>(data);
    switch (n->sn_header.sn_type) {
      case SCTP_ASSOC_CHANGE:
        if (length < sizeof(sctp_assoc_change)) return;
        if (n->sn_assoc_change.sac_state == SCTP_COMM_UP || n->sn_assoc_change.sac_state == SCTP_RESTART) {
          up = true;
        } else if (n->sn_assoc_change.sac_state == SCTP_COMM_LOST ||
                   n->sn_assoc_change.sac_state == SCTP_SHUTDOWN_COMP ||
                   n->sn_assoc_change.sac_state == SCTP_CANT_STR_ASSOC) {
          close_all();
        }
        break;
      case SCTP_SHUTDOWN_EVENT:
        close_all();
        break;
      case SCTP_STREAM_RESET_EVENT: {
        if (length < sizeof(sctp_stream_reset_event)) return;
        const auto& r = n->sn_strreset_event;
        // Only the peer's side of the stream counts here; a notice about our own outgoing side
        // closes nothing.
        if (!(r.strreset_flags & SCTP_STREAM_RESET_INCOMING_SSN)) break;
        const std::size_t count = (std::min<std::size_t>(r.strreset_length, length) - sizeof(sctp_stream_reset_event)) /
                                  sizeof(std::uint16_t);
        for (std::size_t i = 0; i < count; ++i) {
          const std::uint16_t s = r.strreset_stream_list[i];
          // A channel already marked closed raises no second event.
          for (auto& c : channels)
            if (c.stream == s && c.open) {
              c.open = false;
              event(SctpEvent{SctpEvent::ChannelClosed, s, 0, {}});
            }
        }
        break;
      }
      default:
        break;
    }
  }

  // A shutdown can be reported twice, first as an event and then as an association change; the
  // flag makes that one Closed event. With the association no longer up, send_raw refuses
  // everything. Channels get no ChannelClosed of their own.
  void close_all() {
    if (closed) return;
    closed = true;
    up = false;
    event(SctpEvent{SctpEvent::Closed, 0, 0, {}});
  }

  // True only when the whole message was taken. The socket is non-blocking, so a full send buffer
  // gives false at once instead of waiting.
  bool send_raw(std::uint16_t stream, std::uint32_t ppid, std::string_view m) {
    if (!sock || !up) return false;
    sctp_sndinfo si{};
    si.snd_sid = stream;
    // The library passes this number on untouched, so it is put in network order here and turned
    // back in receive.
    si.snd_ppid = htonl(ppid);
    si.snd_flags = SCTP_EOR;
    const long long r = usrsctp_sendv(sock, m.data(), m.size(), nullptr, 0, &si, sizeof si, SCTP_SENDV_SNDINFO, 0);
    return r == static_cast<long long>(m.size());
  }

  void send_opens() {
    for (auto& c : channels) {
      if (c.sent) continue;
      DcepOpen o;
      o.label = c.label;
      o.protocol = c.protocol;
      // Stays false when the stack refuses the message, so the next call tries this channel again.
      c.sent = send_raw(c.stream, ppid::dcep, encode_dcep_open(o));
    }
  }

  void message(std::uint16_t stream, std::uint32_t ppid_value, std::string m) {
    if (ppid_value == ppid::dcep) {
      if (is_dcep_ack(m)) {
        for (auto& c : channels)
          if (c.stream == stream && !c.open) {
            // Our own channel opens for the caller only now, on the peer's ACK. A repeated ACK
            // finds it open and raises nothing.
            c.open = true;
            event(SctpEvent{SctpEvent::ChannelOpen, stream, 0, c.label});
          }
      } else if (auto o = parse_dcep_open(m)) {
        // An OPEN for a stream already in use is ignored: no second channel, event or
        // acknowledgement.
        for (const auto& c : channels)
          if (c.stream == stream) return;
        // The two flags mark it as sent and open: no OPEN of ours goes out for it, and it is
        // usable from here on.
        channels.push_back(Channel{stream, o->label, o->protocol, true, true});
        acks.push_back(stream);
        event(SctpEvent{SctpEvent::ChannelOpen, stream, 0, o->label});
      }
      return;
    }
    // SCTP cannot carry a message of zero bytes, so an empty one travels as a filler byte under
    // its own ppid. The filler is removed here; the ppid still tells text from binary.
    if (ppid_value == ppid::binary_empty || ppid_value == ppid::text_empty) m.clear();
    event(SctpEvent{SctpEvent::Data, stream, ppid_value, std::move(m)});
  }

  // Collects the pieces of a message per stream until the one flagged MSG_EOR. If 1,000,000 bytes
  // are held and 100,000 more arrive, the sum passes the limit: the buffer is freed, later pieces
  // are ignored, and the final piece clears the mark so the next message starts clean.
  void receive(const void* data, std::size_t length, const sctp_rcvinfo& info, int flags) {
    const std::uint16_t stream = info.rcv_sid;
    const std::uint32_t ppid_value = ntohl(info.rcv_ppid);
    std::string& buf = partial[stream];
    if (!dropping[stream]) {
      if (buf.size() + length > max_message) {
        dropping[stream] = true;
        // Swapping with an empty string gives the memory back at once.
        std::string().swap(buf);
      } else {
        buf.append(static_cast<const char*>(data), length);
      }
    }
    if (!(flags & MSG_EOR)) return;
    const bool dropped = dropping[stream];
    dropping[stream] = false;
    std::string m;
    // The bytes are moved out before the erase, which ends the life of the string buf refers to.
    m.swap(buf);
    partial.erase(stream);
    if (!dropped) message(stream, ppid_value, std::move(m));
  }
};

namespace {

// Called by the library inside other calls, with the lock already held, so it must not lock again.
// It only queues a copy; the caller fetches it with poll_transmit.
int conn_output(void* addr, void* buffer, std::size_t length, std::uint8_t, std::uint8_t) {
  const auto it = registry().find(reinterpret_cast<std::uintptr_t>(addr));
  if (it == registry().end()) return 0;
  if (it->second->out.size() < max_packets) it->second->out.emplace_back(static_cast<const char*>(buffer), length);
  return 0;
}

int on_receive(struct socket*, union sctp_sockstore, void* data, std::size_t length, struct sctp_rcvinfo info, int flags,
               void* ulp) {
  if (!data) return 1;
  const auto it = registry().find(reinterpret_cast<std::uintptr_t>(ulp));
  if (it != registry().end()) {
    if (flags & MSG_NOTIFICATION) it->second->notification(data, length);
    else it->second->receive(data, length, info, flags);
  }
  // The library hands over ownership of the buffer, so it is freed even when no association was
  // found.
  std::free(data);
  return 1;
}

// The size comes from the type of the argument, so that type must be the one the option expects; a
// plain 1 goes as an int.
template <class T>
bool set_option(struct socket* s, int level, int name, const T& v) {
  return usrsctp_setsockopt(s, level, name, &v, sizeof v) == 0;
}

}  // namespace

Sctp::Sctp(bool dtls_client, std::uint16_t local_port, std::uint16_t remote_port) : impl_(std::make_unique<Impl>()) {
  std::lock_guard lock(stack_lock());
  init_stack();
  Impl& m = *impl_;
  m.dtls_client = dtls_client;
  m.local_port = local_port;
  m.remote_port = remote_port;
  m.next_stream = dtls_client ? 0 : 1;
  m.id = next_id++;
  // Registered before the socket exists, so a callback can find the association from the first
  // library call on.
  registry()[m.id] = &m;
  void* addr = reinterpret_cast<void*>(m.id);
  usrsctp_register_address(addr);
  m.sock = usrsctp_socket(AF_CONN, SOCK_STREAM, IPPROTO_SCTP, &on_receive, nullptr, 0, addr);
  if (!m.sock) return;
  // From here the first failure skips the remaining steps, and the socket is closed at the end.
  // The object then stays valid but idle: ok() is false, and start and handle_packet return at
  // once.
  bool ok = usrsctp_set_non_blocking(m.sock, 1) == 0;
  linger lg{1, 0};  // closing aborts at once
  ok = ok && set_option(m.sock, SOL_SOCKET, SO_LINGER, lg);
  ok = ok && set_option(m.sock, IPPROTO_SCTP, SCTP_NODELAY, 1);
  // Fills the info argument of on_receive, from which receive takes the stream and the ppid.
  ok = ok && set_option(m.sock, IPPROTO_SCTP, SCTP_RECVRCVINFO, 1);
  const int buffer = 4 * 1024 * 1024;
  ok = ok && set_option(m.sock, SOL_SOCKET, SO_RCVBUF, buffer);
  ok = ok && set_option(m.sock, SOL_SOCKET, SO_SNDBUF, buffer);
  // Lets the peer reset streams, which is how a data channel is closed.
  sctp_assoc_value reset{};
  reset.assoc_id = SCTP_ALL_ASSOC;
  reset.assoc_value = SCTP_ENABLE_RESET_STREAM_REQ;
  ok = ok && set_option(m.sock, IPPROTO_SCTP, SCTP_ENABLE_STREAM_RESET, reset);
  sctp_initmsg init{};
  init.sinit_num_ostreams = stream_count;
  init.sinit_max_instreams = stream_count;
  ok = ok && set_option(m.sock, IPPROTO_SCTP, SCTP_INITMSG, init);
  for (std::uint16_t type : {SCTP_ASSOC_CHANGE, SCTP_SHUTDOWN_EVENT, SCTP_STREAM_RESET_EVENT}) {
    sctp_event ev{};
    ev.se_assoc_id = SCTP_ALL_ASSOC;
    ev.se_type = type;
    ev.se_on = 1;
    ok = ok && set_option(m.sock, IPPROTO_SCTP, SCTP_EVENT, ev);
  }
  sockaddr_conn local{};
  local.sconn_family = AF_CONN;
  local.sconn_port = htons(local_port);
  local.sconn_addr = addr;
  ok = ok && usrsctp_bind(m.sock, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
  if (!ok) {
    usrsctp_close(m.sock);
    m.sock = nullptr;
  }
}

Sctp::~Sctp() {
  std::lock_guard lock(stack_lock());
  // Closed while its address is still registered, since the socket is bound to that address.
  if (impl_->sock) usrsctp_close(impl_->sock);
  usrsctp_deregister_address(reinterpret_cast<void*>(impl_->id));
  registry().erase(impl_->id);
}

bool Sctp::ok() const { return impl_->sock != nullptr; }

void Sctp::start(Instant now) {
  std::lock_guard lock(stack_lock());
  Impl& m = *impl_;
  // A second call does nothing, so the association is set up once.
  if (!m.sock || m.started) return;
  m.started = true;
  m.now = now;
  drive_timers(now);
  sockaddr_conn remote{};
  remote.sconn_family = AF_CONN;
  remote.sconn_port = htons(m.remote_port);
  remote.sconn_addr = reinterpret_cast<void*>(m.id);
  // Non-blocking: the association comes up later, reported by a notification.
  (void)usrsctp_connect(m.sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote);
  sctp_paddrparams params{};
  std::memcpy(&params.spp_address, &remote, sizeof remote);
  // Path MTU discovery is off, so the size set below stays fixed.
  params.spp_flags = SPP_PMTUD_DISABLE;
  params.spp_pathmtu = sctp_mtu;
  (void)set_option(m.sock, IPPROTO_SCTP, SCTP_PEER_ADDR_PARAMS, params);
}

void Sctp::handle_packet(Instant now, std::string_view packet) {
  std::lock_guard lock(stack_lock());
  Impl& m = *impl_;
  if (!m.sock) return;
  m.now = now;
  // Timers are brought up to date before the packet goes in. Callbacks run inside the input call,
  // so what they queued is ready for after_call.
  drive_timers(now);
  usrsctp_conninput(reinterpret_cast<void*>(m.id), packet.data(), packet.size(), 0);
  m.after_call();
}

void Sctp::handle_timeout(Instant now) {
  std::lock_guard lock(stack_lock());
  impl_->now = now;
  drive_timers(now);
  // Also gives OPENs the stack refused earlier another try.
  impl_->after_call();
}

std::uint16_t Sctp::open_channel(std::string label, std::string protocol) {
  std::lock_guard lock(stack_lock());
  Impl& m = *impl_;
  const std::uint16_t stream = m.next_stream;
  // Steps by two to keep to this side's parity: a DTLS client hands out 0, 2, 4, a server 1, 3, 5.
  m.next_stream = static_cast<std::uint16_t>(m.next_stream + 2);
  m.channels.push_back(Impl::Channel{stream, std::move(label), std::move(protocol), false, false});
  if (m.up) m.send_opens();
  return stream;
}

bool Sctp::send(std::uint16_t stream, std::uint32_t ppid_value, std::string_view message) {
  std::lock_guard lock(stack_lock());
  // Needs the association up, but does not look at whether the channel was acknowledged.
  return impl_->send_raw(stream, ppid_value, message);
}

std::optional<std::string> Sctp::poll_transmit() {
  // Locked because the timers are process-wide: a call through another association can add packets
  // to this queue.
  std::lock_guard lock(stack_lock());
  if (impl_->out.empty()) return std::nullopt;
  std::string p = std::move(impl_->out.front());
  impl_->out.pop_front();
  return p;
}

std::optional<SctpEvent> Sctp::poll_event() {
  std::lock_guard lock(stack_lock());
  if (impl_->events.empty()) return std::nullopt;
  SctpEvent e = std::move(impl_->events.front());
  impl_->events.pop_front();
  return e;
}

std::optional<Instant> Sctp::next_timeout() const {
  std::lock_guard lock(stack_lock());
  // An association that failed, has not started or is closed asks for no wake-ups.
  if (!impl_->sock || !impl_->started || impl_->closed) return std::nullopt;
  return impl_->now + tick;
}

}  // namespace vv::rtc
