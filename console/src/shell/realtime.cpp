/*
 * Keeps one WebSocket to the event hub open on a background thread and hands what arrives to the
 * main window. realtime_thread_with loops over run_connection, which negotiates a token, opens the
 * socket, sends the handshake and then alternates sending and reading until a failure or the stop
 * flag. The two threads meet only in RealtimeState: the watched device and the event queue each
 * have their own lock, while status and stop are atomics. Events go in through queue_event, the
 * window is woken, and take_events empties the queue in one go.
 */
#include "shell/realtime.h"

#include <winsock2.h>

#include <thread>

#include "base/worker.h"
#include "log/log.h"
#include "net/socket.h"
#include "net/websocket.h"
#include "shell/hub_records.h"

namespace vv::shell {
namespace {

constexpr DWORD kErrorIoPending = 997;

// The connection token is a credential of the hub: a failure text that quotes
// the address must not carry it into the log.
std::string without_token(std::string text, const std::string& token) {
  // An empty search text would match at every position, so it is turned away here and again for
  // the second form, the token as hub_path writes it into the address.
  if (token.empty()) return text;
  for (const std::string& form : {token, hub_path(token).substr(std::string("/hubs/events?id=").size())}) {
    if (form.empty()) continue;
    // The search resumes behind the three stars just written; a token that itself occurs in "***"
    // would otherwise be found again without end.
    for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 3))
      text.replace(at, form.size(), "***");
  }
  return text;
}

std::string connection_token(const nlohmann::json& reply) {
  if (!reply.is_object()) return {};
  auto it = reply.find("connectionToken");
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Carries the socket out even when the connection failed after opening, so the caller decides when
// it is closed. It is empty when negotiating or opening failed.
struct Connected {
  std::optional<net::WebSocket> socket;
  std::string failure;  // empty: the stop flag ended the connection
};

// Steps from the negotiate request to the end of one connection.
Connected run_connection(RealtimeState& state, const api::Client& client, HWND window, const HubTiming& timing) {
  Connected out;
  api::ApiResult negotiated = api::request(client, "POST", "/hubs/events/negotiate?negotiateVersion=1");
  if (!negotiated) {
    out.failure = negotiated.error().message;
    return out;
  }
  if (!negotiated->is_object() || !negotiated->contains("connectionToken") ||
      !(*negotiated)["connectionToken"].is_string()) {
    out.failure = "no connection token";
    return out;
  }
  const std::string token = connection_token(*negotiated);
  const std::string path = hub_path(token);
  const std::string bearer = api::access_token(client);
  auto opened = api::open_websocket(client, path, bearer);
  if (!opened) {
    out.failure = without_token(opened.error().message, token);
    return out;
  }
  out.socket.emplace(std::move(opened).value());
  net::WebSocket& ws = *out.socket;
  const auto text = [](std::string s) { return net::WsMessage{net::WsMessage::Text, std::move(s), 0}; };
  // Handshake and flush come before the switch to non-blocking mode, and any error from them ends
  // the attempt.
  if (auto st = ws.write(text(handshake_record())); !st) {
    out.failure = st.error().message;
    return out;
  }
  if (auto st = ws.flush(); !st) {
    out.failure = st.error().message;
    return out;
  }
  u_long nonblocking = 1;
  if (ioctlsocket(ws.poll_handle(), FIONBIO, &nonblocking) != 0) {
    out.failure = net::wsa_message(WSAGetLastError());
    return out;
  }
  // Status 1 is set once the handshake is sent; the hub's answer to it is read in the loop below
  // like any other record.
  state.status.store(1, std::memory_order_relaxed);
  wake_window(window);
  // The link starts afresh with each connection, so nothing announced on an earlier socket counts
  // as announced on this one.
  HubLink link{std::nullopt, timing.now()};
  while (!state.stop.load(std::memory_order_relaxed)) {
    // Copied under the lock so that set_watched_device never waits for network calls.
    std::optional<std::string> watched;
    {
      std::lock_guard lock(state.watched_lock);
      watched = state.watched;
    }
    HubPass pass = hub_pass(link, watched, timing.now());
    for (std::string& record : pass.watch_records) {
      if (auto st = ws.write(text(std::move(record))); !st) {
        out.failure = st.error().message;
        return out;
      }
    }
    if (pass.ping) (void)ws.write(text(std::move(*pass.ping)));
    (void)ws.flush();
    auto msg = ws.read();
    if (!msg) {
      // Would-block only means that nothing has arrived yet. WSAPoll then waits for data, at most
      // 200 ms by default, which also bounds how long an idle loop takes to notice the stop flag
      // or a new watched device. After a message there is no wait, so a backlog is read without
      // pauses.
      if (!is_would_block(msg.error())) {
        out.failure = msg.error().message;
        return out;
      }
      WSAPOLLFD fd{ws.poll_handle(), POLLRDNORM, 0};
      (void)WSAPoll(&fd, 1, static_cast<INT>(timing.poll.count()));
      continue;
    }
    if (msg->kind == net::WsMessage::Close) {
      out.failure = "closed";
      return out;
    }
    if (msg->kind != net::WsMessage::Text) continue;
    HubMessage parsed = parse_hub_message(msg->data);
    // Events are queued before the closed flag is looked at, so those parsed together with a close
    // still reach the window.
    for (auto& event : parsed.events) queue_event(state, std::move(event));
    if (!parsed.events.empty()) wake_window(window);
    if (parsed.closed) {
      out.failure = "closed by the server";
      return out;
    }
  }
  return out;
}

}  // namespace

