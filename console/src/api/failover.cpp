// Fail-over between the default server's bases: the configured base, its
// alternative on port 443 and the web fall-back base, with two deadlines.
#include "api/api.h"

namespace vv::api {
namespace {

// Both preferences last 300 seconds from the moment they are set; using one does not extend it.
constexpr auto kPreference = std::chrono::seconds(300);

// Time-outs and malformed replies do not count. The server may already have acted on such a
// request, and repeating it at another base could carry it out twice.
bool unreachable(const SendOutcome& o) {
  return o.kind == SendOutcome::TransportFailure &&
         (o.failure.kind == FailureKind::NameResolution || o.failure.kind == FailureKind::Connection ||
          o.failure.kind == FailureKind::Tls);
}

// A deadline never set, or equal to now, counts as passed.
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

// Calls the step for one base after another until one is reached, at least once and at most three
// times.
void follow_failover(const Client& client, const ReachStep& step) {
  const std::string& base = client->base;
  auto parsed = net::parse_url(base);
  // Only the default host has other bases; a client of another server gets a single attempt.
  if (!parsed || parsed->host.empty() || parsed->host != default_server_host) {
    (void)step(base);
    return;
  }
  const auto alternative = net::alternative_base_url(base);
  const auto web_fallback = [&] {
    // Only a usable answer sets the preference. An HTTP error from the fall-back base leaves the
    // next request to start from the configured base again.
    if (step(web_fallback_base) == Reach::Answered) {
      const Instant now = client->now();
      std::lock_guard<std::mutex> guard(client->web_fallback_lock);
      client->web_fallback_until = now + kPreference;
    }
  };

  // While this deadline runs, the fall-back is the sole base tried, even if it fails; afterwards
  // the normal order returns.
  if (in_future(client->web_fallback_lock, client->web_fallback_until, client->now())) {
    (void)step(web_fallback_base);
    return;
  }
  if (!alternative) {
    if (step(base) == Reach::Unreachable) web_fallback();
    return;
  }
  if (in_future(client->alt_preferred_lock, client->alt_preferred_until, client->now())) {
    if (step(*alternative) == Reach::Unreachable) web_fallback();
    return;
  }
  if (step(base) != Reach::Unreachable) return;
  // Any answer counts here, so a 404 from port 443 also makes the alternative preferred: it proves
  // the base can be reached.
  if (step(*alternative) != Reach::Unreachable) {
    prefer_alternative_base(client);
    return;
  }
  web_fallback();
}

// Translates outcomes for the policy and keeps the last one, so if every base fails the caller
// sees the failure of the final attempt.
SendOutcome run_failover(const Client& client, const FailoverStep& step) {
  SendOutcome last;
  follow_failover(client, [&](const std::string& base) {
    last = step(base);
    if (unreachable(last)) return Reach::Unreachable;
    return last.kind == SendOutcome::Reply ? Reach::Answered : Reach::Refused;
  });
  return last;
}

Result<net::WebSocket> open_websocket(const Client& client, const std::string& path,
                                      const std::optional<std::string>& bearer) {
  if (!client) return make_error("Strežnik za sejo ni dosegljiv.");
  return net::connect_websocket(client->base, path, bearer);
}

}  // namespace vv::api
