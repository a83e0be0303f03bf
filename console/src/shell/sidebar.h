#pragma once
// The sidebar: product mark, the navigation list in folding sections, saved
// views and presets, quick-add, the user card with its four buttons, and the
// width drag of its right edge.
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// Step 2 of the frame; false only after the sign-out button.
bool sidebar_step(ShellState& s, kit::Ui& ui);

// The theme button and Ctrl+T: "dark" inverted, saved (a failure ignored), palette swapped.
void toggle_theme(ShellState& s, kit::Ui& ui);
// The sidebar width of this frame: the setting clamped to the window.
float current_sidebar_width(const ShellState& s, const kit::Ui& ui);
// The width handle: x within 5 DIPs of the sidebar's edge, y from 50 to H - 20.
bool over_width_handle(const ShellState& s, const kit::Ui& ui);
// A sidebar click, Ctrl+digit and the page step: another page, the device page closed.
void select_page(ShellState& s, std::size_t nav_index);

}  // namespace vv::shell
