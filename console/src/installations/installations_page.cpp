// The installations page's frame: hub edge, permission, live view, the three
// replies, the list refresh, the code box, the header, the notice line and
// the body (the new-request form or the requests with the selected one).
#include "installations/installations_page.h"

#include <algorithm>
#include <utility>

#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/dialog.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "installations/page_parts.h"
#include "windows_installations/installation_texts.h"
#include "windows_installations/live_screen.h"
#include "windows_installations/workers.h"

namespace vv::installations {
namespace {

namespace wi = windows_installations;
using nlohmann::json;
using wi::Clock;

constexpr float title_row = 38;
constexpr float code_box_top = 44;
constexpr float code_box_height = 41;
constexpr float notice_height = 34;

// An error only replaces the notice: the form, its reference text and the code box stay as they
// were, so the user can try again. A success works through the outcome's optional parts, then
// overwrites the notice even when the new one is empty.
void take_action_reply(PageState& s, Clock::time_point now) {
  std::optional<api::ApiResult> reply = s.action_rx.take();
  if (!reply) return;
  if (!*reply) {
    s.notice = reply->error().message;
    return;
  }
  // The action may have changed the list. This runs before list_read_due is asked in the same
  // frame, so the flag already counts there.
  s.reload = true;
  wi::ReplyOutcome out = wi::action_reply_outcome(reply->value());
  // `now` starts the code's lifetime, which draw_installations_page measures against
  // code_box_life.
  if (out.code) s.code = wi::CodeBox{std::move(*out.code), std::move(out.caption), now};
  if (out.close_form) {
    s.sites.reset();
    s.reference.clear();
  }
  if (out.clear_plan_choice) s.plan_choice_for.reset();
  if (out.open_live) wi::open_live_screen(s.live, std::move(*out.open_live));
  s.notice = std::move(out.notice);
}

// A filled s.sites is what opens the new-request form. An empty list or a reply that is not an
// array therefore leaves it unset and shows a notice instead of an empty form.
void take_sites_reply(PageState& s) {
  std::optional<api::ApiResult> reply = s.sites_rx.take();
  if (!reply) return;
  if (!*reply) {
    s.notice = reply->error().message;
    return;
  }
  const json& list = reply->value();
  if (list.is_array() && !list.empty()) {
    s.sites = std::vector<json>(list.begin(), list.end());
    // The selection is an index into the previous list and would point at another site in this
    // one.
    s.sites_table = kit::TableState{};
  } else {
    s.notice = "Najprej dodajte lokacijo v razdelku Omrežje.";
  }
}

// The selected request's "id" (null when it has none); none without a selection.
std::optional<json> selected_request_id(const PageState& s) {
  // The index can lie past the end of the list, which counts as no selection.
  const std::optional<std::size_t> row = s.requests_table.selected;
  if (!row || *row >= s.requests.size()) return std::nullopt;
  const json& request = s.requests[*row];
  return request.is_object() && request.contains("id") ? request["id"] : json();
}

// The time is stamped for failed reads as well, and both an error and a reply that is not an array
// set list_failed; list_read_due gets both values. On either failure the old requests and their
// selection stay on the page.
void take_list_reply(PageState& s, Clock::time_point now) {
  std::optional<api::ApiResult> reply = s.list_rx.take();
  if (!reply) return;
  s.listed_at = now;
  s.list_failed = !(*reply && reply->value().is_array());
  if (!*reply) {
    s.notice = reply->error().message;
    return;
  }
  const json& list = reply->value();
  if (!list.is_array()) {
    s.notice = "Strežnik je vrnil neveljaven seznam zahtev.";
    return;
  }
  // The selection is an index, so its id must be read, and the selection carried over, while
  // s.requests still holds the old list. After the assignment below the same index may name a
  // different request.
  const std::optional<json> before = selected_request_id(s);
  s.requests_table.selected = wi::carried_selection(s.requests, s.requests_table.selected, list);
  s.requests.assign(list.begin(), list.end());
  // Another request in the selection: its disks start fresh and the image
  // choice closes, as after a click on another row.
  if (selected_request_id(s) != before) {
    s.disks_table = kit::TableState{};
    s.plan_choice_for.reset();
  }
}

// `reload` is cleared only once a read has started. If the start fails, the flag stays set and a
// later frame can try again.
void start_list(PageState& s, const api::Client& client, HWND window) {
  auto started = wi::start_list_requests(client, window);
  if (!started) {
    s.notice = started.error().message;
    return;
  }
  s.list_rx = std::move(started).value();
  s.reload = false;
}

// Needs s.code to be set. The buttons are laid out from the right edge and take 74 + 8 + 130 =
// 212, so the caption's width of w - 220 leaves a gap of 8. Closing comes last because it destroys
// the code that the lines above read.
void draw_code_box(PageState& s, kit::Ui& ui, const gfx::Rect& area) {
  const float y = area.y + code_box_top;
  gfx::draw_text(ui.renderer, s.code->caption, {area.x, y, std::max(area.w - 220, 0.0f), 36}, plain_style,
                 ui.palette.text, gfx::align_left);
  const float right = area.x + area.w;
  if (kit::styled_button(ui, "win-install.copy", {right - 74 - 8 - 130, y, 130, 36}, "Kopiraj kodo",
                         kit::ButtonStyle::Normal, button_style, true)) {
    // A code is a key: kept out of clipboard history and the cloud clipboard.
    s.notice = kit::clipboard_write_secret(ui.renderer.window, s.code->code)
                   ? "Koda je kopirana. Vnesite jo v zagonskem okolju VelostranDeploy."
                   : "Kopiranje ni uspelo. Poskusite znova.";
  }
  if (kit::styled_button(ui, "win-install.close-code", {right - 74, y, 74, 36}, "Zapri", kit::ButtonStyle::Normal,
                         button_style, true)) {
    s.code.reset();
    ui.repaint = true;
  }
}

void draw_form(PageState& s, kit::Ui& ui, const gfx::Rect& body, const api::Client& client) {
  // The input edits s.search in place, so a copy is needed to notice a change. New text renumbers
  // the filtered rows, and a kept selection would silently move to another site.
  const std::string before = s.search;
  kit::text_input(ui, "win-install.search", {body.x, body.y, body.w, 36}, s.search, "Poišči stranko ali lokacijo …",
                  false, 0, plain_style);
  if (s.search != before) {
    s.sites_table.selected.reset();
    s.sites_table.scroll_y = 0;
    s.sites_table.scroll_x = 0;
  }
  // Maps a table row to an index in s.sites. With `shown` holding 2 and 5, row 1 of the table is
  // site 5; the painter and the selection below both go through it.
  const std::vector<std::size_t> shown = wi::shown_sites(*s.sites, s.search);
  const float table_top = body.y + 43;
  // The 160 leaves room for what surrounds the table: 43 above it, then 8 + 66 + 36 for the label,
  // input and buttons, 153 in all. A body 300 high gives a table of 140, one of 200 is raised to
  // 50, and one of 500 is held at 220.
  const float table_h = std::clamp(body.h - 160, 50.0f, 220.0f);
  static constexpr kit::ColumnSpec columns[] = {{"Stranka in lokacija", 1, 0, 200}};
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t, const gfx::Rect& cell) {
    if (row >= shown.size()) return;
    gfx::draw_text(u.renderer, wi::site_label((*s.sites)[shown[row]]), cell, plain_style, u.palette.text, gfx::align_left);
  };
  kit::table(ui, "win-install.sites", s.sites_table, {body.x, table_top, body.w, table_h}, columns, shown.size(), painter);
  const json* site = nullptr;
  if (s.sites_table.selected && *s.sites_table.selected < shown.size()) site = &(*s.sites)[shown[*s.sites_table.selected]];

