/*
 * Picks the window's own keys out of a frame's key codes, comparing whole codes and leaving the
 * acting to the caller.
 */
#include "shell/shortcuts.h"

#include <algorithm>

#include "pages/nav_rules.h"

namespace vv::shell {
namespace {

constexpr std::uint32_t vk_k = 'K', vk_t = 'T', vk_f5 = 0x74;

}  // namespace

bool palette_key(std::span<const std::uint32_t> keys, bool ctrl) {
  return ctrl && std::find(keys.begin(), keys.end(), vk_k) != keys.end();
}

std::vector<Shortcut> read_shortcuts(std::span<const std::uint32_t> keys, bool ctrl) {
  std::vector<Shortcut> out;
  for (const std::uint32_t key : keys) {
    // Ctrl+1 reads index 0 and Ctrl+9 index 8. F5 counts with or without Ctrl, and other keys are
    // dropped.
    if (ctrl && key >= '1' && key <= '9') out.push_back({Shortcut::Kind::Page, pages::ctrl_digit_pages[key - '1']});
    else if (ctrl && key == vk_t) out.push_back({Shortcut::Kind::Theme});
    else if (key == vk_f5) out.push_back({Shortcut::Kind::Reload});
  }
  return out;
}

}  // namespace vv::shell
