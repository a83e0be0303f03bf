#pragma once
// One byte stream to the server: a TCP socket, optionally with a TLS session
// (Schannel through SSPI) over it. Reads and writes either wait until a
// deadline or, without one, follow the socket's own mode and time-outs.
// A non-blocking connection tries each read and write at once and waits only
// when the socket has nothing: under Wine every wait is a round trip to the
// wineserver, so a stream that keeps the socket busy never waits.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/socket.h"

namespace vv::net {

struct TlsState;

class Conn {
 public:
  explicit Conn(Socket s);
  Conn(Conn&&) noexcept;
  Conn& operator=(Conn&&) noexcept;
  ~Conn();

  // TLS 1.2/1.3 client handshake and certificate check against the computer's
  // trusted roots and the given name. Failure texts name TLS or the certificate.
  Status start_tls(const std::string& server_name, Deadline deadline);

  // Up to n bytes of plaintext; 0 means the peer closed the stream.
  Result<std::size_t> read_some(char* buf, std::size_t n, Deadline deadline);
  // Sends what is queued, then the data; a large plaintext goes straight from
  // the caller's memory, TLS records are made a slice at a time.
  Status write_all(std::string_view data, Deadline deadline);
  // Puts the socket into non-blocking mode for good; reads and writes then need a deadline.
  Status set_nonblocking();

  // Queue plaintext (encrypted at once), then send what the socket takes.
  void queue(std::string_view data);
  Status flush(Deadline deadline);
  bool has_unsent() const { return !out_.empty(); }
  // Bytes handed to the socket so far and bytes still waiting: together they
  // tell whether something queued earlier has gone out yet.
  std::uint64_t sent_total() const { return sent_total_; }
  std::size_t unsent_size() const { return out_.size(); }

  // Plaintext or ciphertext already received and not yet handed out.
  bool has_buffered_input() const;
  // For a kept-alive connection: false when the peer closed it or sent something unasked.
  bool idle_and_open();

  SOCKET socket() const { return sock_.get(); }
  bool is_tls() const { return tls_ != nullptr; }

 private:
  Result<std::size_t> raw_recv(char* buf, std::size_t n, Deadline deadline);
  Status raw_send(std::string_view data, Deadline deadline, std::size_t* sent);

  Socket sock_;
  std::unique_ptr<TlsState> tls_;
  std::string out_;  // bytes ready for the wire
  std::uint64_t sent_total_ = 0;
  bool nonblocking_ = false;
  friend struct TlsIo;
};

}  // namespace vv::net
