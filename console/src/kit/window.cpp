// Toolkit windows: creation with fitting to the screen, the window procedure
// that turns messages into WindowState input, and destruction.
//
// Sections: creation; show and destroy; the window procedure.
#include "kit/window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <atomic>
#include <cmath>

#include "a11y/snapshot.h"
#include "base/files.h"
#include "base/float_text.h"
#include "base/utf.h"
#include "base/worker.h"
#include "hooks/test_hooks.h"
#include "kit/cursor.h"
#include "log/log.h"

namespace vv::kit {
namespace {

// Values of newer SDKs, spelled out for older headers.
constexpr DWORD dwm_use_immersive_dark_mode = 20;
constexpr DWORD dwm_window_corner_preference = 33;
constexpr DWORD dwm_system_backdrop_type = 38;
constexpr LONG uia_root_object_id = -25;

// The caption button pressed on a composition window with its own frame.
std::atomic<int> g_caption_button{0};
// Window states made and not yet freed (WM_NCDESTROY frees them).
std::atomic<std::size_t> g_live_states{0};

void register_class() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and double_click would never be set.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = static_cast<HICON>(
      LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
  wc.hIconSm = wc.hIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = window_class_name;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
}

// Call this directly after the failing function: any API call in between may replace the thread's
// last error. Code 5, for example, is reported as 0x80070005.
Error last_win32_error() {
  const DWORD code = GetLastError();
  return make_sys_error(static_cast<std::uint32_t>(HRESULT_FROM_WIN32(code)),
                        "Okna ni mogoče ustvariti (" + files::hex_code(HRESULT_FROM_WIN32(code)) + ").");
}

}  // namespace

// The work area leaves out the taskbar. With a null monitor or a failed query the result is the
// whole primary screen, taskbar included.
RectI monitor_work_area(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info))
    return RectI{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  return RectI{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Null for a window whose state is not attached yet or has already been freed, so callers must
// check the result.
WindowState* window_state(HWND window) {
  return window ? reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

// ---- creation ----

Result<HWND> create_window(const WindowOptions& options) {
  register_class();
  POINT cursor{0, 0};
  // The window opens on the monitor that holds the mouse pointer; if the position cannot be read,
  // the point stays 0, 0.
  GetCursorPos(&cursor);
  const HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTOPRIMARY);
  UINT mdpi_x = 96, mdpi_y = 96;
  float dpi = 96;
  if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &mdpi_x, &mdpi_y))) dpi = static_cast<float>(mdpi_x);

  const auto test = hooks::test_hooks();
  // The test overrides for work area, size and DPI count only in hidden mode; a visible window
  // ignores them.
  const bool hidden = test->hidden.has_value();
  FitInput fit_in;
  fit_in.min_size = options.min_size;
  fit_in.size = options.size;
  fit_in.resizable = options.resizable;
  RectI work = monitor_work_area(monitor);
  if (hidden) {
    if (const auto w = parse_test_work(test->test_work.value_or(L""))) {
      work = RectI{0, 0, w->w, w->h};
      fit_in.work_from_monitor = false;
    }
  }
  SizeF size = options.size;
  if (hidden) {
    const auto test_size = parse_test_size(test->test_size.value_or(L""));
    // The size override is tied to one title, so other windows keep their own size during tests.
    if (test_size && options.title == "Velostran Vuvi Reriziv") {
      size = *test_size;
      fit_in.test_size = true;
    }
    if (const auto test_dpi = parse_test_dpi(test->test_dpi.value_or(L""))) {
      dpi = *test_dpi;
      fit_in.test_dpi = true;
    }
  }
  // The overrides above must be settled before this point, because compute_fit and fit_skipped
  // judge the final work area and DPI.
  fit_in.work = SizeI{work.width(), work.height()};
  fit_in.dpi = dpi;
  const float fit = compute_fit(fit_in);
  const bool skipped = fit_skipped(fit_in);
  if (fit < 1.0f) {
    const SizeF design = (options.resizable && options.min_size.w > 0 && options.min_size.h > 0) ? options.min_size
                                                                                                  : options.size;
    log::write(log::Level::Info, "okno",
               options.title + ": zaslon " + std::to_string(work.width()) + " x " + std::to_string(work.height()) +
                   " px pri " + float_text(dpi) + " DPI je manjši od zasnove " + float_text(design.w) + " x " +
                   float_text(design.h) + ", vse je pomanjšano na " + std::to_string(fit_percent(fit)) + " %");
  }
  // Shrinking works by lowering the DPI, so sizes, layout and pointer positions all follow from
  // one number. At 144 DPI and a fit of 0.75 the effective DPI is 108, and 800 units take 900
  // pixels instead of 1200.
  const float effective = dpi * fit;
  const SizeI client{dips_to_pixels(size.w, effective), dips_to_pixels(size.h, effective)};

  // popup wins over resizable. Of the three styles only WS_OVERLAPPEDWINDOW has a maximise box,
  // which show_window looks for.
  const DWORD style = options.popup       ? (WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX)
                      : options.resizable ? WS_OVERLAPPEDWINDOW
                                          : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  const DWORD ex_style = options.composition ? WS_EX_NOREDIRECTIONBITMAP : 0;
  RECT outer{0, 0, client.w, client.h};
  // Adds the system frame around the client area; left and top turn negative, so the size is taken
  // as a difference. With an own frame the client area is the whole window and nothing is added.
  if (!options.own_frame) AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  const SizeI window_size{outer.right - outer.left, outer.bottom - outer.top};
  const RectI placed = place_window(window_size, skipped,
                                    SizeI{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, work);

  // A title that is not valid UTF-8 becomes an empty one instead of reaching widen.
  const std::wstring title = is_valid_utf8(options.title) ? widen(options.title) : std::wstring();
  const HWND window = CreateWindowExW(ex_style, window_class_name, title.c_str(), style, placed.left, placed.top,
                                      placed.width(), placed.height(), nullptr, nullptr, GetModuleHandleW(nullptr),
                                      nullptr);
  if (!window) return last_win32_error();

  // The window owns its state through GWLP_USERDATA, and window_proc deletes it at WM_NCDESTROY.
  // Messages sent while CreateWindowExW was running came before this and got default handling.
  auto* state = new WindowState;
  ++g_live_states;
  state->client_size = client;
  state->min_size = options.min_size;
  state->dpi = effective;
  state->fit = fit;
  state->own_frame = options.own_frame;
  state->dwm_buttons = options.own_frame && options.composition;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));

  if (options.own_frame) {
    // Extending the DWM frame by one pixel at the top keeps the system shadow on a window without
    // a standard frame. For a composition window the -1 margins then replace this and spread the
    // frame over the whole client area.
    MARGINS top{0, 0, 1, 0};
    DwmExtendFrameIntoClientArea(window, &top);
    if (options.composition) {
      MARGINS all{-1, -1, -1, -1};
      DwmExtendFrameIntoClientArea(window, &all);
      const int tabbed = 4;
      DwmSetWindowAttribute(window, dwm_system_backdrop_type, &tabbed, sizeof tabbed);
    }
    // Makes Windows send WM_NCCALCSIZE again. The one sent during creation found no state, so
    // without this call the standard frame would stay until the next frame change.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  const int round = 2;
  DwmSetWindowAttribute(window, dwm_window_corner_preference, &round, sizeof round);
  const BOOL dark = TRUE;
  DwmSetWindowAttribute(window, dwm_use_immersive_dark_mode, &dark, sizeof dark);

  // Takes the real client size, since the frame change or system limits may have altered the
  // planned one and the WM_SIZE messages of creation were not recorded.
  RECT rc{};
  if (GetClientRect(window, &rc)) state->client_size = SizeI{rc.right - rc.left, rc.bottom - rc.top};
  return window;
}

