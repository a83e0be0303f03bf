#pragma once
// A screen picture from the agent made into a page picture with the limits of
// the session's pictures; shared by the wall and the device page.
#include <cstdint>
#include <optional>
#include <vector>

#include "device/page_state.h"
#include "gfx/renderer.h"

namespace vv::device {

// None when the bytes are no picture within the limits or no bitmap could be made.
std::optional<PagePicture> decode_page_picture(gfx::Renderer& renderer, const std::vector<std::uint8_t>& bytes);

}  // namespace vv::device
