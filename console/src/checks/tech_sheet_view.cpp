// The technical sheet's view: the note's toast, the first fetch, the reply,
// then the head, the error, the buttons and the sheet in monospace.
#include "checks/tech_sheet_view.h"

#include "checks/checks_report.h"
#include "checks/report_copy.h"
#include "checks/tool_list.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle text_style{12, 400, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};
const gfx::TextStyle sheet_style{12, 400, 3};  // monospace

void start_fetch(kit::Ui& ui, TechSheetState& s, ToolHost& tools, const api::Client& client,
                 const std::string& device_id, HWND window) {
  // Set before the start is tried, so a failed start is not repeated on every frame; after that
  // only the button fetches again.
  s.requested = true;
  const Status started = tools.start_tech_sheet(s.fetch, window, client, device_id);
  if (!started) s.error = started.error().message;
}

}  // namespace

float draw_tech_sheet_view(kit::Ui& ui, TechSheetState& s, ToolHost& tools, const api::Client& client,
                           const std::string& device_id, HWND window, const ToolArea& area) {
  tools.poll_note(ui, s.note_save, "Shranjeno med opombe naprave.", kit::ToastKind::Success);
  // Starts the fetch on the first frame that shows the sheet.
  if (!s.requested && !s.fetch.busy()) start_fetch(ui, s, tools, client, device_id, window);
  // The reply is taken before anything is drawn, so this same frame already shows the new text or
  // error. A success also clears an earlier error.
  if (std::optional<api::ApiResult> reply = s.fetch.take()) {
    if (reply->ok()) {
      s.text = tools.tech_sheet_text(reply->value());
      s.error.clear();
    } else {
      s.error = reply->error().message;  // the last sheet stays
    }
  }

  const float x = area.x, y = area.y, w = area.width;
  const kit::Palette& p = ui.palette;
  const ToolEntry& tool = tool_list[tech_sheet_tool];
  // Leaves room for the reload button, 150 wide, and a gap of 10, but never less than 120.
  const float text_w = std::max(w - 160, 120.0f);
  gfx::draw_text(ui.renderer, tool.title, {x, y, text_w, 24}, title_style, p.text, gfx::align_left);
  float top = y + 28 + gfx::draw_paragraph(ui.renderer, tool.description, x, y + 28, text_w, text_style,
                                           p.text_muted, 0);
  const gfx::Rect reload{x + w - 150, y, 150, 32};
  // The same widget id is used in both states. While a fetch runs the button is disabled and its
  // result ignored, so a second fetch cannot start into the busy slot.
  if (s.fetch.busy()) {
    kit::styled_button(ui, "sh.reload", reload, "Berem …", kit::ButtonStyle::Normal, button_style, false);
  } else if (kit::styled_button(ui, "sh.reload", reload, "Osveži", kit::ButtonStyle::Normal, button_style, true)) {
    start_fetch(ui, s, tools, client, device_id, window);
  }
  // Continues below whichever reaches lower, the description or the button. A description 20 high
  // ends at y + 48, past the button's y + 32, so the next part starts at y + 62.
  top = std::max(top, y + 32) + 14;

  if (!s.error.empty()) top += gfx::draw_paragraph(ui.renderer, s.error, x, top, w, text_style, p.danger, 0) + 10;
  // Without a sheet there is nothing to copy or save, so the view ends here. After a failed reload
  // the old text is still set, and the error stands above it.
  if (s.text.empty()) return top - y;

  if (kit::styled_button(ui, "sh.copy", {x, top, 170, 32}, "Kopiraj", kit::ButtonStyle::Primary, button_style,
                         true)) {
    copy_with_toast(ui, s.text, "Tehnični list je v odložišču.");
  }
  // Disabled while a save is under way, so the slot holds one save at a time. The note gets the
  // text cut to note_chars with the marker, whereas copying takes all of it.
  if (kit::styled_button(ui, "sh.note", {x + 180, top, 170, 32}, "Shrani v opombe", kit::ButtonStyle::Normal,
                         button_style, !s.note_save.busy()))
    tools.start_note(ui, s.note_save, window, client, device_id, cut_text(s.text, note_chars, note_cut_marker));
  top += 32 + 14;
  top += gfx::draw_paragraph(ui.renderer, s.text, x, top, w, sheet_style, p.text, 0) + 10;
  return top - y;
}

}  // namespace vv::checks
