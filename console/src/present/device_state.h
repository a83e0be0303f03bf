#pragma once
// What the pages show for a device's values: state captions, state and health
// colours, who is signed in, the network address and initials. Pure.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/palette.h"
#include "records/device_records.h"

namespace vv::present {

std::string device_state_caption(std::string_view state, std::string_view offline_reason);
std::uint32_t state_colour(const kit::Palette& palette, std::string_view state_or_health);
std::string presence_line(const records::DeviceRecord& record);
std::string network_line(const records::DeviceRecord& record);
std::string initials(std::string_view name);

}  // namespace vv::present
