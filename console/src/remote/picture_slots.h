#pragma once
// Moving what the message handler left in the session's picture slot onto the
// graphics card: a new screen size, the waiting decoded picture and the
// pending tiles. Called by the window that draws the session.
#include <optional>
#include <vector>

#include "remote/session_state.h"
#include "remote/video_pipeline.h"

namespace vv::remote {

// What the window takes out of the picture slot in one step.
struct PictureChanges {
  std::optional<session::ScreenSize> new_size;
  std::optional<h264dec::Nv12Frame> frame;
  std::vector<session::DecodedTile> tiles;
  bool any() const { return new_size || frame || !tiles.empty(); }
};

// Moves the slot's news out under the picture lock, which is held for nothing
// longer: the connection thread's pump waits on it.
PictureChanges take_picture_changes(SessionShared& s);
// Uploads without any session lock. Tiles that do not lie wholly inside the
// texture are dropped; the frame stays in changes for give_back_frame.
void upload_picture_changes(PictureChanges& changes, VideoPipeline& p, ID3D11Device* device,
                            ID3D11DeviceContext* context);
// The uploaded picture's buffers become the decoder's spare frame again.
void give_back_frame(SessionShared& s, std::optional<h264dec::Nv12Frame> frame);
// The three steps; true when a picture or tiles came, not for a new size alone.
bool apply_picture_changes(SessionShared& s, VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context);

// After the renderer was made anew on a new device: a pipeline made on it, and
// the slot asked to size the picture again and to upload the last decoded
// picture once more. Nothing while the generations agree; false when no
// pipeline could be made (the old one is dropped then).
bool follow_renderer(SessionShared& s, VideoPipeline& p, const gfx::Renderer& r);

}  // namespace vv::remote
