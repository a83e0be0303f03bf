#pragma once
// 64-bit FNV-1a: widget ids, the single-instance mutex name, LAN tunnel places.
#include <cstdint>
#include <string_view>

namespace vv {

inline constexpr std::uint64_t fnv1a64_basis = 0xcbf29ce484222325ULL;

constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t h = fnv1a64_basis) {
  for (char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace vv
