// Mouse input on the customer's picture, taken from the session window's
// messages before the toolkit sees them.
#include "remote/window_input.h"

#include <windowsx.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "remote/clipboard_sync.h"

namespace vv::remote {
namespace {

// Truncation toward zero; too large becomes the largest 32-bit integer, NaN 0.
std::int64_t to_pixel(float v) {
  // NaN has to be caught first: it fails both comparisons below, and casting it to an integer is
  // undefined.
  if (std::isnan(v)) return 0;
  // As a float this literal rounds up to 2147483648, the first value past the 32-bit range; the
  // next float below it, 2147483520, still takes the cast.
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int64_t>(v);
}

// The size must be at least 1: with 0, top would be -1 and the cast would wrap to 65535, so
// map_to_remote turns empty pictures away first. With a width of 1920, -5 gives 0 and 1920 gives
// 1919.
std::uint16_t clamp_to(std::int64_t v, std::uint32_t size) {
  if (v < 0) return 0;
  const std::int64_t top = static_cast<std::int64_t>(size) - 1;
  return static_cast<std::uint16_t>(std::min<std::int64_t>(std::min<std::int64_t>(v, top), 0xFFFF));
}

int button_down(UINT message, WPARAM wparam) {
  switch (message) {
    // A quick second press can arrive as a double-click message in place of the down message, so
    // it counts as a press too.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: return 0;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: return 1;
    case WM_MBUTTONDOWN: return 2;
    case WM_XBUTTONDOWN: return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    default: return -1;
  }
}

// The numbers must match those of button_down, since a release looks for the bit its press has
// set.
int button_up(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_LBUTTONUP: return 0;
    case WM_RBUTTONUP: return 1;
    case WM_MBUTTONUP: return 2;
    case WM_XBUTTONUP: return GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    default: return -1;
  }
}

bool overlay_open(HookState& h) { return h.overlay && read_locked(*h.overlay); }

}  // namespace

std::optional<RemotePoint> map_to_remote(ViewGeometry& g, float x, float y, bool must_be_inside) {
  const PictureSize size = read_locked(g.size);
  const PictureRect r = read_locked(g.rect);
  const InputLimits limits = read_locked(g.limits);
  // Written as !(width > 0) so that NaN is refused as well; this guards the divisions and clamp_to
  // below.
  if (size.width == 0 || size.height == 0 || !(r.width > 0) || !(r.height > 0)) return std::nullopt;
  if (must_be_inside) {
    // Right and bottom edges are exclusive, so two areas that touch never both claim a point.
    const bool inside = x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height &&
                        y >= limits.top && x < limits.right && y < limits.bottom;
    if (!inside) return std::nullopt;
  }
  // A picture 1920 wide drawn 960 wide from left 100 puts x = 580 at 1920 * (480 / 960) = 960; x =
  // 90 gives -20, which clamps to 0.
  const float rx = static_cast<float>(size.width) * ((x - r.left) / r.width);
  const float ry = static_cast<float>(size.height) * ((y - r.top) / r.height);
  return RemotePoint{clamp_to(to_pixel(rx), size.width), clamp_to(to_pixel(ry), size.height)};
}

