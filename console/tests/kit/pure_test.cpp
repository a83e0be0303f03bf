// The window arithmetic and frame decisions, in tables.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/frame_logic.h"
#include "kit/palette.h"
#include "kit/window_math.h"

namespace vv::kit {

// A value out of range is refused, not clamped, and blanks around the "x" are refused too. The
// size may have a fraction.
TEST(WindowMath, TestOverrides) {
  EXPECT_EQ(parse_test_work(L"1366x728")->w, 1366);
  EXPECT_EQ(parse_test_work(L"+800X-600"), std::nullopt) << "height below 240";
  EXPECT_EQ(parse_test_work(L"800X600")->h, 600);
  EXPECT_EQ(parse_test_work(L"319x600"), std::nullopt);
  EXPECT_EQ(parse_test_work(L"7681x600"), std::nullopt);
  EXPECT_EQ(parse_test_work(L"800 x 600"), std::nullopt);
  EXPECT_EQ(parse_test_work(L"800"), std::nullopt);
  EXPECT_FLOAT_EQ(parse_test_size(L"1280.5x720")->w, 1280.5f);
  EXPECT_EQ(parse_test_size(L"639x720"), std::nullopt);
  EXPECT_EQ(parse_test_size(L"1280x2161"), std::nullopt);
  EXPECT_FLOAT_EQ(*parse_test_dpi(L"144"), 144);
  EXPECT_EQ(parse_test_dpi(L"300"), std::nullopt);
  EXPECT_EQ(parse_test_dpi(L"95.9"), std::nullopt);
  EXPECT_EQ(parse_test_dpi(L"abc"), std::nullopt);
}

TEST(WindowMath, Fit) {
  FitInput in;
  in.resizable = true;
  in.min_size = {900, 560};
  in.size = {1280, 800};
  in.dpi = 96;
  in.work = {1366, 728};
  // A resizable window is fitted by its minimum size: 800 would exceed 96% of the height 728, but
  // 560 does not, and the result is capped at 1.
  EXPECT_FLOAT_EQ(compute_fit(in), 1.0f);
  in.work = {800, 600};
  const float fit = compute_fit(in);
  // Width decides here: 0.96 * 800 / 900 is 0.853, while the height would allow 1.03. The factor
  // 0.998 brings it to 0.8516, shown as 85 percent.
  EXPECT_NEAR(fit, 0.96 * 800 / 900 * 0.998, 1e-5);
  EXPECT_EQ(fit_percent(fit), 85);
  EXPECT_NEAR(96 * fit, 81.8, 0.05);
  in.work = {480, 360};
  // The width alone would give 0.512, so the lower limit of 0.6 applies.
  EXPECT_FLOAT_EQ(compute_fit(in), 0.6f);
  in.test_size = true;
  EXPECT_FLOAT_EQ(compute_fit(in), 1.0f) << "the test size skips fitting";
  in.test_size = false;
  in.test_dpi = true;
  EXPECT_FLOAT_EQ(compute_fit(in), 1.0f) << "the test DPI on the monitor's work area skips fitting";
  in.work_from_monitor = false;
  EXPECT_FLOAT_EQ(compute_fit(in), 0.6f) << "but not on a test work area";
  FitInput plain;
  plain.size = {0, 640};
  plain.work = {100, 100};
  EXPECT_FLOAT_EQ(compute_fit(plain), 1.0f);
  plain.resizable = false;
  plain.min_size = {900, 560};
  plain.size = {980, 640};
  plain.work = {1280, 800};
  plain.dpi = 144;
  // At 144 DPI the design is 1470 x 960 pixels. The height is the tighter side: 768 / 960 is 0.8,
  // or 0.7984 after the factor.
  EXPECT_NEAR(compute_fit(plain), std::min(0.96 * 1280 / 1470, 0.96 * 800 / 960) * 0.998, 1e-5)
      << "not resizable: the design is the size";
}

TEST(WindowMath, PixelsAndPlacement) {
  EXPECT_EQ(dips_to_pixels(980, 144), 1470);
  // Fractions are cut off, not rounded; NaN becomes 0 and a huge value stops at INT32_MAX, so no
  // out-of-range float is converted to an integer.
  EXPECT_EQ(dips_to_pixels(100.9f, 96), 100);
  EXPECT_EQ(dips_to_pixels(std::nanf(""), 96), 0);
  EXPECT_EQ(dips_to_pixels(1e30f, 96), INT32_MAX);
  // With the flag true the window is centred on the 1920 x 1080 area, (1920 - 1000) / 2 = 460, and
  // keeps its size although the last rectangle is smaller.
  const RectI centred = place_window({1000, 600}, true, {1920, 1080}, {0, 0, 800, 600});
  EXPECT_EQ(centred.left, 460);
  EXPECT_EQ(centred.top, 240);
  // With the flag false the last rectangle counts: the size is limited to 96% of it, 768 x 576,
  // and centred there, which leaves 16 and 12 at the sides.
  const RectI limited = place_window({1000, 700}, false, {1920, 1080}, {100, 50, 900, 650});
  EXPECT_EQ(limited.width(), 768);
  EXPECT_EQ(limited.height(), 576);
  EXPECT_EQ(limited.left, 100 + 16);
  EXPECT_EQ(limited.top, 50 + 12);
}

TEST(WindowMath, MinimumTrackingSize) {
  struct Case {
    SizeF min;
    float dpi;
    SizeI work, want;
  };
  const Case cases[] = {
      {{900, 560}, 144, {1920, 1040}, {1350, 840}},
      {{900, 560}, 96, {800, 500}, {800, 500}},      // limited to the work area
      {{0, 0}, 96, {1920, 1040}, {1, 1}},            // no minimum: the window may shrink to a pixel
      {{900, 560}, 96, {0, 0}, {1, 1}},              // never below 1 x 1
      {{1e30f, 560.9f}, 96, {1920, 1040}, {1920, 560}},
  };
  for (const Case& c : cases) {
    // The size is scaled by DPI (900 at 144 gives 1350), then limited to the work area, and the
    // floor of 1 comes last, so even an empty work area gives 1 x 1.
    const SizeI got = min_track_size(c.min, c.dpi, c.work);
    EXPECT_EQ(got.w, c.want.w) << c.min.w << " x " << c.min.h;
    EXPECT_EQ(got.h, c.want.h) << c.min.w << " x " << c.min.h;
  }
}

TEST(WindowMath, OwnFrameHitTest) {
  HitInput base;
  base.width = 1000;
  base.height = 600;
  base.unit = 1;
  // With dwm set, the buttons are 46 units wide from the right edge: close from 954, maximize from
  // 908. They win over the right border at x = 999, which only answers below them. Without dwm
  // that area is client, and a maximized window has no top border to drag.
  struct Case {
    float x, y;
    bool dwm, max;
    int want;
  } cases[] = {
      {999, 10, true, false, ht_close},     {954, 10, true, false, ht_close},
      {953, 10, true, false, ht_maxbutton}, {908, 10, true, false, ht_maxbutton},
      {907, 10, true, false, ht_minbutton}, {863, 10, true, false, ht_minbutton},
      {861, 10, true, false, ht_caption},   {999, 33, true, false, ht_right},
      {3, 3, false, false, ht_topleft},     {997, 3, false, false, ht_topright},
      {500, 3, false, false, ht_top},       {3, 597, false, false, ht_bottomleft},
      {500, 597, false, false, ht_bottom},  {997, 597, false, false, ht_bottomright},
      {3, 300, false, false, ht_left},      {500, 20, false, false, ht_caption},
      {200, 20, false, false, ht_client},   {500, 40, false, false, ht_client},
      {870, 20, false, false, ht_client},   {500, 3, false, true, ht_caption},
  };
  for (const Case& c : cases) {
    HitInput in = base;
    in.x = c.x;
    in.y = c.y;
    in.dwm_buttons = c.dwm;
    in.maximized = c.max;
    EXPECT_EQ(hit_test(in), c.want) << c.x << "," << c.y;
  }
  // Units scale the caption areas but not the 6-pixel borders.
  HitInput big = base;
  big.unit = 1.5f;
  big.dwm_buttons = true;
  // At 1.5 units a button is 69 wide, so maximize spans 862 to 931 and holds 900.
  big.x = 1000 - 100;
  big.y = 40;
  EXPECT_EQ(hit_test(big), ht_maxbutton);
  big.maximized = true;
  // A maximized window has an 8-pixel edge to count in from, so this point lies 10 left of the
  // inner right side and 2 below the inner top.
  big.maximized_edge = 8;
  big.x = 1000 - 8 - 10;
  big.y = 8 + 2;
  EXPECT_EQ(hit_test(big), ht_close);
}

TEST(WindowMath, KeysAndCharacters) {
  // An entry is the key code plus 0x40000, with 0x10000 for the first flag and 0x20000 for the
  // second, which find_tab reads as Shift.
  EXPECT_EQ(chord_entry(67, true, false), 67u | 0x40000u | 0x10000u);
  EXPECT_EQ(chord_entry(9, false, true), 9u | 0x40000u | 0x20000u);
  for (std::uint32_t vk : {9u, 45u, 65u, 67u, 86u}) EXPECT_TRUE(key_has_chord(vk));
  for (std::uint32_t vk : {13u, 66u, 46u}) EXPECT_FALSE(key_has_chord(vk));
  // Control characters, lone surrogate halves and values past 0x10FFFF are refused; a whole code
  // point above 0xFFFF is accepted.
  struct Case {
    std::uint32_t ch;
    bool ok;
  } cases[] = {{'a', true}, {0x10D, true},   {31, false},      {127, false}, {159, false}, {160, true},
               {0xD83D, false}, {0xDE00, false}, {0x1F600, true}, {0x110000, false}};
  for (const Case& c : cases) EXPECT_EQ(accepts_char(c.ch), c.ok) << c.ch;
}

TEST(FrameLogic, Clock) {
  // Seconds become milliseconds held between 0 and 34, so a long pause or a clock running
  // backwards cannot make animations jump.
  EXPECT_FLOAT_EQ(frame_ms_from(0.2), 34.0f);
  EXPECT_FLOAT_EQ(frame_ms_from(0.016), 16.0f);
  EXPECT_FLOAT_EQ(frame_ms_from(-1), 0.0f);
}

TEST(FrameLogic, TabMovesFocus) {
  EXPECT_EQ(find_tab({}), std::nullopt);
  // A Tab press is a plain 9 followed by its chord entry, and only the latter tells whether Shift
  // was held.
  EXPECT_EQ(find_tab({9, 0x40009}), TabShift::No);
  EXPECT_EQ(find_tab({9, 0x40009 | 0x20000}), TabShift::Yes);
  EXPECT_EQ(find_tab({9}), TabShift::Unknown);
  EXPECT_EQ(find_tab({45, 0x4002D}), std::nullopt);
  struct Split {
    std::vector<std::uint32_t> keys;
    std::size_t take;
  } splits[] = {{{}, 0},
                {{13}, 1},
                {{9, 9, 13}, 1},
                {{9, 0x40009, 9, 0x40009, 13}, 2},
                {{9, 0x40009 | 0x20000, 13}, 2},
                {{8, 8, 9, 0x40009, 13}, 4},
                {{8, 8, 13}, 3}};
  // A frame takes keys up to and including the first Tab and its chord entry; what follows waits,
  // so it meets the moved focus. Without a Tab all keys are taken.
  for (const Split& c : splits) EXPECT_EQ(keys_for_frame(c.keys), c.take) << c.keys.size();
  const std::vector<std::uint64_t> order{10, 20, 30};
  struct Case {
    std::uint64_t focus;
    bool shift;
    std::uint64_t want;
  } cases[] = {{10, false, 20}, {30, false, 10}, {10, true, 30}, {20, true, 10}, {0, false, 10},
               {99, true, 30}};
  // Focus wraps at both ends. A focus not in the order goes to the first entry, or to the last
  // with Shift.
  for (const Case& c : cases) EXPECT_EQ(next_focus(order, c.focus, c.shift), c.want) << c.focus;
}

TEST(FrameLogic, Activation) {
  const std::vector<std::uint64_t> order{10, 20};
  // Enter counts as a key and Space as a character, hence the two lists.
  EXPECT_TRUE(wants_activation(order, 10, 0, true, {13}, {}));
  EXPECT_TRUE(wants_activation(order, 10, 0, true, {}, {32}));
  EXPECT_FALSE(wants_activation(order, 10, 0, false, {13}, {})) << "after a mouse press";
  EXPECT_FALSE(wants_activation(order, 10, 10, true, {13}, {})) << "a text field takes Enter itself";
  EXPECT_FALSE(wants_activation(order, 30, 0, true, {13}, {})) << "focus no longer drawn";
  EXPECT_FALSE(wants_activation(order, 10, 0, true, {65}, {97}));
}

TEST(FrameLogic, TooltipPlacement) {
  // The box goes above when it fits: y = 36 gives 4. At 20 it would start above the window, so it
  // goes below, at 60. Its width is the text plus 22.
  const gfx::Rect below = tooltip_box(100, 20, 50.0f, 800, 600);
  EXPECT_FLOAT_EQ(below.y, 60);
  EXPECT_FLOAT_EQ(below.w, 72);
  EXPECT_FLOAT_EQ(below.h, 26);
  EXPECT_FLOAT_EQ(tooltip_box(100, 36, 50.0f, 800, 600).y, 4);
  EXPECT_FLOAT_EQ(tooltip_box(100, 10, 50.0f, 800, 40).y, 12) << "kept inside a low window";
  EXPECT_FLOAT_EQ(tooltip_box(780, 100, 50.0f, 800, 600).x, 800 - 72 - 8);
  EXPECT_FLOAT_EQ(tooltip_box(2, 100, 50.0f, 800, 600).x, 8);
  EXPECT_FLOAT_EQ(tooltip_box(100, 100, std::nullopt, 800, 600).w, 22);
}

TEST(Palette, SlotsAndOrder) {
  EXPECT_EQ(palettes[0].bg, 0xFFECEFF4u);
  EXPECT_EQ(palettes[1].bg, 0xFF0D1117u);
  EXPECT_EQ(palette_slot(palette_dark, 13), 0xFF8CB9FFu);
  EXPECT_EQ(palette_slot(palette_light, 20), 0xFFEEF1F6u);
  EXPECT_EQ(palette_slot(palette_dark, 21), 0xFF3D4A5Eu);
  EXPECT_EQ(palette_slot(palette_light, 23), 0x660F1722u);
  EXPECT_FLOAT_EQ(palette_dark.shadow_alpha, 0.42f);
  EXPECT_FLOAT_EQ(palette_light.shadow_alpha, 0.16f);
  // A slot number past the last colour gives 0 instead of reading beyond the palette.
  EXPECT_EQ(palette_slot(palette_light, 24), 0u);
}

}  // namespace vv::kit
