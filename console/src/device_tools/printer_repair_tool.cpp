// The guided printing repair tool's drawer: takes the workers' replies into
// the course, draws the problems as cards with their steps and repair
// buttons, and starts the check, the repairs and the note save.
#include <algorithm>
#include <string>

#include "checks/check_catalogue.h"
#include "checks/status_lines.h"
#include "checks/tool_list.h"
#include "device_tools/printer_repair.h"
#include "device_tools/time_helpers.h"
#include "device_tools/tool_scripts.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "log/log.h"

namespace vv::device_tools {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle description_style{12, 400, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};
const gfx::TextStyle text_style{12.5f, 400, 0};
const gfx::TextStyle strong_style{12.5f, 600, 0};
const gfx::TextStyle card_title_style{13, 600, 0};
const gfx::TextStyle small_style{12, 400, 0};
const gfx::TextStyle fix_button_style{12, 600, 0};
// Below this width the check button moves from beside the title to under the description.
constexpr float narrow_width = 460;
constexpr float check_button_w = 160, note_button_w = 170, button_h = 32;
// A row step of 36 is the button height of 28 plus 8 between rows.
constexpr float card_indent = 16, fix_button_h = 28, fix_button_gap = 8, fix_row_step = 36;

// The slot takes the new worker; a thread that cannot start is the error.
void start_script(PrinterRepairState& state, Pending<PrintFindingsResult>& slot, HWND window,
                  const api::Client& client, std::string_view device_id, std::string body, int seconds) {
  // Only a failed start is reported here. A script that starts and then fails comes back through
  // the slot as a reply and is handled in take_replies.
  if (const Status started = start_tool_script(slot, window, client, device_id, std::move(body),
                                               static_cast<std::uint64_t>(seconds));
      !started)
    state.error = started.error().message;
}

// Used both by the button and after a repair, so either way the answer arrives in state.worker and
// goes through apply_check_reply.
void start_check(PrinterRepairState& state, HWND window, const api::Client& client, std::string_view device_id) {
  start_script(state, state.worker, window, client, device_id, std::string(checks::check_body("tiskalniki")),
               printer_check_seconds);
}

// Runs before anything is drawn, so the frame already shows the new state. The check's reply is
// taken before the repair's, because the repair's reply may start a new check in the same worker
// slot.
void take_replies(kit::Ui& ui, PrinterRepairState& state, const api::Client& client, std::string_view device_id) {
  poll_save_note(ui, state.note_save);
  if (std::optional<PrintFindingsResult> reply = state.worker.take()) apply_check_reply(state, std::move(*reply));
  if (std::optional<PrintFindingsResult> reply = state.fix_worker.take()) {
    const FixReplyEffect effect = apply_fix_reply(state, std::move(*reply), device_id);
    // A repair that could not run has no toast; its message is in state.error, which the drawer
    // prints above the cards.
    if (!effect.toast.empty())
      kit::toast(ui, effect.failed ? kit::ToastKind::Error : kit::ToastKind::Success, effect.toast);
    if (!effect.log_line.empty()) log::write(log::Level::Info, printer_repair_log_module, effect.log_line);
    if (effect.recheck) start_check(state, ui.renderer.window, client, device_id);
  }
}

// One problem's card from top; the next card's top.
float draw_problem(kit::Ui& ui, PrinterRepairState& state, std::size_t index, const api::Client& client,
                   std::string_view device_id, float x, float top, float w, bool idle) {
  const kit::Palette& p = ui.palette;
  // The reference must hold to the end of this function. Nothing called below replaces
  // state.problems: a click changes only the arming, and starting a repair touches only its slot
  // and the error.
  const PrintProblem& problem = (*state.problems)[index];
  gfx::fill_rect(ui.renderer, {x, top, w, 1}, p.border);
  gfx::fill_ellipse(ui.renderer, x + 5, top + 19, 4.5f, 4.5f, checks::level_colour(p, problem.level));
  // The text keeps at least 40 units even in a very narrow drawer: a width of 50 would leave 34
  // after the indent, so 40 is used.
  const float tx = x + card_indent, tw = std::max(w - card_indent, 40.0f);
  float cur = top + 10;
  cur += gfx::draw_bounded_paragraph(ui.renderer, problem.description, tx, cur, tw, 200, card_title_style, p.text) + 6;
  for (std::size_t i = 0; i < problem.steps.size(); ++i)
    cur += gfx::draw_bounded_paragraph(ui.renderer, std::to_string(i + 1) + ". " + problem.steps[i], tx, cur, tw, 200,
                                     text_style, p.text_muted) +
           4;
  // Without repairs the card ends here, with no button row.
  if (problem.fixes.empty()) return cur + 6;

  // Buttons flow from left to right and wrap. With x = 0, w = 300 and two buttons 150 wide, the
  // first spans 16 to 166; the second would run from 174 to 324, so it goes to 16 in a row 36
  // lower.
  float bx = tx, row_top = cur;
  std::optional<PrintFix> run;
  for (std::size_t f = 0; f < problem.fixes.size(); ++f) {
    // The label is measured anew each frame because arming makes it longer, which can push this
    // button or the ones after it into the next row.
    const std::string label = fix_button_label(state, index, f);
    const float bw = gfx::measure_text_width(ui.renderer, label, fix_button_style) + 28;
    // The bx > tx test keeps a button that is wider than the card in its own row; without it such
    // a button would leave an empty row above itself.
    if (bx > tx && bx + bw > x + w) {
      bx = tx;
      row_top += fix_row_step;
    }
    const bool armed = fix_is_armed(state, index, f);
    // Both indices are part of the id, so two buttons with the same label stay separate widgets.
    if (kit::styled_button(ui, "pr.fix." + std::to_string(index) + "." + std::to_string(f),
                           {bx, row_top + 4, bw, fix_button_h}, label,
                           armed ? kit::ButtonStyle::Danger : kit::ButtonStyle::Normal, fix_button_style, idle)) {
      FixClickEffect click = click_fix(state, index, f, device_id);
      // Empty after the arming click; only the confirming click fills it.
      if (click.run) {
        log::write(log::Level::Info, printer_repair_log_module, click.log_line);
        run = std::move(click.run);
      }
    }
    bx += bw + fix_button_gap;
  }
  // The last row's buttons end 32 below row_top, which leaves 10 before the next card.
  float next = row_top + 42;
  // The index is checked again before it is used on fixes below, since the arming is stored apart
  // from the problem list.
  if (state.armed && state.armed_problem == index && state.armed_fix < problem.fixes.size()) {
    // Starts 4 below the buttons, and the next card then moves down by the height of the
    // explanation.
    const float ey = row_top + 36;
    next = ey + gfx::draw_bounded_paragraph(ui.renderer, fix_confirmation(problem.fixes[state.armed_fix].kind), tx, ey, tw, 120,
                                          small_style, p.warning) +
           42;
  }
  // Started only after the loop, when all buttons of this card are drawn, so the worker's state
  // does not change between them.
  if (run) start_script(state, state.fix_worker, ui.renderer.window, client, device_id, fix_script(*run),
                        printer_fix_seconds);
  return next;
}

}  // namespace

