#pragma once
// Image files to pixels and pixels to PNG, through WIC. An image is 4 bytes a
// pixel, rows top to bottom without padding.
#include <windows.h>

#include <wincodec.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gfx/image_checks.h"

namespace vv::gfx {

struct Image {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Any format WIC decodes, first frame, as BGR with the fourth byte 0. Both sides
// must be 1..max_side and the picture at most max_pixels (and image_max_pixels),
// checked before the pixels are decoded.
Result<Image> decode_image(std::string_view bytes, std::uint32_t max_side, std::uint64_t max_pixels = image_max_pixels);
// Session tiles and cursors: the announced size is checked before anything is
// decoded and must match the picture exactly; premultiplied BGRA.
Result<Image> decode_image_limited(IWICImagingFactory* factory, std::string_view bytes,
                                   std::uint32_t announced_width, std::uint32_t announced_height);
// A 24-bit PNG of the first three bytes of each pixel.
Result<std::string> encode_png(const Image& image);

}  // namespace vv::gfx
