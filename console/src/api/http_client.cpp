// HTTP/1.1 over the net module's connections.
//  - connection pool
//  - HttpResponse body reading
//  - HttpClient::send: redirects, then one exchange on a pooled or new connection
#include "api/http_client.h"

#include <algorithm>
#include <cctype>

#include "base/try.h"
#include "base/utf.h"
#include "base/wipe.h"

namespace vv::api {

// Holds connections between exchanges under one mutex. Each belongs either to the pool or to
// whoever took it out, so two requests can't write to the same socket.
struct Pool {
  std::mutex mu;
  std::map<std::string, std::unique_ptr<net::Conn>> idle;  // one per host
  static constexpr std::size_t kMaxIdle = 100;

  // Moves the connection out and erases its entry; null means nothing is idle for this key. The
  // server may have closed it meanwhile, which the caller must check.
  std::unique_ptr<net::Conn> take(const std::string& key) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = idle.find(key);
    if (it == idle.end()) return nullptr;
    auto conn = std::move(it->second);
    idle.erase(it);
    return conn;
  }
  // Keeps the newest connection per key. Replacing an entry doesn't change the count, so the limit
  // is tested only for a new key: with 100 hosts held, a connection to a 101st is closed and the
  // held ones stay.
  void put(const std::string& key, std::unique_ptr<net::Conn> conn) {
    // Locals are destroyed in reverse order, so it must be declared before the lock to outlive it.
    // Otherwise other threads would wait for the mutex while a socket closes.
    std::unique_ptr<net::Conn> dropped;  // closed outside the lock
    std::lock_guard<std::mutex> lock(mu);
    auto it = idle.find(key);
    if (it != idle.end()) {
      dropped = std::move(it->second);
      it->second = std::move(conn);
    } else if (idle.size() < kMaxIdle) {
      idle.emplace(key, std::move(conn));
    } else {
      dropped = std::move(conn);
    }
  }
};

