#pragma once
// The rows of the checks tab's tools: titles and descriptions, and the
// selection number of each (20 + row). Pure data.
#include <array>
#include <cstddef>
#include <optional>

namespace vv::device_tools {

struct ToolEntry {
  const char* title;
  const char* description;
};

inline constexpr int first_tool_selection = 20;
extern const std::array<ToolEntry, 11> tool_list;

// The row of a selection number; nothing outside 20 to 30.
std::optional<std::size_t> tool_row(int selection);

// Rows this module draws.
inline constexpr std::size_t compare_tool_row = 1;
inline constexpr std::size_t timeline_tool_row = 2;
inline constexpr std::size_t load_trend_tool_row = 5;

}  // namespace vv::device_tools
