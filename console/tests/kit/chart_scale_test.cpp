/*
 * Checks the numbers behind a chart: the top of its axis, the tone for its latest value and the
 * part of the samples it shows. The three functions are called separately with plain sample lists,
 * so no window or drawing is needed. Bad samples (NaN, infinite, negative) and an empty list are
 * ordinary input here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kit/chart_scale.h"

namespace vv::kit {
namespace {

// Without percent, the largest sample times 1.15, but at least 10, goes up to the next 1, 2 or 5
// times a power of ten: 230 gives 264.5, then 500. With percent the top stays 100, even for 250.
TEST(ChartScale, StepsOfOneTwoFive) {
  struct Case { std::vector<float> samples; bool percent; float max; };
  const Case cases[] = {
      {{}, true, 100},
      {{}, false, 10},
      {{230, 12, 40}, false, 500},  // m = 264.5, p = 100
      {{5}, false, 10},             // 5.75 raised to 10
      {{8.7f}, false, 20},          // m = 10.005, just over 10
      {{17.3f}, false, 20},         // m = 19.9
      {{40}, false, 50},            // m = 46
      {{50}, false, 100},           // m = 57.5 > 50
      {{900}, false, 2000},         // m = 1035
      {{-40, NAN, 3}, false, 10},   // negatives count as 0, NaN skipped
      {{250}, true, 100},
  };
  for (const auto& c : cases) {
    // An empty list has no first sample to print, so -1 labels it.
    EXPECT_EQ(chart_scale_max(c.samples, c.percent), c.max) << (c.samples.empty() ? -1 : c.samples[0]);
  }
}

// For 3.0e38 the factor 1.15 alone gives 3.45e38, already past the largest float (about 3.40e38),
// so the axis stops at that largest float.
TEST(ChartScale, HugeAndInfiniteSamplesKeepAFiniteAxis) {
  const float inf = INFINITY, big = 3.0e38f;
  struct Case { std::vector<float> samples; float max; };
  const Case cases[] = {
      {{inf, 40}, 50},           // the infinite sample is left out of the scale
      {{-inf, 3}, 10},
      {{inf}, 10},
      {{big}, std::numeric_limits<float>::max()},  // 5e38 does not fit a float
  };
  for (const auto& c : cases) {
    const float max = chart_scale_max(c.samples, false);
    EXPECT_TRUE(std::isfinite(max)) << c.samples[0];
    EXPECT_EQ(max, c.max) << c.samples[0];
  }
}

// The limits are inclusive: 85 is Danger and 60 is Warning, while 84.9 and 59.9 fall one tone
// lower. An earlier 99 doesn't count.
TEST(ChartScale, PercentTonesFollowTheLatestSample) {
  struct Case { std::vector<float> s; bool percent; ChartTone tone; };
  const Case cases[] = {
      {{10, 85}, true, ChartTone::Danger},
      {{99, 84.9f}, true, ChartTone::Warning},
      {{90, 60}, true, ChartTone::Warning},
      {{95, 59.9f}, true, ChartTone::Accent},
      {{95}, false, ChartTone::Accent},
      {{}, true, ChartTone::Accent},
  };
  for (const auto& c : cases) EXPECT_EQ(chart_tone(c.s, c.percent), c.tone);
}

TEST(ChartScale, OnlyTheLastSixtySamplesAreShown) {
  std::vector<float> s(75);
  // Each value equals its index, so the ends tell which samples were kept: 75 - 60 = 15 is the
  // first.
  for (int i = 0; i < 75; ++i) s[i] = static_cast<float>(i);
  const auto shown = chart_samples(s);
  ASSERT_EQ(shown.size(), 60u);
  EXPECT_EQ(shown.front(), 15);
  EXPECT_EQ(shown.back(), 74);
  // Fewer than sixty samples come back whole, without padding.
  EXPECT_EQ(chart_samples(std::span<const float>(s).first(3)).size(), 3u);
}

}  // namespace
}  // namespace vv::kit
