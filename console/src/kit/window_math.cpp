/*
 * Parses override texts, builds key entries and does the geometry of a window from plain numbers.
 * The parsers refuse malformed or out-of-range text with nullopt. compute_fit turns the work area
 * and DPI into a shrink factor, dips_to_pixels converts sizes for min_track_size, and place_window
 * then centres the outer rectangle. hit_test works on its own from window-relative pixels. The
 * functions share no state, so each result depends on the arguments alone.
 */
#include "kit/window_math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace vv::kit {
namespace {

// Splits at the first letter x (either case).
bool split_pair(std::wstring_view text, std::wstring_view& a, std::wstring_view& b) {
  const auto at = text.find_first_of(L"xX");
  if (at == std::wstring_view::npos) return false;
  a = text.substr(0, at);
  b = text.substr(at + 1);
  return true;
}

// A whole decimal with an optional sign, nothing else.
std::optional<std::int32_t> parse_i32(std::wstring_view s) {
  if (s.empty()) return std::nullopt;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == L'+' || s[0] == L'-') {
    neg = s[0] == L'-';
    i = 1;
  }
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return std::nullopt;
    v = v * 10 + (s[i] - L'0');
    // Checking after each digit keeps v far below the 64-bit limit however long the text is.
    // 2147483648 itself passes here because "-2147483648" is valid; the range check below refuses
    // it without the minus.
    if (v > 0x80000000ll) return std::nullopt;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max() || v < std::numeric_limits<std::int32_t>::min()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// A decimal float as Rust's or C's strtof reads it, and nothing after it.
std::optional<float> parse_f32(std::wstring_view s) {
  if (s.empty() || s.size() > 64) return std::nullopt;
  // strtof would also take leading spaces, "inf", "nan" and hexadecimal floats; this filter
  // refuses them first. What passes is ASCII, so the narrowing below loses nothing.
  for (wchar_t c : s)
    if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'+' || c == L'-' || c == L'e' || c == L'E'))
      return std::nullopt;
  const std::string narrow(s.begin(), s.end());
  char* end = nullptr;
  const float v = std::strtof(narrow.c_str(), &end);
  // strtof stops at the first character it cannot use: "1.2.3" ends before ".3" and is refused.
  if (end != narrow.c_str() + narrow.size()) return std::nullopt;
  return v;
}

}  // namespace

bool key_has_chord(std::uint32_t vk) { return vk == 9 || vk == 45 || vk == 65 || vk == 67 || vk == 86; }

std::uint32_t chord_entry(std::uint32_t vk, bool ctrl, bool shift) {
  return vk | key_chord | (ctrl ? key_ctrl : 0) | (shift ? key_shift : 0);
}

bool accepts_char(std::uint32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  return ch >= 32 && !(ch >= 127 && ch <= 159);
}

std::optional<SizeI> parse_test_work(std::wstring_view text) {
  std::wstring_view a, b;
  if (!split_pair(text, a, b)) return std::nullopt;
  const auto w = parse_i32(a), h = parse_i32(b);
  // Text after a second x stays in the height: "1280x720x2" gives "720x2", which parse_i32
  // refuses.
  if (!w || !h || *w < 320 || *w > 7680 || *h < 240 || *h > 4320) return std::nullopt;
  return SizeI{*w, *h};
}

std::optional<SizeF> parse_test_size(std::wstring_view text) {
  std::wstring_view a, b;
  if (!split_pair(text, a, b)) return std::nullopt;
  const auto w = parse_f32(a), h = parse_f32(b);
  if (!w || !h || !(*w >= 640 && *w <= 3840) || !(*h >= 480 && *h <= 2160)) return std::nullopt;
  return SizeF{*w, *h};
}

std::optional<float> parse_test_dpi(std::wstring_view text) {
  const auto v = parse_f32(text);
  if (!v || !(*v >= 96 && *v <= 288)) return std::nullopt;
  return v;
}

// A test DPI skips fitting only while the work area is the monitor's; combined with a test work
// area the fit is still computed.
bool fit_skipped(const FitInput& in) { return in.test_size || (in.test_dpi && in.work_from_monitor); }

