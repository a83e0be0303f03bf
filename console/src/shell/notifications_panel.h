#pragma once
// The notification panel the title bar's bell opens: the list over the page,
// "Označi vse kot prebrano" and "Izbriši vse".
#include <optional>

#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// While `notifications_open` is set, after the page. `bell` is the bell
// button's rectangle: a press on it belongs to the bell, not to the panel.
void draw_notifications_panel(ShellState& s, kit::Ui& ui, std::optional<gfx::Rect> bell);

}  // namespace vv::shell
