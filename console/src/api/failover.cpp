// Fail-over between the default server's bases: the configured base, its
// alternative on port 443 and the web fall-back base, with two deadlines.
#include "api/api.h"

namespace vv::api {
namespace {

constexpr auto kPreference = std::chrono::seconds(300);

bool unreachable(const SendOutcome& o) {
  return o.kind == SendOutcome::TransportFailure &&
         (o.failure.kind == FailureKind::NameResolution || o.failure.kind == FailureKind::Connection);
}

bool in_future(std::mutex& lock, const std::optional<Instant>& until, Instant now) {
  std::lock_guard<std::mutex> guard(lock);
  return until && *until > now;
}

}  // namespace

void prefer_alternative_base(const Client& client) {
  const Instant now = client->now();
  std::lock_guard<std::mutex> guard(client->alt_preferred_lock);
  client->alt_preferred_until = now + kPreference;
}

SendOutcome run_failover(const Client& client, const FailoverStep& step) {
  const std::string& base = client->base;
  auto parsed = net::parse_url(base);
  if (!parsed || parsed->host.empty() || parsed->host != default_server_host) return step(base);

  const auto alternative = net::alternative_base_url(base);
  const auto web_fallback = [&] {
    SendOutcome out = step(web_fallback_base);
    if (out.kind == SendOutcome::Reply) {
      const Instant now = client->now();
      std::lock_guard<std::mutex> guard(client->web_fallback_lock);
      client->web_fallback_until = now + kPreference;
    }
    return out;
  };

  if (in_future(client->web_fallback_lock, client->web_fallback_until, client->now())) return step(web_fallback_base);
  if (!alternative) {
    SendOutcome out = step(base);
    return unreachable(out) ? web_fallback() : std::move(out);
  }
  if (in_future(client->alt_preferred_lock, client->alt_preferred_until, client->now())) {
    SendOutcome out = step(*alternative);
    return unreachable(out) ? web_fallback() : std::move(out);
  }
  SendOutcome first = step(base);
  if (!unreachable(first)) return first;
  SendOutcome second = step(*alternative);
  if (!unreachable(second)) {
    prefer_alternative_base(client);
    return second;
  }
  return web_fallback();
}

}  // namespace vv::api
