#pragma once
// One decoded picture as packed NV12: the type of a session's picture slot.
#include <cstdint>
#include <vector>

namespace vv::h264dec {

struct Nv12Frame {
  std::vector<std::uint8_t> luma;    // width × height, rows without padding
  std::vector<std::uint8_t> chroma;  // width × height / 2: height / 2 rows of U,V pairs
  std::uint64_t width = 0;           // even; 0 × 0: nothing written yet
  std::uint64_t height = 0;
};

}  // namespace vv::h264dec
