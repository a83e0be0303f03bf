#pragma once
// The toast list of a window, free of drawing: kinds, de-duplication, the
// limit of four, lifetimes and fading, all against a clock the caller passes.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vv::kit {

enum class ToastKind : std::uint8_t { Success = 0, Info = 1, Error = 2 };

using ToastClock = std::chrono::steady_clock;

struct Toast {
  std::string text;
  ToastClock::time_point created;
  bool copied = false;
  ToastKind kind = ToastKind::Info;
};

inline constexpr char toast_copied_note[] = "\n\xE2\x9C\x93 Kopirano v odlo\xC5\xBEi\xC5\xA1\xC4\x8D" "e";

float toast_lifetime_ms(ToastKind kind);
// Adds a toast unless the newest has the same text and is younger than 800 ms;
// keeps at most four. Returns whether one was added.
bool toast_push(std::vector<Toast>& toasts, ToastKind kind, std::string_view text,
                ToastClock::time_point now);
float toast_age_ms(const Toast& toast, ToastClock::time_point now);
// 60 DIPs in from the right over the first 240 ms, fast at first.
float toast_slide_dx(float age_ms);
// Opacity over the last 300 ms of the lifetime.
float toast_fade(float age_ms, float lifetime_ms);
// A hovered toast is held at the age of 600 ms.
void toast_hold(Toast& toast, ToastClock::time_point now);
float toast_width(float window_w);

}  // namespace vv::kit
