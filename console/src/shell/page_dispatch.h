#pragma once
// The page of the current sidebar entry: its description banner and its body,
// chosen by position and label; then what the page asked for in the frame.
#include <optional>
#include <string_view>

#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

// The banner text of a label, compared exactly; empty for a label without one.
std::string_view banner_text(std::string_view label);
// A banner card of n 17-DIP lines is 16 n + 20 high; the body starts 12 below it.
float banner_height(std::size_t lines);

// Who draws the body of a sidebar entry when no device page is open.
enum class PageBody { Home, DeviceList, Dashboard, Installations, Receiver, Camera, Network, Table };
PageBody page_body(std::size_t nav_index, std::string_view label);
// Whether this frame draws the device list page, which takes its own list
// reply; a device page opened over it leaves that to the frame.
bool device_list_drawn(std::size_t nav_index, std::string_view label, bool device_page_open);

// The page area right of the sidebar, from the caption down.
gfx::Rect page_area(const ShellState& s, const kit::Ui& ui);

// Draws the banner of the current page (none while a device page is open) and
// returns the top of the page body.
float draw_page_header(ShellState& s, kit::Ui& ui);
// Draws the body: the device page first, else the page of the sidebar entry.
void draw_page_body(ShellState& s, kit::Ui& ui, float body_top, Clock::time_point now);
// What the page asked for, after it was drawn: a computer to add, a device to
// open, an action for the dialog slot.
void take_page_requests(ShellState& s, kit::Ui& ui);
// An action ended: the page on screen is built afresh for the same sidebar
// entry, so its lists are fetched once more; nothing while no page is shown.
void reload_shown_page(ShellState& s, kit::Ui& ui);

}  // namespace vv::shell
