#pragma once
// Widget identity: ids are 64-bit FNV-1a hashes of short id texts, and the
// animation keys a widget owns are derived from its id.
#include <cstdint>
#include <string_view>

#include "base/hash.h"

namespace vv::kit {

constexpr std::uint64_t widget_id(std::string_view text) { return fnv1a64(text); }

// The hover key is the id itself.
constexpr std::uint64_t press_key(std::uint64_t id) { return id ^ 0x9E3779B97F4A7C15ull; }
constexpr std::uint64_t focus_key(std::uint64_t id) { return id ^ 0x165667B19E3779F9ull; }
constexpr std::uint64_t state_key(std::uint64_t id) { return id ^ 0xC2B2AE3D27D4EB4Full; }

// Widgets whose id text never changes carry a fixed id.
constexpr std::uint64_t retry_button_id = 0xFE6541ED8822AD11ull;
constexpr std::uint64_t step_back_button_id = 0x34437D09CADBCD4Bull;

constexpr float hover_ms = 110.0f;
constexpr float focus_ms = 170.0f;

}  // namespace vv::kit
