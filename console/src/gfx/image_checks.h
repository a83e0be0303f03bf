#pragma once
// Size rules for pictures, checked before any decoding; free of system headers.
#include <cstddef>
#include <cstdint>

namespace vv::gfx {

// Pictures from the server or the clipboard.
inline constexpr std::uint32_t image_max_side = 16384;
inline constexpr std::uint64_t image_max_pixels = 64ull * 1024 * 1024;
// Pictures a remote device announces inside a session.
inline constexpr std::uint32_t announced_max_side = 8192;
inline constexpr std::uint64_t announced_max_pixels = 0x2000000;

bool announced_size_ok(std::uint32_t width, std::uint32_t height);
// Both sides 1..min(max_side, image_max_side), at most min(max_pixels, image_max_pixels).
bool decoded_size_ok(std::uint32_t width, std::uint32_t height, std::uint32_t max_side,
                     std::uint64_t max_pixels = image_max_pixels);
// A buffer of width x height pixels of 4 bytes, without overflow.
bool pixel_buffer_ok(std::size_t size, std::uint32_t width, std::uint32_t height);

}  // namespace vv::gfx
