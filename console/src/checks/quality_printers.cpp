/*
 * Draws one of two report tools from the same code, with tool choosing the texts, the button ids
 * and the line maker. A frame takes a finished reply into the state, draws the heading and the
 * buttons, starts a read if one is asked for or nothing has been read yet, and then draws what the
 * state holds. The request, error and result live in ReportToolState between frames, and the reads
 * themselves are started through the host.
 */
#include "checks/quality_printers.h"

#include "checks/status_lines.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle description_style{12, 400, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};
constexpr float button_width = 150, button_height = 32;

void start(ReportToolState& state, kit::Ui& ui, const api::Client& client, const std::string& device_id,
           HWND window, ReportTool tool, bool read_on_device, ToolHost& host) {
  // The buttons of one frame share one idle value, so a second start in that frame has to be
  // stopped here.
  if (state.request.busy()) return;
  // Only the error is cleared: the previous result stays on screen while the new read runs.
  state.error.reset();
  if (const Status started = host.start_report(state.request, window, client, device_id, tool, read_on_device);
      !started)
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
}

}  // namespace

float draw_quality_and_printers(ReportToolState& state, kit::Ui& ui, const api::Client& client,
                                const std::string& device_id, HWND window, const ToolArea& area, ReportTool tool,
                                ToolHost& host) {
  // A failed reply sets the error without touching the result, so the last good report is still
  // drawn below the error text.
  if (std::optional<api::ApiResult> reply = state.request.take()) {
    if (reply->ok()) state.result = std::move(*reply).value();
    else state.error = std::move(*reply).error().message;
  }
  const bool printers = tool == ReportTool::Printers;
  const float x = area.x, y = area.y, w = area.width;
  // The 160 kept free are the button's 150 and a gap of 10; in a narrow pane the text still gets
  // 120.
  const float text_width = std::max(w - 160, 120.0f);
  gfx::draw_text(ui.renderer, printers ? "Tiskalniki na napravi" : "Kakovost povezave", {x, y, text_width, 24},
                 title_style, ui.palette.text, gfx::align_left);
  const float dh = gfx::draw_paragraph(
      ui.renderer,
      printers ? "Shranjeni posnetek vrst, gonilnikov in naslovov. Branje na napravi ne spremeni tiskalnikov."
               : "Meritve nedavnih sej. Zakasnitev je do strežnika, hitrost slike pa je merjena v sekundah s "
                 "spremembo slike.",
      x, y + 28, text_width, description_style, ui.palette.text_muted, 0);

  const bool idle = !state.request.busy();
  const float bx = x + w - button_width;
  if (kit::styled_button(ui, printers ? "chk.printers.reload" : "chk.quality.reload",
                         {bx, y, button_width, button_height}, "Osveži", kit::ButtonStyle::Normal, button_style, idle))
    start(state, ui, client, device_id, window, tool, false, host);
  float buttons_bottom = y + button_height;
  // Reading on the device needs a permission of its own; without it the button is not drawn and
  // takes no room.
  if (printers && api::has_permission(client, "devices.script")) {
    if (kit::styled_button(ui, "chk.printers.read", {bx, y + 40, button_width, button_height}, "Preberi na napravi",
                           kit::ButtonStyle::Normal, button_style, idle))
      start(state, ui, client, device_id, window, tool, true, host);
    buttons_bottom = y + 40 + button_height;
  }
  // The first time a tool is shown for a device it reads what the server keeps.
  if (!state.result && !state.error && !state.request.busy())
    start(state, ui, client, device_id, window, tool, false, host);

  // The content starts below whichever column is taller. With both buttons these end at y + 72, so
  // it starts at y + 84 at the earliest; a description 30 high would alone give y + 72.
  float top = std::max(y + 28 + dh + 14, buttons_bottom + 12);
  // Asked again instead of using idle, so a read started above shows its spinner in this same
  // frame.
  if (state.request.busy()) {
    kit::spinner(ui, x + 8, top + 9, 7, ui.palette.accent_text);
    gfx::draw_text(ui.renderer, "Berem podatke …", {x + 24, top, w - 24, 18}, description_style, ui.palette.text_muted,
                   gfx::align_left);
    top += 28;
  }
  if (state.error) {
    top += gfx::draw_paragraph(ui.renderer, *state.error, x, top, w, description_style, ui.palette.danger, 0) + 10;
  }
  if (state.result) {
    const std::vector<ScriptFinding> lines =
        printers ? printer_lines(*state.result, host.time_text()) : quality_lines(*state.result, host.time_text());
    top += draw_status_lines(ui, lines, x, top, w);
  }
  return top - y;
}

}  // namespace vv::checks
