#pragma once
// One decoded picture as NV12: the type of a session's picture slot. Either
// packed into its own planes, or lent: rows read straight out of the
// decoder's buffer, which stays the frame's until `lent` is dropped.
#include <cstdint>
#include <memory>
#include <vector>

namespace vv::h264dec {

struct Nv12Frame {
  std::vector<std::uint8_t> luma;    // width × height, rows without padding
  std::vector<std::uint8_t> chroma;  // width × height / 2: height / 2 rows of U,V pairs
  std::uint64_t width = 0;           // even; 0 × 0: nothing written yet
  std::uint64_t height = 0;
  // A lent picture: luma rows from lent_luma and chroma rows from lent_chroma,
  // each `pitch` apart; luma and chroma above are then unused.
  std::shared_ptr<const void> lent;
  const std::uint8_t* lent_luma = nullptr;
  const std::uint8_t* lent_chroma = nullptr;
  std::uint64_t pitch = 0;
};

// Row r of each plane, packed or lent alike.
inline const std::uint8_t* luma_row(const Nv12Frame& f, std::uint64_t r) {
  return f.lent ? f.lent_luma + r * f.pitch : f.luma.data() + r * f.width;
}
inline const std::uint8_t* chroma_row(const Nv12Frame& f, std::uint64_t r) {
  return f.lent ? f.lent_chroma + r * f.pitch : f.chroma.data() + r * f.width;
}

}  // namespace vv::h264dec
