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

// The pointer's part of a frame's input, held back from what the open panel covers.
struct HiddenPointer {
  float x = -1, y = -1, wheel_x = 0, wheel_y = 0, press_x = -1, press_y = -1;
  bool pressed = false, released = false, double_click = false, right_click = false;
};
// Before the page: while the open panel lies under the pointer, the page sees no
// pointer, press or wheel, so nothing it hides takes them. Give them back before the panel.
std::optional<HiddenPointer> hide_pointer_under_panel(const ShellState& s, kit::Ui& ui);
void give_pointer_back(kit::Ui& ui, const std::optional<HiddenPointer>& hidden);

}  // namespace vv::shell
