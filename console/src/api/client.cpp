// The REST client: creation, JSON requests with their log lines, the token
// refresh after a 401, and the stored tokens and user.
#include "api/api.h"

#include <utility>

#include "base/try.h"
#include "base/utf.h"
#include "base/wipe.h"
#include "api/request_path.h"
#include "log/log.h"
#include "records/user.h"

namespace vv::api {
namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(300);
constexpr auto kAuthTimeout = std::chrono::seconds(18);

// Accepts the 8-4-4-4-12 form: 36 characters, hyphens at indexes 8, 13, 18 and 23, hex digits of
// either case elsewhere.
bool is_uuid_text(std::string_view v) {
  if (v.size() != 36) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// The header's value goes into log lines, so anything not shaped like a UUID is left out.
std::string request_id_suffix(const HttpResponse& r) {
  const auto id = r.header("x-request-id");
  return id && is_uuid_text(*id) ? " · ID " + *id : std::string();
}

}  // namespace

ClientState::ClientState(std::string b, HttpSettings http) : base(std::move(b)), http_client(std::move(http)) {}

// The split is at 400: a 204 or a 304 becomes Reply, a 404 becomes HttpError. The response is set
// only for these two, the failure only when there is no response.
SendOutcome SendOutcome::from(HttpOutcome out) {
  SendOutcome s;
  if (!out.response) {
    s.kind = TransportFailure;
    s.failure = std::move(out.failure);
    return s;
  }
  s.kind = out.response->status() < 400 ? Reply : HttpError;
  s.response = std::move(out.response);
  return s;
}

Result<std::string> read_body_text(HttpResponse& response) {
  auto text = response.read_all(kMaxTextBody);
  // A read error and valid text both go back unchanged; only invalid UTF-8 needs the second copy.
  if (!text || is_valid_utf8(*text)) return text;
  std::string repaired = to_valid_utf8(*text);
  wipe(*text);  // the reply may hold a secret; only one copy stays
  return repaired;
}

// The new client holds empty tokens; until store_auth_reply fills them, its requests go out
// without a bearer.
Result<Client> connect(std::string_view address) {
  VV_TRY_LET(base, net::validate_server_url(address));
  if (auto st = net::ensure_winsock(); !st) return plain_error(st.error().message);
  HttpSettings http;
  http.user_agent = user_agent;
  http.resolve = net::resolver_resolve;
  return std::make_shared<ClientState>(std::move(base.value()), std::move(http));
}

std::string access_token(const Client& client) {
  std::lock_guard<std::mutex> lock(client->token_lock);
  return client->access_token;
}

SendOutcome send_once(const RequestContext& ctx, const std::string& base) {
  HttpRequest req;
  req.method = ctx.method;
  req.url = base + ctx.path;
  // rfind with position 0 is a prefix test: "/api/auth/refresh" gets 18 seconds, "/api/devices"
  // gets 300.
  req.timeout = ctx.path.rfind("/api/auth/", 0) == 0 ? std::chrono::milliseconds(kAuthTimeout)
                                                       : std::chrono::milliseconds(kRequestTimeout);
  if (ctx.token) req.headers.push_back({"Authorization", "Bearer " + *ctx.token});
  std::string body;
  if (ctx.body) {
    req.headers.push_back({"Content-Type", "application/json"});
    // With the replace handler, invalid UTF-8 in a value is substituted; the default handler would
    // throw.
    body = ctx.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    req.body = body;
  } else if (ctx.method != "GET" && ctx.method != "DELETE") {
    // A POST or PUT without JSON gets an explicitly empty body, while GET and DELETE leave the
    // field untouched.
    req.body = std::string_view();
  }
  SendOutcome out = SendOutcome::from(ctx.client->http_client.send(req));
  // Wiped only after the send has returned, because the request is made from this text.
  if (ctx.secret) wipe(body);
  return out;
}

// Makes one request over as many bases as the fail-over tries, then turns the final outcome into
// JSON or an error. The body is passed on as a pointer, so the caller's value must live until this
// returns.
ApiResult send_with_failover(const Client& client, std::string_view method, std::string_view path,
                             const nlohmann::json* body, std::optional<std::string> token, bool secret) {
  const auto start = std::chrono::steady_clock::now();
  RequestContext ctx{client, std::string(method), std::string(path), std::move(token), body, secret};
  SendOutcome out = run_failover(client, [&](const std::string& base) { return send_once(ctx, base); });
  // Covers the whole fail-over, so the time lost on an unreachable first base is part of the
  // logged figure.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  const std::string head = ctx.method + " " + ctx.path + " -> ";

  if (out.kind == SendOutcome::TransportFailure) {
    std::string text = transport_error_text(out.failure);
    log::write(log::Level::Error, "api", head + "ni povezave · " + std::to_string(ms) + " ms · " + text);
    return plain_error(std::move(text));
  }
  HttpResponse& resp = *out.response;
  const std::string id = request_id_suffix(resp);
  const std::string status = std::to_string(resp.status());
  if (out.kind == SendOutcome::Reply) {
    auto text = read_body_text(resp);
    if (!text) return plain_error(text.error().message);
    log::write(ctx.method == "GET" ? log::Level::Debug : log::Level::Info, "api",
               head + status + " · " + std::to_string(ms) + " ms · " + std::to_string(text->size()) + " B" + id);
    // Parsed before the wipe, since reply_json reads this very text.
    ApiResult reply = reply_json(text.value());
    if (secret) wipe(*text);
    return reply;
  }
  auto text = read_body_text(resp);
  // If the error body cannot be read, an empty one is passed and the message comes from the status
  // alone.
  ApiError err = http_error(resp.status(), text ? std::string_view(text.value()) : std::string_view());
  log::write(log::Level::Warn, "api", head + status + " · " + std::to_string(ms) + " ms · " + err.message + id);
  return err;
}

namespace {

// Sends at most twice. With token A a 401 leads to refresh_if_stale, and if that leaves a new
// token B, the request is repeated with B; the second answer is final, even another 401. If no new
// token is to be had, the caller gets the first 401.
ApiResult request_with(const Client& client, std::string_view method, std::string_view path,
                       const nlohmann::json* body, bool secret) {
  const std::string used = access_token(client);
  // A client that is not signed in yet (the forgotten-password request) sends
  // no Authorization header rather than an empty bearer.
  ApiResult first = send_with_failover(client, method, path, body,
                                       used.empty() ? std::nullopt : std::optional<std::string>(used), secret);
  if (first.ok() || first.error().status != 401 || !refresh_if_stale(client, used)) return first;
  return send_with_failover(client, method, path, body, access_token(client), secret);
}

}  // namespace

ApiResult request(const Client& client, std::string_view method, std::string_view path, const nlohmann::json* body) {
  return request_with(client, method, path, body, false);
}

ApiResult request_secret(const Client& client, std::string_view method, std::string_view path,
                         const nlohmann::json* body) {
  return request_with(client, method, path, body, true);
}

// Says whether a retry makes sense. The used token tells a stale 401 from a real one: if two
// threads fail with A, the first refreshes to B while the second waits on refresh_lock, then sees
// B instead of A and retries without a refresh of its own.
bool refresh_if_stale(const Client& client, const std::string& used_token) {
  std::lock_guard<std::mutex> refresh(client->refresh_lock);
  std::string current, refresh_token;
  {
    std::lock_guard<std::mutex> lock(client->token_lock);
    current = client->access_token;
    refresh_token = client->refresh_token;
  }
  // An empty current token means a sign-out came in between, so there is nothing to retry with.
  if (current != used_token) return !current.empty();
  if (refresh_token.empty()) return false;
  return refresh_tokens(client, refresh_token).ok();
}

Status refresh_tokens(const Client& client, const std::string& refresh_token) {
  const nlohmann::json body = {{"refreshToken", refresh_token}};
  // Goes past request on purpose of the locks: a 401 here would otherwise call refresh_if_stale
  // again, which would block on the refresh_lock its own thread holds.
  ApiResult reply = send_with_failover(client, "POST", "/api/auth/refresh", &body, std::nullopt);
  if (!reply) return std::move(reply).error();
  if (!store_auth_reply(client, reply.value())) return plain_error("Strežnik ni vrnil novega žetona.");
  return {};
}

// Takes the tokens from a "tokens" object or, without one, from the top level. Returns false with
// nothing changed when either token is missing, empty or not a string, so the stored pair is
// replaced as a whole or not at all.
bool store_auth_reply(const Client& client, const nlohmann::json& reply) {
  if (!reply.is_object()) return false;
  const nlohmann::json* source = nullptr;
  if (auto it = reply.find("tokens"); it != reply.end() && it->is_object()) source = &*it;
  else if (reply.contains("accessToken")) source = &reply;
  if (!source) return false;
  const auto token = [&](const char* key) -> std::string {
    auto it = source->find(key);
    return it != source->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  std::string access = token("accessToken"), refresh = token("refreshToken");
  if (access.empty() || refresh.empty()) return false;
  // The user may stand inside the token object or beside it; a reply without
  // one (a bare refresh) keeps the user already known rather than dropping
  // every permission.
  const nlohmann::json* user = nullptr;
  if (auto it = source->find("user"); it != source->end()) user = &*it;
  else if (auto top = reply.find("user"); top != reply.end()) user = &*top;
  // The listener lock is held from the store to the save, so a sign-out
  // either comes first (nothing is stored) or waits for the save to end.
  std::lock_guard<std::mutex> listening(client->listener_lock);
  if (client->signed_out) return false;
  {
    std::lock_guard<std::mutex> lock(client->token_lock);
    client->access_token = std::move(access);
    // Copied, not moved, because the listener below still needs it.
    client->refresh_token = refresh;
    if (user) client->user = *user;
  }
  // Runs after token_lock is released, so the listener may read the access token. It must not
  // store a reply or sign out: listener_lock is still held and is not recursive.
  if (client->token_listener) client->token_listener(refresh);
  return true;
}

// Takes listener_lock and lets it go before token_lock, so it never waits for one while holding
// the other. Once signed_out is set, store_auth_reply refuses, and the tokens cleared below cannot
// come back through it.
DroppedTokens sign_out_locally(const Client& client) {
  {
    std::lock_guard<std::mutex> lock(client->listener_lock);
    client->signed_out = true;
    client->token_listener = nullptr;
  }
  DroppedTokens dropped;
  std::lock_guard<std::mutex> lock(client->token_lock);
  dropped.access = std::exchange(client->access_token, std::string());
  dropped.refresh = std::exchange(client->refresh_token, std::string());
  client->user = nullptr;
  return dropped;
}

// Returns a copy, so the caller can read the record without the lock while a refresh replaces it.
UserRecord current_user(const Client& client) {
  std::lock_guard<std::mutex> lock(client->token_lock);
  return client->user;
}

bool has_permission(const Client& client, std::string_view name) {
  return records::has_permission(current_user(client), name);
}

// Uses request, so an expired access token is refreshed and the call repeated; it blocks until
// that is done.
void end_session(const Client& client, const std::string& session_id) {
  if (session_id.empty()) return;
  const nlohmann::json body = {{"reason", "ClosedByTechnician"}};
  (void)request(client, "POST", "/api/sessions/" + path_segment(session_id) + "/end", body);
}

}  // namespace vv::api
