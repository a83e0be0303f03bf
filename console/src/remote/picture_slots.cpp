#include "remote/picture_slots.h"

#include <mutex>

namespace vv::remote {

void apply_picture_changes(SessionShared& s, VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context) {
  std::lock_guard lock(s.picture_lock);
  PictureSlots& slot = s.picture;
  if (slot.size_changed) {
    slot.size_changed = 0;
    const std::uint32_t w = slot.screen_width, h = slot.screen_height;
    if (w >= 1 && w <= max_picture_side && h >= 1 && h <= max_picture_side)
      (void)resize_textures(p, device, context, w, h);  // a failure keeps the old texture for this frame
  }
  if (slot.frame) {
    (void)upload_frame(p, device, context, *slot.frame);
    slot.spare = std::move(slot.frame);
    slot.frame.reset();
  }
  for (const DecodedTile& tile : slot.pending_tiles)
    (void)copy_tile(p, context, tile.x, tile.y, tile.width, tile.height, tile.pixels.data(), tile.pixels.size());
  slot.pending_tiles.clear();
}

bool follow_renderer(SessionShared& s, VideoPipeline& p, const gfx::Renderer& r) {
  if (p.device_generation == r.device_generation) return true;
  Result<VideoPipeline> made = create_video_pipeline(r.device.Get());
  if (!made) {
    p = VideoPipeline{};  // nothing of the lost device is used again; the next call tries anew
    return false;
  }
  p = std::move(made).value();
  p.device_generation = r.device_generation;
  std::lock_guard lock(s.picture_lock);
  s.picture.size_changed = 1;
  // The last uploaded picture waits as the spare until the decoder takes it.
  if (!s.picture.frame && s.picture.spare) s.picture.frame = std::move(s.picture.spare);
  return true;
}

}  // namespace vv::remote
