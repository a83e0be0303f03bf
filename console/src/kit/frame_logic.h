#pragma once
// Decisions of the frame bracket that need no window: frame clock, Tab focus
// moves, activation keys and tooltip placement. Free of system headers.
#include <cstdint>
#include <optional>
#include <vector>

#include "gfx/geometry.h"

namespace vv::kit {

// Seconds since the last frame to frame_ms: 0 when the clock went backwards, at most 34.
float frame_ms_from(double seconds);

// Tab in this frame's key entries: nullopt when none; else whether Shift is
// known from the entry (true/false), or must be read from the keyboard (unknown).
enum class TabShift : std::uint8_t { No, Yes, Unknown };
std::optional<TabShift> find_tab(const std::vector<std::uint32_t>& keys);

// How many of the gathered key entries one frame takes: up to and including the
// first Tab, so keys that arrive faster than frames (a slow machine, a typist
// ahead of the screen) move the focus once each and reach the widget they were
// meant for; the rest wait for the next frame.
std::size_t keys_for_frame(const std::vector<std::uint32_t>& keys);

// The next focus id in the order, wrapping; the first (Shift: the last) when the
// current focus is not in the order. order must not be empty.
std::uint64_t next_focus(const std::vector<std::uint64_t>& order, std::uint64_t focus, bool shift);

// Enter or Space on the focused widget, when it is focusable, shows its ring and
// does not take those keys itself.
bool wants_activation(const std::vector<std::uint64_t>& order, std::uint64_t focus,
                      std::uint64_t keyboard_owner, bool focus_visible,
                      const std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& chars);

// The tooltip box for an anchor, the text's width and the window size in DIPs.
gfx::Rect tooltip_box(float anchor_x, float anchor_y, std::optional<float> text_width, float window_w,
                      float window_h);

}  // namespace vv::kit
