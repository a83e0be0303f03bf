// The diagnostics tab "Diagnostika": the agent's own checks, run on demand,
// with their summary and one row per check.
#include "device/page_workers.h"
#include "device/tab_texts.h"
#include "device_page/device_tabs.h"
#include "gfx/text.h"
#include "kit/widgets.h"

namespace vv::device_page {

// Draws the run button of the agent's checks and, once a reply has come, either its error or a
// summary with one row per check. Each frame first moves a finished reply into the page state,
// which keeps it until the next run's reply replaces it, and then reads the rows from it afresh.
// The run itself goes to a worker, and the button stays disabled while that is busy.
void draw_diagnostics_tab(TabFrame& t) {
  kit::Ui& ui = t.f.ui;
  device::DevicePageState& s = t.s;
  if (std::optional<api::ApiResult> r = s.diagnostics_reply.take()) s.diagnostics_result = device::diagnostics_result_of(*r);
  const float left = t.body.x + content_inset, cw = t.body.w - 2 * content_inset, y = t.body.y;
  const bool running = s.diagnostics_reply.busy();
  if (kit::styled_button(ui, "dev.diag", {left, y, 170, 36}, running ? "Teče …" : "Zaženi diagnostiko",
                         kit::ButtonStyle::Primary, {13, 600, 0}, !running))
    start_into(t.f, s.diagnostics_reply, [client = t.f.client, id = t.device_id]() mutable {
      return device::diagnostics_thread(std::move(client), std::move(id));
    });
  if (!s.diagnostics_result) return;
  const device::DiagnosticsView view = device::read_diagnostics(*s.diagnostics_result);
  if (view.error) {
    gfx::draw_text(ui.renderer, *view.error, {left, y + 46, cw, 20}, {13, 400, 0}, ui.palette.danger, gfx::align_left);
    return;
  }
  gfx::draw_text(ui.renderer, view.summary, {left, y + 48, cw, 20}, {13, 400, 0}, ui.palette.text_muted, gfx::align_left);
  float ry = y + 76;
  for (const device::DiagnosticsRow& row : view.rows) {
    // Rows do not scroll: the first one that would pass the body's bottom ends the list. In a body
    // 200 high rows start at 76, 116 and 156; the next, at 196, would end at 230.
    if (ry + 34 > y + t.body.h) break;
    gfx::fill_rounded_rect(ui.renderer, {left, ry, cw, 34}, 10, ui.palette.surface);
    gfx::draw_text(ui.renderer, row.passed ? "\xEE\x9C\xBE" /* U+E73E */ : "\xEE\x9C\x91" /* U+E711 */,
                   {left + 12, ry, 18, 34}, {12, 400, 2}, row.passed ? ui.palette.success : ui.palette.danger,
                   gfx::align_left);
    gfx::draw_text(ui.renderer, row.name, {left + 38, ry, 220, 34}, {13, 600, 0}, ui.palette.text, gfx::align_left);
    gfx::draw_text(ui.renderer, row.detail, {left + 268, ry, cw - 280, 34}, {13, 400, 0}, ui.palette.text_muted,
                   gfx::align_left);
    ry += 40;
  }
}

}  // namespace vv::device_page
