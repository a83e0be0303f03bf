/*
 * Draws the before-and-after comparison and returns the height it used. Its state lives in
 * ChecksTabState and moves in one direction: a before snapshot is saved, the checks it holds are
 * run again, an after snapshot is taken, and the two are compared. Every frame derives the
 * comparison afresh from the two snapshots; only the snapshots and the repeat flag persist. The
 * view starts the repeat through run_checks but does not take replies itself, so the run advances
 * only while take_check_reply is being called elsewhere.
 */
#include "checks/before_after_view.h"

#include <algorithm>

#include "checks/checks_report.h"
#include "checks/report_copy.h"
#include "checks/run_time.h"
#include "checks/status_lines.h"
#include "checks/tool_list.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

const gfx::TextStyle title_style{17, 600, 0};
const gfx::TextStyle text_style{12, 400, 0};
const gfx::TextStyle bold_style{12.5f, 600, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};

// Copies the findings out of the live results, so a later run that overwrites runs.results leaves
// a saved snapshot as it was.
FindingsSnapshot snapshot_now(const CheckRuns& runs) { return {time_text(), collect_findings(runs.results)}; }

// Turns comparison items into the findings draw_status_lines expects, each prefixed with the title
// of its check. A fixed item is shown as Ok, whatever level it had before, because the problem is
// gone.
std::vector<ScriptFinding> item_lines(const std::vector<BeforeAfterItem>& items, bool fixed) {
  std::vector<ScriptFinding> lines;
  lines.reserve(items.size());
  for (const BeforeAfterItem& item : items) {
    // The bound is tested before the catalogue is indexed; an index outside it gives an empty
    // title, not a read past the array.
    const std::string_view check = item.check < check_count ? check_catalogue[item.check].title : "";
    lines.push_back({std::string(check) + " – " + item.title, item.detail, fixed ? FindingLevel::Ok : item.level});
  }
  return lines;
}

}  // namespace

