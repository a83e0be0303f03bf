// STUN: demultiplexing, the reader, attribute values, integrity and
// fingerprint checks, the writer.
#include "rtc/stun_message.h"

#include <zlib.h>

#include "rtc/byte_order.h"

namespace vv::rtc {
namespace {

constexpr std::uint32_t fingerprint_xor = 0x5354554E;
// Bounds what one datagram can make the reader store: a 65th attribute makes parse_stun refuse the
// whole message.
constexpr std::size_t max_attrs = 64;


std::uint32_t crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The message up to an attribute, its length field set as if that attribute
// (of the given size) ended the message.
std::string prefix_with_length(std::string_view raw, std::size_t attr_offset, std::size_t attr_size) {
  // attr_offset must be at least 20, which holds for offsets from parse_stun because its walk
  // starts after the header. An attribute at offset 32 with 24 bytes in all gives 32 - 20 + 24 =
  // 36. The prefix is copied because raw is a view of the datagram and its length field must stay
  // as received.
  std::string p(raw.substr(0, attr_offset));
  const std::size_t body = attr_offset - 20 + attr_size;
  p[2] = static_cast<char>(body >> 8);
  p[3] = static_cast<char>(body);
  return p;
}

}  // namespace

// The size test comes first, so the byte and cookie reads stay inside the datagram.
bool looks_like_stun(std::string_view d) {
  return d.size() >= 20 && static_cast<std::uint8_t>(d[0]) < 4 && be32(d, 4) == stun::magic_cookie;
}

std::optional<StunMessage> parse_stun(std::string_view d) {
  if (!looks_like_stun(d)) return std::nullopt;
  const std::size_t length = be16(d, 2);
  // The length field leaves out the 20-byte header and must match exactly: 12 needs a datagram of
  // 32 bytes, and trailing bytes are refused.
  if (length % 4 != 0 || 20 + length != d.size()) return std::nullopt;
  StunMessage m;
  m.type = be16(d, 0);
  for (std::size_t i = 0; i < 12; ++i) m.txid[i] = static_cast<std::uint8_t>(d[8 + i]);
  // raw and the attribute values are views, so the datagram's buffer must outlive the message.
  m.raw = d;
  std::size_t p = 20;
  while (p < d.size()) {
    if (p + 4 > d.size()) return std::nullopt;
    const std::uint16_t type = be16(d, p);
    const std::size_t len = be16(d, p + 2);
    if (p + 4 + len > d.size()) return std::nullopt;
    if (m.attrs.size() >= max_attrs) return std::nullopt;
    m.attrs.push_back(StunAttr{type, d.substr(p + 4, len), p});
    // Padding is skipped but not counted in len: a 5-byte value moves p by 4 + 8 = 12. As the
    // total size is a multiple of four, this rounding cannot pass the end.
    p += 4 + ((len + 3) & ~std::size_t{3});
  }
  return m;
}

// The first match wins. The result points into m.attrs, so it is valid while that vector lives
// unchanged.
const StunAttr* find_attr(const StunMessage& m, std::uint16_t type) {
  for (const auto& a : m.attrs) {
    if (a.type == type) return &a;
    // Nothing after the integrity attribute counts except the fingerprint.
    if (a.type == stun::message_integrity && type != stun::fingerprint) return nullptr;
  }
  return nullptr;
}

// Null is accepted, so a find_attr result can be passed straight in; a wrong size reads the same
// as an absent attribute.
std::optional<std::uint64_t> attr_u64(const StunAttr* a) {
  if (!a || a->value.size() != 8) return std::nullopt;
  return static_cast<std::uint64_t>(be32(a->value, 0)) << 32 | be32(a->value, 4);
}

std::optional<std::uint32_t> attr_u32(const StunAttr* a) {
  if (!a || a->value.size() != 4) return std::nullopt;
  return be32(a->value, 0);
}

std::optional<SocketAddr> attr_xor_address(const StunAttr* a) {
  if (!a || a->value.size() != 8 || static_cast<std::uint8_t>(a->value[1]) != 1) return std::nullopt;
  SocketAddr out;
  // The port is masked with the cookie's upper half: 0x3326 on the wire gives 0x3326 ^ 0x2112 =
  // 0x1234.
  out.port = static_cast<std::uint16_t>(be16(a->value, 2) ^ (stun::magic_cookie >> 16));
  out.ip = be32(a->value, 4) ^ stun::magic_cookie;
  return out;
}

std::optional<std::uint16_t> error_number(const StunMessage& m) {
  const StunAttr* a = find_attr(m, stun::error_code);
  if (!a || a->value.size() < 4) return std::nullopt;
  // Class 4 and number 87 give 487; results lie between 300 and 699.
  const int cls = static_cast<std::uint8_t>(a->value[2]) & 0x07;
  const int num = static_cast<std::uint8_t>(a->value[3]);
  if (cls < 3 || cls > 6 || num > 99) return std::nullopt;
  return static_cast<std::uint16_t>(cls * 100 + num);
}

bool integrity_ok(const StunMessage& m, std::string_view key, HmacSha1 hmac) {
  const StunAttr* mi = nullptr;
  for (const auto& a : m.attrs)
    if (a.type == stun::message_integrity) {
      mi = &a;
      break;
    }
  if (!mi || mi->value.size() != 20) return false;
  // 24 is the 4-byte header plus the 20-byte hash. Hashing with the length cut there keeps the
  // check valid when a fingerprint follows.
  const auto want = hmac(key, prefix_with_length(m.raw, mi->offset, 24));
  // Differences are gathered over all 20 bytes, so the loop's work does not depend on where the
  // first one lies.
  unsigned diff = 0;
  for (std::size_t i = 0; i < 20; ++i) diff |= want[i] ^ static_cast<std::uint8_t>(mi->value[i]);
  return diff == 0;
}

bool fingerprint_ok(const StunMessage& m) {
  if (m.attrs.empty()) return false;
  const StunAttr& fp = m.attrs.back();
  if (fp.type != stun::fingerprint || fp.value.size() != 4) return false;
  return (crc(prefix_with_length(m.raw, fp.offset, 8)) ^ fingerprint_xor) == be32(fp.value, 0);
}

StunWriter::StunWriter(std::uint16_t type, const TransactionId& txid) {
  put16(m_, type);
  put16(m_, 0);
  put32(m_, stun::magic_cookie);
  m_.append(reinterpret_cast<const char*>(txid.data()), txid.size());
}

void StunWriter::add(std::uint16_t type, std::string_view value) {
  put16(m_, type);
  // The unpadded size is written; the zeros added below bring the next attribute to a four-byte
  // boundary.
  put16(m_, static_cast<std::uint16_t>(value.size()));
  m_.append(value);
  while (m_.size() % 4) m_.push_back('\0');
}

void StunWriter::add_u32(std::uint16_t type, std::uint32_t v) {
  std::string b;
  put32(b, v);
  add(type, b);
}

void StunWriter::add_u64(std::uint16_t type, std::uint64_t v) {
  std::string b;
  put32(b, static_cast<std::uint32_t>(v >> 32));
  put32(b, static_cast<std::uint32_t>(v));
  add(type, b);
}

void StunWriter::add_xor_address(const SocketAddr& a) {
  std::string b;
  b.push_back('\0');
  b.push_back('\1');
  put16(b, static_cast<std::uint16_t>(a.port ^ (stun::magic_cookie >> 16)));
  put32(b, a.ip ^ stun::magic_cookie);
  add(stun::xor_mapped_address, b);
}

void StunWriter::add_error(std::uint16_t code, std::string_view reason) {
  std::string b(2, '\0');
  b.push_back(static_cast<char>(code / 100));
  b.push_back(static_cast<char>(code % 100));
  b.append(reason);
  add(stun::error_code, b);
}

void StunWriter::set_length(std::size_t body) {
  m_[2] = static_cast<char>(body >> 8);
  m_[3] = static_cast<char>(body);
}

// The length is raised before each hash to cover the attribute about to be added, matching
// prefix_with_length on the reading side. With a key, a bare header is hashed with length 24, then
// summed with length 32. The fingerprint goes last because fingerprint_ok looks there. The buffer
// is moved out, so the writer is spent afterwards.
std::string StunWriter::finish(std::optional<std::string_view> key, HmacSha1 hmac) {
  if (key && hmac) {
    set_length(m_.size() - 20 + 24);
    const auto mac = hmac(*key, m_);
    add(stun::message_integrity, std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
  }
  set_length(m_.size() - 20 + 8);
  add_u32(stun::fingerprint, crc(m_) ^ fingerprint_xor);
  set_length(m_.size() - 20);
  return std::move(m_);
}

}  // namespace vv::rtc
