#pragma once
// The arithmetic of the decoder's output type and the copy of its pictures
// into packed NV12. No system headers: the same rules serve the tests and fuzzing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "h264dec/nv12_frame.h"

namespace vv::h264dec {

// The default stride as the transform reports it; a missing, zero or negative
// (bottom-up) one is the frame width.
std::uint64_t stride_or_width(std::optional<std::int32_t> default_stride, std::uint64_t frame_width);

struct VisibleSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};
// The frame size cut to the minimum display aperture's area when both of its
// sides are positive. Its offsets are not used: the picture starts top left.
VisibleSize visible_size(std::uint64_t frame_width, std::uint64_t frame_height,
                         std::optional<std::int32_t> area_width, std::optional<std::int32_t> area_height);

// The larger of the stream's own buffer size and one NV12 picture at the stride.
std::uint32_t output_buffer_size(std::uint32_t stream_size, std::uint64_t stride, std::uint64_t frame_height);

// stride x frame height x 3 / 2: what a processor picture must hold at least;
// saturates instead of wrapping.
std::uint64_t nv12_bytes(std::uint64_t stride, std::uint64_t frame_height);

// Whether every row of a visible picture (width and height rounded down to
// even) lies inside a buffer of length bytes whose chroma plane starts at
// pitch x plane_rows.
bool nv12_rows_fit(std::size_t length, std::uint64_t pitch, std::uint64_t plane_rows, std::uint64_t width,
                   std::uint64_t height);

// Copies the visible picture (width and height rounded down to even) out of a
// locked buffer of length bytes whose chroma plane starts at pitch x plane_rows.
// False, with the frame untouched, when a row would lie outside the buffer or
// the pitch is narrower than the picture.
bool copy_nv12_planes(const std::uint8_t* data, std::size_t length, std::uint64_t pitch, std::uint64_t plane_rows,
                      std::uint64_t width, std::uint64_t height, Nv12Frame& frame);

}  // namespace vv::h264dec
