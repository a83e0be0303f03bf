#pragma once
// What the tool drawers share: the common head (title, description, main
// button) and the status-line list.
#include <string_view>
#include <cstddef>
#include <cstdint>

#include "checks/tool_list.h"
#include "kit/ui.h"

namespace vv::device_tools {

// The rows under "ORODJA"; the table sits with the checks tab, which lists them.
using checks::ToolEntry;
using checks::tool_list;

struct ToolHead {
  float content_top = 0;
  bool clicked = false;
};

// Title and description of the tool's row; the button at the top right when
// its label is not empty.
ToolHead draw_tool_head(kit::Ui& ui, std::size_t row, float x, float y, float width, std::string_view button_id,
                        std::string_view button_label, bool button_enabled);

// A wrapped paragraph; returns its height. With max_height above 0 it is cut
// there, so an outside text of any length keeps the rest of the tool in place.
float paragraph(kit::Ui& ui, std::string_view text, float x, float y, float width, float size, std::uint32_t weight,
                std::uint32_t colour, float max_height = 0);

}  // namespace vv::device_tools
