#pragma once
// Toasts: short notifications stacked in the bottom-right corner of a window.
// kit::draw_toasts (declared with the frame loop) draws them every frame.
#include <string_view>

#include "kit/toast_queue.h"
#include "kit/ui.h"

namespace vv::kit {

// Logs the text as an event line and shows it, unless the newest toast has
// the same text and is younger than 800 ms.
void toast(Ui& ui, ToastKind kind, std::string_view text);
// draw_toasts at a given instant; the frame loop passes the clock's now.
void draw_toasts_at(Ui& ui, ToastClock::time_point now);

}  // namespace vv::kit
