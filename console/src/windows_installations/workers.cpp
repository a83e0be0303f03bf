// The installations page's workers and the live screen's picture request.
#include "windows_installations/workers.h"

#include <chrono>
#include <thread>

namespace vv::windows_installations {
namespace {

// The picture is read one byte past the limit, so a larger one is told apart.
Result<std::string> read_picture(api::HttpResponse& response) {
  std::string body;
  char buf[65536];
  while (body.size() <= max_picture_bytes) {
    // Capped so the body ends at the limit plus one at most: with 4194304 bytes held, one more is
    // asked for. The loop condition keeps this above zero, so a read of 0 bytes means the end of
    // the body.
    const std::size_t want = std::min(sizeof buf, max_picture_bytes + 1 - body.size());
    auto got = response.read_some(buf, want);
    if (!got) return std::move(got).error();
    if (got.value() == 0) break;
    body.append(buf, got.value());
  }
  return body;
}

ScreenResult outcome_result(api::SendOutcome& out) {
  if (out.kind == api::SendOutcome::TransportFailure) return Failed{api::transport_error_text(out.failure)};
  // Reached only after a transport failure is ruled out, as this dereferences the response.
  api::HttpResponse& response = *out.response;
  if (out.kind == api::SendOutcome::HttpError) return Failed{api::http_error(response.status(), {}).message};
  // The header strings stay in these locals because view() returns string_views into them, which
  // head_result reads below.
  const auto content_type = response.header("Content-Type");
  const auto source = response.header("X-KX-Screen-Source");
  const auto frame = response.header("X-KX-Frame");
  auto view = [](const std::optional<std::string>& h) {
    return h ? std::optional<std::string_view>(*h) : std::nullopt;
  };
  Picture picture;
  // An early result leaves the body unread. Otherwise head_result has filled in the frame and
  // source, and the bytes are added to the same picture.
  if (auto early = head_result(ReplyHead{response.status(), view(content_type), view(source), view(frame)}, picture))
    return std::move(*early);
  auto body = read_picture(response);
  if (!body) return Failed{body.error().message};
  picture.bytes = std::move(body).value();
  return body_result(std::move(picture));
}

}  // namespace

void list_requests_thread(const api::Client& client, const Answer<api::ApiResult>& answer) {
  answer.send(api::request(client, "GET", std::string(base_path)));
}

void list_sites_thread(const api::Client& client, const Answer<api::ApiResult>& answer) {
  answer.send(api::request(client, "GET", std::string(base_path) + "/sites"));
}

void create_request_thread(const api::Client& client, const nlohmann::json& body, const Answer<api::ApiResult>& answer) {
  answer.send(api::request(client, "POST", std::string(base_path), body));
}

void request_action_thread(const api::Client& client, const std::string& path, const std::optional<nlohmann::json>& body,
                           const Answer<api::ApiResult>& answer) {
  // An absent body becomes a null pointer, not an empty JSON object.
  answer.send(api::request(client, "POST", path, body ? &*body : nullptr));
}

ScreenResult fetch_screen(const api::Client& client, const std::string& path) {
  api::RawRequest req;
  req.client = client;
  req.path = path;
  // The token is kept in the request, so that after a 401 the refresh is told which token was
  // refused.
  req.token = api::access_token(client);
  api::SendOutcome out = api::get_raw_with_failover(client, req);
  // The order of the conditions matters: the refresh is tried only for a 401. There is one retry
  // at most; a second 401 goes to outcome_result and becomes a Failed.
  if (out.kind == api::SendOutcome::HttpError && out.response->status() == 401 && api::refresh_if_stale(client, req.token)) {
    out.response.reset();
    req.token = api::access_token(client);
    out = api::get_raw_with_failover(client, req);
  }
  return outcome_result(out);
}

void live_screen_thread(const std::string& path, const api::Client& client, int delay_ms, const ShownAnswer& last,
                        const std::weak_ptr<LivePoll>& poll, const Answer<ScreenResult>& answer) {
  Clock::time_point asked{};
  for (bool first = true;; first = false) {
    // A positive delay comes before each request, the first included. With delay 0 the first goes
    // out at once and repeats are spaced from the start of the previous request, so one that took
    // longer than the gap is followed immediately.
    if (delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    else if (!first)
      std::this_thread::sleep_until(asked + live_repeat_gap);
    asked = Clock::now();
    ScreenResult result = fetch_screen(client, path);
    // Locked only after the request, and released at the end of each round, so this thread does
    // not keep a closed view alive while it sleeps or waits for the server.
    const std::shared_ptr<LivePoll> view = poll.lock();
    if (!view) return;  // closed: nobody listens
    // `last` needs no update in the loop: each answer that gets past this point leaves the shown
    // state as it was.
    if (answer_changes_view(last, result)) {
      answer.send(std::move(result));
      return;
    }
    // The window's state would come out the same, so the next request is this one again.
    const Clock::time_point now = Clock::now();
    // Only a 304 confirms the held picture; a repeated failure or missing picture must not renew
    // its time. The time is stored as a plain tick count of Clock, the same form in which seen_at
    // is turned back into a time point below.
    if (std::holds_alternative<NotModified>(result)) view->confirmed_at.store(now.time_since_epoch().count());
    // Without this exit a view that is no longer drawn would keep asking the server. The unchanged
    // result is still handed over, so the request ends with an answer.
    if (now - Clock::time_point(Clock::duration(view->seen_at.load())) > live_unseen_after) {
      answer.channel->send(std::move(result));  // taken when the view is drawn again
      return;
    }
  }
}

Result<Pending<api::ApiResult>> start_list_requests(const api::Client& client, HWND window) {
  // The client is captured by value because the worker may run on after the caller has returned.
  return start_worker<api::ApiResult>("", window, [client](Answer<api::ApiResult> a) { list_requests_thread(client, a); });
}

Result<Pending<api::ApiResult>> start_list_sites(const api::Client& client, HWND window) {
  return start_worker<api::ApiResult>("", window, [client](Answer<api::ApiResult> a) { list_sites_thread(client, a); });
}

Result<Pending<api::ApiResult>> start_create_request(const api::Client& client, nlohmann::json body, HWND window) {
  return start_worker<api::ApiResult>(
      "", window, [client, body = std::move(body)](Answer<api::ApiResult> a) { create_request_thread(client, body, a); });
}

Result<Pending<api::ApiResult>> start_request_action(const api::Client& client, std::string path,
                                                     std::optional<nlohmann::json> body, HWND window) {
  return start_worker<api::ApiResult>("", window,
                                      [client, path = std::move(path), body = std::move(body)](Answer<api::ApiResult> a) {
                                        request_action_thread(client, path, body, a);
                                      });
}

Result<Pending<ScreenResult>> start_live_screen(const api::Client& client, std::string path, int delay_ms,
                                               ShownAnswer last, std::weak_ptr<LivePoll> poll, HWND window) {
  return start_worker<ScreenResult>("", window,
                                    [client, path = std::move(path), delay_ms, last = std::move(last),
                                     poll = std::move(poll)](Answer<ScreenResult> a) {
                                      live_screen_thread(path, client, delay_ms, last, poll, a);
                                    });
}

}  // namespace vv::windows_installations
