/*
 * Each builder writes a one-byte kind, then fixed-width little-endian fields through put_le, then
 * any variable bytes. Counts and lengths are not checked against the contents, so a test can also
 * build messages that contradict themselves.
 */
#pragma once
// Builders of the agent's session messages for tests and benchmarks: the
// console itself only decodes these kinds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vv::testing_support {

// Writes the lowest byte first and drops what does not fit: 0x1234 in two bytes gives 34 12.
inline void put_le(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string agent_message(std::uint8_t kind, std::string_view rest = {}) {
  std::string m(1, static_cast<char>(kind));
  m.append(rest);
  return m;
}

// The message is 19 bytes long, nine of them zeros between the height and the monitor count.
inline std::string screen_message(std::uint32_t width, std::uint32_t height, std::uint8_t monitors) {
  std::string m(1, '\x01');
  put_le(m, width, 4);
  put_le(m, height, 4);
  m.append(9, '\0');
  m.push_back(static_cast<char>(monitors));
  return m;
}

struct TileSpec {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::string image;
  std::uint32_t claimed_length = 0xFFFFFFFF;  // the length field; default: image.size()
};

// The count is written as given, even when it differs from tiles.size().
inline std::string tiles_message(std::uint32_t frame, std::uint16_t count, const std::vector<TileSpec>& tiles) {
  std::string m(1, '\x02');
  put_le(m, frame, 4);
  put_le(m, count, 2);
  for (const auto& t : tiles) {
    put_le(m, t.x, 2);
    put_le(m, t.y, 2);
    put_le(m, t.width, 2);
    put_le(m, t.height, 2);
    put_le(m, t.claimed_length == 0xFFFFFFFF ? t.image.size() : t.claimed_length, 4);
    m += t.image;
  }
  return m;
}

// The access unit follows a 7-byte header without a length field and runs to the end of the
// message.
inline std::string h264_message(std::uint32_t frame, bool key, std::uint8_t codec, std::string_view access_unit) {
  std::string m(1, '\x09');
  put_le(m, frame, 4);
  m.push_back(key ? 1 : 0);
  m.push_back(static_cast<char>(codec));
  m.append(access_unit);
  return m;
}

}  // namespace vv::testing_support
