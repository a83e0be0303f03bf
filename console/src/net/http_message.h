#pragma once
// HTTP/1.1 message codec: request heads, reply heads, body framing and the
// chunked decoder. Pure logic with hard limits, so that whatever the network
// sends is an error with a description and never an unbounded allocation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vv::net {

constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxHeaderCount = 128;

struct Header {
  std::string name;
  std::string value;
};

struct ResponseHead {
  int minor_version = 1;
  std::uint16_t status = 0;
  std::string reason;
  std::vector<Header> headers;

  // The first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
};

// Position just after the blank line that ends the head, or npos.
std::size_t find_head_end(std::string_view buffer);
// The head with its final blank line; errors describe a malformed reply.
Result<ResponseHead> parse_response_head(std::string_view head);

// The reply loop's step: takes the final reply head off the front of the
// received bytes once all of it is there, dropping interim 1xx replies (101
// is final). None while more bytes are needed; an error when the reply is not
// HTTP or its head passes kMaxHeadBytes. buf keeps what follows the head.
Result<std::optional<ResponseHead>> take_reply_head(std::string& buf);

// True when the text may stand as a header value (no control bytes but tab).
bool valid_header_value(std::string_view value);

struct BodyFraming {
  enum Kind { None, Length, Chunked, UntilClose } kind = None;
  std::uint64_t length = 0;
};
Result<BodyFraming> body_framing(const ResponseHead& head, std::string_view method);
// Whether a comma-separated header value holds the token (ASCII case ignored).
bool has_token(std::string_view list, std::string_view token);
// Whether the connection may carry another request after this reply.
bool keeps_alive(const ResponseHead& head);

// Decodes "Transfer-Encoding: chunked" step by step.
class ChunkedDecoder {
 public:
  // Consumes bytes from in, appends body bytes to out (at most max_out), and
  // returns the number of input bytes consumed.
  Result<std::size_t> feed(std::string_view in, std::string& out, std::size_t max_out);
  bool done() const { return state_ == State::Done; }

 private:
  enum class State { Size, Data, DataEnd, Trailer, Done } state_ = State::Size;
  std::string line_;
  std::uint64_t left_ = 0;
  std::size_t trailer_bytes_ = 0;
};

}  // namespace vv::net
