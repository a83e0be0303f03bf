#pragma once
// The frame callback of the main window: one call draws the whole window from
// the shell state and applies what arrived since the last call, in a fixed
// order, without ever waiting for the server or another thread.
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// False only after the sign-out button (signed_out set) or the own close button.
bool main_frame(ShellState& s, kit::Ui& ui);

// The frame's polls and request starts without drawing (steps 1, 7, 8, 12-14,
// 16 and 22's replies); the benchmark measures them apart from the drawing.
void frame_requests(ShellState& s, kit::Ui& ui, Clock::time_point now);

// The label of the page shown, until the sidebar's table arrives.
const char* current_page_label(const ShellState& s);

}  // namespace vv::shell