  const float label_top = table_top + table_h + 8;
  gfx::draw_text(ui.renderer, "Številka servisnega naloga ali soglasja", {body.x, label_top, body.w, 22}, plain_style,
                 ui.palette.text, gfx::align_left);
  kit::text_input(ui, "win-install.reference", {body.x, label_top + 24, std::min(body.w, 480.0f), 34}, s.reference,
                  "Številka naloga ali soglasja …", false, 0, plain_style);
  const float buttons_top = label_top + 66;
  const bool busy = s.action_rx.busy();
  const std::optional<std::string> site_id = site ? wi::text_at(*site, "id") : std::nullopt;
  const std::optional<std::string> reference = wi::usable_reference(s.reference);
  // The enabled condition also guards the two dereferences below: they rely on a disabled button
  // reporting no click. Requiring a free action slot keeps a second click from starting another
  // creation while the first is under way.
  if (kit::styled_button(ui, "win-install.prepare", {body.x, buttons_top, 200, 36}, "Ustvari kodo za povezavo",
                         kit::ButtonStyle::Primary, button_style, site_id && reference && !busy)) {
    start_create(s, ui, client, json{{"siteId", *site_id}, {"authorizationReference", *reference}});
  }
  if (kit::styled_button(ui, "win-install.cancel", {body.x + 208, buttons_top, 100, 36}, "Prekliči",
                         kit::ButtonStyle::Normal, button_style, !busy)) {
    s.sites.reset();
    s.reference.clear();
    ui.repaint = true;
  }
}

// Called each frame while a question is pending, after the body is drawn, so a question set by the
// body appears in that same frame. A confirmation starts nothing if the action slot is busy by
// then.
void run_confirm(PageState& s, kit::Ui& ui, const api::Client& client) {
  if (!s.confirm) return;
  const kit::DialogOutcome outcome = kit::run_modal_dialog(ui, s.confirm->dialog);
  if (outcome == kit::dialog_open) return;
  // Moved out before the reset, because the path and body are still needed for the action below.
  wi::DangerConfirm done = std::move(*s.confirm);
  s.confirm.reset();
  ui.repaint = true;
  if (outcome == kit::dialog_confirmed && !s.action_rx.busy()) start_action(s, ui, client, std::move(done.path), std::move(done.body));
}

}  // namespace

