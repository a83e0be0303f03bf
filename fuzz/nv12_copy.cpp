// Copying a decoder's picture out of its buffer: any output-type geometry the
// transform reports either fits the buffer or gives no picture.
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "h264dec/nv12.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t v[5] = {};
  std::memcpy(v, data, std::min(size, sizeof v));
  const std::size_t length = v[0] % (1 << 16);
  // Small sides most of the time, wild ones sometimes.
  const auto pick = [](std::uint64_t x) { return (x & 1) ? x >> 1 : (x >> 1) % 512; };
  std::vector<std::uint8_t> buffer(length, 0x5A);
  h264dec::Nv12Frame frame;
  if (h264dec::copy_nv12_planes(buffer.data(), buffer.size(), pick(v[1]), pick(v[2]), pick(v[3]), pick(v[4]), frame)) {
    fuzz::require(frame.width % 2 == 0 && frame.height % 2 == 0, "even sides");
    fuzz::require(frame.luma.size() == frame.width * frame.height, "luma packed");
    fuzz::require(frame.chroma.size() == frame.width * frame.height / 2, "chroma packed");
  }
  const std::uint64_t stride = h264dec::stride_or_width(static_cast<std::int32_t>(v[1]), pick(v[2]));
  (void)h264dec::output_buffer_size(static_cast<std::uint32_t>(v[3]), stride, pick(v[4]));
  return 0;
}
