#pragma once
// Toolkit windows: one window class, one window procedure that turns messages
// into input and flags of the window's WindowState, and never draws.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "kit/window_math.h"

namespace vv::kit {

struct WindowOptions {
  std::string title;
  SizeF min_size;          // DIPs; 0 x 0: no minimum
  SizeF size;              // DIPs, before fitting
  bool popup = false;
  bool composition = false;
  bool resizable = false;
  bool own_frame = false;
};

// A message hook answers handled with a result, or nullopt for not handled.
using MessageHook = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct WindowState {
  std::vector<std::uint32_t> chars;
  std::vector<std::uint32_t> keys;
  float pointer_x = -1, pointer_y = -1;  // DIPs; -1, -1 outside the window
  float press_x = -1, press_y = -1;      // where the last press happened
  float wheel_y = 0, wheel_x = 0;        // notches: vertical away from the user, horizontal right
  bool down = false;
  bool pressed = false;
  bool released = false;
  bool double_click = false;
  bool right_click = false;
  bool left_after_release = false;       // the pointer left before a frame took the release
  SizeI client_size;                     // pixels
  SizeF min_size;                        // DIPs
  MessageHook hook;
  float dpi = 96;                        // effective: monitor DPI x fit
  float fit = 1;
  float caption_inset = 248;             // DIPs
  bool dirty = true;
  // With `timer_checks` a timer message only sets `tick`: the loop then runs the
  // frame without drawing it and draws only when what it shows changed.
  bool timer_checks = false;
  bool tick = false;
  bool close_requested = false;
  bool own_frame = false;
  bool dwm_buttons = false;
};

inline constexpr wchar_t window_class_name[] = L"VelostranVuviQzConsole";

// Creates the window hidden, with its state attached; the error carries the
// last Win32 error as an HRESULT.
Result<HWND> create_window(const WindowOptions& options);
// Showing is the only thing a hidden console (KX_HIDDEN) leaves out: these
// three do nothing then, and every caller runs the same path either way.
void show_window(HWND window);
// A window that waits for an answer: a beep and a flash of its taskbar button.
void call_attention(HWND window);
// The foreground back to `window` (an owner whose dialog has closed).
void bring_to_front(HWND window);
// Destroys the window when it is still there; its state is freed on WM_NCDESTROY.
void destroy_window(HWND window);
// Window states not yet freed (tests: a destroyed window leaves none behind).
std::size_t live_window_states();
RectI monitor_work_area(HMONITOR monitor);
// The monitor with the highest refresh rate (pick_fastest over all monitors).
std::optional<MonitorRate> fastest_monitor();
// Ctrl down and Alt up in the live keyboard state: AltGr reads as Ctrl+Alt and
// types characters ("@", "~", "ł" …), so it is no Ctrl.
bool ctrl_without_alt();
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The state attached to a toolkit window; null for other windows and after destroy.
WindowState* window_state(HWND window);

}  // namespace vv::kit