namespace {

TransportFailure failure(FailureKind kind, std::string description) { return {kind, std::move(description)}; }

bool is_redirect(std::uint16_t s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// The Location of a redirect read against the URL that sent it.
Result<net::Url> resolve_location(const net::Url& from, const std::string& location) {
  std::size_t i = 0;
  while (i < location.size() && (std::isalnum(static_cast<unsigned char>(location[i])) || location[i] == '+' ||
                                 location[i] == '-' || location[i] == '.'))
    ++i;
  const bool absolute = i > 0 && i < location.size() && location[i] == ':' && std::isalpha(static_cast<unsigned char>(location[0]));
  std::string full;
  const std::string origin = from.scheme + "://" + from.host_text() + (from.port ? ":" + std::to_string(*from.port) : "");
  // "//" must be tested before "/", or "//other/x" would be taken for a path on the same host. The
  // last case replaces what follows the final slash: from "/a/b", the location "c" gives "/a/" +
  // "c" = "/a/c".
  if (absolute) full = location;
  else if (location.rfind("//", 0) == 0) full = from.scheme + ":" + location;
  else if (!location.empty() && location[0] == '/') full = origin + location;
  else if (!location.empty() && location[0] == '?') full = origin + from.path + location;
  else full = origin + from.path.substr(0, from.path.rfind('/') + 1) + location;
  return net::parse_url(full);
}

std::uint16_t port_of(const net::Url& u) { return u.port ? *u.port : net::default_port(u.scheme).value_or(0); }

}  // namespace

// ---- HttpResponse -----------------------------------------------------------

HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
// A response dropped before the end of its body closes the connection with conn_. Only finish()
// gives it back, since unread body bytes would be taken for the next reply.
HttpResponse::~HttpResponse() = default;

// Ends the body. Bytes left in buffered_ or in the connection belong to no request and would be
// read as the start of the next reply, so such a connection is closed. After a put, conn_ is
// already null and the reset does nothing.
void HttpResponse::finish() {
  done_ = true;
  if (conn_ && pool_ && reusable_ && buffered_.empty() && !conn_->has_buffered_input()) pool_->put(pool_key_, std::move(conn_));
  conn_.reset();
}

// Hands out body bytes as the framing allows; once done_ is set, further calls return 0. Asking
// for 0 bytes also gives 0, which a caller can't tell from the end of the body.
Result<std::size_t> HttpResponse::read_some(char* buf, std::size_t n) {
  if (done_ || n == 0) return std::size_t{0};
  // Bytes that came in with the head go out before the socket is read, or the body would lose its
  // beginning. Errors keep their sys_code though the message is rewritten.
  const auto from_wire = [&](char* dst, std::size_t want) -> Result<std::size_t> {
    if (!buffered_.empty()) {
      const std::size_t k = std::min(want, buffered_.size());
      std::copy_n(buffered_.data(), k, dst);
      buffered_.erase(0, k);
      return k;
    }
    auto got = conn_->read_some(dst, want, deadline_);
    if (!got && got.error().sys_code == WSAETIMEDOUT)
      return make_sys_error(WSAETIMEDOUT, "Branje odgovora strežnika ni uspelo: timed out.");
    if (!got) return make_sys_error(got.error().sys_code, "Branje odgovora strežnika ni uspelo: " + got.error().message + ".");
    return got;
  };
  switch (framing_.kind) {
    case net::BodyFraming::None:
      finish();
      return std::size_t{0};
    case net::BodyFraming::Length: {
      if (left_ == 0) {
        finish();
        return std::size_t{0};
      }
      auto got = from_wire(buf, static_cast<std::size_t>(std::min<std::uint64_t>(n, left_)));
      if (!got) return got;
      if (got.value() == 0) {
        conn_.reset();
        done_ = true;
        return make_error("Povezava se je prekinila pred koncem odgovora strežnika.");
      }
      left_ -= got.value();
      if (left_ == 0) finish();
      return got;
    }
    // Raw bytes pass from buffered_ through chunked_ into decoded_, then to the caller. The loop
    // goes on until there is something to hand out: one feed may take in no more than a chunk's
    // size line, and returning 0 then would look like the end of the body.
    case net::BodyFraming::Chunked:
      for (;;) {
        if (decoded_pos_ < decoded_.size()) {
          const std::size_t k = std::min(n, decoded_.size() - decoded_pos_);
          std::copy_n(decoded_.data() + decoded_pos_, k, buf);
          decoded_pos_ += k;
          if (decoded_pos_ == decoded_.size()) {
            decoded_.clear();
            decoded_pos_ = 0;
          }
          return k;
        }
        if (chunked_.done()) {
          finish();
          return std::size_t{0};
        }
        if (buffered_.empty()) {
          char tmp[16384];
          auto got = from_wire(tmp, sizeof tmp);
          if (!got) return got;
          if (got.value() == 0) {
            conn_.reset();
            done_ = true;
            return make_error("Povezava se je prekinila sredi kosa odgovora strežnika.");
          }
          buffered_.assign(tmp, got.value());
        }
        auto used = chunked_.feed(buffered_, decoded_, 65536);
        if (!used) {
          conn_.reset();
          done_ = true;
          return make_error("Odgovor strežnika ni veljaven (" + used.error().message + ").");
        }
        // What feed didn't use stays for the next round. If some is still there once the body is
        // done, finish() closes the connection.
        buffered_.erase(0, used.value());
      }
    case net::BodyFraming::UntilClose: {
      auto got = from_wire(buf, n);
      if (!got) return got;
      // The close is the regular end of such a body, so it is no error here, and a body cut short
      // looks the same.
      if (got.value() == 0) {
        conn_.reset();
        done_ = true;
      }
      return got;
    }
  }
  return std::size_t{0};
}

Result<std::string> HttpResponse::read_all(std::size_t limit) {
  std::string out;
  // An announced length over the limit is refused before memory is reserved for it. The connection
  // goes too, as the unread body would stand before the next reply.
  if (framing_.kind == net::BodyFraming::Length && framing_.length > limit) {
    conn_.reset();
    done_ = true;
    return make_error("Odgovor strežnika je prevelik (več kot " + std::to_string(limit) + " B).");
  }
  // One buffer of the announced size: growing would leave copies of the body behind.
  if (framing_.kind == net::BodyFraming::Length) out.reserve(static_cast<std::size_t>(framing_.length));
  char buf[16384];
  for (;;) {
    VV_TRY_LET(got, read_some(buf, sizeof buf));
    if (got.value() == 0) return out;
    // Chunked and until-close bodies announce no size, so the limit is tested on what has arrived.
    // A body of exactly limit bytes passes.
    if (out.size() + got.value() > limit) {
      conn_.reset();
      done_ = true;
      return make_error("Odgovor strežnika je prevelik (več kot " + std::to_string(limit) + " B).");
    }
    out.append(buf, got.value());
  }
}

// ---- HttpClient -------------------------------------------------------------

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)), pool_(std::make_shared<Pool>()) {}

HttpStats HttpClient::stats() const { return {requests_.load(), reused_.load(), connections_.load()}; }

