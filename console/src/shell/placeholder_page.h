#pragma once
// The body of a sidebar entry that has no page.
#include <string_view>

#include "gfx/geometry.h"
#include "kit/ui.h"

namespace vv::shell {

void draw_placeholder_page(kit::Ui& ui, const gfx::Rect& area, std::string_view label);

}  // namespace vv::shell
