// The relay of a LAN tunnel listener: one WebSocket at a time carries all its
// connections to the agent.
//
//   frame queue and confirmations
//   making a tunnel (open request, relay WebSocket, ticket)
//   the pump (rounds of sending, receiving and the idle check)
//   connecting and closing one connection
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "api/request_path.h"
#include "base/json_fields.h"
#include "base/threads.h"
#include "base/utf.h"
#include "base/worker.h"
#include "lan/tunnel.h"
#include "lan/tunnel_frame.h"
#include "log/log.h"
#include "net/websocket.h"

namespace vv::lan {

// ---- frame queue and confirmations -------------------------------------------

bool FrameQueue::push(std::string frame) {
  std::lock_guard lock(mu_);
  not_full_.wait(mu_, [&] { return closed_ || frames_.size() < capacity_; });
  if (closed_) return false;
  frames_.push_back(std::move(frame));
  if (sleeping_) wake_locked();
  return true;
}

bool FrameQueue::try_push(std::string frame) {
  std::lock_guard lock(mu_);
  if (closed_ || frames_.size() >= capacity_) return false;
  frames_.push_back(std::move(frame));
  if (sleeping_) wake_locked();
  return true;
}

std::deque<std::string> FrameQueue::pop_some(std::size_t most) {
  std::deque<std::string> taken;
  {
    std::lock_guard lock(mu_);
    if (frames_.size() <= most) {
      taken.swap(frames_);
    } else {
      for (std::size_t i = 0; i < most; ++i) {
        taken.push_back(std::move(frames_.front()));
        frames_.pop_front();
      }
    }
  }
  if (!taken.empty()) not_full_.notify_all();
  return taken;
}

bool FrameQueue::empty() const {
  std::lock_guard lock(mu_);
  return frames_.empty();
}

void FrameQueue::close() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    frames_.clear();
    wake_ = nullptr;  // the receiver closes it next
  }
  not_full_.notify_all();
}

void FrameQueue::set_wake(HANDLE event) {
  std::lock_guard lock(mu_);
  wake_ = event;
}

bool FrameQueue::sleep_if_empty() {
  std::lock_guard lock(mu_);
  sleeping_ = frames_.empty();
  return sleeping_;
}

void FrameQueue::awake() {
  std::lock_guard lock(mu_);
  sleeping_ = false;
}

void FrameQueue::nudge() {
  std::lock_guard lock(mu_);
  wake_locked();
}

// Under the lock, so the receiver cannot close the event in between.
void FrameQueue::wake_locked() {
  sleeping_ = false;
  if (wake_) SetEvent(wake_);
}

