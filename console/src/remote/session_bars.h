#pragma once
// The bars over the session picture: the caption band of the windowed mode
// (device name, connection pill, status line, window buttons) and the toolbar
// row with the View menu (scale modes, full screen), the More menu (voice),
// the sound toggle and "Prekini"; and the card shown until the first picture
// arrives.
#include <windows.h>

#include <optional>
#include <string>

#include "kit/table_layout.h"
#include "kit/ui.h"
#include "remote/picture_layout.h"
#include "remote/session_state.h"
#include "remote/session_window.h"
#include "voice/voice.h"

namespace vv::remote {

struct BarsState {
  ScaleMode mode = ScaleMode::Stretch;
  std::optional<FullScreenSave> full_screen;
  bool spanning = false;
  bool folded = false;
  bool toggle_full_screen_next = false;
  std::optional<kit::Menu> menu;
};

struct BarsInput {
  const std::string& device_name;
  const std::string& statistics;  // the status line of the last second
  HWND window = nullptr;
  const Session& session;
  std::optional<voice::Capture>& microphone;  // while voice is on
};

// Whether the toolbar is over the picture this frame (pinned, or folded with
// the pointer near the top or a menu open).
bool toolbar_shown(const BarsState& b, const kit::Ui& ui);
// Draws the bars and carries out their buttons and menu commands; true when
// the technician asked to close the session.
bool draw_bars(BarsState& b, kit::Ui& ui, SessionShared& s, const BarsInput& in);
// A menu command of the bars (scale modes, full screen, voice); false for others.
bool run_bars_command(BarsState& b, kit::Ui& ui, std::uint32_t command, const BarsInput& in);
// inset: the picture area's top in DIPs; seconds since the loop started.
void draw_waiting_card(kit::Ui& ui, SessionShared& s, float inset, double seconds, bool animations);

}  // namespace vv::remote