HttpOutcome HttpClient::send(const HttpRequest& request) {
  // Fixed once: it covers the redirects and also the reading of the body through the returned
  // response.
  const auto deadline = net::Clock::now() + request.timeout;
  auto parsed = net::parse_url(request.url);
  if (!parsed) return {std::nullopt, failure(FailureKind::Other, "neveljaven naslov (" + parsed.error().message + ")")};
  net::Url url = std::move(parsed.value());
  HttpRequest current = request;  // the body stays the caller's: nothing to wipe here
  for (int redirects = 0;; ++redirects) {
    HttpOutcome out = send_one(url, current, deadline);
    if (!out.response || !is_redirect(out.response->status())) return out;
    const auto location = out.response->header("location");
    if (!location) return out;
    // With max_redirects at 5, five redirects are followed and the sixth redirect reply fails,
    // after six requests.
    if (redirects >= settings_.max_redirects)
      return {std::nullopt, failure(FailureKind::Other, "preveč preusmeritev")};
    auto next = resolve_location(url, *location);
    if (!next || (next->scheme != "http" && next->scheme != "https"))
      return {std::nullopt, failure(FailureKind::MalformedReply, "redirect to an invalid location")};
    (void)out.response->read_all(64 * 1024);  // lets a small body go so the connection can be reused
    const std::uint16_t status = out.response->status();
    const bool same_origin = next->scheme == url.scheme && next->host == url.host && port_of(*next) == port_of(url);
    if (url.scheme == "https" && next->scheme == "http")
      return {std::nullopt, failure(FailureKind::Other, "preusmeritev s HTTPS na HTTP je zavrnjena")};
    // The token never follows a redirect; the relay's viewer ticket stays with its own origin.
    std::erase_if(current.headers, [&](const net::Header& h) {
      const std::string name = ascii_lower(h.name);
      return name == "authorization" || (!same_origin && name == "x-velostran-viewer-ticket");
    });
    // 303 turns the request into a GET, HEAD excepted; 301 and 302 do so for POST alone. 307 and
    // 308 keep method and body, as does a PUT answered by 301. Content-Type goes with the body it
    // described.
    if (status == 303 || ((status == 301 || status == 302) && current.method == "POST")) {
      if (current.method != "HEAD") current.method = "GET";
      current.body.reset();
      std::erase_if(current.headers, [](const net::Header& h) { return ascii_lower(h.name) == "content-type"; });
    } else if (current.body && !same_origin) {
      // Reached only when a body would be sent on. A POST answered by 302 to another host has lost
      // its body above and continues as a GET.
      return {std::nullopt, failure(FailureKind::Other, "preusmeritev zahteve z vsebino na drug strežnik je zavrnjena")};
    }
    url = std::move(next.value());
  }
}

