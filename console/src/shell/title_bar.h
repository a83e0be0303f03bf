#pragma once
// The window's own caption right of the sidebar, the page area's frame, and
// the tools row above every page: search field, session pills, the realtime
// hub's pill and the notification bell.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// Step 3: false only after the own close button.
bool caption_step(ShellState& s, kit::Ui& ui);
// The notification bell of the tools row.
gfx::Rect bell_rect(const kit::Ui& ui);
// Step 9.
void tools_step(ShellState& s, kit::Ui& ui, Clock::time_point now);

// "V živo", "Brez povezave", or "Povezujem …" for any other status.
std::string_view hub_pill_text(std::uint8_t status);
// The label, two spaces, minutes (two digits or more) ":" seconds; negative as 0.
std::string session_pill_text(std::string_view label, std::int64_t elapsed_seconds);

}  // namespace vv::shell
