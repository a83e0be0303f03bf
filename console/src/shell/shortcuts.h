#pragma once
// The main window's own keys: Ctrl+K (palette), Ctrl+1 … Ctrl+9 (pages),
// Ctrl+T (theme) and F5 (reload). Ctrl is read from the keyboard when the frame
// handles the keys, so it is passed in, and tests pass their own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vv::shell {

// Ctrl+K among the frame's keys.
bool palette_key(std::span<const std::uint32_t> keys, bool ctrl);

struct Shortcut {
  enum class Kind { Page, Theme, Reload } kind;
  std::size_t nav_index = 0;  // Page
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};
// The shortcuts among the frame's keys, in order; several apply one after another.
std::vector<Shortcut> read_shortcuts(std::span<const std::uint32_t> keys, bool ctrl);

}  // namespace vv::shell
