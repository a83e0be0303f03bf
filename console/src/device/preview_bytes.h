#pragma once
// The picture of a screen-preview reply, read before anything decodes it:
// the agent's text is bounded first. Pure, shared by the wall's thumbnails
// and the device page's preview.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::device {

// Base64 text longer than this is not decoded (a screen picture is far smaller).
inline constexpr std::size_t max_thumbnail_base64 = 8u << 20;
// The reply's "jpegBase64" text decoded, or nothing when the text is missing,
// empty or over the limit.
std::optional<std::vector<std::uint8_t>> thumbnail_bytes(const nlohmann::json& reply);

}  // namespace vv::device
