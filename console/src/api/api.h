#pragma once
// The server's REST interface: the signed-in client shared by every thread,
// JSON requests with one token refresh, fail-over between server addresses,
// downloads and uploads. The door of the api module.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "api/http_client.h"
#include "base/product.h"
#include "net/resolver.h"
#include "net/url.h"
#include "net/websocket.h"
#include "product_config.h"

namespace vv::api {

inline constexpr std::string_view default_server_host = VV_DEFAULT_SERVER_HOST;
inline constexpr std::string_view default_server_lan_address = VV_LAN_ADDRESS;
inline const std::string web_fallback_base = std::string("https://") + VV_WEB_FALLBACK_HOST + "/pomoc";
inline const std::string user_agent = "VelostranVuvi-AdminQz/" + std::string(program_version);

using Instant = std::chrono::steady_clock::time_point;
using UserRecord = nlohmann::json;

struct ClientState {
  ClientState(std::string base, HttpSettings http);

  const std::string base;
  HttpClient http_client;

  std::mutex token_lock;  // guards the next three, never held across network traffic
  std::string access_token;
  std::string refresh_token;
  UserRecord user;

  std::mutex refresh_lock;  // one refresh decision at a time

  std::mutex web_fallback_lock;
  std::optional<Instant> web_fallback_until;
  std::mutex alt_preferred_lock;
  std::optional<Instant> alt_preferred_until;

  std::mutex listener_lock;  // held while the listener runs, so disarming waits for a save under way
  std::function<void(const std::string&)> token_listener;
  bool signed_out = false;  // under listener_lock: no listener is armed again, no token stored

  // The monotonic clock of the fail-over deadlines; tests put their own here.
  std::function<Instant()> now = [] { return std::chrono::steady_clock::now(); };
};
using Client = std::shared_ptr<ClientState>;

// What one attempt against one base gave.
struct SendOutcome {
  enum Kind { Reply, HttpError, TransportFailure } kind = TransportFailure;
  std::optional<HttpResponse> response;  // Reply and HttpError, body unread
  api::TransportFailure failure;         // TransportFailure

  static SendOutcome from(HttpOutcome out);
};

struct RequestContext {
  Client client;
  std::string method;
  std::string path;
  std::optional<std::string> token;
  const nlohmann::json* body = nullptr;
  bool secret = false;  // the serialised body and the reply's text are wiped once used
};

Result<Client> connect(std::string_view address);

ApiResult request(const Client& client, std::string_view method, std::string_view path,
                  const nlohmann::json* body = nullptr);
inline ApiResult request(const Client& client, std::string_view method, std::string_view path,
                         const nlohmann::json& body) {
  return request(client, method, path, &body);
}
// A request whose body or reply carries a secret (a password): the texts it
// is sent and read as are wiped once used; the caller wipes the values.
ApiResult request_secret(const Client& client, std::string_view method, std::string_view path,
                         const nlohmann::json* body = nullptr);
ApiResult send_with_failover(const Client& client, std::string_view method, std::string_view path,
                             const nlohmann::json* body, std::optional<std::string> token, bool secret = false);
SendOutcome send_once(const RequestContext& context, const std::string& base);

Status refresh_tokens(const Client& client, const std::string& refresh_token);
bool refresh_if_stale(const Client& client, const std::string& used_token);
bool store_auth_reply(const Client& client, const nlohmann::json& reply);
UserRecord current_user(const Client& client);
bool has_permission(const Client& client, std::string_view name);
std::string access_token(const Client& client);
// Ends a relay session on the server; an empty id sends nothing, the outcome is not looked at.
void end_session(const Client& client, const std::string& session_id);

// The signed-out client's last tokens, for the logout request.
struct DroppedTokens {
  std::string access;
  std::string refresh;
};
// The local sign-out: disarms the token listener first (waiting for a save
// under way), so no worker still holding the client can write session.bin
// again, then drops the tokens and the user. A refresh that answers later
// stores nothing.
DroppedTokens sign_out_locally(const Client& client);
// The whole sign-out: the local one, session.bin removed, then the logout
// request with the refresh token; the server's answer is not looked at.
void sign_out(const Client& client);

// ---- fail-over between server addresses ----
// What one attempt at one base gave the policy: a usable answer, an answer
// that is an error (no fail-over), or no server reached (the next base).
enum class Reach { Answered, Refused, Unreachable };
using ReachStep = std::function<Reach(const std::string& base)>;
// The policy of every REST request: the configured base, its alternative on
// port 443 and the web fall-back base, each preference with its expiry.
void follow_failover(const Client& client, const ReachStep& step);
using FailoverStep = std::function<SendOutcome(const std::string& base)>;
SendOutcome run_failover(const Client& client, const FailoverStep& step);
void prefer_alternative_base(const Client& client);
// A WebSocket to the signed-in client's server (the connector's own order of
// bases, never the web fall-back); the bearer goes into the handshake.
Result<net::WebSocket> open_websocket(const Client& client, const std::string& path,
                                      const std::optional<std::string>& bearer);

// Reads a reply body as text: at most 10 MiB, invalid UTF-8 replaced.
constexpr std::size_t kMaxTextBody = 10 * 1024 * 1024;
Result<std::string> read_body_text(HttpResponse& response);

// ---- downloads, uploads and raw requests ----
struct RawRequest {
  Client client;
  std::string path;
  std::string token;
  std::string content_type;  // post_body
  std::string body;          // post_body and put_range: the bytes
  std::uint64_t offset = 0;  // put_range
  std::uint64_t total = 0;   // put_range
  // put_range: run once the body is on the wire, before the reply is awaited (and
  // again when the request is repeated); the uploader reads its next piece there.
  std::function<void()> while_waiting;
};

using Sink = std::function<Status(std::string_view piece)>;
using Progress = std::function<void(std::uint64_t total_written)>;

// The sink gets pieces of this size (the last one shorter): large enough that
// a file is written and a socket read in few calls.
inline constexpr std::size_t download_piece_bytes = 1 << 20;
Status download(const Client& client, std::string_view path, const Sink& sink, const Progress& progress);
ApiResult post_body(const Client& client, std::string_view path, std::string_view content_type, std::string body);
Result<std::string> get_with_viewer_ticket(const Client& client, std::string_view path, std::string_view ticket,
                                           std::size_t limit);

SendOutcome get_raw_with_failover(const Client& client, const RawRequest& req);
SendOutcome get_stream_with_failover(const Client& client, const RawRequest& req);
SendOutcome post_body_with_failover(const Client& client, const RawRequest& req);
SendOutcome put_range_with_failover(const Client& client, const RawRequest& req);
SendOutcome send_get_raw(const RawRequest& req, const std::string& base);
SendOutcome send_get_stream(const RawRequest& req, const std::string& base);
SendOutcome send_post_body(const RawRequest& req, const std::string& base);
SendOutcome send_put_range(const RawRequest& req, const std::string& base);

}  // namespace vv::api
