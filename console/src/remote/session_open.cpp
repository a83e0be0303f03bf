// Opening and ending a session: connect request, Windows sign-in, end guard,
// the session thread, the session window's workers, reconnection.
#include "remote/session_open.h"

#include <mutex>
#include <thread>

#include "api/agent_reply.h"
#include "api/request_path.h"
#include "base/json_fields.h"
#include "base/srw_lock.h"
#include "base/threads.h"
#include "base/try.h"
#include "base/wipe.h"
#include "log/log.h"
#include "remote/session_registry.h"
#include "remote/session_window.h"

namespace vv::remote {
namespace {

bool is_same_generation(std::uint64_t generation) { return same_signin(generation); }

}  // namespace

// ---- connect request and Windows sign-in ----

api::ApiResult request_connect(const api::Client& client, std::string_view device_id) {
  VV_TRY_LET(path, api::id_path("/api/devices/{id}/connect?autoSignIn=true", device_id));
  api::ApiResult reply = api::request(client, "POST", *path);
  if (reply) {
    const nlohmann::json& v = reply.value();
    const bool handled_key = v.is_object() && v.contains("autoSignInHandled") && v["autoSignInHandled"].is_boolean();
    if (!handled_key) (void)windows_sign_in(client, device_id, std::nullopt);
  }
  return reply;
}

std::string windows_password_path(std::string_view device_id, const std::optional<std::string>& account) {
  std::string path = "/api/devices/" + api::path_segment(device_id) + "/windows-password";
  if (account) path += "?account=" + net::percent_encode(*account);
  return path;
}

bool windows_sign_in(const api::Client& client, std::string_view device_id, const std::optional<std::string>& account) {
  if (device_id.empty()) return false;
  api::ApiResult reply = api::request_secret(client, "GET", windows_password_path(device_id, account));
  if (!reply || !reply->is_object()) return false;
  nlohmann::json& v = reply.value();
  // Copies, not moves: a short string moved out leaves its characters behind
  // in the source's inline buffer, where a wipe of the now empty source misses them.
  std::string password;
  if (auto it = v.find("password"); it != v.end() && it->is_string()) {
    password = it->get_ref<const std::string&>();
    wipe(it->get_ref<std::string&>());
  }
  nlohmann::json user_name = nullptr;
  if (auto it = v.find("userName"); it != v.end() && it->is_string()) user_name = *it;
  if (password.empty()) return false;

  nlohmann::json body = api::agent_command_body({{"password", password}, {"userName", user_name}}, 10);
  wipe(password);
  // An agent command: a reply with "success": false is the agent's refusal.
  api::ApiResult sent = api::read_agent_reply(api::request_secret(
      client, "POST", "/api/devices/" + api::path_segment(device_id) + "/commands/signin.password", &body));
  wipe(body["args"]["password"].get_ref<std::string&>());
  if (!sent) {
    log::event("signin.password: " + sent.error().message);
    return false;
  }
  return true;
}

void windows_password_thread(api::Client client, std::string device_id, std::optional<std::string> account,
                             Session session) {
  if (windows_sign_in(client, device_id, account)) {
    send_action(*session, session::ActionCode::WindowsSignInDone, 0);
  } else {
    show_notice_for(*session, "Windows gesla ni bilo mogoče pripraviti. Izberite shranjen račun ali se prijavite ročno.",
                    6500);
  }
}

void collaborators_thread(std::string session_id, api::Client client, Session session) {
  api::ApiResult reply = api::request(client, "GET", "/api/sessions/" + api::path_segment(session_id) + "/collaborators");
  std::lock_guard lock(session->collaborators.lock);
  if (reply) session->collaborators.value = std::move(reply).value();
  else session->collaborators.value = CollaboratorsFailure{reply.error().message};
}

// ---- end guard ----

SessionEndGuard::SessionEndGuard(std::string session_id, api::Client client)
    : session_id_(std::move(session_id)), client_(std::move(client)), active_(!session_id_.empty()) {}

SessionEndGuard::SessionEndGuard(SessionEndGuard&& other) noexcept
    : session_id_(std::move(other.session_id_)),
      client_(std::move(other.client_)),
      reason_(std::move(other.reason_)),
      active_(other.active_) {
  other.active_ = false;
}

SessionEndGuard::~SessionEndGuard() {
  if (active_) end_session(*this, reason_);
}

void end_session(SessionEndGuard& guard, std::string reason) {
  guard.reason_ = std::move(reason);
  log::write(log::Level::Info, "seja", "seja " + guard.session_id_ + " se zaključuje: " + guard.reason_);
  if (!guard.active_ || !guard.client_) return;
  const nlohmann::json body = {{"reason", guard.reason_}};
  api::ApiResult sent = api::request(guard.client_, "POST", "/api/sessions/" + api::path_segment(guard.session_id_) + "/end", body);
  if (!sent) return;  // still active: the guard's own end tries once more
  guard.active_ = false;
  log::write(log::Level::Info, "seja", "seja " + guard.session_id_ + " zaključena na strežniku");
  log::event("session closed");
}

// ---- the session thread ----

void open_session_window(api::Client client, nlohmann::json description, std::string device_name,
                         std::string device_id, std::int64_t quality, std::int64_t fps, std::uint64_t generation) {
  const std::string session_id = json_field_text(description, "sessionId");
  log::write(log::Level::Info, "seja",
             "seja " + session_id + " odprta: naprava " + device_name + " (" + device_id + "), kakovost " +
                 std::to_string(quality) + " %, " + std::to_string(fps) + " sl./s");
  SessionEndGuard guard(session_id, client);
  if (!is_same_generation(generation)) {
    // Ended at once, but not on the caller's thread: that is a window's.
    // Without a thread the guard goes with the refused start-up data, here.
    auto held = std::make_shared<SessionEndGuard>(std::move(guard));
    (void)start_session_thread("remote-end", [held = std::move(held)]() mutable { held.reset(); });
    return;
  }

  auto start = std::make_shared<SessionStart>(SessionStart{std::move(client), std::move(description),
                                                           std::move(device_name), std::move(device_id), quality, fps,
                                                           generation});
  // Shared with the thread: if the system refuses the thread, the guard goes
  // away with the start-up data here and still ends the session.
  auto held = std::make_shared<SessionEndGuard>(std::move(guard));
  const bool started = start_session_thread("remote-session", [start, held] {
    session_window_thread(std::move(*start), std::move(*held));
  });
  if (!started) log::event("Okna oddaljene seje ni mogoče zagnati.");
}

void session_window_thread(SessionStart start, SessionEndGuard guard) {
  if (is_same_generation(start.generation)) run_session_window(start, guard);
}

// ---- reconnection after a restart or log-off ----

namespace {
SrwLock g_notice_lock;
std::optional<std::string> g_notice;
}  // namespace

std::optional<std::string> reconnect_notice() {
  std::lock_guard lock(g_notice_lock);
  return g_notice;
}

void set_reconnect_notice(std::optional<std::string> text) {
  std::lock_guard lock(g_notice_lock);
  g_notice = std::move(text);
}

namespace {
// Only while it is still the given worker's own text: a worker of a newer
// sign-in may have written its notice meanwhile.
void clear_reconnect_notice_if(const std::optional<std::string>& text) {
  std::lock_guard lock(g_notice_lock);
  if (text && g_notice == text) g_notice.reset();
}
}  // namespace

void reconnect_after_restart_thread(std::string device_id, std::string device_name, api::Client client,
                                    std::int64_t quality, std::int64_t fps, std::uint64_t generation,
                                    std::uint8_t kind, ReconnectSeams seams) {
  using namespace std::chrono;
  if (!seams.sleep) seams.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  if (!seams.open) {
    seams.open = [](SessionStart s) {
      open_session_window(std::move(s.client), std::move(s.description), std::move(s.device_name),
                          std::move(s.device_id), s.quality, s.fps, s.generation);
    };
  }
  // What this worker last showed: a sign-out ends it without leaving that
  // promise in the next sign-in's main window.
  std::optional<std::string> shown;
  const auto notice = [&](std::string text) {
    shown = text;
    set_reconnect_notice(std::move(text));
  };
  // A technician who meanwhile opened the computer's session by hand has it:
  // the worker then opens no second one and leaves no notice behind.
  const auto current = [&] {
    if (!is_same_generation(generation)) {
      clear_reconnect_notice_if(shown);
      return false;
    }
    if (!session_open_for(device_id)) return true;
    log::write(log::Level::Info, "seja", "ponovna povezava ni potrebna: seja z " + device_name + " je že odprta");
    set_reconnect_notice(std::string());
    return false;
  };

  if (kind == static_cast<std::uint8_t>(ReconnectKind::LogOff)) {
    notice("Računalnik " + device_name + " odjavlja uporabnika. Povezujem se znova …");
    seams.sleep(seconds(9));
    if (!current()) return;
  } else {
    const auto started = seams.now();
    bool was_down = false;
    for (;;) {
      if (!current()) return;
      const auto s = duration_cast<seconds>(seams.now() - started).count();
      if (s > 479) {
        set_reconnect_notice("Računalnik " + device_name + " se po 8 minutah še ni vrnil. Povežite se, ko bo na zvezi.");
        return;
      }
      notice("Računalnik " + device_name + " se znova zaganja (" + std::to_string(s) + " s). Povezal se bom sam …");
      seams.sleep(seconds(3));
      if (!current()) return;
      api::ApiResult device = api::request(client, "GET", "/api/devices/" + api::path_segment(device_id));
      std::string state;
      if (device && device->is_object()) {
        auto it = device->find("summary");
        if (it != device->end()) state = json_field_text(*it, "state");
      }
      const bool on_line = state == "Online" || state == "Busy";
      if (on_line && (s >= 91 || was_down)) break;
      was_down = !on_line;
    }
  }

  for (int attempt = 1;; ++attempt) {
    if (!current()) return;
    api::ApiResult reply = request_connect(client, device_id);
    if (reply) {
      set_reconnect_notice(std::string());
      seams.open(SessionStart{client, std::move(reply).value(), device_name, device_id, quality, fps, generation});
      return;
    }
    const Error& e = reply.error();
    if (e.code == "device_busy" && attempt < 6) {
      seams.sleep(seconds(5));
      continue;
    }
    log::event("reconnect: " + e.message);
    set_reconnect_notice("Povezava na " + device_name + " ni mogoča: " + e.message);
    return;
  }
}

}  // namespace vv::remote