// ---- show and destroy ----

void show_window(HWND window) {
  if (hooks::hidden()) return;
  const WindowState* state = window_state(window);
  // A window that had to be shrunk opens maximised to use all the room there is, provided its
  // style has a maximise box.
  const bool maximize = state && state->fit < 1.0f && (GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX);
  ShowWindow(window, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
  SetForegroundWindow(window);
}

void call_attention(HWND window) {
  if (hooks::hidden()) return;
  MessageBeep(MB_ICONINFORMATION);
  FLASHWINFO flash{sizeof flash, window, FLASHW_ALL | FLASHW_TIMERNOFG, 3, 0};
  FlashWindowEx(&flash);
}

void bring_to_front(HWND window) {
  if (hooks::hidden()) return;
  SetForegroundWindow(window);
}

// WM_NCDESTROY arrives during DestroyWindow, so a WindowState pointer taken earlier is dangling
// once this returns.
void destroy_window(HWND window) {
  // Its handle may already have gone with its owner.
  if (window && IsWindow(window)) DestroyWindow(window);
}

std::size_t live_window_states() { return g_live_states.load(); }

// ---- the window procedure ----

namespace {

// Pixels become layout units through the effective DPI, which undoes the fit as well: 150 pixels
// at 144 DPI give 100. The coordinates are signed, because during a captured drag the pointer can
// be left of or above the client area. A fresh position also cancels an earlier leave mark.
void set_pointer(WindowState& s, LPARAM lparam) {
  s.pointer_x = static_cast<float>(GET_X_LPARAM(lparam)) * 96.0f / s.dpi;
  s.pointer_y = static_cast<float>(GET_Y_LPARAM(lparam)) * 96.0f / s.dpi;
  s.left_after_release = false;
}

// Lets the system caption buttons work in a client area that covers them. A press is remembered
// and a release on the same button posts the command; other messages go to DWM. An empty result
// tells window_proc to carry on.
std::optional<LRESULT> caption_buttons(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const int code = static_cast<int>(wparam);
  const bool button = code == HTMINBUTTON || code == HTMAXBUTTON || code == HTCLOSE;
  // Answering the press here keeps DefWindowProc from starting its own modal tracking of the
  // button.
  if (message == WM_NCLBUTTONDOWN && button) {
    g_caption_button.store(code);
    return 0;
  }
  if (message == WM_NCLBUTTONUP) {
    // The stored press is cleared wherever the release lands, so it cannot pair with a later one.
    // Pressing close and releasing over minimise does nothing.
    const int pressed = g_caption_button.exchange(0);
    if (button && pressed == code) {
      const WPARAM command = code == HTCLOSE       ? SC_CLOSE
                             : code == HTMAXBUTTON ? (IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE)
                                                   : SC_MINIMIZE;
      PostMessageW(window, WM_SYSCOMMAND, command, 0);
      return 0;
    }
  }
  LRESULT result = 0;
  if (DwmDefWindowProc(window, message, wparam, lparam, &result)) return result;
  return std::nullopt;
}

// Wakes windows owned directly by owner; returning TRUE keeps the enumeration going past the first
// match.
BOOL CALLBACK wake_owned(HWND window, LPARAM owner) {
  if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner)) wake_window(window);
  return TRUE;
}