void Confirmation::settle(State s, std::string text) {
  {
    std::lock_guard lock(mu);
    if (state != Waiting) return;
    state = s;
    error = std::move(text);
  }
  cv.notify_all();
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto confirmation_wait = std::chrono::seconds(13);
constexpr auto stall_limit = std::chrono::seconds(3);
constexpr auto idle_limit = std::chrono::seconds(600);
constexpr std::size_t frames_per_round = 16;
constexpr int messages_per_round = 32;
constexpr int readable_wait_ms = 5;
constexpr unsigned long error_io_pending = 997;

bool would_block(const Error& e) { return net::is_would_block(e) || e.sys_code == error_io_pending; }

struct PumpInputs {
  net::WebSocket ws;
  std::string session_id;
  std::shared_ptr<Tunnel> tunnel;
  api::Client client;
};

// ---- the pump -----------------------------------------------------------------

// Sends all of it with as few calls as the socket allows; false when the
// socket fails (or hits its send limit) first.
bool send_gathered(SOCKET socket, std::vector<WSABUF>& bufs) {
  std::size_t at = 0;
  while (at < bufs.size()) {
    DWORD sent = 0;
    if (WSASend(socket, bufs.data() + at, static_cast<DWORD>(bufs.size() - at), &sent, 0, nullptr, nullptr) != 0 ||
        sent == 0)
      return false;
    for (; at < bufs.size() && sent >= bufs[at].len; ++at) sent -= bufs[at].len;
    if (at < bufs.size()) {
      bufs[at].buf += sent;
      bufs[at].len -= sent;
    }
  }
  return true;
}

// The payloads of the device's data frames, in order, for one connection:
// the first confirms a waiting connection, then they go to the local program
// in one gathered send (under Wine every send is a round trip to the
// wineserver).
void deliver_data(Tunnel& tunnel, std::uint32_t connection, const std::vector<std::string_view>& payloads) {
  SharedSocket socket;
  {
    std::lock_guard lock(tunnel.lock);
    const auto it = tunnel.connections.find(connection);
    if (it == tunnel.connections.end()) return;
    if (it->second.pending) {
      it->second.pending->settle(Confirmation::Confirmed);
      it->second.pending.reset();
    }
    if (!it->second.socket) return;
    socket = it->second.socket;
  }
  std::vector<WSABUF> bufs;
  bufs.reserve(payloads.size());
  for (std::string_view p : payloads)
    if (!p.empty()) bufs.push_back(WSABUF{static_cast<ULONG>(p.size()), const_cast<char*>(p.data())});
  // The local socket has a 2-s send limit: a program that stops reading
  // loses its connection instead of holding the whole tunnel up.
  if (send_gathered(socket->get(), bufs)) return;
  {
    std::lock_guard lock(tunnel.lock);
    const auto it = tunnel.connections.find(connection);
    if (it != tunnel.connections.end()) {
      close_connection(it->second, {});
      tunnel.connections.erase(it);
    }
  }
  (void)tunnel.outgoing->try_push(encode_tunnel_close(connection));
}

void handle_frame(Tunnel& tunnel, std::string_view message) {
  const auto frame = decode_tunnel_frame(message);
  if (!frame) return;
  if (frame->kind == static_cast<std::uint8_t>(TunnelFrameKind::RemoteData)) {
    deliver_data(tunnel, frame->connection, {frame->payload});
  } else if (frame->kind == static_cast<std::uint8_t>(TunnelFrameKind::RemoteClose)) {
    const std::string reason = to_valid_utf8(frame->payload);
    {
      std::lock_guard lock(tunnel.lock);
      const auto it = tunnel.connections.find(frame->connection);
      if (it != tunnel.connections.end()) {
        close_connection(it->second, reason);
        tunnel.connections.erase(it);
      }
    }
    log::event("lan closed " + std::to_string(frame->connection) + ": " + reason);
    if (reason == not_in_session_text) {
      tunnel.live.store(false);
      tunnel.outgoing->nudge();  // the pump may be asleep
    }
  }
}

// The relay's messages in their order; a run of data frames for one
// connection leaves in one send.
void handle_messages(Tunnel& tunnel, const std::deque<std::string>& messages) {
  constexpr std::size_t most_gathered = 64;
  std::vector<std::string_view> payloads;
  for (std::size_t i = 0; i < messages.size();) {
    const auto frame = decode_tunnel_frame(messages[i]);
    if (!frame || frame->kind != static_cast<std::uint8_t>(TunnelFrameKind::RemoteData)) {
      handle_frame(tunnel, messages[i++]);
      continue;
    }
    payloads.assign(1, frame->payload);
    for (++i; i < messages.size() && payloads.size() < most_gathered; ++i) {
      const auto next = decode_tunnel_frame(messages[i]);
      if (!next || next->kind != frame->kind || next->connection != frame->connection) break;
      payloads.push_back(next->payload);
    }
    deliver_data(tunnel, frame->connection, payloads);
  }
}

// The relay's messages for the local programs, bounded in bytes. The pump
// puts them here without waiting and the tunnel's writer thread hands them to
// the local sockets, so a local program that reads slowly never stops the
// pump from sending; a full inbox only stops the pump reading the relay.
class Inbox {
 public:
  explicit Inbox(std::shared_ptr<FrameQueue> wake) : wake_(std::move(wake)) {}
  bool has_room() const {
    std::lock_guard lock(mu_);
    return bytes_ < inbox_bytes;
  }
  void push(std::string message) {
    bool was_empty = false;
    {
      std::lock_guard lock(mu_);
      was_empty = messages_.empty();
      bytes_ += message.size();
      messages_.push_back(std::move(message));
    }
    if (was_empty) ready_.notify_one();
  }
  // Waits for messages and takes all there are; none once closed and emptied.
  std::deque<std::string> take() {
    std::deque<std::string> taken;
    bool was_full = false;
    {
      std::lock_guard lock(mu_);
      ready_.wait(mu_, [&] { return closed_ || !messages_.empty(); });
      was_full = bytes_ >= inbox_bytes;
      taken.swap(messages_);
      bytes_ = 0;
    }
    if (was_full) wake_->nudge();  // the pump reads the relay again
    return taken;
  }
  // What is in it is still handed out.
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  static constexpr std::size_t inbox_bytes = 2 << 20;
  std::shared_ptr<FrameQueue> wake_;
  mutable SrwLock mu_;
  SrwCondition ready_;
  std::deque<std::string> messages_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
};

void end_tunnel(PumpInputs& in) {
  Tunnel& tunnel = *in.tunnel;
  tunnel.outgoing->close();
  {
    net::WebSocket dropped = std::move(in.ws);
    (void)dropped.close();
  }
  tunnel.live.store(false);
  std::map<std::uint32_t, TunnelConnection> ended;
  {
    std::lock_guard lock(tunnel.lock);
    ended.swap(tunnel.connections);
  }
  for (auto& [id, connection] : ended) close_connection(connection, not_in_session_text);
  api::end_session(in.client, in.session_id);
}

// An owned event handle.
struct Event {
  HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() {
    if (h) CloseHandle(h);
  }
};

// The pump sleeps until the relay socket can be read or written again or a
// frame is queued: an idle tunnel costs nothing, and a frame leaves at once.
void tunnel_pump_thread(PumpInputs in) {
  Tunnel& tunnel = *in.tunnel;
  FrameQueue& outgoing = *tunnel.outgoing;
  Event ready, queued;
  const bool events = ready.h && queued.h &&
                      WSAEventSelect(in.ws.poll_handle(), ready.h, FD_READ | FD_WRITE | FD_CLOSE) == 0;
  if (events) outgoing.set_wake(queued.h);
  Clock::time_point activity = Clock::now();
  // The moment the WebSocket stopped taking data; time_point::max() when it takes it.
  Clock::time_point stalled = Clock::time_point::max();
  const auto is_stalled_too_long = [&] {
    if (stalled == Clock::time_point::max()) stalled = Clock::now();
    return Clock::now() - stalled > stall_limit;
  };
  Inbox inbox(tunnel.outgoing);
  std::thread writer = threads::spawn("lan-tunel-lokalno", [&] {
    for (auto taken = inbox.take(); !taken.empty(); taken = inbox.take()) handle_messages(tunnel, taken);
  });
  bool maybe_readable = true;  // false after a read would block, until the socket's event
  while (tunnel.live.load()) {
    bool ended = false;
    bool more = false;  // a full round: go on without sleeping
    // Sending.
    if (Status st = in.ws.flush(); !st) {
      if (!would_block(st.error()) || is_stalled_too_long()) ended = true;
    } else {
      stalled = Clock::time_point::max();
      std::deque<std::string> frames = outgoing.pop_some(frames_per_round);
      if (!frames.empty()) activity = Clock::now();
      for (std::string& frame : frames) {
        // A write that would block has queued its frame all the same.
        if (Status w = in.ws.write(net::WsMessage{net::WsMessage::Binary, std::move(frame), 0});
            !w && !would_block(w.error())) {
          ended = true;
          break;
        }
      }
      more = frames.size() == frames_per_round;
      if (!ended) {
        if (Status st2 = in.ws.flush(); !st2) {
          if (!would_block(st2.error())) ended = true;
          else stalled = Clock::now();
        }
      }
    }
    if (ended) break;
    // Receiving.
    if (!events && !inbox.has_room()) {
      Sleep(readable_wait_ms);  // the writer has work enough
    } else if (!events) {
      WSAPOLLFD fd{in.ws.poll_handle(), POLLRDNORM, 0};
      (void)WSAPoll(&fd, 1, outgoing.empty() ? readable_wait_ms : 0);
    }
    int got = 0;
    for (; maybe_readable && got < messages_per_round && inbox.has_room(); ++got) {
      auto msg = in.ws.read();
      if (!msg) {
        if (!would_block(msg.error())) ended = true;
        maybe_readable = false;
        break;
      }
      if (msg->kind == net::WsMessage::Close) {
        ended = true;
        break;
      }
      if (msg->kind != net::WsMessage::Binary && msg->kind != net::WsMessage::Frame) continue;
      if (msg->data.size() < tunnel_header_size) continue;
      activity = Clock::now();
      if (writer.joinable()) inbox.push(std::move(msg->data));
      else handle_frame(tunnel, msg->data);
    }
    if (ended) break;
    more = more || got == messages_per_round;
    // A busy round reads again next time; otherwise the socket's event says when.
    if (more || !events) maybe_readable = true;
    // Idle check.
    bool empty = false;
    {
      std::lock_guard lock(tunnel.lock);
      empty = tunnel.connections.empty();
    }
    const auto idle_end = activity + idle_limit;
    if (empty && Clock::now() > idle_end) break;
    if (events && !more && tunnel.live.load()) {
      // Frames came in meanwhile: no wait, and the socket gets a read too, or a
      // busy sending direction would never let the receiving one in. While
      // the relay takes nothing, queued frames wait for its socket instead.
      const bool sending = stalled == Clock::time_point::max();
      if (sending && !outgoing.sleep_if_empty()) {
        maybe_readable = true;
        continue;
      }
      // Only a stall and the idle limit need a clock; everything else sets an event.
      DWORD wait_ms = INFINITE;
      if (stalled != Clock::time_point::max()) {
        wait_ms = 100;
      } else if (empty) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle_end - Clock::now()).count() + 1;
        wait_ms = static_cast<DWORD>(std::max<long long>(left, 1));
      }
      const HANDLE both[2] = {ready.h, queued.h};
      // Woken by a queued frame alone, the socket has nothing new to read.
      if (WaitForMultipleObjects(2, both, FALSE, wait_ms) != WAIT_OBJECT_0 + 1) maybe_readable = true;
      outgoing.awake();
    }
  }
  // What already came from the relay still reaches the local programs.
  inbox.close();
  if (writer.joinable()) writer.join();
  end_tunnel(in);
}

