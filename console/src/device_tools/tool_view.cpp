#include "device_tools/tool_view.h"

#include <algorithm>

#include "device_tools/tool_list.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::device_tools {

float paragraph(kit::Ui& ui, std::string_view text, float x, float y, float width, float size, std::uint32_t weight,
                std::uint32_t colour) {
  return gfx::draw_paragraph(ui.renderer, text, x, y, width, gfx::TextStyle{size, weight, 0}, colour, 0);
}

ToolHead draw_tool_head(kit::Ui& ui, std::size_t row, float x, float y, float width, std::string_view button_id,
                        std::string_view button_label, bool button_enabled) {
  const ToolEntry& entry = tool_list[row];
  const kit::Palette& p = ui.palette;
  gfx::draw_text(ui.renderer, entry.title, gfx::Rect{x, y, width - 160, 24}, gfx::TextStyle{17, 600, 0}, p.text, 0);
  const float described = std::min(60.0f, paragraph(ui, entry.description, x, y + 28, width - 160, 12, 400, p.text_muted));
  ToolHead head;
  if (!button_label.empty())
    head.clicked = kit::styled_button(ui, button_id, gfx::Rect{x + width - 150, y, 150, 32}, button_label,
                                      kit::ButtonStyle::Normal, gfx::TextStyle{12.5f, 600, 0}, button_enabled);
  head.content_top = y + 28 + described + 14;
  return head;
}

float draw_status_lines(kit::Ui& ui, const std::vector<StatusLine>& lines, float x, float y, float width) {
  const kit::Palette& p = ui.palette;
  float top = y;
  for (const StatusLine& line : lines) {
    std::uint32_t colour = p.text_muted;
    const char* word = "Podatek";
    switch (line.level) {
      case checks::FindingLevel::Ok: colour = p.success; word = "V redu"; break;
      case checks::FindingLevel::Info: break;
      case checks::FindingLevel::Opoz: colour = p.warning; word = "Opozorilo"; break;
      case checks::FindingLevel::Napaka: colour = p.danger; word = "Napaka"; break;
    }
    gfx::fill_ellipse(ui.renderer, x + 5, top + 9, 4.5f, 4.5f, colour);
    gfx::draw_text(ui.renderer, word, gfx::Rect{x + 16, top, 80, 18}, gfx::TextStyle{11.5f, 600, 0}, colour, 0);
    const float title = paragraph(ui, line.title, x + 96, top, width - 96, 12.5f, 600, p.text);
    float detail = 0;
    if (!line.detail.empty()) detail = paragraph(ui, line.detail, x + 96, top + title + 1, width - 96, 12, 400, p.text_muted);
    top += std::max(18.0f, title + detail + 1) + 10;
  }
  return top - y;
}

}  // namespace vv::device_tools
