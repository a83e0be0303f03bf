#include "kit/animation.h"

#include <algorithm>

#include "kit/colour_math.h"

namespace vv::kit {

float animate_step(AnimationTable& table, std::uint64_t key, bool on, float duration_ms,
                   float frame_ms, bool animations_on, bool& pending) {
  const float target = on ? 1.0f : 0.0f;
  if (!animations_on) return target;
  const auto [it, inserted] = table.try_emplace(key, target);
  // A widget seen for the first time shows its settled look at once.
  if (inserted || it->second == target) return ease(it->second);
  const float step = frame_ms / std::max(duration_ms, 1.0f);
  float v = on ? it->second + step : it->second - step;
  v = std::clamp(v, 0.0f, 1.0f);
  it->second = v;
  pending = true;
  return ease(v);
}

}  // namespace vv::kit
