#pragma once
// The end of every main frame: the page-change line, the fade over a new page,
// texts left for toasts, the second half of a test dump and the picture viewer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

void end_of_frame(ShellState& s, kit::Ui& ui, Clock::time_point now);

// The page shown: sidebar position, the page view's device and tab.
PageKey current_page_key(const ShellState& s);
// "stran {label}", with " (naprava {id}, zavihek {tab})" on a device page.
std::string page_change_line(std::string_view label, const PageKey& key);
// The cover's alpha byte over a page shown `elapsed_ms` ago: (1 - t)^3 x 0.75 of
// 255, t = elapsed / 240; 0 from 240 ms on.
std::uint32_t fade_alpha(double elapsed_ms);

// The viewer's picture scaled to the window: left and top edge, scale.
struct ViewerPlacement {
  float x = 0, y = 0, scale = 0;
};
ViewerPlacement viewer_placement(float window_w, float window_h, std::uint32_t width, std::uint32_t height);
// Whether the viewer is shown this frame (decided before the page is drawn).
bool viewer_shown(const ShellState& s);

}  // namespace vv::shell
