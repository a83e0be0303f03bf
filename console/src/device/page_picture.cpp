/*
 * Decodes received bytes within fixed side and pixel limits, then uploads the pixels to the
 * renderer as a bitmap; a failure at either step gives no picture.
 */
#include "device/page_picture.h"

#include <string_view>

#include "gfx/image.h"

namespace vv::device {

std::optional<PagePicture> decode_page_picture(gfx::Renderer& renderer, const std::vector<std::uint8_t>& bytes) {
  Result<gfx::Image> image = gfx::decode_image(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                               gfx::announced_max_side, gfx::announced_max_pixels);
  if (!image) return std::nullopt;
  const gfx::Image& img = image.value();
  gfx::ComPtr<ID2D1Bitmap> bitmap =
      gfx::bitmap_from_bgrx(renderer, img.width, img.height, img.pixels.data(), img.pixels.size());
  if (!bitmap) return std::nullopt;
  // The renderer's current generation is stored with the bitmap, so a picture from before a device
  // loss can be recognised.
  return PagePicture{std::move(bitmap), img.width, img.height, renderer.device_generation};
}

}  // namespace vv::device
