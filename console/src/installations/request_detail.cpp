// The requests table and the selected request: its header with the inventory
// summary, the actions its status allows, the image choice that signs the
// plan, the live screen's button, and the disk area below.
#include <algorithm>
#include <string>

#include "gfx/text.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "installations/page_parts.h"
#include "windows_installations/installation_texts.h"
#include "windows_installations/live_screen.h"

namespace vv::installations {
namespace {

namespace wi = windows_installations;
using nlohmann::json;

constexpr gfx::TextStyle cell_button_style{12.5f, 600, 0};

// Decides how much height the table gives up for the disk area. A selection past the end of the
// list counts as having no disks.
bool has_disks(const std::vector<json>& requests, std::optional<std::size_t> selected) {
  return selected && *selected < requests.size() && wi::disk_inventory(requests[*selected]);
}

// The cell painter of the requests table.
void draw_progress(const std::vector<json>& requests, kit::Ui& ui, std::size_t row, std::size_t column,
                   const gfx::Rect& cell, kit::TableState& table) {
  if (row >= requests.size()) return;
  const json& request = requests[row];
  // The button writes the table's selection, so draw_request_detail sees it as the same change
  // that a click on the row makes. The row number keeps the widget ids apart.
  if (column == 3) {
    const gfx::Rect b{cell.x + 4, cell.y + 4, std::max(cell.w - 8, 0.0f), std::max(cell.h - 8, 0.0f)};
    if (kit::styled_button(ui, "win-install.details." + std::to_string(row), b, "Podrobnosti", kit::ButtonStyle::Normal,
                           cell_button_style, true))
      table.selected = row;
    return;
  }
  const std::string text = column == 0 ? wi::site_cell(request) : column == 1 ? wi::computer_cell(request)
                                                                              : wi::state_cell(request);
  gfx::draw_text(ui.renderer, text, cell, plain_style, ui.palette.text, gfx::align_left);
}

// Strict on purpose of type: a missing key, null, a number or the text "true" all count as false.
bool is_true(const json& request, const char* key) {
  const auto it = request.find(key);
  return it != request.end() && it->is_boolean() && it->get<bool>();
}

// A value that is not among the known choices is shown as it is, so the question never has a gap
// there.
std::string media_label(std::string_view value) {
  for (const auto& m : wi::media_choices)
    if (m.value == value) return std::string(m.label);
  return std::string(value);
}

// Sends nothing by itself: it stores the question with its path and body, and run_confirm starts
// the action after a confirmation. The fingerprint in the body is the one used to find the disk
// named in the question, so both speak of the same disk.
void ask_plan(PageState& s, const json& request, const std::string& id, const std::string& fingerprint,
              std::string_view media) {
  const json* disk = wi::disk_with_fingerprint(request, fingerprint);
  // When the inventory has no disk with this fingerprint, the question shows the fingerprint
  // instead.
  const std::string named = disk ? wi::disk_identity(*disk) : "disk " + fingerprint;
  wi::DangerConfirm c{kit::dialog_confirm("Podpiši načrt",
                                          "Namestitev izbriše vse na disku " + named + " in nanj zapiše " +
                                              media_label(media) + ". Tega ni mogoče razveljaviti.",
                                          "Podpiši načrt", true),
                      wi::request_path(id, "plan"),
                      json{{"mediaId", std::string(media)}, {"deviceFingerprint", fingerprint}}};
  s.confirm = std::move(c);
}

// The plan controls of a reviewed request; true when a row was drawn.
bool draw_plan_controls(PageState& s, kit::Ui& ui, const json& request, float x, float y, bool busy) {
  const std::optional<std::string> target = wi::target_fingerprint(request);
  // An empty fingerprint is treated like a missing one, so no plan can be signed without a target
  // disk.
  const std::optional<std::string> fingerprint = target && !target->empty() ? target : std::nullopt;
  const bool watchable = is_true(request, "pxeLive") || wi::text_at(request, "planClaimedAt").has_value();
  const std::optional<std::string> id = wi::text_at(request, "id");
  // Tracks where the live button goes, after whatever plan controls are drawn. It stays at x with
  // none and moves to x + 154 after the single button (146 wide and a gap of 8). With the choice
  // open it follows the cancel button: three choices would put cancel at x + 342 and the live
  // button at x + 442.
  float watch_x = x;
  if (fingerprint && id) {
    // The open choice is remembered by request id, not by row, so it shows only for the request it
    // was opened on.
    if (s.plan_choice_for != id) {
      if (kit::styled_button(ui, "win-install.plan.open", {x, y, 146, 36}, "Podpiši načrt", kit::ButtonStyle::Primary,
                             button_style, !busy)) {
        s.plan_choice_for = id;
        ui.repaint = true;
      }
      watch_x = x + 154;
    } else {
      float bx = x;
      for (std::size_t i = 0; i < wi::media_choices.size(); ++i) {
        const auto& m = wi::media_choices[i];
        if (kit::styled_button(ui, "win-install.plan." + std::string(m.value), {bx, y, 108, 36}, m.label,
                               i == 0 ? kit::ButtonStyle::Primary : kit::ButtonStyle::Normal, cell_button_style, !busy))
          ask_plan(s, request, *id, *fingerprint, m.value);
        bx += 114;
      }
      if (kit::button(ui, "win-install.plan.cancel", {bx, y, 92, 36}, "Prekliči", cell_button_style)) {
        s.plan_choice_for.reset();
        ui.repaint = true;
      }
      watch_x = bx + 100;
    }
  }
  // The button is drawn even for a request without an id, but its click then does nothing, as
  // there is no request to watch.
  if (watchable) {
    if (kit::styled_button(ui, "win-install.screen.open", {watch_x, y, 152, 36}, "Zaslon v živo", kit::ButtonStyle::Normal,
                           button_style, true) &&
        id) {
      // The page tests the live state at the start of a frame, before this code runs, so the view
      // appears with the repaint asked for below.
      wi::open_live_screen(s.live, *id);
      ui.repaint = true;
    }
  }
  return fingerprint.has_value() || watchable;
}

}  // namespace

void draw_request_detail(PageState& s, kit::Ui& ui, const gfx::Rect& body, const api::Client& client, bool can_manage) {
  static constexpr kit::ColumnSpec columns[] = {
      {"Stranka in lokacija", 1.4f, 0, 160}, {"Računalnik", 1.0f, 0, 120}, {"Stanje", 1.0f, 0, 140}, {"", 0, 144, 144}};
  const std::optional<std::size_t> before = s.requests_table.selected;
  // Reserves 310 below the table when the selected request has disks and 145 otherwise: a body 600
  // high gives 290 or 455. This uses the selection from before the table handles clicks, so after
  // a change the height is right only in the next frame, which the repaint below brings.
  const float table_h = std::max(body.h - (has_disks(s.requests, before) ? 310.0f : 145.0f), 72.0f);
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& cell) {
    draw_progress(s.requests, u, row, column, cell, s.requests_table);
  };
  kit::table(ui, "win-install.rows", s.requests_table, {body.x, body.y, body.w, table_h}, columns, s.requests.size(),
             painter);
  // Covers both ways to select, the row and its button. The disk table's state and the open image
  // choice belong to the previous request and must not carry over.
  if (s.requests_table.selected != before) {
    s.disks_table = kit::TableState{};
    s.plan_choice_for.reset();
    ui.repaint = true;
  }
  const std::optional<std::size_t> selected = s.requests_table.selected;
  if (!selected || *selected >= s.requests.size()) return;
  const json request = s.requests[*selected];  // a copy: an action below may not outlive the list

