/*
 * Turns received bytes into reply heads and body bytes, without touching a socket. take_reply_head
 * cuts one head at a time off the front of the caller's buffer with find_head_end and
 * parse_response_head, and body_framing then reads the parsed headers to choose how the body ends.
 * For a chunked body the caller feeds the remaining bytes to a ChunkedDecoder, whose state carries
 * over between calls, so the input may be split anywhere. keeps_alive reads the same head to
 * decide whether the connection can be used again.
 */
#include "net/http_message.h"

#include <algorithm>

#include "base/try.h"
#include "base/utf.h"

namespace vv::net {
namespace {

bool is_token_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b <= 0x20 || b >= 0x7F) return false;
  return std::string_view("\"(),/:;<=>?@[\\]{}").find(c) == std::string_view::npos;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Error malformed(std::string what) { return make_error("malformed reply: " + what); }

// Takes digits only: a sign, an inner blank or an empty text gives none. Eighteen digits stay
// below 10^18, which fits in 64 bits, so the loop cannot overflow.
std::optional<std::uint64_t> parse_length(std::string_view s) {
  s = trim_ows(s);
  if (s.empty() || s.size() > 18) return std::nullopt;  // beyond 10^18 bytes is absurd
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}


}  // namespace

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  const std::string want = ascii_lower(name);
  for (const auto& h : headers)
    if (ascii_lower(h.name) == want) return h.value;
  return std::nullopt;
}

// The result counts the four bytes of the blank line, so substr(0, end) is a complete head:
// "A\r\n\r\n" gives 5.
std::size_t find_head_end(std::string_view buffer) {
  const auto pos = buffer.find("\r\n\r\n");
  return pos == std::string_view::npos ? pos : pos + 4;
}

bool valid_header_value(std::string_view value) {
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

Result<ResponseHead> parse_response_head(std::string_view head) {
  if (head.size() > kMaxHeadBytes) return malformed("header larger than 64 KiB");
  ResponseHead out;
  std::size_t pos = head.find("\r\n");
  if (pos == std::string_view::npos) return malformed("no status line");
  const std::string_view status_line = head.substr(0, pos);
  // "HTTP/1.1 200 OK": version, three digits, optional reason.
  if (status_line.size() < 12 || status_line.substr(0, 7) != "HTTP/1." || status_line[8] != ' ' ||
      (status_line[7] != '0' && status_line[7] != '1'))
    return malformed("status line");
  out.minor_version = status_line[7] - '0';
  for (int i = 9; i < 12; ++i)
    if (status_line[i] < '0' || status_line[i] > '9') return malformed("status code");
  out.status = static_cast<std::uint16_t>((status_line[9] - '0') * 100 + (status_line[10] - '0') * 10 + (status_line[11] - '0'));
  if (out.status < 100) return malformed("status code");
  // A line of exactly 12 characters has no reason phrase; with more, the 13th must be the blank
  // before it, so "HTTP/1.1 2000" is refused.
  if (status_line.size() > 12) {
    if (status_line[12] != ' ') return malformed("status line");
    out.reason = std::string(status_line.substr(13));
  }
  std::size_t start = pos + 2;
  for (;;) {
    const std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) return malformed("unterminated header");
    const std::string_view line = head.substr(start, end - start);
    start = end + 2;
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t') return malformed("folded header line");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return malformed("header line");
    const std::string_view name = line.substr(0, colon);
    for (char c : name)
      if (!is_token_char(c)) return malformed("header name");
    const std::string_view value = trim_ows(line.substr(colon + 1));
    // Splitting at CRLF still lets a lone CR or LF through inside a line; refusing them here keeps
    // a stored value on one line.
    for (char c : value)
      if (c == '\r' || c == '\n' || c == '\0') return malformed("header value");
    if (out.headers.size() >= kMaxHeaderCount) return malformed("too many headers");
    out.headers.push_back({std::string(name), std::string(value)});
  }
  return out;
}

Result<std::optional<ResponseHead>> take_reply_head(std::string& buf) {
  for (;;) {
    const std::size_t end = find_head_end(buf);
    // Without an end the buffer can only grow, so its size is checked here; a complete head is
    // measured in parse_response_head.
    if (end == std::string::npos) {
      if (buf.size() > kMaxHeadBytes) return make_error("malformed reply: header larger than 64 KiB");
      return std::optional<ResponseHead>();
    }
    VV_TRY_LET(head, parse_response_head(std::string_view(buf).substr(0, end)));
    // The head leaves the buffer before the status is looked at, so that after an interim reply
    // the next pass starts at the following head. A parse error returns earlier and leaves the
    // buffer as it was.
    buf.erase(0, end);
    if (head->status >= 100 && head->status < 200 && head->status != 101) continue;  // interim reply
    return std::optional<ResponseHead>(std::move(head).value());
  }
}

