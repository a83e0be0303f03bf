#include "gfx/image_checks.h"

#include <algorithm>

namespace vv::gfx {

bool announced_size_ok(std::uint32_t width, std::uint32_t height) {
  if (width < 1 || height < 1 || width > announced_max_side || height > announced_max_side) return false;
  return std::uint64_t{width} * height <= announced_max_pixels;
}

bool decoded_size_ok(std::uint32_t width, std::uint32_t height, std::uint32_t max_side, std::uint64_t max_pixels) {
  const std::uint32_t side = std::min(max_side, image_max_side);
  if (width < 1 || height < 1 || width > side || height > side) return false;
  return std::uint64_t{width} * height <= std::min(max_pixels, image_max_pixels);
}

bool pixel_buffer_ok(std::size_t size, std::uint32_t width, std::uint32_t height) {
  // The pixel count of two 32-bit sides fits 64 bits, times 4 it may not:
  // compare against the quarter of the size instead.
  return std::uint64_t{width} * height <= std::uint64_t{size} / 4;
}

}  // namespace vv::gfx
