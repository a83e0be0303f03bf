/*
 * Decides frame time, Tab moves, activation and tooltip place from its arguments alone, keeping no
 * state. The loop first cuts the key queue with keys_for_frame, so a frame holds at most one Tab
 * press. At the frame's end find_tab and next_focus move the focus, and wants_activation is asked
 * only if no Tab was handled.
 */
#include "kit/frame_logic.h"

#include <algorithm>

namespace vv::kit {

float frame_ms_from(double seconds) {
  if (!(seconds > 0)) return 0.0f;
  return static_cast<float>(std::min(seconds, 0.034) * 1000.0);
}

std::optional<TabShift> find_tab(const std::vector<std::uint32_t>& keys) {
  // The chord entry is looked for first because it carries Shift: 0x60009 gives Yes, 0x40009 No. A
  // plain 9 cannot tell.
  for (std::uint32_t k : keys)
    if ((k & 0x4FFFF) == 0x40009) return (k & 0x20000) ? TabShift::Yes : TabShift::No;
  for (std::uint32_t k : keys)
    if (k == 9) return TabShift::Unknown;
  return std::nullopt;
}

std::size_t keys_for_frame(const std::vector<std::uint32_t>& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if ((keys[i] & 0xFFFF) != 9) continue;
    // A Tab press is its key entry and, right after it, its chord entry.
    std::size_t take = i + 1;
    // For 65, 9, 0x40009, 66 this takes 3. Split from its plain entry, the chord would count as a
    // second Tab.
    if (take < keys.size() && (keys[take] & 0x4FFFF) == 0x40009 && !(keys[i] & 0x40000)) ++take;
    return take;
  }
  return keys.size();
}

std::uint64_t next_focus(const std::vector<std::uint64_t>& order, std::uint64_t focus, bool shift) {
  const auto it = std::find(order.begin(), order.end(), focus);
  if (it == order.end()) return shift ? order.back() : order.front();
  const std::size_t i = static_cast<std::size_t>(it - order.begin()), n = order.size();
  return shift ? order[(i + n - 1) % n] : order[(i + 1) % n];
}

bool wants_activation(const std::vector<std::uint64_t>& order, std::uint64_t focus, std::uint64_t keyboard_owner,
                      bool focus_visible, const std::vector<std::uint32_t>& keys,
                      const std::vector<std::uint32_t>& chars) {
  if (!focus_visible || focus == keyboard_owner) return false;
  if (std::find(order.begin(), order.end(), focus) == order.end()) return false;
  return std::find(keys.begin(), keys.end(), 13u) != keys.end() ||
         std::find(chars.begin(), chars.end(), 32u) != chars.end();
}

gfx::Rect tooltip_box(float anchor_x, float anchor_y, std::optional<float> text_width, float window_w,
                      float window_h) {
  const float w = text_width ? *text_width + 22.0f : 22.0f;
  const float h = 26.0f;
  const float y = anchor_y >= 36.0f ? anchor_y - 32.0f : std::min(anchor_y + 40.0f, window_h - 28.0f);
  // The left limit is applied last, so it wins in a narrow window.
  const float x = std::max(std::min(anchor_x, window_w - w - 8.0f), 8.0f);
  return gfx::Rect{x, y, w, h};
}

}  // namespace vv::kit