Result<BodyFraming> body_framing(const ResponseHead& head, std::string_view method) {
  BodyFraming f;
  // These replies carry no body whatever their headers say, so the default kind None is returned;
  // a HEAD reply may well state the length that a GET would have.
  if (method == "HEAD" || head.status < 200 || head.status == 204 || head.status == 304) return f;
  bool has_te = false;
  std::string te;
  std::optional<std::uint64_t> length;
  for (const auto& h : head.headers) {
    const std::string name = ascii_lower(h.name);
    if (name == "transfer-encoding") {
      has_te = true;
      // Repeated headers are joined in order, so that the last coding of the last one is found
      // below: "gzip" and "chunked" become "gzip,chunked".
      te += (te.empty() ? "" : ",") + h.value;
    } else if (name == "content-length") {
      // "5, 5" and repeated equal values are one length; anything else is refused.
      std::string_view rest = h.value;
      if (rest.empty()) return malformed("Content-Length");
      while (!rest.empty()) {
        auto comma = rest.find(',');
        auto part = rest.substr(0, comma);
        auto v = parse_length(part);
        if (!v) return malformed("Content-Length");
        if (length && *length != *v) return malformed("conflicting Content-Length");
        length = v;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
  }
  // Transfer-Encoding is looked at first and decides alone; a Content-Length beside it must still
  // parse but is not used.
  if (has_te) {
    // Only a final "chunked" frames the body; otherwise it runs to the close.
    std::string lower = ascii_lower(te);
    auto last = lower.rfind(',');
    std::string_view final_coding = trim_ows(std::string_view(lower).substr(last == std::string::npos ? 0 : last + 1));
    f.kind = final_coding == "chunked" ? BodyFraming::Chunked : BodyFraming::UntilClose;
    return f;
  }
  if (length) {
    f.kind = BodyFraming::Length;
    f.length = *length;
    return f;
  }
  f.kind = BodyFraming::UntilClose;
  return f;
}

// Only the list is lowered, so the token must come in lower case. Elements are compared whole:
// "close" is found in "Keep-Alive, Close" but not in "closed".
bool has_token(std::string_view list, std::string_view token) {
  const std::string lower = ascii_lower(list);
  std::size_t start = 0;
  while (start <= lower.size()) {
    auto comma = lower.find(',', start);
    if (comma == std::string::npos) comma = lower.size();
    if (trim_ows(std::string_view(lower).substr(start, comma - start)) == token) return true;
    start = comma + 1;
  }
  return false;
}


bool keeps_alive(const ResponseHead& head) {
  const auto conn = head.header("connection");
  if (conn && has_token(*conn, "close")) return false;
  if (head.minor_version == 0) return conn && has_token(*conn, "keep-alive");
  return true;
}

// A return below in.size() means that out reached max_out or the body ended; the caller keeps the
// unused bytes for the next call or, after Done, as what follows the body. For
// "3\r\nabc\r\n0\r\n\r\n" the states run Size, Data, DataEnd, Size, Trailer, Done.
Result<std::size_t> ChunkedDecoder::feed(std::string_view in, std::string& out, std::size_t max_out) {
  std::size_t used = 0;
  while (used < in.size() && state_ != State::Done) {
    switch (state_) {
      case State::Size:
      case State::DataEnd:
      case State::Trailer: {
        const char c = in[used++];
        if (state_ == State::Trailer && ++trailer_bytes_ > kMaxHeadBytes) return malformed("chunk trailer too large");
        if (c != '\n') {
          if (line_.size() >= 4096) return malformed("chunk size line too long");
          line_.push_back(c);
          break;
        }
        std::string_view line = line_;
        if (line.empty() || line.back() != '\r') return malformed("chunk line without CR");
        line.remove_suffix(1);
        if (state_ == State::DataEnd) {
          if (!line.empty()) return malformed("chunk not followed by CRLF");
          state_ = State::Size;
        } else if (state_ == State::Trailer) {
          if (line.empty()) state_ = State::Done;
        } else {
          // Anything after a semicolon is a chunk extension and is ignored; "1A;x=1" gives 26.
          // Fifteen hex digits make 60 bits, so the sum below cannot overflow.
          const auto semi = line.find(';');
          const std::string_view hex = trim_ows(line.substr(0, semi));
          if (hex.empty() || hex.size() > 15) return malformed("chunk size");
          std::uint64_t v = 0;
          for (char h : hex) {
            int d;
            if (h >= '0' && h <= '9') d = h - '0';
            else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
            else return malformed("chunk size");
            v = v * 16 + static_cast<unsigned>(d);
          }
          left_ = v;
          state_ = v == 0 ? State::Trailer : State::Data;
        }
        line_.clear();
        break;
      }
      case State::Data: {
        // A full out stops decoding without an error; the state stays Data, and the next call goes
        // on from left_.
        if (out.size() >= max_out) return used;
        const std::size_t k = static_cast<std::size_t>(
            std::min<std::uint64_t>({left_, in.size() - used, static_cast<std::uint64_t>(max_out - out.size())}));
        out.append(in.substr(used, k));
        used += k;
        left_ -= k;
        if (left_ == 0) state_ = State::DataEnd;
        break;
      }
      case State::Done:
        break;
    }
  }
  return used;
}

}  // namespace vv::net
