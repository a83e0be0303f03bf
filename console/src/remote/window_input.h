#pragma once
// The technician's mouse on the customer's picture: the session window's
// message hook turns pointer messages into input messages for the customer,
// maps client points onto picture pixels, and releases the keys held towards
// the customer when the window loses focus.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "remote/session_state.h"
#include "remote/view_geometry.h"

namespace vv::remote {

struct RemotePoint {
  std::uint16_t x = 0, y = 0;
};

// A client point (pixels) on the picture, or none. With must_be_inside a
// point outside the picture or its input limits is off it; without, it is
// clamped to the nearest edge pixel.
std::optional<RemotePoint> map_to_remote(ViewGeometry& g, float x, float y, bool must_be_inside);

struct HookState {
  std::shared_ptr<OverlayFlag> overlay;
  std::shared_ptr<ViewGeometry> geometry;
  Session session;
};

// The window's message hook: a taken message answers 0 and never reaches the
// toolkit; none when not taken.
std::optional<LRESULT> session_window_proc(HookState& h, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Key-ups for every held key, the set emptied, then the action 6.
void release_all_keys(SessionShared& s);

}  // namespace vv::remote
