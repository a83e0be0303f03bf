/*
 * Draws the heading that the tools share and their wrapped paragraphs. The heading reports where
 * the content may start, measured from the height its description really took, so a drawer should
 * build on content_top and not on a fixed offset.
 */
#include "device_tools/tool_view.h"

#include "checks/tool_list.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::device_tools {

float paragraph(kit::Ui& ui, std::string_view text, float x, float y, float width, float size, std::uint32_t weight,
                std::uint32_t colour, float max_height) {
  const gfx::TextStyle style{size, weight, 0};
  // Zero or a negative max_height means no limit.
  if (max_height > 0) return gfx::draw_bounded_paragraph(ui.renderer, text, x, y, width, max_height, style, colour);
  return gfx::draw_paragraph(ui.renderer, text, x, y, width, style, colour, 0);
}

ToolHead draw_tool_head(kit::Ui& ui, std::size_t row, float x, float y, float width, std::string_view button_id,
                        std::string_view button_label, bool button_enabled) {
  // The row must be a valid index into tool_list.
  const checks::ToolEntry& entry = checks::tool_list[row];
  const kit::Palette& p = ui.palette;
  // The text keeps 160 clear for the button of 150 and a gap of 10, even when no button is drawn.
  // With width 600 the text gets 440 and the button starts at x + 450.
  gfx::draw_text(ui.renderer, entry.title, gfx::Rect{x, y, width - 160, 24}, gfx::TextStyle{17, 600, 0}, p.text, 0);
  // The description's box is 60 high: a narrow pane's longer wrap is cut there, not drawn into the content.
  const float described = gfx::draw_bounded_paragraph(ui.renderer, entry.description, x, y + 28, width - 160, 60,
                                                    gfx::TextStyle{12, 400, 0}, p.text_muted);
  ToolHead head;
  if (!button_label.empty())
    head.clicked = kit::styled_button(ui, button_id, gfx::Rect{x + width - 150, y, 150, 32}, button_label,
                                      kit::ButtonStyle::Normal, gfx::TextStyle{12.5f, 600, 0}, button_enabled);
  // With y = 100 and a description 30 high, the content starts at 100 + 28 + 30 + 14 = 172.
  head.content_top = y + 28 + described + 14;
  return head;
}

}  // namespace vv::device_tools