bool printer_repair_busy(const PrinterRepairState& state) {
  return state.worker.busy() || state.fix_worker.busy() || state.note_save.busy();
}

float draw_printer_repair_tool(kit::Ui& ui, PrinterRepairState& state, const api::Client& client,
                               std::string_view device_id, std::string_view device_name, float x, float y,
                               float w) {
  // The permission decides what can be started and shown. Replies are taken regardless, so a
  // worker that is already running still gets its answer handled.
  const bool may_run = api::has_permission(client, "devices.script");
  take_replies(ui, state, client, device_id);

  const kit::Palette& p = ui.palette;
  const bool narrow = w < narrow_width;
  // In the wide layout 170 is kept free on the right: the check button's 160 and a gap of 10. At w
  // = 600 the title gets 430, at w = 400 the full 400.
  const float head_w = std::max(narrow ? w : w - 170, 40.0f);
  const checks::ToolEntry& entry = checks::tool_list[checks::printer_repair_tool];
  gfx::draw_text(ui.renderer, entry.title, {x, y, head_w, 24}, title_style, p.text, gfx::align_left);
  const float dh = gfx::draw_bounded_paragraph(ui.renderer, entry.description, x, y + 28, head_w, 120, description_style,
                                             p.text_muted);
  const float below = y + 28 + dh + 14;
  const gfx::Rect check_rect = narrow ? gfx::Rect{x, below, check_button_w, button_h}
                                      : gfx::Rect{x + w - check_button_w, y, check_button_w, button_h};
  // Read after take_replies, so a check that was just started after a repair already disables the
  // buttons in this frame. One busy worker is enough to block both checks and repairs.
  const bool idle = !state.worker.busy() && !state.fix_worker.busy() && !state.note_save.busy();
  if (kit::styled_button(ui, "pr.diag", check_rect, check_button_label(state.worker.busy(), state),
                         kit::ButtonStyle::Primary, button_style, may_run && idle)) {
    // The arming is a pair of positions in the current list. The new check may put another repair
    // at the same positions, and a single click would then run it.
    state.armed = false;
    start_check(state, ui.renderer.window, client, device_id);
  }
  // In the narrow layout the button stands below the description, so the content starts 44 lower:
  // 32 for the button and 12 of space.
  float top = below + (narrow ? 44 : 0);

  if (!may_run) {
    top += gfx::draw_bounded_paragraph(ui.renderer, "Za pregled in popravilo tiskanja potrebujete pravico devices.script.", x,
                                     top, w, 60, text_style, p.text_muted) +
           10;
    // The callers expect a height, so each exit subtracts the starting y.
    return top - y;
  }
  if (!state.error.empty())
    top += gfx::draw_bounded_paragraph(ui.renderer, state.error, x, top, w, 120, text_style, p.danger) + 10;
  // Until a check has succeeded there is nothing to list or save; only the head and a possible
  // error are drawn.
  if (!state.problems) return top - y;

  if (const std::vector<std::string> fixed = fixed_since_first(state); !fixed.empty()) {
    std::string keys;
    for (const std::string& key : fixed) keys += (keys.empty() ? "" : "; ") + key;
    top += gfx::draw_bounded_paragraph(ui.renderer, "Odpravljeno od prvega pregleda: " + keys, x, top, w, 120, strong_style,
                                     p.success) +
           10;
  }
  if (state.problems->empty()) {
    top += gfx::draw_bounded_paragraph(ui.renderer, "Pregled tiskalnikov ni našel težave, ki bi jo bilo treba popraviti.", x,
                                     top, w, 60, strong_style, p.success) +
           10;
  } else {
    // A click may start a repair, which leaves the cards as they are this frame.
    for (std::size_t i = 0; state.problems && i < state.problems->size(); ++i)
      top = draw_problem(ui, state, i, client, device_id, x, top, w, idle);
  }
  // The cards stay visible meanwhile, with their buttons disabled through idle.
  if (state.fix_worker.busy())
    top += gfx::draw_bounded_paragraph(ui.renderer, "Izvajam popravilo na računalniku …", x, top, w, 40, text_style,
                                     p.text_muted) +
           8;
  if (!state.done_lines.empty()) {
    gfx::draw_text(ui.renderer, "Izvedeno", {x, top + 6, w, 20}, card_title_style, p.text, gfx::align_left);
    top += 30;
    for (const std::string& line : state.done_lines)
      top += gfx::draw_bounded_paragraph(ui.renderer, "• " + line, x, top, w, 120, small_style, p.text_muted) + 4;
  }
  const float note_top = top + 8;
  // Waits for a running check, whose reply would replace the list that the note describes as
  // remaining.
  if (kit::styled_button(ui, "pr.note", {x, note_top, note_button_w, button_h}, "Shrani v opombe",
                         kit::ButtonStyle::Normal, button_style, !state.note_save.busy() && !state.worker.busy()))
    start_note_worker(ui, state.note_save, ui.renderer.window, client, device_id,
                      printer_repair_report(state, device_name, format_local_time(unix_now())));
  return note_top + 44 - y;
}

}  // namespace vv::device_tools
