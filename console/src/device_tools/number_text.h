#pragma once
// Numbers in the device tools' texts: a fixed count of decimals, rounded to
// the nearest, optionally with the sign always shown.
#include <string>

namespace vv::device_tools {

std::string fixed(double value, int decimals, bool with_sign = false);

}  // namespace vv::device_tools
