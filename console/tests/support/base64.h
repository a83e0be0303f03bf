/*
 * Turns bytes into padded Base64 text without line breaks, three bytes to four characters at a
 * time.
 */
#pragma once
// Base64 of bytes, for the test server's control calls that carry files.
#include <string>
#include <string_view>

namespace vv::testing_support {

inline std::string base64(std::string_view bytes) {
  static constexpr char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The unsigned casts keep bytes from 0x80 up from sign-extending over their neighbours' bits.
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out.push_back(t[(v >> k) & 63]);
  }
  // One or two bytes are left: "M" gives "TQ==" and "Ma" gives "TWE=". Empty input skips this too.
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(t[(v >> 18) & 63]);
    out.push_back(t[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? t[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

}  // namespace vv::testing_support