// One exchange: builds the head, gets a connection, writes, reads to the end of the reply's head
// and hands the connection to the response. The second attempt is for a pooled connection that
// fails before a byte of the reply has come.
HttpOutcome HttpClient::send_one(const net::Url& url, const HttpRequest& request, net::Clock::time_point deadline) {
  const std::uint16_t port = port_of(url);
  const bool tls = url.scheme == "https";
  if (!tls && url.scheme != "http") return {std::nullopt, failure(FailureKind::Other, "shema " + url.scheme + " ni podprta")};
  const std::string host_port = url.host_text() + ":" + std::to_string(port);
  const std::string key = url.scheme + "://" + host_port;

  std::string head = request.method + " " + url.path + (url.query ? "?" + *url.query : "") + " HTTP/1.1\r\n";
  head += "Host: " + url.host_text() + (url.port ? ":" + std::to_string(*url.port) : "") + "\r\n";
  head += "User-Agent: " + settings_.user_agent + "\r\n";
  for (const auto& h : request.headers) {
    if (!net::valid_header_value(h.value) || !net::valid_header_value(h.name) || h.name.find(':') != std::string::npos)
      return {std::nullopt, failure(FailureKind::Other, "neveljavna vrednost glave " + h.name)};
    head += h.name + ": " + h.value + "\r\n";
  }
  if (request.body) head += "Content-Length: " + std::to_string(request.body->bytes.size()) + "\r\n";
  head += "\r\n";

  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<net::Conn> conn;
    bool reused = false;
    // A connection that is no longer usable is destroyed here. The loop asks again because another
    // thread may have put one back in the meantime.
    while (auto pooled = pool_->take(key)) {
      if (pooled->idle_and_open()) {
        conn = std::move(pooled);
        reused = true;
        break;
      }
    }
    if (!conn) {
      auto addrs = settings_.resolve(host_port);
      if (!addrs) return {std::nullopt, failure(FailureKind::NameResolution, "resolving " + host_port + ": " + addrs.error().message)};
      if (addrs->empty()) return {std::nullopt, failure(FailureKind::NameResolution, "no address")};
      TransportFailure last = failure(FailureKind::Connection, "no address");
      for (const auto& addr : addrs.value()) {
        // The deadline bounds the whole list of addresses: with a connect time-out of 6000 ms and
        // 2500 ms left, this address gets 2500 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - net::Clock::now());
        if (left.count() <= 0) {
          last = failure(FailureKind::Connection, "connect to " + host_port + ": timed out");
          break;
        }
        auto sock = net::connect_tcp(addr, std::min(settings_.connect_timeout, left));
        if (!sock) {
          last = failure(FailureKind::Connection, sock.error().message);
          continue;
        }
        BOOL one = TRUE;
        setsockopt(sock->get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
        auto c = std::make_unique<net::Conn>(std::move(sock.value()));
        if (auto st = c->set_nonblocking(); !st) {
          last = failure(FailureKind::Connection, st.error().message);
          continue;
        }
        if (tls) {
          if (auto st = c->start_tls(url.host, deadline); !st) {
            last = failure(FailureKind::Tls, st.error().message);
            continue;
          }
        }
        conn = std::move(c);
        break;
      }
      if (!conn) return {std::nullopt, std::move(last)};
      ++connections_;
    }
    ++requests_;
    if (reused) ++reused_;

    conn->queue(head);
    if (auto st = request.body ? conn->write_all(request.body->bytes, deadline) : conn->flush(deadline); !st) {
      if (reused && attempt == 0) continue;  // the server had closed the kept-alive connection
      const FailureKind kind = st.error().sys_code == WSAETIMEDOUT ? FailureKind::TimedOut : FailureKind::Other;
      return {std::nullopt, failure(kind, "pošiljanje zahteve ni uspelo (" + st.error().message + ")")};
    }
    if (request.while_waiting) request.while_waiting();

    std::string buf;
    net::ResponseHead parsed;
    for (;;) {
      // This head hides the request text of the same name, which stays unchanged for a second
      // attempt. An empty result means that the reply's head isn't complete and more must be read.
      auto head = net::take_reply_head(buf);
      if (!head) return {std::nullopt, failure(FailureKind::MalformedReply, head.error().message)};
      if (head.value()) {
        parsed = std::move(*head.value());
        break;
      }
      char tmp[16384];
      auto got = conn->read_some(tmp, sizeof tmp, deadline);
      if (!got) {
        if (got.error().sys_code == WSAETIMEDOUT)
          return {std::nullopt, failure(FailureKind::TimedOut, "timed out waiting for the reply")};
        // An empty buf shows that no part of a reply came. Once a byte has arrived, the server has
        // begun to answer and the request isn't repeated.
        if (reused && attempt == 0 && buf.empty()) break;
        return {std::nullopt, failure(FailureKind::Other, "branje odgovora ni uspelo (" + got.error().message + ")")};
      }
      if (got.value() == 0) {
        if (reused && attempt == 0 && buf.empty()) break;
        if (buf.empty()) return {std::nullopt, failure(FailureKind::Other, "strežnik je zaprl povezavo brez odgovora")};
        return {std::nullopt, failure(FailureKind::MalformedReply, "malformed reply: connection closed inside the header")};
      }
      buf.append(tmp, got.value());
    }
    if (parsed.status == 0) continue;  // retry on a fresh connection

    auto framing = net::body_framing(parsed, request.method);
    if (!framing) return {std::nullopt, failure(FailureKind::MalformedReply, framing.error().message)};
    HttpResponse resp;
    resp.head_ = std::move(parsed);
    resp.framing_ = framing.value();
    resp.method_ = request.method;
    resp.left_ = framing->length;
    resp.buffered_ = std::move(buf);
    resp.pool_ = pool_;
    resp.pool_key_ = key;
    resp.reusable_ = net::keeps_alive(resp.head_) && framing->kind != net::BodyFraming::UntilClose;
    resp.deadline_ = deadline;
    resp.conn_ = std::move(conn);
    // With no body to read, the connection goes back before the caller sees the response, since
    // the caller may not call read_some at all.
    if (framing->kind == net::BodyFraming::None || (framing->kind == net::BodyFraming::Length && framing->length == 0)) resp.finish();
    return {std::move(resp), {}};
  }
  return {std::nullopt, failure(FailureKind::Other, "strežnik je zaprl povezavo brez odgovora")};
}

}  // namespace vv::api
