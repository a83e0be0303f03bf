#pragma once
// Winsock basics: an owned SOCKET, socket addresses, and a TCP connect with
// its own time-out.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"

namespace vv::net {

using Clock = std::chrono::steady_clock;
// A point in time after which an operation gives up; none: the socket's own mode decides.
using Deadline = std::optional<Clock::time_point>;

// Starts Winsock once per process; the result is kept.
Status ensure_winsock();

class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : s_(s) {}
  Socket(Socket&& o) noexcept : s_(o.release()) {}
  Socket& operator=(Socket&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { reset(); }

  SOCKET get() const { return s_; }
  bool valid() const { return s_ != INVALID_SOCKET; }
  SOCKET release() {
    SOCKET s = s_;
    s_ = INVALID_SOCKET;
    return s;
  }
  void reset(SOCKET s = INVALID_SOCKET) {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = s;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

struct SockAddr {
  sockaddr_storage storage{};
  int len = 0;

  int family() const { return storage.ss_family; }
  // "1.2.3.4:443" or "[::1]:443".
  std::string text() const;
};
// Same family, address, port and, for IPv6, flow information and scope.
bool operator==(const SockAddr& a, const SockAddr& b);

// Reads a numeric address with a port ("10.0.0.1:443", "[::1]:443").
std::optional<SockAddr> parse_sockaddr(const std::string& text);

// The system's message for a Winsock error, with the code.
std::string wsa_message(int code);
// An error whose message is "{what}: {system message}", sys_code the Winsock code.
Error wsa_error(std::string_view what, int code);
Error timeout_error(std::string_view what);
bool is_would_block(const Error& e);

// Connects within the time-out; the socket comes back in blocking mode.
Result<Socket> connect_tcp(const SockAddr& addr, std::chrono::milliseconds timeout);

// Ends a connection that another thread reads: both directions shut down and
// that thread's blocked read cancelled. The shutdown alone leaves the read
// waiting for the peer (under Wine always).
void shut_down_and_wake(SOCKET s);

// Waits until the socket can be read (or written); false when the deadline passed.
Result<bool> wait_socket(SOCKET s, bool for_write, Deadline deadline);

}  // namespace vv::net
