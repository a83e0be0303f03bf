#include "kit/cursor.h"

namespace vv::kit {
namespace {

// The cursor is per thread (per input queue), so is what was set last.
thread_local HCURSOR g_set = nullptr;

// The shared system cursor, loaded once: LoadCursorW gives the same handle
// for every call.
HCURSOR system_cursor(FrameCursor which) {
  static const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  static const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  static const HCURSOR resize = LoadCursorW(nullptr, IDC_SIZEWE);
  switch (which) {
    case FrameCursor::Hand:
      return hand;
    case FrameCursor::ResizeWE:
      return resize;
    case FrameCursor::Arrow:
      break;
  }
  return arrow;
}

}  // namespace

void set_frame_cursor(FrameCursor which) {
  const HCURSOR wanted = system_cursor(which);
  if (wanted && wanted == g_set) return;
  SetCursor(wanted);
  g_set = wanted;
}

void cursor_may_have_changed() { g_set = nullptr; }

}  // namespace vv::kit