// The reply is picked up by take_action_reply in a later frame. Callers check action_rx.busy()
// first, since storing a new receiver here replaces the one already in the slot.
void start_create(PageState& s, kit::Ui& ui, const api::Client& client, json body) {
  auto started = wi::start_create_request(client, std::move(body), ui.renderer.window);
  if (!started) {
    s.notice = started.error().message;
    return;
  }
  s.action_rx = std::move(started).value();
  ui.repaint = true;
}

// `body` is empty for the actions that consist of their path alone, such as review and reject;
// target and plan bring one.
void start_action(PageState& s, kit::Ui& ui, const api::Client& client, std::string path, std::optional<json> body) {
  auto started = wi::start_request_action(client, std::move(path), std::move(body), ui.renderer.window);
  if (!started) {
    s.notice = started.error().message;
    return;
  }
  s.action_rx = std::move(started).value();
  ui.repaint = true;
}

void draw_installations_page(PageState& s, kit::Ui& ui, const gfx::Rect& page, const api::Client& client, bool hub_live) {
  const Clock::time_point now = Clock::now();
  // Only the change from disconnected to connected asks for a reload. It is recorded ahead of the
  // live view's early return, so a reconnection during that view still refreshes the list once the
  // view is closed.
  if (hub_live && !s.hub_was_live) s.reload = true;
  s.hub_was_live = hub_live;
  const bool can_manage = api::has_permission(client, "network.manage");

  // The live view takes the whole page and returns before any reply is taken, so replies wait in
  // their slots until it closes. If the permission has gone, the view is closed and the normal
  // page follows in this frame.
  if (s.live.fetch != wi::LiveScreen::Fetch::Closed) {
    if (can_manage) {
      draw_live_view(s, ui, page, client);
      return;
    }
    wi::close_live_screen(s.live);
  }

  // Replies come before the decision to read the list: an action's reply may set `reload`, and a
  // list's reply updates listed_at and list_failed, all of which are passed to list_read_due.
  take_action_reply(s, now);
  take_sites_reply(s);
  take_list_reply(s, now);
  if (wi::list_read_due({s.list_rx.busy(), s.reload, s.listed_at, hub_live, s.list_failed, now}))
    start_list(s, client, ui.renderer.window);
  if (s.code && now - s.code->shown_at >= wi::code_box_life) s.code.reset();

  gfx::Renderer& r = ui.renderer;
  gfx::draw_text(r, "Namestitve", {page.x, page.y, std::max(page.w - 190, 0.0f), title_row}, gfx::TextStyle{23, 600, 0},
                 ui.palette.text, gfx::align_left);
  if (can_manage) {
    // The form opens from the sites reply, so the button stays off while that read runs, while the
    // form is open and while an action is pending.
    const bool enabled = !s.sites_rx.busy() && !s.sites && !s.action_rx.busy();
    if (kit::styled_button(ui, "win-install.new", {page.x + page.w - 174, page.y, 174, 38}, "+ Nova namestitev",
                           kit::ButtonStyle::Primary, button_style, enabled)) {
      s.notice.clear();
      s.search.clear();
      s.plan_choice_for.reset();
      auto started = wi::start_list_sites(client, ui.renderer.window);
      if (started) s.sites_rx = std::move(started).value();
      else s.notice = started.error().message;
    }
  }
  // Without a code the notice starts at 44 and the body at 78 below the page's top. The code box
  // pushes both down by 41, to 85 and 119.
  float y = page.y + code_box_top;
  if (s.code) {
    draw_code_box(s, ui, page);
    y += code_box_height;
  }
  const std::string notice = wi::notice_line(
      {s.notice, s.sites.has_value(), s.list_rx.busy(), s.requests.empty(), can_manage});
  // A server's long error stays in its line, clear of the body below.
  (void)gfx::draw_bounded_paragraph(r, notice, page.x, y, page.w, notice_height, plain_style, ui.palette.text_muted);
  y += notice_height;
  const gfx::Rect body{page.x, y, page.w, std::max(page.y + page.h - y, 0.0f)};
  if (can_manage && s.sites) draw_form(s, ui, body, client);
  else if (!s.requests.empty()) draw_request_detail(s, ui, body, client, can_manage);
  run_confirm(s, ui, client);
}

}  // namespace vv::installations
