#pragma once
// The action buttons of the device overview tab, in their five groups. They
// run through the same action machinery as the page table's actions; "{dev}"
// is the open device.
#include <array>
#include <span>

#include "device/action_records.h"

namespace vv::device {

extern const std::array<std::span<const ActionDescriptor>, 5> overview_actions;

}  // namespace vv::device
