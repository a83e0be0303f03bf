/*
 * Works out how large a decoder's output picture is and copies it into packed planes. The stride
 * and the frame height give the size of the output buffer, and the visible size says how much of
 * each row and plane is kept. The copy first asks the bounds check about the same numbers, so a
 * refused picture changes nothing. No state is kept between calls.
 */
#include "h264dec/nv12.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vv::h264dec {

std::uint64_t stride_or_width(std::optional<std::int32_t> default_stride, std::uint64_t frame_width) {
  if (!default_stride || *default_stride <= 0) return frame_width;
  return static_cast<std::uint64_t>(*default_stride);
}

VisibleSize visible_size(std::uint64_t frame_width, std::uint64_t frame_height,
                         std::optional<std::int32_t> area_width, std::optional<std::int32_t> area_height) {
  VisibleSize v{frame_width, frame_height};
  if (area_width && area_height && *area_width > 0 && *area_height > 0) {
    // The area can only shrink the picture: 1920 x 1088 with an area of 1920 x 1080 gives 1080
    // rows, while an area of 4000 x 4000 changes nothing.
    v.width = std::min<std::uint64_t>(frame_width, static_cast<std::uint64_t>(*area_width));
    v.height = std::min<std::uint64_t>(frame_height, static_cast<std::uint64_t>(*area_height));
  }
  return v;
}

std::uint64_t nv12_bytes(std::uint64_t stride, std::uint64_t frame_height) {
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  // Dividing first finds an overflow before the product could wrap; a height of zero skips the
  // division and yields 0 bytes.
  if (frame_height != 0 && stride > top / frame_height) return top;
  const std::uint64_t plane = stride * frame_height;
  if (plane > top / 3) return top;
  return plane * 3 / 2;
}

std::uint32_t output_buffer_size(std::uint32_t stream_size, std::uint64_t stride, std::uint64_t frame_height) {
  const std::uint64_t picture = std::max<std::uint64_t>(1, nv12_bytes(stride, frame_height));
  const std::uint64_t size = std::max<std::uint64_t>(stream_size, picture);
  // A saturated picture size ends here as the largest 32-bit value instead of being truncated to a
  // small one.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

bool nv12_rows_fit(std::size_t length, std::uint64_t pitch, std::uint64_t plane_rows, std::uint64_t width,
                   std::uint64_t height) {
  const std::uint64_t w = width & ~std::uint64_t{1};
  const std::uint64_t h = height & ~std::uint64_t{1};
  if (h < 2) return true;
  // Every luma and chroma row must lie wholly inside the buffer.
  if (pitch == 0 || pitch < w || plane_rows < h) return false;
  // Once this holds, pitch * plane_rows cannot wrap or exceed length, so the subtraction below
  // cannot go negative.
  if (plane_rows > length / pitch) return false;
  const std::uint64_t rest = length - pitch * plane_rows;
  if (h / 2 - 1 > rest / pitch) return false;
  // The last chroma row needs only its w bytes, not a full pitch: pitch 8, plane_rows 4, width 6
  // and height 4 need 32 + 8 + 6 = 46 bytes.
  if ((h / 2 - 1) * pitch + w > rest) return false;
  return true;
}

bool copy_nv12_planes(const std::uint8_t* data, std::size_t length, std::uint64_t pitch, std::uint64_t plane_rows,
                      std::uint64_t width, std::uint64_t height, Nv12Frame& frame) {
  const std::uint64_t w = width & ~std::uint64_t{1};
  const std::uint64_t h = height & ~std::uint64_t{1};
  if (!nv12_rows_fit(length, pitch, plane_rows, width, height)) return false;
  // Dropping the loan makes luma_row and chroma_row read the frame's own planes again.
  frame.lent.reset();
  frame.lent_luma = frame.lent_chroma = nullptr;
  frame.pitch = 0;
  frame.width = w;
  frame.height = h;
  frame.luma.resize(w * h);
  frame.chroma.resize(w * h / 2);
  if (h < 2 || w == 0) return true;
  for (std::uint64_t r = 0; r < h; ++r) std::memcpy(frame.luma.data() + r * w, data + r * pitch, w);
  // Chroma follows all plane_rows rows, hidden ones included, so starting after h rows would read
  // luma as colour.
  const std::uint8_t* chroma = data + pitch * plane_rows;
  for (std::uint64_t r = 0; r < h / 2; ++r) std::memcpy(frame.chroma.data() + r * w, chroma + r * pitch, w);
  return true;
}

}  // namespace vv::h264dec
