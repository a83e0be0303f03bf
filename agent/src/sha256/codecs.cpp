// The text and DER decoders of the package check; pure, no system calls.
#include "sha256/sha256.h"

namespace vv::sha256 {
namespace {

// The code points with the Unicode White_Space property, listed by hand so that trimming does not
// depend on the C locale.
bool is_unicode_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the UTF-8 character starting at i; 0xFFFFFFFF for a malformed one.
std::uint32_t char_at(std::string_view t, std::size_t i, std::size_t* len) {
  const auto b0 = static_cast<std::uint8_t>(t[i]);
  // The top bits of the first byte give the length: 0xC2 >> 5 is 6, so two bytes; 0xE3 >> 4 is 14,
  // so three. A continuation byte such as 0x80 fits no pattern and gives 0.
  int n = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  // Also covers a character cut off by the end of the text. 0xFFFFFFFF is not white space, so both
  // trimming loops stop at such a byte.
  if (n == 0 || i + n > t.size()) { *len = 1; return 0xFFFFFFFF; }
  std::uint32_t c = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  // Each further byte adds six bits: C2 A0 gives (2 << 6) | 0x20 = 0xA0, the no-break space.
  for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<std::uint8_t>(t[i + k]) & 0x3F);
  *len = n;
  return c;
}

std::string_view trim_unicode_space(std::string_view t) {
  for (;;) {
    if (t.empty()) return t;
    std::size_t len = 0;
    if (!is_unicode_space(char_at(t, 0, &len))) break;
    t.remove_prefix(len);
  }
  for (;;) {
    if (t.empty()) return t;
    // Step back to the start of the last character.
    std::size_t start = t.size() - 1;
    while (start > 0 && (static_cast<std::uint8_t>(t[start]) & 0xC0) == 0x80 && t.size() - start < 4) --start;
    std::size_t len = 0;
    const std::uint32_t c = char_at(t, start, &len);
    // The character must end exactly where the text ends. For "a" followed by a stray 0x80, start
    // steps back to the "a", whose length of 1 leaves a byte over, so nothing is cut.
    if (start + len != t.size() || !is_unicode_space(c)) break;
    t.remove_suffix(len);
  }
  return t;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One DER length in the short form or 0x81 nn; anything else is refused.
bool der_length(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end, std::size_t& len) {
  if (pos >= end) return false;
  const std::uint8_t b = d[pos++];
  if (b < 0x80) { len = b; return true; }
  // The second length byte is taken as it is: 0x81 0x80 gives 128, and 0x81 0x06 gives 6.
  if (b != 0x81 || pos >= end) return false;
  len = d[pos++];
  return true;
}

// Writes the value right-aligned into out32 and touches only the bytes it needs, so the caller
// must pass zeroed memory. On success pos stands behind the integer, ready for the next one.
bool der_integer(const std::vector<std::uint8_t>& d, std::size_t& pos, std::size_t end, std::uint8_t* out32) {
  if (pos >= end || d[pos++] != 0x02) return false;
  std::size_t len = 0;
  if (!der_length(d, pos, end, len) || len > end - pos) return false;
  std::size_t first = pos, last = pos + len;
  while (first < last && d[first] == 0) ++first;
  // Counted after the leading zeros are gone, so a 33-byte integer passes if its first byte is the
  // zero DER puts before a set top bit. 00 80 01 becomes two bytes at out32 + 30.
  if (last - first > 32) return false;
  std::copy(d.begin() + first, d.begin() + last, out32 + (32 - (last - first)));
  pos = last;
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  text = trim_unicode_space(text);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const int v = base64_value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    // "TWE" shows the flow: after W 12 bits are held, "M" goes out and 4 stay; E makes 10, "a"
    // goes out and the last 2 are dropped.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_value(text[i]), lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::optional<std::array<std::uint8_t, 64>> der_signature_to_raw(const std::vector<std::uint8_t>& der) {
  std::size_t pos = 0;
  if (der.empty() || der[pos++] != 0x30) return std::nullopt;
  std::size_t len = 0;
  if (!der_length(der, pos, der.size(), len) || len < 2 || len > der.size() - pos) return std::nullopt;
  const std::size_t end = pos + len;  // bytes after the sequence are ignored
  std::array<std::uint8_t, 64> raw{};
  // The order matters: reading r moves pos to the start of s.
  if (!der_integer(der, pos, end, raw.data()) || !der_integer(der, pos, end, raw.data() + 32)) return std::nullopt;
  return raw;
}

}  // namespace vv::sha256