  const float header_top = body.y + table_h + 8;
  // The header is 58 high: a long inventory text from the computer stays clear of the actions below.
  (void)gfx::draw_bounded_paragraph(ui.renderer, wi::header_paragraph(request), body.x, header_top, body.w, 58,
                                    plain_style, ui.palette.text);
  const bool busy = s.action_rx.busy();
  const std::optional<std::string> id = wi::text_at(request, "id");
  const std::string status = wi::text_at(request, "status").value_or("");
  bool row_drawn = false;
  if (can_manage) {
    const float y = header_top + 62;
    // Shared by review and reject, which differ only in the last word of the path. The code box is
    // cleared first, so a code from an earlier action does not stay on the page beside the new
    // one. A request without an id ignores the click.
    auto action = [&](std::string_view widget, const gfx::Rect& rect, std::string_view label, kit::ButtonStyle style,
                      std::string_view word) {
      if (kit::styled_button(ui, widget, rect, label, style, button_style, !busy) && id) {
        s.code.reset();
        start_action(s, ui, client, wi::request_path(*id, word), std::nullopt);
      }
    };
    // The status alone picks the buttons. Any status other than these three leaves row_drawn
    // false, and the disk area moves up into the free space.
    if (status == "pending") {
      action("win-install.review", {body.x, y, 186, 36}, is_true(request, "pxe") ? "Odobri napravo" : "Označi kot pregledano",
             kit::ButtonStyle::Primary, "review");
      action("win-install.reject", {body.x + 194, y, 152, 36}, "Zavrni zahtevo", kit::ButtonStyle::Normal, "reject");
      row_drawn = true;
    } else if (status == "prepared") {
      action("win-install.reject", {body.x, y, 152, 36}, "Prekliči zahtevo", kit::ButtonStyle::Normal, "reject");
      row_drawn = true;
    } else if (status == "reviewed") {
      row_drawn = draw_plan_controls(s, ui, request, body.x, y, busy);
    }
  }
  // With a row of actions the disks start at 62 + 36 + 8 = 106 below the header's top; without one
  // they start at 60, just under the header's 58.
  const float disk_top = header_top + (row_drawn ? 106 : 60);
  // The disks are shown in any status and without the permission too, but choosing one needs the
  // permission, a free action slot and a reviewed request.
  draw_disk_area(s, ui, request, body.x, body.w, disk_top, body.y + body.h, can_manage && !busy && status == "reviewed");
}

}  // namespace vv::installations
