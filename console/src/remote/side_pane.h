#pragma once
// The panes beside and over the customer's picture: the chat with the
// customer or the customer's command prompt on the right, and the customer's
// camera.
#include <cstdint>
#include <string>

#include "gfx/renderer.h"
#include "kit/ui.h"
#include "remote/session_state.h"

namespace vv::remote {

inline constexpr float side_pane_width = 340;

struct PaneState {
  bool chat_open = false;
  bool terminal_open = false;
  bool terminal_toggle_next = false;  // command 40, carried out in the next frame
  std::string chat_input;
  std::string terminal_input;
  gfx::ComPtr<ID2D1Bitmap> camera_bitmap;
  std::uint32_t camera_width = 0, camera_height = 0;
  std::string camera_text;
};

bool side_pane_open(const PaneState& p);
// Whether one of the pane's input boxes holds the keyboard.
bool pane_has_keyboard(const kit::Ui& ui);

// "HH:MM", local time.
std::string local_time_text();

// The chat toggle: the chat pane flips, the terminal pane closes.
void toggle_chat_pane(PaneState& p, kit::Ui& ui);
// The terminal toggle: opens the terminal at the agent on the first opening
// after it was closed; the pane flips, the chat pane closes.
void toggle_terminal_pane(PaneState& p, kit::Ui& ui, SessionShared& s);
// top: 84 while the windowed toolbar band is pinned, else 0.
void draw_side_pane(PaneState& p, kit::Ui& ui, SessionShared& s, float top);

// Turning the camera off: the slot is cleared and the picture dropped.
void drop_camera(PaneState& p, SessionShared& s);
// band_pinned: the windowed toolbar band is shown for good.
void draw_camera_pane(PaneState& p, kit::Ui& ui, SessionShared& s, bool band_pinned);

}  // namespace vv::remote
