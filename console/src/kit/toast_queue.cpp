/*
 * Keeps timed messages in a vector, oldest first. Age, slide and opacity are worked out from the
 * creation time and the given instant, so no animation state is stored.
 */
#include "kit/toast_queue.h"

#include <algorithm>

namespace vv::kit {

float toast_lifetime_ms(ToastKind kind) { return kind == ToastKind::Error ? 7000.0f : 4000.0f; }

bool toast_push(std::vector<Toast>& toasts, ToastKind kind, std::string_view text,
                ToastClock::time_point now) {
  if (!toasts.empty()) {
    const Toast& newest = toasts.back();
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - newest.created);
    if (newest.text == text && since.count() < 800) return false;
  }
  toasts.push_back(Toast{std::string(text), now, false, kind});
  // The new toast is already in, so at five the oldest goes.
  if (toasts.size() >= 5) toasts.erase(toasts.begin());
  return true;
}

float toast_age_ms(const Toast& toast, ToastClock::time_point now) {
  return std::chrono::duration<float, std::milli>(now - toast.created).count();
}

float toast_slide_dx(float age_ms) {
  const float s = 1.0f - std::min(age_ms / 240.0f, 1.0f);
  // At 120 ms s is 0.5, leaving 7.5 of the 60.
  return 60.0f * s * s * s;
}

float toast_fade(float age_ms, float lifetime_ms) {
  return std::clamp((lifetime_ms - age_ms) / 300.0f, 0.0f, 1.0f);
}

void toast_hold(Toast& toast, ToastClock::time_point now) {
  // At 600 ms the slide is over and no fade has begun.
  toast.created = now - std::chrono::milliseconds(600);
}

float toast_width(float window_w) { return std::min(window_w - 40.0f, 380.0f); }

}  // namespace vv::kit
