#pragma once
// The program's own version: every version comparison and report uses it.
#include <string_view>

namespace vv {

inline constexpr std::string_view program_version = "1.4.72";

}  // namespace vv