// ---- making a tunnel --------------------------------------------------------------

Result<std::shared_ptr<Tunnel>> create_tunnel(const api::Client& client, const TunnelListener& listener) {
  const auto path = api::fill_path("/api/network-sites/{site}/devices/{device}/open", [&](std::string_view name) {
    return std::optional<std::string>(name == "site" ? listener.site_id : listener.device_id);
  });
  if (!path) return path.error();
  const nlohmann::json body = {{"https", listener.https}, {"port", listener.port}};
  api::ApiResult reply = api::request(client, "POST", *path, body);
  if (!reply) return std::move(reply).error();
  const std::string session_id = json_field_text(*reply, "sessionId");
  const nlohmann::json* viewer = json_field(*reply, "viewer");
  const std::string* viewer_path = viewer ? json_field_string(*viewer, "path") : nullptr;
  const std::string* ticket = viewer ? json_field_string(*viewer, "ticket") : nullptr;
  const std::string* host = json_field_string(*reply, "host");
  if (!viewer_path || !ticket || !host || !valid_viewer_path(*viewer_path)) {
    api::end_session(client, session_id);
    return make_error(no_ticket_text);
  }
  auto ws = net::connect_websocket(client->base, *viewer_path, std::nullopt);
  if (!ws) {
    api::end_session(client, session_id);
    return std::move(ws).error();
  }
  Status sent = ws->write(net::WsMessage{net::WsMessage::Binary, *ticket, 0});
  if (sent) sent = ws->flush();
  if (!sent) {
    api::end_session(client, session_id);
    return std::move(sent).error();
  }
  u_long nonblocking = 1;
  if (ioctlsocket(ws->poll_handle(), FIONBIO, &nonblocking) != 0) {
    const int code = WSAGetLastError();
    api::end_session(client, session_id);
    return net::wsa_error("non-blocking mode", code);
  }
  auto tunnel = std::make_shared<Tunnel>();
  tunnel->target_host = *host;
  auto inputs = std::make_shared<PumpInputs>(PumpInputs{std::move(ws).value(), session_id, tunnel, client});
  Status started = start_detached("lan-tunel", [inputs] { tunnel_pump_thread(std::move(*inputs)); });
  if (!started) {
    api::end_session(client, session_id);
    return std::move(started).error();
  }
  return tunnel;
}

}  // namespace

