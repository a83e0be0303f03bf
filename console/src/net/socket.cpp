/*
 * Wraps the Winsock work of a TCP client. connect_tcp starts Winsock through ensure_winsock,
 * connects in non-blocking mode to enforce its time-out, and hands back an owned blocking socket;
 * wait_socket does the waiting for later reads and writes. Addresses go from text to SockAddr with
 * parse_sockaddr and back with SockAddr::text. wsa_error and timeout_error build the errors, with
 * the Winsock code in sys_code for callers to test.
 */
#include "net/socket.h"

#include <mutex>

#include "base/try.h"
#include "base/utf.h"

namespace vv::net {

Status ensure_winsock() {
  static std::once_flag once;
  static int rc = 0;
  // The first caller runs the start and any others wait for it, so rc is set before it is read; a
  // failure is kept and returned to every later caller.
  std::call_once(once, [] {
    WSADATA data;
    rc = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (rc != 0) return wsa_error("Winsock ni na voljo", rc);
  return {};
}

std::string SockAddr::text() const {
  char host[INET6_ADDRSTRLEN] = {};
  if (family() == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&storage);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(a->sin6_port));
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(&storage);
  inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
}

// Compares single fields instead of the raw storage, whose unused bytes say nothing about the
// address. The scope counts because the same link-local IPv6 address can exist on two interfaces.
// Addresses of other families never compare equal, even to themselves.
bool operator==(const SockAddr& a, const SockAddr& b) {
  if (a.family() != b.family()) return false;
  if (a.family() == AF_INET) {
    const auto* x = reinterpret_cast<const sockaddr_in*>(&a.storage);
    const auto* y = reinterpret_cast<const sockaddr_in*>(&b.storage);
    return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
  }
  if (a.family() == AF_INET6) {
    const auto* x = reinterpret_cast<const sockaddr_in6*>(&a.storage);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(&b.storage);
    return x->sin6_port == y->sin6_port && memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0 &&
           x->sin6_flowinfo == y->sin6_flowinfo && x->sin6_scope_id == y->sin6_scope_id;
  }
  return false;
}

std::optional<SockAddr> parse_sockaddr(const std::string& text) {
  std::string host, port;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Five digits at most keep stoul from throwing, and the range test then catches the rest:
  // "70000" passes here and fails below.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const unsigned long p = std::stoul(port);
  if (p > 65535) return std::nullopt;
  SockAddr out;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<u_short>(p));
    out.len = sizeof(sockaddr_in);
    return out;
  }
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<u_short>(p));
    out.len = sizeof(sockaddr_in6);
    return out;
  }
  return std::nullopt;
}

std::string wsa_message(int code) {
  wchar_t* buf = nullptr;
  // The system allocates the text, hence the cast pointer and the LocalFree; IGNORE_INSERTS is
  // needed because no arguments are given for placeholders such as %1.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n && buf) text = narrow(std::wstring_view(buf, n));
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error";
  return text + " (" + std::to_string(code) + ")";
}

Error wsa_error(std::string_view what, int code) {
  return make_sys_error(static_cast<std::uint32_t>(code), std::string(what) + ": " + wsa_message(code));
}

Error timeout_error(std::string_view what) {
  return make_sys_error(WSAETIMEDOUT, std::string(what) + ": timed out");
}

bool is_would_block(const Error& e) { return e.sys_code == WSAEWOULDBLOCK; }

// The handle stays open and still belongs to its Socket. Both results are ignored, since a
// connection that is already down or has no read pending needs nothing more.
void shut_down_and_wake(SOCKET s) {
  (void)shutdown(s, SD_BOTH);
  (void)CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
}

Result<bool> wait_socket(SOCKET s, bool for_write, Deadline deadline) {
  for (;;) {
    int ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // Checked before each poll, so a deadline already passed, or less than a millisecond away,
      // gives false even if the socket is ready.
      if (left <= 0) return false;
      ms = static_cast<int>(std::min<long long>(left, 60000));
    }
    WSAPOLLFD p{};
    p.fd = s;
    p.events = for_write ? POLLWRNORM : POLLRDNORM;
    const int rc = WSAPoll(&p, 1, ms);
    if (rc == SOCKET_ERROR) return wsa_error("poll", WSAGetLastError());
    // An error or hang-up also counts as ready; the read or write that follows then reports it.
    if (rc > 0) return true;
    if (!deadline) continue;
  }
}

Result<Socket> connect_tcp(const SockAddr& addr, std::chrono::milliseconds timeout) {
  VV_TRY(ensure_winsock());
  Socket s(WSASocketW(addr.family(), SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
  if (!s.valid()) return wsa_error("socket", WSAGetLastError());
  u_long nonblocking = 1;
  ioctlsocket(s.get(), FIONBIO, &nonblocking);
  const std::string where = "connect to " + addr.text();
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&addr.storage), addr.len) == SOCKET_ERROR) {
    const int err = WSAGetLastError();
    if (err != WSAEWOULDBLOCK && err != WSAEINPROGRESS) return wsa_error(where, err);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return timeout_error(where);
      fd_set wr, ex;
      FD_ZERO(&wr);
      FD_ZERO(&ex);
      FD_SET(s.get(), &wr);
      FD_SET(s.get(), &ex);
      // Milliseconds split into seconds and microseconds: 6500 becomes 6 and 500000.
      timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
      const int rc = select(0, nullptr, &wr, &ex, &tv);
      if (rc == SOCKET_ERROR) return wsa_error(where, WSAGetLastError());
      if (rc == 0) continue;
      int so_error = 0;
      int len = sizeof so_error;
      getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
      // Winsock reports a failed connect through the except set, not the write set; refusal stands
      // in when the socket holds no error code.
      if (FD_ISSET(s.get(), &ex) || so_error != 0) return wsa_error(where, so_error ? so_error : WSAECONNREFUSED);
      break;
    }
  }
  nonblocking = 0;
  ioctlsocket(s.get(), FIONBIO, &nonblocking);
  return s;
}

}  // namespace vv::net
