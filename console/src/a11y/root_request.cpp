#include "a11y/snapshot.h"

namespace vv::a11y {

// The provider objects come with the screen-reader work; until then the
// window answers as a plain window, while frames already publish nodes.
LRESULT answer_root_request(HWND window, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(window, WM_GETOBJECT, wparam, lparam);
}

}  // namespace vv::a11y
