#pragma once
// What each toolkit window's frame publishes for the UI Automation provider
// (its own snapshot and its own one-slot Invoke mailbox, kept per window until
// the window goes), and the flag that a client asked for a root.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "a11y/nodes.h"

namespace vv::a11y {

struct Snapshot {
  HWND window = nullptr;
  std::uint64_t focus = 0;
  float dpi = 96;
  std::vector<Node> nodes;
};

// A copy of what the window published last; empty when it published nothing.
Snapshot snapshot(HWND window);
// Replaces the snapshot of next.window.
void publish(Snapshot next);

void set_pending_invoke(HWND window, std::uint64_t id);
std::optional<std::uint64_t> take_pending_invoke(HWND window);

// The window has gone: its snapshot and Invoke slot are dropped.
void forget(HWND window);

// Set once a client asks any window for its root; never cleared.
void mark_requested();
bool requested();

// WM_GETOBJECT with the root id: the provider's answer for the window.
LRESULT answer_root_request(HWND window, WPARAM wparam, LPARAM lparam);

}  // namespace vv::a11y
