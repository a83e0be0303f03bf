#pragma once
// Where the technician sees the reconnection of a session after the customer's
// computer logged off or restarted: a line at the bottom of the page area for
// as long as the reconnection worker has something to say.
#include "gfx/geometry.h"
#include "kit/ui.h"

namespace vv::shell {

// Draws the current reconnection notice, if any, inside the area's bottom edge.
void draw_reconnect_notice(kit::Ui& ui, const gfx::Rect& area);

}  // namespace vv::shell