void set_watched_device(RealtimeState& state, const std::optional<std::string>& device_id) {
  std::lock_guard lock(state.watched_lock);
  if (state.watched != device_id) state.watched = device_id;
}

std::vector<nlohmann::json> take_events(RealtimeState& state) {
  std::lock_guard lock(state.queue_lock);
  std::vector<nlohmann::json> out(std::make_move_iterator(state.events.begin()),
                                  std::make_move_iterator(state.events.end()));
  state.events.clear();
  // Re-arms the overflow message: it is logged once per overflow until the queue is next taken,
  // not once per dropped event.
  state.overflow_logged = false;
  return out;
}

bool queue_event(RealtimeState& state, nlohmann::json event) {
  bool dropped = false, log_it = false;
  {
    std::lock_guard lock(state.queue_lock);
    // At 10000 entries the front one goes before the new one is added, so the size stays at 10000
    // and the newest event is always kept.
    if (state.events.size() >= realtime_queue_limit) {
      state.events.pop_front();
      dropped = true;
      log_it = !state.overflow_logged;
      state.overflow_logged = true;
    }
    state.events.push_back(std::move(event));
  }
  // Logged after the lock is released, so the main window's take_events does not wait for the log.
  if (log_it) log::event("realtime: čakalna vrsta dogodkov je polna, najstarejši dogodki so zavrženi");
  return !dropped;
}

bool is_would_block(const Error& error) { return net::is_would_block(error) || error.sys_code == kErrorIoPending; }

// The thread holds its own share of the state, which therefore outlives the main window's share if
// that is released first.
void realtime_thread(SharedRealtime state, api::Client client, HWND window) {
  realtime_thread_with(std::move(state), std::move(client), window, HubTiming{});
}

void realtime_thread_with(SharedRealtime state, api::Client client, HWND window, const HubTiming& timing) {
  while (!state->stop.load(std::memory_order_relaxed)) {
    Connected c = run_connection(*state, client, window, timing);
    // Dropped without a closing handshake; the socket's destructor closes the poll handle.
    c.socket.reset();
    if (!c.failure.empty()) log::event("realtime: " + c.failure);
    state->status.store(2, std::memory_order_relaxed);
    wake_window(window);
    // Pauses before the next attempt in short steps: 50 times 100 ms makes 5 s by default, while a
    // stop is noticed after one step.
    for (int i = 0; i < timing.pause_steps; ++i) {
      if (state->stop.load(std::memory_order_relaxed)) return;
      std::this_thread::sleep_for(timing.pause_step);
    }
  }
}

}  // namespace vv::shell