std::optional<LRESULT> session_window_proc(HookState& h, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  SessionShared& s = *h.session;
  ViewGeometry& g = *h.geometry;
  // The macros keep the sign: while the mouse is captured, a point left of or above the client
  // area is negative.
  const float x = static_cast<float>(GET_X_LPARAM(lparam));
  const float y = static_cast<float>(GET_Y_LPARAM(lparam));

  switch (message) {
    case WM_ACTIVATE:
      // The low word is 0 on deactivation. Later key-ups go to another window, so keys still held
      // would stay down at the customer.
      if (LOWORD(wparam) == 0) release_all_keys(s);
      else send_clipboard(s, window, true);
      return std::nullopt;
    case WM_CLIPBOARDUPDATE:
      // A change made while another window is in front is skipped here; the next activation calls
      // send_clipboard anyway.
      if (GetForegroundWindow() == window) send_clipboard(s, window, true);
      return std::nullopt;
    case WM_KILLFOCUS:
      release_all_keys(s);
      return std::nullopt;
    case WM_MOUSEMOVE: {
      const bool any_pressed = read_locked(g.pressed) != 0;
      // With a button held the point may lie outside, so a drag that leaves the picture goes on
      // along its edge.
      const auto p = map_to_remote(g, x, y, !any_pressed);
      if (!p) return std::nullopt;
      if (s.drawing_on.load()) {
        if (!any_pressed) return std::nullopt;
        queue_message(s, session::encode_drawing_point(false, p->x, p->y));
        return LRESULT{0};
      }
      // Only the newest unsent move waits in the queue; the toolkit still sees every move.
      if (s.connected.load() && !s.view_only.load() && !overlay_open(h))
        queue_pointer_move(s, session::encode_pointer_move(p->x, p->y));
      return std::nullopt;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages here, so the x
      // and y above don't fit them.
      POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ScreenToClient(window, &pt);
      const auto p = map_to_remote(g, static_cast<float>(pt.x), static_cast<float>(pt.y), true);
      if (!p || s.view_only.load() || overlay_open(h)) return std::nullopt;
      // The high word is a signed distance: 65416 becomes -120 through the cast.
      queue_message(s, session::encode_wheel(static_cast<std::int16_t>(HIWORD(wparam)), message == WM_MOUSEHWHEEL));
      return LRESULT{0};
    }
    default:
      break;
  }

  if (const int button = button_down(message, wparam); button >= 0) {
    // The press is left to the toolkit and sets no bit, so its release is left to the toolkit too.
    if (overlay_open(h)) return std::nullopt;
    const auto p = map_to_remote(g, x, y, true);
    if (!p) return std::nullopt;
    {
      // The bit is set even in view-only mode, so the matching release is taken as well and the
      // toolkit never sees half a click.
      std::lock_guard lock(g.pressed.lock);
      g.pressed.value |= static_cast<std::uint8_t>(1u << button);
    }
    if (s.drawing_on.load()) queue_message(s, session::encode_drawing_point(true, p->x, p->y));
    else if (!s.view_only.load())
      queue_message(s, session::encode_mouse_button(p->x, p->y, static_cast<std::uint8_t>(button), 1));
    // Capture keeps moves and the release coming here when the pointer leaves the window.
    SetCapture(window);
    return LRESULT{0};
  }

  if (const int button = button_up(message, wparam); button >= 0) {
    std::lock_guard lock(g.pressed.lock);
    const auto bit = static_cast<std::uint8_t>(1u << button);
    // A release whose press began off the picture belongs to the toolkit.
    if ((g.pressed.value & bit) == 0) return std::nullopt;
    g.pressed.value &= static_cast<std::uint8_t>(~bit);
    if (!s.drawing_on.load() && !s.view_only.load())
      if (const auto p = map_to_remote(g, x, y, false))
        queue_message(s, session::encode_mouse_button(p->x, p->y, static_cast<std::uint8_t>(button), 0));
    // With left and right down the value is 3; letting go of left leaves 2, and the capture stays
    // until right is up too.
    if (g.pressed.value == 0) (void)ReleaseCapture();
    return LRESULT{0};
  }
  return std::nullopt;
}

void release_all_keys(SessionShared& s) {
  std::vector<HeldKey> keys;
  {
    // Copying and clearing happen under one lock, so no key is released twice; queueing waits
    // until the lock is free.
    std::lock_guard lock(s.held_keys.lock);
    keys.assign(s.held_keys.value.begin(), s.held_keys.value.end());
    s.held_keys.value.clear();
  }
  for (const HeldKey& k : keys)
    queue_message(s, session::encode_key(k.scan_code, static_cast<std::uint8_t>(k.extended + 1)));
  send_action(s, session::ActionCode::KeysReleased, 0);
}

}  // namespace vv::remote
