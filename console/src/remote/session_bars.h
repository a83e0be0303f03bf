#pragma once
// The bars over the session picture: the caption band of the windowed mode
// (device name, connection pill, status line, window buttons), the toolbar
// (a band, or a floating bar in full screen) with its six menus, toggles,
// "Predaj upravljanje" and "Prekini"; the commands of the menus, the pending
// dialog; and the card shown until the first picture arrives.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/table_layout.h"
#include "kit/ui.h"
#include "remote/computer_menu.h"
#include "remote/file_workers.h"
#include "remote/session_state.h"
#include "remote/session_window.h"
#include "remote/side_pane.h"
#include "remote/video_pipeline.h"
#include "session/picture_layout.h"
#include "session/session_dialog_texts.h"
#include "voice/voice.h"

namespace vv::remote {

struct BarsState {
  session::ScaleMode mode = session::ScaleMode::Stretch;
  std::optional<FullScreenSave> full_screen;
  bool spanning = false;
  bool folded = false;
  bool toggle_full_screen_next = false;
  bool floating_shown = false;  // the floating bar stays while the pointer is near the top
  bool handoff_in_menu = false;
  std::uint8_t quality = 100;
  std::uint8_t frame_rate = 60;
  std::uint8_t selected_monitor = 0;
  bool input_blocked = false;
  bool screen_blanked = false;
  std::optional<kit::Menu> menu;
  std::optional<PendingDialog> dialog;
  PaneState panes;
};

// The statistics ring's means, for the diagnostics.
struct StatsSummary {
  std::size_t records = 0;
  double received = 0, decoded = 0, presented = 0, mbits = 0;
};

struct BarsInput {
  const SessionStart& start;
  const Session& session;
  const std::string& session_id;
  const std::string& statistics;  // the status line of the last second
  HWND window = nullptr;
  std::optional<voice::Capture>& microphone;  // while voice is on
  std::function<std::optional<BgrxPicture>()> read_picture;
  std::uint32_t picture_width = 0, picture_height = 0;
  StatsSummary stats;
  ChooseFiles choose_files;  // the file dialog
  AgentCommand run_agent;    // an agent command at this session's device
};

// Whether the windowed toolbar band is over the picture this frame (pinned,
// or folded with the pointer near the top or a menu open); the floating bar
// in full screen.
bool toolbar_shown(const BarsState& b, const kit::Ui& ui);
// The windowed band shown for good: not folded, not full screen.
bool band_pinned(const BarsState& b);
// The rows at the window's top that draw_bars paints opaquely this frame (the
// caption, and the band while pinned): what lies under them needs no clear.
std::uint32_t opaque_top_rows(const BarsState& b, const kit::Ui& ui);
// Draws the bars and carries out their buttons and menu commands, then runs
// the pending dialog; true when the technician asked to close the session.
bool draw_bars(BarsState& b, kit::Ui& ui, const BarsInput& in);
// A menu command; false for a number no menu carries.
bool run_bars_command(BarsState& b, kit::Ui& ui, std::uint32_t command, const BarsInput& in);
// The picture onto the technician's clipboard, with its toast.
void copy_picture(kit::Ui& ui, const BarsInput& in);
// inset: the picture area's top in DIPs; seconds since the loop started.
void draw_waiting_card(kit::Ui& ui, SessionShared& s, float inset, double seconds, bool animations);

// Covers the virtual screen (all monitors), saving the placement as full screen does.
void span_all_monitors(HWND window, std::optional<FullScreenSave>& saved);
// The toast that shows where the tools went, each time full screen or spanning begins.
void tell_full_screen(kit::Ui& ui);

}  // namespace vv::remote