// The message carries screen pixels, so the window's corner is subtracted before hit_test sees
// them.
LRESULT own_frame_hit(HWND window, const WindowState& s, LPARAM lparam) {
  RECT wr{};
  GetWindowRect(window, &wr);
  HitInput in;
  in.x = static_cast<float>(GET_X_LPARAM(lparam) - wr.left);
  in.y = static_cast<float>(GET_Y_LPARAM(lparam) - wr.top);
  in.width = static_cast<float>(wr.right - wr.left);
  in.height = static_cast<float>(wr.bottom - wr.top);
  // Dividing by the fit restores the monitor's own scale for the frame: 108 / 0.75 / 96 is 1.5, as
  // on an unshrunk window at 144 DPI.
  in.unit = (s.dpi / s.fit) / 96.0f;
  in.caption_inset = s.caption_inset;
  in.dwm_buttons = s.dwm_buttons;
  in.maximized = IsZoomed(window) != FALSE;
  in.maximized_edge = static_cast<float>(GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
  return hit_test(in);
}

}  // namespace

// AltGr is reported as Ctrl plus Alt on many layouts; without the second test, typing a character
// with it would count as a Ctrl shortcut.
bool ctrl_without_alt() { return GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0; }

// The order matters: destruction first, then the caption buttons, the window's hook, accessibility
// and the own frame, and last the input switch. Whatever an earlier stage answers never reaches a
// later one, so the hook does not see caption messages that were taken, nor WM_NCDESTROY.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowState* s = window_state(window);
  if (!s) return DefWindowProcW(window, message, wparam, lparam);

  if (message == WM_NCDESTROY) {
    // The last message of the window, however it was destroyed (by us, or by
    // Windows together with its owner): the state and the published snapshot go.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    a11y::forget(window);
    // s is invalid from here on. The window's pointer to it was cleared first, so messages that
    // still arrive get default handling.
    delete s;
    --g_live_states;
    return DefWindowProcW(window, message, wparam, lparam);
  }

  if (s->dwm_buttons)
    if (const auto r = caption_buttons(window, message, wparam, lparam)) return *r;
  if (s->hook)
    if (const auto r = s->hook(window, message, wparam, lparam)) return *r;

  if (message == WM_GETOBJECT) {
    // Only requests for the UI Automation root are answered here; those for other objects go to
    // the system.
    if (static_cast<LONG>(lparam) != uia_root_object_id) return DefWindowProcW(window, message, wparam, lparam);
    a11y::mark_requested();
    wake_window(window);
    return a11y::answer_root_request(window, wparam, lparam);
  }

  if (s->own_frame) {
    if (message == WM_NCHITTEST) return own_frame_hit(window, *s, lparam);
    // Returning 0 with the rectangle untouched makes the whole window client area, which removes
    // the standard frame.
    if (message == WM_NCCALCSIZE && wparam) {
      // A maximised window reaches past the monitor by its frame width on every side; without this
      // inset the content's edges would be cut off.
      if (IsZoomed(window)) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        const int e = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
        InflateRect(&params->rgrc[0], -e, -e);
      }
      return 0;
    }
  }

  switch (message) {
    case WM_SIZE:
      s->client_size = SizeI{LOWORD(lparam), HIWORD(lparam)};
      s->dirty = true;
      break;
    // Nothing is drawn here; the next frame does that. BeginPaint and EndPaint are still needed to
    // validate the region, or Windows would keep sending WM_PAINT.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      s->dirty = true;
      return 0;
    }
    // Only a request: skipping DefWindowProc keeps the window alive, as the default handling would
    // destroy it.
    case WM_CLOSE:
      s->close_requested = true;
      // A dialog running its own loop over this window sees the request on its next frame.
      EnumThreadWindows(GetCurrentThreadId(), wake_owned, reinterpret_cast<LPARAM>(window));
      return 0;
    // Claims the background is erased, so nothing is painted between frames that could flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      cursor_may_have_changed();
      if (LOWORD(lparam) == HTCLIENT) return 1;  // the frame sets the cursor
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const RectI work = monitor_work_area(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
      const SizeI track = min_track_size(s->min_size, s->dpi, SizeI{work.width(), work.height()});
      info->ptMinTrackSize.x = track.w;
      info->ptMinTrackSize.y = track.h;
      return 0;
    }
    // A key with a chord makes two entries, the plain code and then a flagged one with the Ctrl
    // and Shift state. Ctrl+V gives 0x56 and its twin. The case breaks instead of returning so
    // that DefWindowProc still sees system keys such as Alt+F4.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto vk = static_cast<std::uint32_t>(wparam);
      s->keys.push_back(vk);
      if (key_has_chord(vk)) s->keys.push_back(chord_entry(vk, ctrl_without_alt(), GetKeyState(VK_SHIFT) < 0));
      s->dirty = true;
      break;
    }
    // A message carries one UTF-16 code unit, so a character beyond U+FFFF comes as two messages.
    case WM_CHAR: {
      const auto ch = static_cast<std::uint32_t>(wparam);
      if (accepts_char(ch)) {
        s->chars.push_back(ch);
        s->dirty = true;
      }
      break;
    }
    case WM_MOUSEMOVE: {
      set_pointer(*s, lparam);
      s->dirty = true;
      // Leave tracking ends once WM_MOUSELEAVE is delivered, so it is armed again on every move.
      TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
      TrackMouseEvent(&track);
      break;
    }
    // The second press of a double click arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN.
    // It has to count as a full press too, or the second of two quick clicks would be lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      set_pointer(*s, lparam);
      s->press_x = s->pointer_x;
      s->press_y = s->pointer_y;
      s->down = true;
      s->pressed = true;
      s->double_click = message == WM_LBUTTONDBLCLK;
      s->dirty = true;
      // With the mouse captured, the release reaches this window even when it happens outside it.
      SetCapture(window);
      break;
    case WM_LBUTTONUP:
      set_pointer(*s, lparam);
      s->down = false;
      s->released = true;
      s->dirty = true;
      ReleaseCapture();
      break;
    // The pointer is not updated from this message; the right click counts at the position last
    // stored.
    case WM_RBUTTONUP:
      s->right_click = true;
      s->dirty = true;
      break;
    case WM_MOUSEWHEEL: {
      // One notch is 120, and fine wheels send less: 30 adds 0.25. Deltas add up, so several
      // messages before a frame are not lost.
      const float delta = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / 120.0f;
      // With Shift the wheel scrolls sideways. The sign flips so that turning it down moves right,
      // matching WM_MOUSEHWHEEL, where positive means right.
      if (GET_KEYSTATE_WPARAM(wparam) & MK_SHIFT)
        s->wheel_x -= delta;
      else
        s->wheel_y += delta;
      s->dirty = true;
      break;
    }
    case WM_MOUSEHWHEEL:
      s->wheel_x += static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / 120.0f;
      s->dirty = true;
      break;
    // Covers a capture taken away in mid-press: down is cleared without setting released, so the
    // broken drag does not end in a click.
    case WM_CAPTURECHANGED:
      s->down = false;
      s->dirty = true;
      break;
    case WM_MOUSELEAVE:
      // A drag holds the capture and keeps its pointer until the button is released;
      // a release not yet seen by a frame keeps it for that frame, so the click lands.
      if (s->released)
        s->left_after_release = true;
      else if (!s->down)
        s->pointer_x = s->pointer_y = -1;
      s->dirty = true;
      break;
    case WM_TIMER:
      (s->timer_checks ? s->tick : s->dirty) = true;
      break;
    case WM_APP:
      s->dirty = true;
      break;
    // The fit from creation is kept and applied to the new monitor's DPI. dpi must be set before
    // SetWindowPos, which sends size messages at once, and their minimum size is worked out from
    // it.
    case WM_DPICHANGED: {
      s->dpi = static_cast<float>(LOWORD(wparam)) * s->fit;
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      s->dirty = true;
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

namespace {

// A monitor whose details cannot be read is still listed, with the default values of MonitorRate.
BOOL CALLBACK monitor_enum_callback(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<MonitorRate>*>(param);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  MonitorRate rate;
  if (GetMonitorInfoW(monitor, &info)) {
    rate.left = info.rcMonitor.left;
    rate.top = info.rcMonitor.top;
    rate.right = info.rcMonitor.right;
    rate.bottom = info.rcMonitor.bottom;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode)) rate.refresh_hz = mode.dmDisplayFrequency;
  }
  list->push_back(rate);
  return TRUE;
}

}  // namespace

// EnumDisplayMonitors runs its callbacks before it returns, so handing it the address of a local
// list works.
std::optional<MonitorRate> fastest_monitor() {
  std::vector<MonitorRate> list;
  EnumDisplayMonitors(nullptr, nullptr, &monitor_enum_callback, reinterpret_cast<LPARAM>(&list));
  return pick_fastest(list);
}

}  // namespace vv::kit