float draw_before_after_view(kit::Ui& ui, ChecksTabState& s, const api::Client& client, const std::string& device_id,
                             const std::string& device_label, HWND window, const ToolArea& area, bool may_run) {
  const float x = area.x, y = area.y, w = area.width;
  const ToolEntry& tool = tool_list[before_after_tool];
  gfx::draw_text(ui.renderer, tool.title, {x, y, w, 24}, title_style, ui.palette.text, gfx::align_left);
  // The running top edge: 28 for the title row, the height of the wrapped description, then a gap
  // of 14. With y = 100 and a description 32 high, top is 174.
  float top = y + 28 + gfx::draw_paragraph(ui.renderer, tool.description, x, y + 28, w, text_style,
                                           ui.palette.text_muted, 0) + 14;
  CheckRuns& runs = s.runs;
  // Read once for the frame, so a run started by a button below counts as running from the next
  // frame on.
  const bool running = check_running(runs);
  // The after snapshot is taken in the first frame after the repeat's last check answered.
  if (s.repeat && !running && runs.queue.empty()) {
    // Cleared first, so the snapshot is taken once for each repeat. A repeat whose next check
    // cannot start also ends here, since start_check_run then empties the queue and leaves nothing
    // running.
    s.repeat = false;
    s.after = snapshot_now(runs);
  }
  // One finished check is enough to save a before state; checks that were not run or failed do not
  // count.
  const bool finished = std::any_of(runs.results.begin(), runs.results.end(),
                                    [](const CheckResult& r) { return r.state == CheckState::Finished; });
  // Disabled during a run, when the results would mix checks already answered with ones still
  // waiting.
  if (kit::styled_button(ui, "ba.before", {x, top, 260, 34},
                         finished ? "Shrani trenutno stanje kot »pred«" : "Najprej zaženite preglede",
                         kit::ButtonStyle::Primary, button_style, finished && !running)) {
    s.before = snapshot_now(runs);
    // An after snapshot belongs to the before snapshot it was taken against, so a new before state
    // discards it and the view falls back to the summary.
    s.after.reset();
    kit::toast(ui, kit::ToastKind::Info, "Stanje pred posegom je shranjeno (v tej konzoli).");
  }
  if (kit::styled_button(ui, "ba.after", {x + 272, top, 260, 34},
                         s.repeat ? "Pregledujem …" : "Po posegu: zaženi znova in primerjaj", kit::ButtonStyle::Normal,
                         button_style, may_run && !running && s.before.has_value())) {
    std::vector<std::size_t> order;
    // The repeat covers exactly the checks held in the before snapshot, in its order, so both
    // sides of the comparison come from the same checks. Checks run since then are not added.
    for (const auto& [index, findings] : s.before->checks) order.push_back(index);
    s.after.reset();
    // With nothing to run, repeat must stay false: run_checks would return at once, and the next
    // frame would take an after snapshot although no check had been repeated.
    if (!order.empty()) {
      s.repeat = true;
      // order may be a local vector, because run_checks copies the indices into the queue before
      // it returns.
      run_checks(window, runs, client, device_id, order);
    }
  }
  top += 34 + 16;

  // Tested after the buttons, so a press in this frame already decides which of the three stages
  // is drawn below them.
  if (!s.before) {
    top += gfx::draw_paragraph(ui.renderer,
                               "1. Zaženite preglede (Zaženi vse ali posamezne).\n2. Shranite stanje kot »pred«.\n"
                               "3. Opravite poseg.\n4. Pritisnite »Po posegu«: isti pregledi se zaženejo znova in "
                               "nastane poročilo za stranko ali za opombe.",
                               x, top, w, text_style, ui.palette.text_muted, 0);
    return top - y;
  }
  if (!s.after) {
    // Totals over all checks of the before snapshot: two checks with 1 and 2 errors give 3 in the
    // summary.
    std::size_t errors = 0, warnings = 0;
    for (const auto& [index, findings] : s.before->checks) {
      const LevelCounts c = count_levels(findings);
      errors += c.errors;
      warnings += c.warnings;
    }
    top += gfx::draw_paragraph(ui.renderer,
                               "Stanje pred posegom (" + s.before->time + "): " +
                                   std::to_string(s.before->checks.size()) + " pregledov, " + std::to_string(errors) +
                                   " napak, " + std::to_string(warnings) + " opozoril.",
                               x, top, w, text_style, ui.palette.text, 0);
    return top - y;
  }

  const BeforeAfter cmp = compare_before_after(s.before->checks, s.after->checks);
  // The worst group decides the colour: anything new is danger, otherwise anything remaining is
  // warning, and success is left for neither. Five fixed, one remaining and none new therefore
  // gives the warning colour.
  const std::uint32_t sum_colour = !cmp.added.empty()       ? ui.palette.danger
                                   : !cmp.remaining.empty() ? ui.palette.warning
                                                            : ui.palette.success;
  top += gfx::draw_paragraph(ui.renderer,
                             "Popravljeno " + std::to_string(cmp.fixed.size()) + ", ostaja " +
                                 std::to_string(cmp.remaining.size()) + ", novo " + std::to_string(cmp.added.size()) +
                                 ".",
                             x, top, w, bold_style, sum_colour, 0) + 12;
  // The rows refer to the vectors inside cmp and do not copy them, so cmp must outlive groups.
  const struct {
    const char* name;
    const std::vector<BeforeAfterItem>& items;
    std::uint32_t colour;
    bool fixed;
  } groups[] = {{"Popravljeno", cmp.fixed, ui.palette.success, true},
                {"Ostaja", cmp.remaining, ui.palette.warning, false},
                {"Novo po posegu", cmp.added, ui.palette.danger, false}};
  for (const auto& g : groups) {
    // An empty group takes no height at all, not even its heading.
    if (g.items.empty()) continue;
    gfx::draw_text(ui.renderer, g.name, {x, top, w, 20}, bold_style, g.colour, gfx::align_left);
    top += 26;
    const std::vector<ScriptFinding> lines = item_lines(g.items, g.fixed);
    top += draw_status_lines(ui, lines, x, top, w) + 6;
  }
  if (kit::styled_button(ui, "ba.copy", {x, top, 170, 32}, "Kopiraj poročilo", kit::ButtonStyle::Normal, button_style,
                         true)) {
    copy_with_toast(ui, format_before_after_report(device_label, *s.before, *s.after, cmp),
                    "Poročilo je v odložišču.");
  }
  // Disabled while an earlier save still awaits its reply. The second test of s.tools guards the
  // dereference below on its own, without relying on how a disabled button behaves.
  if (kit::styled_button(ui, "ba.note", {x + 180, top, 170, 32}, "Shrani v opombe", kit::ButtonStyle::Normal,
                         button_style, !s.note_save.busy() && s.tools != nullptr) &&
      s.tools)
    s.tools->start_note(ui, s.note_save, window, client, device_id,
                        cut_text(format_before_after_report(device_label, *s.before, *s.after, cmp),
                                 note_chars, note_cut_marker));
  top += 32;
  return top - y;
}

}  // namespace vv::checks
