// The connection thread: start, connect loop, after-open steps, pump loop,
// relay messages, disconnect and the session's end.
#include "remote/connection_thread.h"

#include <winsock2.h>

#include <objbase.h>
#include <timeapi.h>

#include <thread>

#include "base/handle.h"
#include "base/utf.h"
#include "base/wipe.h"
#include "hooks/test_hooks.h"
#include "log/log.h"
#include "net/socket.h"
#include "net/websocket.h"
#include "p2p/peer_thread.h"
#include "remote/session_registry.h"
#include "session/connection_rules.h"

namespace vv::remote {
namespace {

using Clock = std::chrono::steady_clock;

enum class PumpEnd { Disconnected, Ended, WindowClosed };

struct Thread {
  ConnectionInputs in;
  SessionShared& s;
  p2p::PeerHandle peer;
  std::unique_ptr<IncomingHandler> handler;
  std::uint32_t attempts = 0;
  bool connected_before = false;
  std::uint64_t ping_seq = 0;
  std::optional<Clock::time_point> ping_sent;
  Clock::time_point next_ping{};
  std::uint64_t direct_count = 0;
  // Set by the relay socket's data and by each message the peer thread puts
  // in the direct inbox, so neither path waits for the other's poll.
  std::shared_ptr<OwnedHandle> ready = std::make_shared<OwnedHandle>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::string end_reason;  // set when the session was ended

