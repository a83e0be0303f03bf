#include "kit/chart_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vv::kit {

std::span<const float> chart_samples(std::span<const float> samples) {
  return samples.size() > chart_window ? samples.last(chart_window) : samples;
}

float chart_scale_max(std::span<const float> shown, bool percent) {
  if (percent) return 100.0f;
  float peak = 0;
  // NaN is skipped and negatives count as 0; an infinite sample (an agent's
  // number beyond a float) would make the whole axis infinite, so it is skipped
  // too and drawn at the top line.
  for (const float v : shown)
    if (std::isfinite(v)) peak = std::max(peak, v);
  const double m = std::max(static_cast<double>(peak) * 1.15, 10.0);
  const double p = std::pow(10.0, std::floor(std::log10(m)));
  double max = 10 * p;
  if (m <= p) max = p;
  else if (m <= 2 * p) max = 2 * p;
  else if (m <= 5 * p) max = 5 * p;
  // Near the top of the float range the next step no longer fits a float.
  return static_cast<float>(std::min(max, static_cast<double>(std::numeric_limits<float>::max())));
}

ChartTone chart_tone(std::span<const float> shown, bool percent) {
  if (!percent || shown.empty()) return ChartTone::Accent;
  const float last = shown.back();
  if (last >= 85) return ChartTone::Danger;
  if (last >= 60) return ChartTone::Warning;
  return ChartTone::Accent;
}

}  // namespace vv::kit
