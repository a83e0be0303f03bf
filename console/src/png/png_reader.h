#pragma once
// PNG pictures to 32-bit pixels without the system's imaging component: the
// common forms of a screen picture (8 bits a sample: grey, grey with alpha,
// RGB, RGBA and palette; not interlaced). Free of system headers.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "png/inflate.h"

namespace vv::png {

struct Limits {
  std::uint32_t max_side = 0;    // width and height 1..max_side
  std::uint64_t max_pixels = 0;  // width x height at most this
};

struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // False: not a PNG, or a form left to the system's decoder (16 or fewer than
  // 8 bits a sample, interlaced); `pixels` is then untouched.
  bool done = false;
};

// What a decoder keeps between pictures: the gathered data chunks, the
// inflated rows and the code tables (together about the pixels' size and the
// input's).
struct Scratch {
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> rows;
  InflateTables tables;
};

// Fills `pixels` with blue, green, red and a fourth byte 0 per pixel, rows top
// to bottom without padding, reusing its capacity; alpha is dropped. Every
// chunk's CRC is checked, and the size against `limits` before anything is
// allocated. On an error `pixels` holds nothing worth showing.
Result<Decoded> decode(std::string_view bytes, const Limits& limits, std::vector<std::uint8_t>& pixels,
                       Scratch& scratch);
Result<Decoded> decode(std::string_view bytes, const Limits& limits, std::vector<std::uint8_t>& pixels);

}  // namespace vv::png
