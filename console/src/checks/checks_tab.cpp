// The checks tab's frame: replies first, then the header, the chips, the
// list of checks and tools, and the detail pane.
//
// Sections: helpers; header; chips; list; detail pane; the frame.
#include "checks/checks_tab.h"

#include <algorithm>
#include <array>

#include "checks/before_after_view.h"
#include "checks/plans_view.h"
#include "checks/checks_report.h"
#include "checks/report_copy.h"
#include "checks/quality_printers.h"
#include "checks/status_lines.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"

namespace vv::checks {
namespace {

// Draws the checks tab anew each frame and acts on clicks as it draws, since a button call both
// paints and reports its click. draw_checks_tab first completes the results and takes a finished
// reply, then draws header, chips, list and detail pane from top to bottom. They share one
// ChecksTabState through Frame: a click in the chips or the list changes the selection, and the
// pane drawn later in the same frame already follows it. Heights measured in one frame limit the
// scrolling in the next.
const gfx::TextStyle hint_style{12, 400, 0};
const gfx::TextStyle button_style{12.5f, 600, 0};
const gfx::TextStyle row_title_style{12.5f, 600, 0};
const gfx::TextStyle row_status_style{11.5f, 400, 0};
const gfx::TextStyle heading_style{11, 600, 0};
const gfx::TextStyle detail_title_style{17, 600, 0};
const gfx::TextStyle run_time_style{11, 400, 0};
constexpr float header_button_w = 150, header_button_h = 34, header_button_gap = 8;
// Tied to list_content_height: 31 rows at 45 apart make 1395, and the 30 kept for the heading
// bring it to 1425. Change these together.
constexpr float row_height = 42;
constexpr float wheel_step = 60;

// ---- helpers ----

// Drawing and hit tests both kept inside a rectangle, the outer clip restored after.
class Clip {
 public:
  // Hit tests get the overlap with the outer clip, so a nested area cannot take clicks outside its
  // parent. An outer clip from 0 to 100 and a rectangle from 80 to 130 leave 80 to 100; with no
  // overlap the size is 0, not negative.
  Clip(kit::Ui& ui, const gfx::Rect& rect) : ui_(ui), outer_(ui.clip) {
    gfx::push_clip(ui.renderer, rect);
    gfx::Rect inner = rect;
    if (outer_) {
      const float l = std::max(rect.x, outer_->x), t = std::max(rect.y, outer_->y);
      const float r = std::min(rect.x + rect.w, outer_->x + outer_->w), b = std::min(rect.y + rect.h, outer_->y + outer_->h);
      inner = {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    }
    ui.clip = inner;
  }
  ~Clip() {
    gfx::pop_clip(ui_.renderer);
    ui_.clip = outer_;
  }
  // A copy would pop the renderer's clip a second time.
  Clip(const Clip&) = delete;
  Clip& operator=(const Clip&) = delete;

 private:
  kit::Ui& ui_;
  std::optional<gfx::Rect> outer_;
};

bool pointer_in(const kit::Ui& ui, const gfx::Rect& r) {
  return gfx::contains(r, ui.input.pointer_x, ui.input.pointer_y);
}

// The wheel over an area moves its offset; the wheel is used up.
void wheel_scroll(kit::Ui& ui, const gfx::Rect& area, float& offset, float content, float visible) {
  if (ui.input.wheel_y != 0 && pointer_in(ui, area)) {
    offset -= wheel_step * ui.input.wheel_y;
    ui.input.wheel_y = 0;
  }
  offset = clamp_scroll(offset, content, visible);
}

std::uint32_t tone_colour(const kit::Palette& p, RowTone tone) {
  switch (tone) {
    case RowTone::Accent: return p.accent_text;
    case RowTone::Muted: return p.text_muted;
    case RowTone::Danger: return p.danger;
    case RowTone::Warning: return p.warning;
    case RowTone::Success: return p.success;
    case RowTone::None: break;
  }
  // None ends here, outside the switch, with the neutral border colour.
  return p.border_strong;
}

bool any_finished(const CheckRuns& runs) {
  return std::any_of(runs.results.begin(), runs.results.end(),
                     [](const CheckResult& r) { return r.state == CheckState::Finished; });
}

// Scrolling belongs to the content shown, so a new selection starts at its top. Change the
// selection through here when it comes from a click.
void select(ChecksTabState& s, std::size_t selection) {
  s.selection = selection;
  s.detail_scroll = 0;
}

// Holds references to the caller's arguments, so it must not outlive the one draw call. may_run is
// read once, and the whole frame agrees on it.
struct Frame {
  kit::Ui& ui;
  ChecksTabState& s;
  const api::Client& client;
  const std::string& device_id;
  const std::string& device_label;
  HWND window;
  bool may_run;
};

// ---- header ----

// The header's bottom.
float draw_header(Frame& f, float x0, float top, float width) {
  kit::Ui& ui = f.ui;
  const bool wide = width >= wide_header_width;
  // Three buttons of 150 and two gaps of 8 take 466, so 470 leaves 4 between text and buttons. At
  // a width of 860 the text gets 390.
  const float text_width = wide ? std::max(width - 470, 160.0f) : width;
  const float th = gfx::draw_paragraph(ui.renderer,
                                       "Pregledi samo berejo: nastavitve, dnevnike dogodkov in povezave do strežnika. "
                                       "Nič ne spremenijo. Vsak zagon se zapiše v revizijski dnevnik.",
                                       x0, top, text_width, hint_style, ui.palette.text_muted, 0);
  // On a narrow tab the buttons go below the text, whose height is known only once it is drawn.
  const float by = wide ? top : top + th + 10;
  const float right = x0 + width;
  const gfx::Rect all{right - 3 * header_button_w - 2 * header_button_gap, by, header_button_w, header_button_h};
  const gfx::Rect copy{right - 2 * header_button_w - header_button_gap, by, header_button_w, header_button_h};
  const gfx::Rect note{right - header_button_w, by, header_button_w, header_button_h};
  CheckRuns& runs = f.s.runs;
  const bool running = check_running(runs);
  if (kit::icon_text_button(ui, "chk.all", all, "\xEE\x9D\xA8" /* U+E768 */,
                            runs.queue.empty() ? "Zaženi vse" : "Pregledujem …", kit::ButtonStyle::Primary,
                            button_style, !running && f.may_run)) {
    // The catalogue's own order, 0 to 19; run_checks starts the first and queues the rest.
    std::array<std::size_t, check_count> order{};
    for (std::size_t i = 0; i < check_count; ++i) order[i] = i;
    run_checks(f.window, runs, f.client, f.device_id, order);
  }
  const bool finished = any_finished(runs);
  if (kit::styled_button(ui, "chk.copy", copy, "Kopiraj poročilo", kit::ButtonStyle::Normal, button_style, finished)) {
    copy_with_toast(ui, format_checks_report(runs.results, f.device_label), "Poročilo je v odložišču.");
  }
  // The second test of tools comes after the button, so the button is drawn, disabled, even
  // without them, and the call below cannot reach a null pointer.
  if (kit::styled_button(ui, "chk.note", note, "Shrani v opombe", kit::ButtonStyle::Normal, button_style,
                         finished && !f.s.note_save.busy() && f.s.tools) &&
      f.s.tools)
    f.s.tools->start_note(ui, f.s.note_save, f.window, f.client, f.device_id,
                          checks_report_note(format_checks_report(runs.results, f.device_label)));
  // Beside each other, the taller of text and buttons decides where the chips may start.
  return wide ? top + std::max(th, header_button_h) : by + header_button_h;
}

// ---- chips ----

// The chips' bottom.
float draw_chips(Frame& f, float x0, float top, float width) {
  struct Chip {
    const char* id;
    const char* label;
    std::size_t tool;
    bool scripts;  // offered only to who may run scripts
  };
  static constexpr Chip chips[] = {{"chk.quality", "Kakovost povezave", quality_tool, false},
                                   {"chk.printers", "Popis tiskalnikov", printers_tool, false},
                                   {"chk.plans", "Načrti pregledov", plans_tool, true},
                                   {"chk.repair", "Popravilo tiskanja", printer_repair_tool, true}};
  float x = x0, y = top;
  for (const Chip& c : chips) {
    // Skipped before any measuring, so a hidden chip leaves no gap in the row.
    if (c.scripts && !f.may_run) continue;
    const float w = gfx::measure_text_width(f.ui.renderer, c.label, button_style) + 28;
    // Wraps a chip that would cross the right edge: at 300 of a width of 400, a chip of 120 moves
    // down 34, its height of 28 plus 6. The first chip of a row stays even if it is too wide,
    // since a new row would not help it.
    if (x > x0 && x + w > x0 + width) {
      x = x0;
      y += 34;
    }
    if (kit::styled_button(f.ui, c.id, {x, y, w, 28}, c.label, kit::ButtonStyle::Subtle, button_style, true))
      select(f.s, first_tool_selection + c.tool);
    x += w + 6;
  }
  return y + 28;
}

// ---- list ----

void draw_list(Frame& f, const gfx::Rect& list) {
  kit::Ui& ui = f.ui;
  ChecksTabState& s = f.s;
  // Before the rows are placed, so that they are drawn at the new offset in this same frame.
  wheel_scroll(ui, list, s.list_scroll, list_content_height, list.h);
  {
    Clip clip(ui, list);
    const float origin = list.y - s.list_scroll;
    // The heading takes the 30 directly above the first tool row.
    const float heading_y = origin + list_row_top(first_tool_selection) - 30;
    if (heading_y + 30 >= list.y && heading_y <= list.y + list.h)
      gfx::draw_text(ui.renderer, "ORODJA", {list.x + 12, heading_y + 6, list.w - 24, 20}, heading_style,
                     ui.palette.text_muted, gfx::align_left);
    for (std::size_t i = 0; i < list_rows; ++i) {
      const gfx::Rect row{list.x, origin + list_row_top(i), list.w, row_height};
      // Rows wholly outside the list are skipped before their status text is made.
      if (row.y + row.h < list.y || row.y > list.y + list.h) continue;
      // A row cut by the list's edge is drawn but cannot be clicked until it is wholly in view.
      const bool inside = row.y >= list.y && row.y + row.h <= list.y + list.h;
      const std::uint64_t id = kit::widget_id("chk.row." + std::to_string(i));
      if (inside && kit::interact(ui, id, row)) select(s, i);
      // Both tests are needed: a cut row's rectangle reaches past the list, and the pointer there
      // must not light it up.
      const bool hovered = pointer_in(ui, row) && pointer_in(ui, list);
      const std::uint32_t bg =
          s.selection == i ? ui.palette.selection : hovered ? ui.palette.control : ui.palette.surface;
      gfx::fill_rounded_rect(ui.renderer, row, 10, bg);
      // Rows from check_count on are tools; they have no run state, so they get an empty status
      // and a fixed dot colour.
      const bool check = i < check_count;
      const RowStatus status = check ? row_status(s.runs, i) : RowStatus{};
      const std::uint32_t dot = check ? tone_colour(ui.palette, status.tone) : ui.palette.accent_text;
      gfx::fill_ellipse(ui.renderer, row.x + 16 + 4.5f, row.y + row_height / 2, 4.5f, 4.5f, dot);
      const std::string_view title = check ? check_catalogue[i].title : tool_list[i - first_tool_selection].title;
      gfx::draw_text(ui.renderer, title, {row.x + 30, row.y, std::max(row.w - 120, 20.0f), row_height},
                     row_title_style, ui.palette.text, gfx::align_left);
      if (!status.text.empty())
        gfx::draw_text(ui.renderer, status.text, {row.x + row.w - 10 - 82, row.y, 82, row_height}, row_status_style,
                       dot, gfx::align_right);
    }
  }
  draw_scroll_thumb(ui, list, list_content_height, s.list_scroll);
}

// ---- detail pane ----

float draw_check_detail(Frame& f, const gfx::Rect& pane, float x, float y, float w) {
  kit::Ui& ui = f.ui;
  CheckRuns& runs = f.s.runs;
  const std::size_t index = f.s.selection;
  const bool running = check_running(runs);
  // running keeps its old index after a reply, so it means something only while a check is under
  // way.
  const bool this_runs = running && runs.running == index;
  if (kit::styled_button(ui, "chk.one", {pane.x + pane.w - 148, y - 2, 130, 32}, this_runs ? "Teče …" : "Zaženi",
                         kit::ButtonStyle::Primary, button_style, !running && f.may_run)) {
    // Drops checks still waiting, or they would start one after another once this single one is
    // done.
    runs.queue.clear();
    start_check_run(f.window, runs, f.client, f.device_id, index);
  }
  const CheckDefinition& check = check_catalogue[index];
  const float text_w = std::max(w - 160, 120.0f);
  gfx::draw_text(ui.renderer, check.title, {x, y, text_w, 24}, detail_title_style, ui.palette.text, gfx::align_left);
  float top = y + 28;
  top += gfx::draw_paragraph(ui.renderer, check.description, x, top, text_w, hint_style, ui.palette.text_muted, 0);
  // The button ends at y + 30, so a short description must not let the findings slide up beside
  // it.
  top = std::max(top, y + 34) + 8;
  if (!runs.run_times[index].empty()) {
    gfx::draw_text(ui.renderer, "Zadnji zagon " + runs.run_times[index], {x, top, w, 16}, run_time_style,
                   ui.palette.text_muted, gfx::align_left);
    top += 22;
  }
  const CheckResult& r = runs.results[index];
  // Tested before the stored state, because the result may still be the one of an earlier run.
  // this_runs was read before the button, so the spinner first shows in the frame after the click.
  if (this_runs) {
    kit::spinner(ui, x + 8, top + 9, 7, ui.palette.accent_text);
    gfx::draw_text(ui.renderer, "Pregled teče na računalniku …", {x + 24, top, w - 24, 18}, hint_style,
                   ui.palette.text, gfx::align_left);
    top += 28;
  } else if (r.state == CheckState::NotRun) {
    gfx::draw_text(ui.renderer, "Pritisnite »Zaženi«.", {x, top, w, 18}, hint_style, ui.palette.text_muted,
                   gfx::align_left);
    top += 28;
  } else if (r.state == CheckState::Failed) {
    top += gfx::draw_paragraph(ui.renderer, r.failure, x, top, w, hint_style, ui.palette.danger, 0) + 10;
  } else {
    top += draw_status_lines(ui, r.findings, x, top, w, pane, f.s.detail_rows);
  }
  // A height, not a position: y moves with the scroll offset, and the difference does not.
  return top - y;
}

// A tool no device tool draws yet: its title and description.
float draw_tool_caption(kit::Ui& ui, std::size_t row, float x, float y, float w) {
  const ToolEntry& tool = tool_list[row];
  gfx::draw_text(ui.renderer, tool.title, {x, y, w, 24}, detail_title_style, ui.palette.text, gfx::align_left);
  return 28 + gfx::draw_paragraph(ui.renderer, tool.description, x, y + 28, w, hint_style, ui.palette.text_muted, 0);
}

float draw_tool_detail(Frame& f, float x, float y, float w) {
  // Selection 20 + k is tool row k.
  const std::size_t row = f.s.selection - first_tool_selection;
  const ToolArea area{x, y, w};
  // The comparison and the plans work without the tool host and so come first. The others need it,
  // and fall through to the plain caption when it is absent.
  if (row == before_after_tool)
    return draw_before_after_view(f.ui, f.s, f.client, f.device_id, f.device_label, f.window, area, f.may_run);
  if (row == plans_tool) return draw_plans_view(f.ui, f.s, f.client, f.device_id, f.window, area, f.may_run);
  if (row == tech_sheet_tool && f.s.tools)
    return draw_tech_sheet_view(f.ui, f.s.sheet, *f.s.tools, f.client, f.device_id, f.window, area);
  if (row == quality_tool || row == printers_tool) {
    if (f.s.tools)
      return draw_quality_and_printers(row == quality_tool ? f.s.quality : f.s.printers, f.ui, f.client,
                                       f.device_id, f.window, area,
                                       row == quality_tool ? ReportTool::Quality : ReportTool::Printers, *f.s.tools);
  } else if (f.s.tools) {
    // No height returned means the host did not draw this row, and the caption takes its place.
    if (std::optional<float> h = f.s.tools->draw_tool(f.ui, row, f.client, f.device_id, f.device_label, area))
      return *h;
  }
  return draw_tool_caption(f.ui, row, x, y, w);
}

void draw_detail(Frame& f, const gfx::Rect& pane) {
  kit::Ui& ui = f.ui;
  ChecksTabState& s = f.s;
  kit::panel(ui, pane, 14);
  // Uses the height measured in the previous frame, as this one's is known only after drawing. The
  // 24 covers the 14 above the content and 10 below it.
  wheel_scroll(ui, pane, s.detail_scroll, s.detail_height + 24, pane.h);
  const float x = pane.x + 18, y = pane.y + 14 - s.detail_scroll, w = pane.w - 36;
  {
    Clip clip(ui, pane);
    // Stored for the next frame's scroll limit and for the thumb below.
    s.detail_height = s.selection < check_count ? draw_check_detail(f, pane, x, y, w) : draw_tool_detail(f, x, y, w);
  }
  draw_scroll_thumb(ui, pane, s.detail_height + 24, s.detail_scroll);
}

}  // namespace

// ---- the frame ----

void draw_scroll_thumb(kit::Ui& ui, const gfx::Rect& rect, float content_height, float offset) {
  const float h = rect.h, c = content_height;
  // Also keeps the division below sound: past this line the content is more than 1 taller than the
  // area.
  if (h < 40 || c <= h + 1) return;
  // The visible share of the content, at least 28. A height of 400 over 1425 gives about 112; at
  // offset 512.5, half of the 1025 that can scroll, the thumb starts about 144 down.
  const float length = std::max(h * h / c, 28.0f);
  // The clamp matters because the offset may have been limited by an older content height than the
  // one given here.
  const float top = rect.y + std::clamp(offset / (c - h), 0.0f, 1.0f) * (h - length);
  gfx::fill_rounded_rect(ui.renderer, {rect.x + rect.w - 5, top, 3, length}, 1.5f, ui.palette.border_strong);
}

void draw_checks_tab(kit::Ui& ui, ChecksTabState& state, const api::Client& client, const std::string& device_id,
                     const std::string& device_label, const gfx::Rect& rect) {
  // Must come first: the header, list and pane read results and run times by catalogue index.
  make_results_whole(state.runs);
  // A selection past the last tool row would read beyond tool_list, so it falls back to the plans.
  if (state.selection >= first_tool_selection + tool_count) state.selection = first_tool_selection + plans_tool;
  Frame f{ui, state, client, device_id, device_label, ui.renderer.window, api::has_permission(client, "devices.script")};
  // Before any drawing, so this frame already shows the new result and, with checks waiting, the
  // next one as running.
  take_check_reply(f.window, state.runs, client, device_id);
  if (state.tools) state.tools->poll_note(ui, state.note_save, "Poročilo je shranjeno med opombe naprave.",
                                        kit::ToastKind::Info);

  const float x0 = rect.x + 24, width = rect.w - 48;
  float top = draw_header(f, x0, rect.y, width) + 12;
  top = draw_chips(f, x0, top, width) + 10;
  if (!f.may_run) {
    gfx::draw_text(ui.renderer, "Za preglede potrebujete pravico za zagon skript.", {x0, top, width, 18}, hint_style,
                   ui.palette.warning, gfx::align_left);
    top += 24;
  }
  const float lw = list_width(width);
  // The lower limits keep list and pane usable in a small window, even if they then reach past the
  // given rectangle.
  const float lh = std::max(rect.y + rect.h - 12 - top, 60.0f);
  draw_list(f, {x0, top, lw, lh});
  const float px = x0 + lw + 16;
  draw_detail(f, {px, top, std::max(x0 + width - px, 80.0f), std::max(lh, 80.0f)});

  // Asked last, so work started by a click in this frame counts too. Replies are taken while
  // drawing, so a busy tab needs further frames to notice them.
  if (tab_busy(state)) kit::mark_dirty(ui);
}

}  // namespace vv::checks