  bool closed() const { return s.window_closed.load(std::memory_order_acquire); }
};

bool harmless(const Error& e) { return net::is_would_block(e); }

constexpr std::size_t out_batch_bytes = 256 << 10;

// Waits for the retry, returning early when the window closes.
void retry_pause(Thread& t) {
  const auto until = Clock::now() + session::retry_wait(t.attempts);
  while (!t.closed() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void after_open(Thread& t) {
  SessionShared& s = t.s;
  if (t.connected_before) s.reconnect_count.fetch_add(1);
  set_text(s.status_text, "");
  clear_outgoing(s);
  s.connected.store(true, std::memory_order_release);
  queue_message(
      s, session::encode_view_settings(session::first_view_settings(media_foundation_present(), s.tiles_only.load(),
                                                                    t.handler->fell_back_to_tiles(), view_flags(s))));
  send_action(s, session::ActionCode::Quality, t.in.quality);
  send_action(s, session::ActionCode::FrameRate, t.in.fps);
  s.send_clipboard_after_connect.store(true);
  signal_render(s.render_event);
  if (const auto test = hooks::test_hooks(); test->test_screen) {
    if (auto monitor = session::parse_test_screen(narrow(*test->test_screen)))
      send_action(s, session::ActionCode::SelectMonitor, *monitor);
  }
  s.picture_kind.store(static_cast<std::uint8_t>(PictureKind::None));
  t.next_ping = Clock::now();
  t.ping_sent.reset();
}

// A binary message from the relay; true when it ended the session.
bool relay_message(Thread& t, std::string& m) {
  if (!m.empty()) {
    const auto kind = static_cast<std::uint8_t>(m[0]);
    switch (kind) {
      case 1: case 2: case 7: case 8: case 9:
        if (t.peer.direct->load()) return false;  // pictures come over the data channel
        break;
      case 20:
        if (m.size() >= 2) {
          if (static_cast<std::uint8_t>(m[1]) == 1) p2p::send_start(t.peer);
          else p2p::send_stop(t.peer);
          return false;
        }
        break;
      case 0xF2:
        if (auto signal = session::decode_signal(m))
          p2p::forward_signal(t.peer, signal->signal, std::move(signal->text));
        return false;
      case 0xF4:
        if (m.size() == 2) {
          const bool direct = static_cast<std::uint8_t>(m[1]) == 1;
          t.s.direct_path.store(direct);
          log::event(direct ? "p2p: relay copy suppressed, pictures come direct" : "p2p: back on the relay");
          if (p2p::send_relay_mode(t.peer, direct)) send_action(t.s, session::ActionCode::KeyFrame, 0);
          return false;
        }
        break;
      default:
        break;
    }
  }
  if (auto reason = t.handler->handle(m)) {
    t.end_reason = std::move(*reason);
    return true;
  }
  return false;
}

PumpEnd pump(Thread& t, net::WebSocket& ws) {
  SessionShared& s = t.s;
  // Also keeps the socket non-blocking; a failed select leaves the 1 ms wait.
  const bool selected =
      t.ready->valid() && WSAEventSelect(ws.poll_handle(), t.ready->get(), FD_READ | FD_WRITE | FD_CLOSE) == 0;
  // While the socket takes no more, messages wait in the session's queue, not
  // in the connection's buffer: there the forwards feel the back-pressure and
  // the newest pointer move still replaces an older one.
  bool out_blocked = false;
  for (;;) {
    // Direct messages first: they carry the pictures while the peer is up.
    std::vector<std::string> direct = p2p::take_direct_messages(t.peer);
    if (!direct.empty()) {
      const std::uint64_t n = direct.size();
      t.direct_count += n;
      if (t.direct_count % 100 < n) log::event("p2p: " + std::to_string(t.direct_count) + " frames came direct");
      for (auto& m : direct) {
        if (auto reason = t.handler->handle(m)) {
          t.end_reason = std::move(*reason);
          return PumpEnd::Ended;
        }
      }
    }

    // Several waiting messages go out with one send: each socket call costs
    // far more than the copy (under Wine, a round trip to its server).
    for (std::size_t batch = 0; !out_blocked && batch < out_batch_bytes;) {
      auto out = take_outgoing(s);
      if (!out) break;
      batch += out->size();
      auto st = ws.write(net::WsMessage{net::WsMessage::Binary, std::move(*out), 0});
      if (!st && !harmless(st.error())) return PumpEnd::Disconnected;
    }

    const auto now = Clock::now();
    if (t.ping_sent && now - *t.ping_sent >= session::pong_deadline) {
      s.last_rtt_ms.store(0);
      t.ping_sent.reset();
    }
    if (!t.ping_sent && now >= t.next_ping) {
      t.next_ping = now + session::ping_interval;
      ++t.ping_seq;
      t.ping_sent = now;
      auto st = ws.write(net::WsMessage{net::WsMessage::Ping, session::ping_payload(t.ping_seq), 0});
      if (!st && !harmless(st.error())) return PumpEnd::Disconnected;
    }

    if (auto st = ws.flush(); !st) {
      if (!harmless(st.error())) return PumpEnd::Disconnected;
      out_blocked = true;
    } else {
      out_blocked = false;
    }

    auto msg = ws.read();
    if (!msg) {
      if (!harmless(msg.error())) return PumpEnd::Disconnected;
      // Nothing arrived: wait for the socket at most 1 ms, not at all while
      // messages are still waiting to go out and the socket takes them.
      bool more_out;
      {
        std::lock_guard lock(s.queue_lock);
        more_out = !session::queue_empty(s.queue);
      }
      if (!more_out || out_blocked) {
        if (selected) {
          (void)WaitForSingleObject(t.ready->get(), 1);
        } else {
          WSAPOLLFD fd{ws.poll_handle(), static_cast<SHORT>(out_blocked ? POLLRDNORM | POLLWRNORM : POLLRDNORM), 0};
          (void)WSAPoll(&fd, 1, 1);
        }
      }
    } else {
      switch (msg->kind) {
        case net::WsMessage::Binary:
          if (relay_message(t, msg->data)) return PumpEnd::Ended;
          break;
        case net::WsMessage::Pong: {
          const auto rtt = t.ping_sent ? session::pong_round_trip(msg->data, t.ping_seq, Clock::now() - *t.ping_sent)
                                       : std::nullopt;
          if (rtt) {
            s.last_rtt_ms.store(*rtt);
            {
              std::lock_guard lock(s.quality.lock);
              s.quality.value.rtt_sum += *rtt;
              s.quality.value.rtt_count += 1;
              if (*rtt > s.quality.value.rtt_max) s.quality.value.rtt_max = *rtt;
            }
            signal_render(s.render_event);
            t.ping_sent.reset();
          }
          break;
        }
        case net::WsMessage::Close:
          if (auto text = session::close_reason_text(msg->close_code, msg->data)) {
            t.end_reason = std::move(*text);
            return PumpEnd::Ended;
          }
          return PumpEnd::Disconnected;
        default:
          break;  // texts; pings are answered by the socket itself
      }
    }

    if (t.closed()) {
      (void)ws.close();
      (void)ws.flush();
      return PumpEnd::WindowClosed;
    }
  }
}

void disconnect(Thread& t, std::optional<net::WebSocket>& ws, bool pumped) {
  SessionShared& s = t.s;
  s.connected.store(false, std::memory_order_release);
  s.direct_path.store(false);
  p2p::send_stop(t.peer);
  t.handler->disconnected();
  ws.reset();
  if (pumped) s.last_rtt_ms.store(0);
  t.connected_before = true;
  t.attempts = 1;
}

void session_ended(Thread& t, std::optional<net::WebSocket>& ws) {
  SessionShared& s = t.s;
  s.last_rtt_ms.store(0);
  set_text(s.status_text, t.end_reason);
  s.customer_ended.store(true);
  s.connected.store(false, std::memory_order_release);
  ws.reset();
}

// The connect loop; returns when the window closes or the session ended.
void run(Thread& t) {
  SessionShared& s = t.s;
  while (!t.closed()) {
    set_text(s.progress_text, session::connecting_progress(t.attempts));
    auto opened = api::open_websocket(t.in.client, t.in.viewer_path, std::nullopt);
    if (!opened) {
      log::event("ws: " + opened.error().message);
      t.attempts += 1;
    } else {
      set_text(s.progress_text, session::connected_progress(opened->port()));
      std::optional<net::WebSocket> ws(std::move(opened).value());
      bool pumped = false;
      PumpEnd end = PumpEnd::Disconnected;
      net::WsMessage ticket{net::WsMessage::Binary, t.in.ticket, 0};
      Status sent = ws->write(ticket);
      wipe(ticket.data);
      if (sent) sent = ws->flush();
      u_long nonblocking = 1;
      if (sent && ioctlsocket(ws->poll_handle(), FIONBIO, &nonblocking) == 0) {
        after_open(t);
        pumped = true;
        end = pump(t, *ws);
      }
      if (end == PumpEnd::Ended) {
        session_ended(t, ws);
        return;
      }
      disconnect(t, ws, pumped);
      if (t.closed()) return;
    }
    set_text(s.status_text, std::string(session::disconnected_status));
    // The window shows it, and a window waiting for the computer to go away
    // (a log-off or restart) closes on it.
    signal_render(s.render_event);
    retry_pause(t);
  }
}

}  // namespace

void connection_thread(ConnectionInputs inputs) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  timeBeginPeriod(1);
  Session session = inputs.session;
  Thread t{std::move(inputs), *session};
  t.peer = p2p::PeerHandle{};
  p2p::on_direct_message(t.peer, [ready = t.ready] { (void)SetEvent(ready->get()); });
  // Idle until the agent offers a direct path; ends with the Shutdown below.
  (void)p2p::start_peer_thread(t.peer, make_relay_sender(session), session->ice);
  if (auto made = t.in.make_handler ? t.in.make_handler(session, t.peer)
                                    : Result<std::unique_ptr<IncomingHandler>>(make_error("Ni obdelovalca sporočil."))) {
    t.handler = std::move(made).value();
    run(t);
  }
  timeEndPeriod(1);
  wake_session_window(*session);
  p2p::send_shutdown(t.peer);
  t.handler.reset();
  wipe(t.in.ticket);
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace vv::remote
