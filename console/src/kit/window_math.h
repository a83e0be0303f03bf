#pragma once
// The arithmetic of toolkit windows: test overrides, fitting to the screen,
// placement, own-frame hit testing and key entries. Free of system headers so
// it is tested with tables.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vv::kit {

// Key entries: the virtual-key code, and for Tab, Insert, A, C and V a second
// entry with key_chord, plus key_ctrl / key_shift when held.
inline constexpr std::uint32_t key_chord = 0x40000;
inline constexpr std::uint32_t key_ctrl = 0x10000;
inline constexpr std::uint32_t key_shift = 0x20000;

bool key_has_chord(std::uint32_t vk);
std::uint32_t chord_entry(std::uint32_t vk, bool ctrl, bool shift);
// WM_CHAR: a scalar value >= 32, not 127..159, not a surrogate half.
bool accepts_char(std::uint32_t ch);

struct SizeI {
  std::int32_t w = 0, h = 0;
};
struct SizeF {
  float w = 0, h = 0;
};
struct RectI {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

// "W x H" split at the first letter x (either case); each side a decimal i32
// with an optional sign (or f32 for sizes), within the given ranges.
std::optional<SizeI> parse_test_work(std::wstring_view text);
std::optional<SizeF> parse_test_size(std::wstring_view text);
std::optional<float> parse_test_dpi(std::wstring_view text);

struct FitInput {
  SizeF min_size, size;
  bool resizable = false;
  bool test_size = false;           // KX_TEST_SIZE applies
  bool test_dpi = false;            // KX_TEST_DPI applies
  bool work_from_monitor = true;    // the work area is the monitor's, not KX_TEST_WORK
  SizeI work;                       // work area in pixels
  float dpi = 96;
};
// 1 when fitting is skipped; else clamped to 0.6..1.
float compute_fit(const FitInput& in);
bool fit_skipped(const FitInput& in);

// Client pixels of a DIP size at an effective DPI: truncated, saturating, NaN as 0.
std::int32_t dips_to_pixels(float dips, float dpi);

// WM_GETMINMAXINFO: the minimum tracking size in pixels, limited to the work
// area and at least 1 x 1 (a 0 x 0 minimum lets the window shrink freely).
SizeI min_track_size(SizeF min_size, float dpi, SizeI work);

// Window rectangle for a window of the given outer size.
RectI place_window(SizeI window, bool fit_skipped, SizeI screen, const RectI& work);

// Own-frame hit testing; answers are the HT* codes.
inline constexpr int ht_client = 1, ht_caption = 2, ht_minbutton = 8, ht_maxbutton = 9, ht_left = 10,
                     ht_right = 11, ht_top = 12, ht_topleft = 13, ht_topright = 14, ht_bottom = 15,
                     ht_bottomleft = 16, ht_bottomright = 17, ht_close = 20;
struct HitInput {
  float x = 0, y = 0;          // pixels relative to the window rectangle
  float width = 0, height = 0; // window size in pixels
  float unit = 1;              // pixels per unit: (dpi / fit) / 96
  float caption_inset = 248;   // units
  bool dwm_buttons = false;
  bool maximized = false;
  float maximized_edge = 0;    // SM_CYFRAME + SM_CXPADDEDBORDER when maximised
};
int hit_test(const HitInput& in);

// The fitted size line: "85" for 0.852.
int fit_percent(float fit);

// A monitor with its refresh rate, as the fastest-monitor choice sees it.
struct MonitorRate {
  std::uint32_t refresh_hz = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The last of the fastest monitors in enumeration order.
std::optional<MonitorRate> pick_fastest(const std::vector<MonitorRate>& monitors);

}  // namespace vv::kit