float compute_fit(const FitInput& in) {
  if (fit_skipped(in)) return 1.0f;
  const SizeF design = (in.resizable && in.min_size.w > 0 && in.min_size.h > 0) ? in.min_size : in.size;
  if (!(design.w > 0) || !(design.h > 0)) return 1.0f;
  // For a 1200 x 800 design at 144 DPI (1800 x 1200 pixels) on a 1920 x 1040 work area, fx is
  // 1.024 and fy 0.832, so the fit is 0.832 * 0.998, about 0.830. The 0.6 floor can leave a design
  // larger than a very small work area.
  const double fx = 0.96 * in.work.w / (design.w * in.dpi / 96.0);
  const double fy = 0.96 * in.work.h / (design.h * in.dpi / 96.0);
  const double fit = std::min(fx, fy) * 0.998;
  return static_cast<float>(std::clamp(fit, 0.6, 1.0));
}

std::int32_t dips_to_pixels(float dips, float dpi) {
  const double v = std::trunc(static_cast<double>(dips) * dpi / 96.0);
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values outside the int32 range.
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

SizeI min_track_size(SizeF min_size, float dpi, SizeI work) {
  return SizeI{std::max(1, std::min(dips_to_pixels(min_size.w, dpi), work.w)),
               std::max(1, std::min(dips_to_pixels(min_size.h, dpi), work.h))};
}

RectI place_window(SizeI window, bool skipped, SizeI screen, const RectI& work) {
  if (skipped) {
    const std::int32_t x = (screen.w - window.w) / 2, y = (screen.h - window.h) / 2;
    return RectI{x, y, x + window.w, y + window.h};
  }
  // The lower bound of 1 comes last, so even an empty work area gives a usable side. A work side
  // of 1920 allows at most 1843 pixels.
  const auto limit = [](std::int32_t side, std::int32_t work_side) {
    side = std::min(side, static_cast<std::int32_t>(0.96 * work_side));
    side = std::min(side, work_side);
    return std::max(side, 1);
  };
  const std::int32_t w = limit(window.w, work.width()), h = limit(window.h, work.height());
  const std::int32_t x = work.left + (work.width() - w) / 2, y = work.top + (work.height() - h) / 2;
  return RectI{x, y, x + w, y + h};
}

int hit_test(const HitInput& in) {
  const float u = in.unit;
  // The buttons are tested before the borders, so the window's top right corner answers as a
  // button, not as a resize corner. Distances run from the right edge: at unit 1.5 close reaches
  // 69 pixels in, maximise 138 and minimise just under 207.
  if (in.dwm_buttons) {
    const float e = in.maximized ? in.maximized_edge : 0.0f;
    const float ty = in.y - e, from_right = in.width - e - in.x;
    if (ty >= 0 && ty < 32 * u && from_right >= 0 && from_right < 138 * u) {
      if (from_right <= 46 * u) return ht_close;
      if (from_right <= 92 * u) return ht_maxbutton;
      return ht_minbutton;
    }
  }
  if (!in.maximized) {
    const float b = 6;  // pixels, not units
    const bool left = in.x < b, right = in.x >= in.width - b;
    if (in.y < b) return left ? ht_topleft : right ? ht_topright : ht_top;
    if (in.y >= in.height - b) return left ? ht_bottomleft : right ? ht_bottomright : ht_bottom;
    if (left) return ht_left;
    if (right) return ht_right;
  }
  // The right 138 units stay out of the caption even without dwm_buttons, where they answer as
  // client area.
  if (in.y < 40 * u && in.x > in.caption_inset * u && in.x < in.width - 138 * u) return ht_caption;
  return ht_client;
}

int fit_percent(float fit) { return static_cast<int>(std::lround(100.0 * fit)); }

std::optional<MonitorRate> pick_fastest(const std::vector<MonitorRate>& monitors) {
  if (monitors.empty()) return std::nullopt;
  MonitorRate best = monitors.front();
  for (std::size_t i = 1; i < monitors.size(); ++i)
    if (monitors[i].refresh_hz >= best.refresh_hz) best = monitors[i];
  return best;
}

}  // namespace vv::kit
