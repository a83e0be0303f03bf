/*
 * Drives the toast list with made-up time points, so duplicates, the limit of four, ageing and
 * hovering are checked without waiting. A push may add to the list and drop its oldest entry; the
 * age is then worked out from a toast and the current time, and the slide and fade follow from
 * that age.
 */
#include <gtest/gtest.h>

#include "kit/toast_queue.h"

namespace vv::kit {
namespace {

using namespace std::chrono_literals;

TEST(ToastQueue, DeduplicatesWithin800MsAndKeepsFour) {
  std::vector<Toast> list;
  const auto t0 = ToastClock::time_point{} + 100s;
  EXPECT_TRUE(toast_push(list, ToastKind::Success, "Shranjeno", t0));
  // The kind differs, but an equal text is enough to refuse the push.
  EXPECT_FALSE(toast_push(list, ToastKind::Error, "Shranjeno", t0 + 799ms));
  EXPECT_EQ(list.size(), 1u);
  // The window is open at its end: at exactly 800 ms the text is accepted again.
  EXPECT_TRUE(toast_push(list, ToastKind::Success, "Shranjeno", t0 + 800ms));
  EXPECT_EQ(list.size(), 2u);
  // Only the newest counts: an older equal text does not block.
  EXPECT_TRUE(toast_push(list, ToastKind::Info, "Drugo", t0 + 801ms));
  EXPECT_TRUE(toast_push(list, ToastKind::Info, "Shranjeno", t0 + 802ms));
  list.clear();
  EXPECT_TRUE(toast_push(list, ToastKind::Error, "napaka", t0));
  // Together with "napaka" these fill the list to its limit of four.
  for (int i = 0; i < 3; ++i) toast_push(list, ToastKind::Info, "t" + std::to_string(i), t0 + 1ms);
  EXPECT_EQ(list.size(), 4u);
  toast_push(list, ToastKind::Info, "peti", t0 + 2ms);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list.front().text, "t0");  // the error went at once, young as it was
  EXPECT_EQ(list.back().text, "peti");
  EXPECT_EQ(list.back().kind, ToastKind::Info);
  EXPECT_FALSE(list.back().copied);
}

TEST(ToastQueue, LifetimesSlideAndFade) {
  EXPECT_EQ(toast_lifetime_ms(ToastKind::Success), 4000);
  EXPECT_EQ(toast_lifetime_ms(ToastKind::Info), 4000);
  EXPECT_EQ(toast_lifetime_ms(ToastKind::Error), 7000);
  // Ages and lifetimes are in milliseconds; fade runs from 1, fully shown, to 0.
  struct Case { float age, lifetime, dx, fade; };
  const Case cases[] = {
      {0, 4000, 60, 1},
      {120, 4000, 7.5f, 1},
      {240, 4000, 0, 1},
      {3700, 4000, 0, 1},
      {3850, 4000, 0, 0.5f},
      {6999, 7000, 0, 1.0f / 300},
      {7001, 7000, 0, 0},
  };
  // Half way through the 240 ms slide, 60 * 0.5^3 = 7.5 is left. The fade covers the last 300 ms:
  // at 3850 of 4000, 150 / 300 = 0.5.
  for (const auto& c : cases) {
    EXPECT_NEAR(toast_slide_dx(c.age), c.dx, 1e-4) << c.age;
    EXPECT_NEAR(toast_fade(c.age, c.lifetime), c.fade, 1e-4) << c.age;
  }
  // The window's width less 40, up to 380; both limits meet at 420.
  EXPECT_EQ(toast_width(400), 360);
  EXPECT_EQ(toast_width(420), 380);
  EXPECT_EQ(toast_width(1920), 380);
}

TEST(ToastQueue, HoverHoldsTheAgeAt600Ms) {
  std::vector<Toast> list;
  const auto t0 = ToastClock::time_point{} + 50s;
  toast_push(list, ToastKind::Success, "ok", t0);
  // At 3990 ms the toast is 10 ms from its end and already fading; held at 600 ms it is past the
  // slide and well before the fade.
  toast_hold(list[0], t0 + 3990ms);
  EXPECT_EQ(toast_age_ms(list[0], t0 + 3990ms), 600);
  EXPECT_EQ(toast_age_ms(list[0], t0 + 3990ms + 3400ms), 4000);  // lifetime - 600 ms more
}

}  // namespace
}  // namespace vv::kit
