#include "remote/picture_slots.h"

#include <mutex>

namespace vv::remote {

PictureChanges take_picture_changes(SessionShared& s) {
  PictureChanges out;
  std::lock_guard lock(s.picture_lock);
  PictureSlots& slot = s.picture;
  if (slot.size_changed) {
    slot.size_changed = 0;
    out.new_size = session::ScreenSize{slot.screen_width, slot.screen_height};
  }
  out.frame = std::move(slot.frame);
  slot.frame.reset();
  out.tiles = std::move(slot.pending_tiles);
  slot.pending_tiles.clear();
  return out;
}

void upload_picture_changes(PictureChanges& changes, VideoPipeline& p, ID3D11Device* device,
                            ID3D11DeviceContext* context) {
  if (changes.new_size) {
    const auto [w, h] = *changes.new_size;
    if (w >= 1 && w <= session::max_picture_side && h >= 1 && h <= session::max_picture_side)
      (void)resize_textures(p, device, context, w, h);  // a failure keeps the old texture for this frame
  }
  if (changes.frame) (void)upload_frame(p, device, context, *changes.frame);
  for (const session::DecodedTile& tile : changes.tiles)
    (void)copy_tile(p, context, tile.x, tile.y, tile.width, tile.height, tile.pixels.data(), tile.pixels.size());
  changes.tiles.clear();
}

void give_back_frame(SessionShared& s, std::optional<h264dec::Nv12Frame> frame) {
  if (!frame) return;
  std::lock_guard lock(s.picture_lock);
  // A decoder that put a buffer back meanwhile keeps its own.
  if (!s.picture.spare) s.picture.spare = std::move(frame);
}

bool apply_picture_changes(SessionShared& s, VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context) {
  PictureChanges changes = take_picture_changes(s);
  if (!changes.any()) return false;
  // A new size alone shows nothing new: the presented count and the remote
  // screenshot wait for a picture or tiles.
  const bool shown = changes.frame.has_value() || !changes.tiles.empty();
  upload_picture_changes(changes, p, device, context);
  give_back_frame(s, std::move(changes.frame));
  return shown;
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
