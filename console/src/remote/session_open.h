#pragma once
// Opening and ending a session: the connect request with the automatic
// Windows sign-in, the end guard that ends a session on the server once, the
// session thread tied to the sign-in generation, the small workers of the
// session window, and the reconnection worker after a restart or log-off.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "remote/session_state.h"

namespace vv::remote {

// The connect request; the reply is the session description (left as JSON).
api::ApiResult request_connect(const api::Client& client, std::string_view device_id);


// The Windows password from the server, handed to the agent's sign-in command.
// The password goes only into those two requests and is wiped after them.
bool windows_sign_in(const api::Client& client, std::string_view device_id, const std::optional<std::string>& account);
std::string windows_password_path(std::string_view device_id, const std::optional<std::string>& account);

// Workers of the session window.
void windows_password_thread(api::Client client, std::string device_id, std::optional<std::string> account,
                             Session session);
void collaborators_thread(std::string session_id, api::Client client, Session session);

// Ends a session on the server once, whichever way its thread goes.
class SessionEndGuard {
 public:
  SessionEndGuard(std::string session_id, api::Client client);
  SessionEndGuard(SessionEndGuard&& other) noexcept;
  SessionEndGuard& operator=(SessionEndGuard&&) = delete;
  SessionEndGuard(const SessionEndGuard&) = delete;
  ~SessionEndGuard();

  const std::string& session_id() const { return session_id_; }
  const std::string& reason() const { return reason_; }
  bool active() const { return active_; }

 private:
  friend void end_session(SessionEndGuard& guard, std::string reason);
  std::string session_id_;
  api::Client client_;
  std::string reason_ = "ClosedByTechnician";
  bool active_ = false;
};

void end_session(SessionEndGuard& guard, std::string reason);

// Everything a session thread starts with.
struct SessionStart {
  api::Client client;
  nlohmann::json description;
  std::string device_name;
  std::string device_id;
  std::int64_t quality = 0;
  std::int64_t fps = 0;
  std::uint64_t generation = 0;
};

// Starts the "remote-session" thread, unless the sign-in has moved on since
// generation: then the session is ended on the server at once.
void open_session_window(api::Client client, nlohmann::json description, std::string device_name,
                         std::string device_id, std::int64_t quality, std::int64_t fps, std::uint64_t generation);
void session_window_thread(SessionStart start, SessionEndGuard guard);

// The reconnection worker's progress and outcome, for the main window.
std::optional<std::string> reconnect_notice();
void set_reconnect_notice(std::optional<std::string> text);

enum class ReconnectKind : std::uint8_t { LogOff = 1, Restart = 2 };

// Time and the final step of the reconnection worker, replaceable in tests.
struct ReconnectSeams {
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep;  // default: a real wait
  std::function<void(SessionStart)> open;                // default: open_session_window
};

void reconnect_after_restart_thread(std::string device_id, std::string device_name, api::Client client,
                                    std::int64_t quality, std::int64_t fps, std::uint64_t generation,
                                    std::uint8_t kind, ReconnectSeams seams = {});

}  // namespace vv::remote
