#pragma once
// Text measuring shared by the dialog body and its field rows.
#include <string_view>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "gfx/text_style.h"

namespace vv::kit {

// Height of the text wrapped at `width`; 0 for an empty text or without a layout.
using gfx::paragraph_height;
// The label cut from its end, with "…", until it fits `width`.
std::string shorten_to_width(gfx::Renderer& r, std::string_view text, const gfx::TextStyle& style, float width);

}  // namespace vv::kit
