// Downloads into a sink, prepared uploads, byte-range uploads, raw picture
// requests and ticket-authorised downloads. No request log lines here.
#include "api/api.h"

namespace vv::api {
namespace {

using namespace std::chrono_literals;

// Joins base and path as they stand, so one of them must bring the slash. The token is read from
// req at each call, which is how the repetition in with_refresh sends the new one.
HttpRequest raw_request(const RawRequest& req, const std::string& base, std::string method,
                        std::chrono::milliseconds timeout) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = base + req.path;
  r.timeout = timeout;
  r.headers.push_back({"Authorization", "Bearer " + req.token});
  return r;
}

// The token handling of request(): one refresh and one repetition after a 401.
template <class Wrapper>
SendOutcome with_refresh(const Client& client, RawRequest req, Wrapper wrapper) {
  req.client = client;
  req.token = access_token(client);
  SendOutcome out = wrapper(client, req);
  // refresh_if_stale is told which token was refused. If it reports no success, the 401 goes back
  // as it is; a second 401 is returned too, so this can't loop.
  if (out.kind == SendOutcome::HttpError && out.response->status() == 401 && refresh_if_stale(client, req.token)) {
    // Lets go of the refused reply, and of its connection if the body is still unread, before the
    // second request.
    out.response.reset();
    req.token = access_token(client);
    out = wrapper(client, req);
  }
  return out;
}

// Transport failure and HTTP error as the caller's error.
ApiError outcome_error(SendOutcome& out) {
  // Reads the body of an HTTP error for its text. If that fails, the error is built from the
  // status and an empty text.
  if (out.kind == SendOutcome::TransportFailure) return plain_error(transport_error_text(out.failure));
  auto text = read_body_text(*out.response);
  return http_error(out.response->status(), text ? std::string_view(text.value()) : std::string_view());
}

}  // namespace

SendOutcome send_get_raw(const RawRequest& req, const std::string& base) {
  return SendOutcome::from(req.client->http_client.send(raw_request(req, base, "GET", 6s)));
}

// 21600 s is six hours. The time-out also covers reading the body, so it bounds the whole
// download, not just the wait for the reply.
SendOutcome send_get_stream(const RawRequest& req, const std::string& base) {
  return SendOutcome::from(req.client->http_client.send(raw_request(req, base, "GET", 21600s)));
}

SendOutcome send_post_body(const RawRequest& req, const std::string& base) {
  HttpRequest r = raw_request(req, base, "POST", 300s);
  r.headers.push_back({"Content-Type", req.content_type});
  // The body is held as a view, so the bytes in req must stay in place until send returns.
  r.body = req.body;
  return SendOutcome::from(req.client->http_client.send(r));
}

SendOutcome send_put_range(const RawRequest& req, const std::string& base) {
  HttpRequest r = raw_request(req, base, "PUT", 300s);
  // Content-Range names the last byte, hence the minus one: offset 1000 with 500 bytes gives
  // "bytes 1000-1499/" and the total. An empty body subtracts nothing, or offset 0 would wrap
  // around to the largest 64-bit number.
  const std::uint64_t last = req.offset + req.body.size() - (req.body.empty() ? 0 : 1);
  r.headers.push_back({"Content-Range", "bytes " + std::to_string(req.offset) + "-" + std::to_string(last) + "/" +
                                            std::to_string(req.total)});
  r.headers.push_back({"Content-Type", "application/octet-stream"});
  r.body = req.body;
  r.while_waiting = req.while_waiting;
  return SendOutcome::from(req.client->http_client.send(r));
}

// The request is built anew inside the lambda for the base that run_failover passes in, with the
// same path and token.
SendOutcome get_raw_with_failover(const Client& client, const RawRequest& req) {
  return run_failover(client, [&](const std::string& base) { return send_get_raw(req, base); });
}
SendOutcome get_stream_with_failover(const Client& client, const RawRequest& req) {
  return run_failover(client, [&](const std::string& base) { return send_get_stream(req, base); });
}
SendOutcome post_body_with_failover(const Client& client, const RawRequest& req) {
  return run_failover(client, [&](const std::string& base) { return send_post_body(req, base); });
}
SendOutcome put_range_with_failover(const Client& client, const RawRequest& req) {
  return run_failover(client, [&](const std::string& base) { return send_put_range(req, base); });
}

Status download(const Client& client, std::string_view path, const Sink& sink, const Progress& progress) {
  RawRequest req;
  req.path = std::string(path);
  SendOutcome out = with_refresh(client, std::move(req), get_stream_with_failover);
  if (out.kind != SendOutcome::Reply) return outcome_error(out);
  std::string buf(download_piece_bytes, '\0');  // one buffer for the whole transfer
  std::uint64_t total = 0;
  // Each piece fills the buffer unless the body ends first, so the sink sees
  // the same pieces however the network splits the stream.
  for (bool end = false; !end;) {
    std::size_t filled = 0;
    while (filled < buf.size()) {
      auto got = out.response->read_some(buf.data() + filled, buf.size() - filled);
      if (!got) return plain_error(got.error().message);
      if (got.value() == 0) {
        end = true;
        break;
      }
      filled += got.value();
    }
    // A body that ends exactly on a piece boundary is noticed one round later with nothing filled,
    // and the sink gets no empty piece. For an empty body the sink isn't called at all.
    if (filled == 0) break;
    // The view points into buf, which the next round overwrites, so the sink must use or copy the
    // bytes before it returns.
    if (auto st = sink(std::string_view(buf.data(), filled)); !st) return plain_error(st.error().message);
    total += filled;
    if (progress) progress(total);
  }
  return {};
}

ApiResult post_body(const Client& client, std::string_view path, std::string_view content_type, std::string body) {
  RawRequest req;
  req.path = std::string(path);
  req.content_type = std::string(content_type);
  req.body = std::move(body);
  SendOutcome out = with_refresh(client, std::move(req), post_body_with_failover);
  if (out.kind != SendOutcome::Reply) return outcome_error(out);
  auto text = read_body_text(*out.response);
  if (!text) return plain_error(text.error().message);
  return reply_json(text.value());
}

// The ticket takes the place of the bearer token, so there is no token refresh here and a 401
// comes back as an error.
Result<std::string> get_with_viewer_ticket(const Client& client, std::string_view path, std::string_view ticket,
                                           std::size_t limit) {
  const std::string ticket_text(ticket);
  SendOutcome out = run_failover(client, [&](const std::string& base) {
    HttpRequest r;
    r.method = "GET";
    r.url = base + std::string(path);
    r.timeout = 120s;
    r.headers.push_back({"X-Velostran-Viewer-Ticket", ticket_text});
    return SendOutcome::from(client->http_client.send(r));
  });
  if (out.kind != SendOutcome::Reply) return outcome_error(out);
  std::string body;
  char buf[16384];
  for (;;) {
    auto got = out.response->read_some(buf, sizeof buf);
    if (!got) return plain_error(got.error().message);
    if (got.value() == 0) return body;
    // Tested before the append, so body doesn't grow past limit; exactly limit bytes are accepted.
    if (body.size() + got.value() > limit) return plain_error("Odgovor je prevelik.");
    body.append(buf, got.value());
  }
}

}  // namespace vv::api
