#pragma once
// The per-window animation table: eased transitions keyed by 64-bit keys.
#include <cstdint>
#include <unordered_map>

namespace vv::kit {

using AnimationTable = std::unordered_map<std::uint64_t, float>;

// One step of a key's transition toward 1 (on) or 0 (off); returns the eased
// value. Sets `pending` while the value is still moving. With animations off the
// result is exactly 0 or 1 and the table is untouched.
float animate_step(AnimationTable& table, std::uint64_t key, bool on, float duration_ms,
                   float frame_ms, bool animations_on, bool& pending);

}  // namespace vv::kit
