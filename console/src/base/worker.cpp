/*
 * Posts the message that wakes a window and words the thread-start error.
 */
#include "base/worker.h"

namespace vv {

void wake_window(HWND window) {
  if (window) PostMessageW(window, WM_APP, 0, 0);
}

Error thread_start_error() { return make_error("Sistem ni mogel začeti nove niti."); }

}  // namespace vv
