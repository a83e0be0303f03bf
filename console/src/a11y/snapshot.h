#pragma once
// The process-wide record a frame publishes for the UI Automation provider, the
// one-slot Invoke mailbox, and the flag that a client asked for a root.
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

Snapshot snapshot();
void publish(Snapshot next);

void set_pending_invoke(std::uint64_t id);
std::optional<std::uint64_t> take_pending_invoke();

// Set once a client asks any window for its root; never cleared.
void mark_requested();
bool requested();

// WM_GETOBJECT with the root id: the provider's answer for the window.
LRESULT answer_root_request(HWND window, WPARAM wparam, LPARAM lparam);

}  // namespace vv::a11y
