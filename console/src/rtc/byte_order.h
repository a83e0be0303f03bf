#pragma once
// Network byte order readers and writers of the stack's codecs; the caller has
// checked that the bytes are there.
#include <cstdint>
#include <string>
#include <string_view>

namespace vv::rtc {

inline std::uint32_t read_be(std::string_view m, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | static_cast<std::uint8_t>(m[at + static_cast<std::size_t>(i)]);
  return v;
}
inline std::uint16_t be16(std::string_view m, std::size_t at) { return static_cast<std::uint16_t>(read_be(m, at, 2)); }
inline std::uint32_t be32(std::string_view m, std::size_t at) { return read_be(m, at, 4); }

inline void put_be(std::string& m, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) m.push_back(static_cast<char>(v >> (8 * i)));
}
inline void put16(std::string& m, std::uint16_t v) { put_be(m, v, 2); }
inline void put32(std::string& m, std::uint32_t v) { put_be(m, v, 4); }

}  // namespace vv::rtc