bool valid_viewer_path(std::string_view path) {
  if (path.size() < 1 || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return false;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}

bool send_tunnel_open(Tunnel& tunnel, std::uint32_t id, std::int64_t port) {
  return tunnel.outgoing->push(encode_tunnel_open(id, static_cast<std::uint16_t>(port & 0xFFFF), tunnel.target_host));
}

void close_connection(TunnelConnection& connection, const std::string& reason) {
  if (connection.pending) {
    connection.pending->settle(Confirmation::Failed, reason.empty() ? closed_before_confirmation_text : reason);
    connection.pending.reset();
  } else if (connection.socket) {
    // Wakes the connection's pump, which ends it and tells the agent.
    net::shut_down_and_wake(connection.socket->get());
  }
  connection.socket.reset();
}

void close_tunnel_connection(Tunnel& tunnel, std::uint32_t id) {
  {
    std::lock_guard lock(tunnel.lock);
    const auto it = tunnel.connections.find(id);
    if (it != tunnel.connections.end()) {
      if (it->second.pending) it->second.pending->settle(Confirmation::Dropped);
      tunnel.connections.erase(it);
    }
  }
  (void)tunnel.outgoing->push(encode_tunnel_close(id));
}

Result<TunnelConnectionRef> connect_tunnel(const api::Client& client, const std::shared_ptr<TunnelListener>& listener,
                                           SharedSocket local) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<Tunnel> tunnel;
    {
      // Held while a tunnel is made, so simultaneous first connections share it.
      std::lock_guard lock(listener->lock);
      if (listener->tunnel && listener->tunnel->live.load()) {
        tunnel = listener->tunnel;
      } else {
        auto made = create_tunnel(client, *listener);
        if (!made) return std::move(made).error();
        listener->tunnel = tunnel = std::move(made).value();
      }
    }
    const std::uint32_t id = listener->next_connection.fetch_add(1);
    auto confirmation = std::make_shared<Confirmation>();
    {
      std::lock_guard lock(tunnel->lock);
      if (!tunnel->live.load()) {
        if (attempt == 1) return make_error(not_in_session_text);
        continue;
      }
      // In the table before the open frame leaves, so the answer finds it.
      tunnel->connections[id] = TunnelConnection{confirmation, local};
    }
    std::string error;
    if (!send_tunnel_open(*tunnel, id, listener->port)) {
      error = not_in_session_text;
    } else {
      std::unique_lock wait(confirmation->mu);
      confirmation->cv.wait_for(wait, confirmation_wait, [&] { return confirmation->state != Confirmation::Waiting; });
      switch (confirmation->state) {
        case Confirmation::Confirmed: return TunnelConnectionRef{tunnel, id};
        case Confirmation::Waiting: error = no_confirmation_text; break;
        case Confirmation::Dropped: error = not_in_session_text; break;
        case Confirmation::Failed: error = confirmation->error; break;
      }
    }
    close_tunnel_connection(*tunnel, id);
    if (error == not_in_session_text && attempt == 0) {
      tunnel->live.store(false);
      tunnel->outgoing->nudge();  // its pump ends the tunnel now
      continue;
    }
    return make_error(error);
  }
  return make_error(not_in_session_text);
}

}  // namespace vv::lan
