#pragma once
// The console's HTTP/1.1 client: keep-alive pool (100 idle connections, one per
// host), connect time-out, whole-request deadline, redirects, TCP_NODELAY, TLS
// through the net module, every host resolved through the given resolver.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/errors.h"
#include "net/http_message.h"
#include "net/url.h"
#include "net/conn.h"

namespace vv::api {

struct HttpSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{6000};
  int max_redirects = 5;
  // Host-port text -> addresses in the order to try; an error is a name-resolution failure.
  std::function<Result<std::vector<net::SockAddr>>(const std::string&)> resolve;
};

// Request bytes that the caller keeps until send returns: an upload's piece is
// sent from where it lies. A temporary string cannot be given.
struct BodyView {
  std::string_view bytes;
  BodyView(std::string_view b) : bytes(b) {}
  BodyView(const std::string& s) : bytes(s) {}
  BodyView(std::string&&) = delete;
};

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<net::Header> headers;
  // None: no body at all; "": Content-Length 0.
  std::optional<BodyView> body;
  std::chrono::milliseconds timeout{300000};
  // Run after the request is written and before its reply is read: the caller's
  // own work overlaps the server's. Runs again when the request is sent again.
  std::function<void()> while_waiting;
};

struct HttpStats {
  std::uint64_t requests = 0;
  std::uint64_t reused = 0;  // requests that went out on a pooled connection
  std::uint64_t connections = 0;
};

struct Pool;

// A reply whose body is still on the wire; reading it to the end puts the
// connection back into the pool.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  std::uint16_t status() const { return head_.status; }
  const net::ResponseHead& head() const { return head_; }
  std::optional<std::string> header(std::string_view name) const { return head_.header(name); }

  // Up to n body bytes; 0 at the end of the body.
  Result<std::size_t> read_some(char* buf, std::size_t n);
  // The whole body, refused when it is longer than limit.
  Result<std::string> read_all(std::size_t limit);

 private:
  friend class HttpClient;
  HttpResponse() = default;
  void finish();

  net::ResponseHead head_;
  net::BodyFraming framing_;
  std::string method_;
  std::unique_ptr<net::Conn> conn_;
  std::shared_ptr<Pool> pool_;
  std::string pool_key_;
  std::string buffered_;    // bytes read past the head
  std::string decoded_;     // chunked body bytes not yet handed out
  std::size_t decoded_pos_ = 0;
  net::ChunkedDecoder chunked_;
  std::uint64_t left_ = 0;  // for Length framing
  bool done_ = false;
  bool reusable_ = false;
  net::Deadline deadline_;
};

struct HttpOutcome {
  std::optional<HttpResponse> response;  // set unless the transport failed
  TransportFailure failure;
};

class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings);
  HttpOutcome send(const HttpRequest& request);
  HttpStats stats() const;

 private:
  HttpOutcome send_one(const net::Url& url, const HttpRequest& request, net::Clock::time_point deadline);
  HttpSettings settings_;
  std::shared_ptr<Pool> pool_;
  std::atomic<std::uint64_t> requests_{0}, reused_{0}, connections_{0};
};

}  // namespace vv::api
