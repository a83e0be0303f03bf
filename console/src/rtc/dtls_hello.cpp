/*
 * Rebuilds a fragmented ClientHello in two passes over the datagram. The first pass only
 * classifies records: one that is not a hello fragment returns the whole datagram as it came, and
 * a malformed fragment drops it. The second pass then copies the fragments into the caller's
 * HelloAssembly, which keeps a partial message from one datagram to the next and is emptied once
 * the joined record is built.
 */
#include "rtc/dtls_hello.h"

#include <algorithm>

#include "rtc/byte_order.h"

namespace vv::rtc {
namespace {

constexpr std::size_t record_header = 13;
constexpr std::size_t handshake_header = 12;
constexpr std::uint8_t handshake = 22;
constexpr std::uint8_t client_hello = 1;
constexpr std::uint32_t max_hello = 16384;

enum class Piece : std::uint8_t { NotHello, Whole, Fragment, Bad };

// One record of the datagram: what it is, and its length.
Piece classify(std::string_view d, std::size_t& record_len) {
  record_len = 0;
  if (d.size() < record_header + handshake_header || static_cast<std::uint8_t>(d[0]) != handshake) return Piece::NotHello;
  record_len = record_header + read_be(d, 11, 2);
  if (read_be(d, 3, 2) != 0 || record_len > d.size()) return Piece::NotHello;
  const std::string_view hs = d.substr(record_header, record_len - record_header);
  if (hs.size() < handshake_header || static_cast<std::uint8_t>(hs[0]) != client_hello) return Piece::NotHello;
  const std::uint32_t length = read_be(hs, 1, 3), offset = read_be(hs, 6, 3), frag_len = read_be(hs, 9, 3);
  // The handshake message must fill its record exactly; a record with bytes left over or missing
  // is passed on unchanged.
  if (handshake_header + frag_len != hs.size()) return Piece::NotHello;
  if (offset == 0 && frag_len == length) return Piece::Whole;
  // take_fragment writes at `offset` relying on these bounds: with length 3000, offset 2000 and
  // frag_len 1200 the piece would end at 3200, so it is Bad.
  if (length == 0 || length > max_hello || offset + frag_len > length) return Piece::Bad;
  return Piece::Fragment;
}

// Takes one fragment record; the joined record once none is missing.
std::optional<std::string> take_fragment(HelloAssembly& a, std::string_view d) {
  const std::string_view hs = d.substr(record_header);
  const std::uint32_t length = read_be(hs, 1, 3), offset = read_be(hs, 6, 3), frag_len = read_be(hs, 9, 3);
  const auto message_seq = static_cast<std::uint16_t>(read_be(hs, 4, 2));
  // Another message_seq or length means another hello, so the partial one is dropped and
  // collection starts again.
  if (!a.collecting || a.message_seq != message_seq || a.length != length) {
    a.collecting = true;
    a.message_seq = message_seq;
    a.length = length;
    a.body.assign(length, '\0');
    a.covered.assign(length, '\0');
    a.record_head = std::string(d.substr(0, 3));
    a.last_record_seq = 0;
  }
  std::copy(hs.begin() + handshake_header, hs.begin() + handshake_header + frag_len, a.body.begin() + offset);
  // Marking bytes instead of adding up lengths keeps repeated or overlapping fragments from
  // completing the message early.
  std::fill(a.covered.begin() + offset, a.covered.begin() + offset + frag_len, '\1');
  const std::uint64_t seq = static_cast<std::uint64_t>(read_be(d, 5, 2)) << 32 | read_be(d, 7, 4);
  a.last_record_seq = std::max(a.last_record_seq, seq);
  if (a.covered.find('\0') != std::string::npos) return std::nullopt;
  std::string r = a.record_head;
  put_be(r, 0, 2);  // epoch
  // The joined record takes the highest sequence number among its fragments.
  put_be(r, a.last_record_seq, 6);
  put_be(r, handshake_header + length, 2);
  r.push_back(static_cast<char>(client_hello));
  put_be(r, length, 3);
  put_be(r, message_seq, 2);
  // Offset zero and a fragment length equal to the full length make the message read as
  // unfragmented.
  put_be(r, 0, 3);
  put_be(r, length, 3);
  r += a.body;
  a = HelloAssembly{};
  return r;
}

}  // namespace

std::optional<std::string> join_client_hello(HelloAssembly& a, std::string_view d) {
  // A datagram of ClientHello fragments only (one or more records) is
  // collected; any other datagram passes unchanged.
  std::size_t pos = 0, fragments = 0;
  while (pos < d.size()) {
    std::size_t len = 0;
    const Piece p = classify(d.substr(pos), len);
    if (p == Piece::NotHello || p == Piece::Whole) return std::string(d);
    if (p == Piece::Bad) return std::nullopt;
    ++fragments;
    pos += len;
  }
  if (fragments == 0) return std::string(d);
  std::optional<std::string> joined;
  pos = 0;
  while (pos < d.size()) {
    std::size_t len = 0;
    (void)classify(d.substr(pos), len);
    if (auto r = take_fragment(a, d.substr(pos, len))) joined = std::move(r);
    pos += len;
  }
  return joined;
}

}  // namespace vv::rtc
