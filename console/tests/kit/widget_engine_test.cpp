/*
 * Checks three calculations that widgets rest on: hashing an id text, mixing colours and stepping
 * an animation. An AnimationTable keeps a progress value for each id between calls; animate_step
 * moves it towards 0 or 1 by the frame time, returns it eased, and sets the caller's flag while
 * another frame is needed.
 */
#include <gtest/gtest.h>

#include "kit/animation.h"
#include "kit/colour_math.h"
#include "kit/widget_id.h"

namespace vv::kit {
namespace {

TEST(WidgetId, IsFnv1aOfTheIdText) {
  struct Case { const char* text; std::uint64_t id; };
  const Case cases[] = {
      {"", 0xCBF29CE484222325ull},
      {"a", 0xAF63DC4C8601EC8Cull},
      {"dlg.ok", 0x60861E8BF4EDD632ull},
      {"foobar", 0x85944171F73967E8ull},
  };
  for (const auto& c : cases) EXPECT_EQ(widget_id(c.text), c.id) << c.text;
  // Non-ASCII bytes are hashed as unsigned bytes.
  EXPECT_EQ(widget_id("\xC5\xA1"), (((0xCBF29CE484222325ull ^ 0xC5) * 0x100000001B3ull) ^ 0xA1) * 0x100000001B3ull);
  EXPECT_NE(widget_id("dlgf1"), widget_id("dlgf2"));
}

// Colours are 0xAARRGGBB. For the pressed button, red 26 * 0.86 = 22.36 gives 22 (0x16) and green
// 82 * 0.86 = 70.52 gives 71 (0x47).
TEST(Colour, BlendsPerChannelAndRoundsHalvesAway) {
  struct Case { std::uint32_t a, b; float t; std::uint32_t out; };
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF808080},  // 127.5 rounds up
      {0x00000000, 0xFF0000FF, 1.0f, 0xFF0000FF},
      {0xFF102030, 0xFF102030, 0.3f, 0xFF102030},
      {0xFF1A52B6, 0xFF000000, 0.14f, 0xFF16479D},  // pressed primary button
      {0x00000000, 0xFFFFFFFF, 2.0f, 0xFFFFFFFF},   // clamped to 255
      {0xFFFFFFFF, 0x00000000, 2.0f, 0x00000000},   // clamped to 0
  };
  for (const auto& c : cases) EXPECT_EQ(blend(c.a, c.b, c.t), c.out) << std::hex << c.a << " " << c.b;
  EXPECT_EQ(mul_alpha(0xFF123456, 0.45f), 0x73123456u);  // 114.75 -> 115
  // Only the alpha byte is scaled; the colour bytes stay even at zero alpha.
  EXPECT_EQ(mul_alpha(0x80123456, 0.0f), 0x00123456u);
  // 128 * 3 = 384 is held at 255 and does not spill out of the byte.
  EXPECT_EQ(mul_alpha(0x80123456, 3.0f), 0xFF123456u);
}

TEST(Animation, FirstSightSettlesAndLaterChangesStepByFrameTime) {
  AnimationTable table;
  bool pending = false;
  // Id 7 is not in the table yet, so it starts at its target and nothing moves on first showing.
  EXPECT_EQ(animate_step(table, 7, true, 110, 16, true, pending), 1.0f);
  EXPECT_FALSE(pending);
  // Toggling off takes ceil(110 / 16) = 7 frames.
  int frames = 0;
  float v = 1;
  while (v > 0) {
    pending = false;
    v = animate_step(table, 7, false, 110, 16, true, pending);
    // Holds for the frame that reaches 0 too; the flag stays false only on the next call, which
    // finds the value settled.
    EXPECT_TRUE(pending);
    ++frames;
    // Ends the loop if the value never reaches 0.
    ASSERT_LT(frames, 100);
  }
  EXPECT_EQ(frames, 7);
  pending = false;
  EXPECT_EQ(animate_step(table, 7, false, 110, 16, true, pending), 0.0f);
  EXPECT_FALSE(pending);
  // Eased: half way is 0.5, a quarter is smoothstep(0.25).
  table[9] = 0.0f;
  // 25 of 100 ms is a progress of 0.25, and 3 * 0.25^2 - 2 * 0.25^3 = 0.15625.
  EXPECT_NEAR(animate_step(table, 9, true, 100, 25, true, pending), 0.15625f, 1e-6);
}

TEST(Animation, OffModeReturnsTargetsAndTouchesNothing) {
  AnimationTable table;
  bool pending = false;
  EXPECT_EQ(animate_step(table, 1, true, 110, 16, false, pending), 1.0f);
  EXPECT_EQ(animate_step(table, 1, false, 110, 16, false, pending), 0.0f);
  EXPECT_FALSE(pending);
  // With no entry stored, an id first stepped after animations are turned on settles at once.
  EXPECT_TRUE(table.empty());
}

TEST(Animation, DurationBelowOneMillisecondCountsAsOne) {
  // The entry is there beforehand, since an unknown id would jump to its target and hide the step.
  AnimationTable table{{3, 0.0f}};
  bool pending = false;
  EXPECT_EQ(animate_step(table, 3, true, 0.0f, 0.5f, true, pending), ease(0.5f));
  // Another 0.5 ms of a 1 ms duration completes the progress, so a negative duration neither
  // stalls nor reverses it.
  EXPECT_EQ(animate_step(table, 3, true, -5.0f, 0.5f, true, pending), 1.0f);
}

}  // namespace
}  // namespace vv::kit
