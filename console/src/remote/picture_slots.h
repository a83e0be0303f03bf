#pragma once
// Moving what the message handler left in the session's picture slot onto the
// graphics card: a new screen size, the waiting decoded picture and the
// pending tiles. Called by the window that draws the session.
#include "remote/session_state.h"
#include "remote/video_pipeline.h"

namespace vv::remote {

inline constexpr std::uint32_t max_picture_side = 8192;

// Under the picture lock. The decoded picture's buffers go back to the slot's
// spare frame; tiles that do not lie wholly inside the texture are dropped.
void apply_picture_changes(SessionShared& s, VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context);

// After the renderer was made anew on a new device: a pipeline made on it, and
// the slot asked to size the picture again and to upload the last decoded
// picture once more. Nothing while the generations agree; false when no
// pipeline could be made (the old one is dropped then).
bool follow_renderer(SessionShared& s, VideoPipeline& p, const gfx::Renderer& r);

}  // namespace vv::remote
