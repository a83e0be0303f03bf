/*
 * Draws the selected ticket with its action buttons, conversation and reply box, and runs the
 * requests behind them. Each draw first reacts to a changed selection, then takes finished
 * replies, and only then lays out from top to bottom, so the drawing uses the newest data.
 * Requests run on workers through two slots in TicketPaneState, one for loading and one for
 * changes; a finished change triggers a fresh load and asks for the list to be reloaded. Action
 * and priority buttons and the reply box share the change slot, so they are disabled while it is
 * busy.
 */
#include "admin/tickets_pane.h"

#include <algorithm>

#include "base/json_fields.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "records/user.h"
#include "pages/page_clip.h"
#include "pages/page_table.h"
#include "present/white_space.h"
#include "pages/request_workers.h"
#include "admin/ticket_rules.h"

namespace vv::admin {
namespace {

// Shared by the three calls below. An id that cannot be placed in the path returns its error
// before any request is sent; a null body stands for a request without one.
api::ApiResult ticket_request(api::Client client, const char* pattern, const std::string& id, const char* method,
                              const nlohmann::json* body) {
  const Result<std::string> path = pages::id_path(pattern, id);
  if (!path) return path.error();
  api::ApiResult r = api::request(client, method, path.value(), body);
  client.reset();
  return r;
}

void start_change(kit::Ui& ui, TicketPaneState& t, const api::Client& client, HWND window, const std::string& id,
                  nlohmann::json body, bool comment) {
  t.ticket_change.drop();  // a running change's result is dropped
  // The lambda owns copies of the client and id and the moved body, since it runs after this
  // function has returned. It is mutable so that it can move them on into the request.
  const Status started = start_request(t.ticket_change, window, [client, id, body = std::move(body), comment]() mutable {
    return comment ? post_ticket_comment(std::move(client), id, std::move(body))
                   : update_ticket(std::move(client), id, std::move(body));
  });
  if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
}

// The height of the text wrapped at `width`, as draw_paragraph lays it out.
float wrapped_height(gfx::Renderer& r, std::string_view text, const gfx::TextStyle& style, float width) {
  // The height limit of 1e6 is far beyond any real comment, so the metrics report the full wrapped
  // height. A failed layout counts as 0, which leaves that comment only its fixed 28 units.
  const auto layout = gfx::text_layout(r, text, style, width, 1e6f, gfx::align_left, true);
  DWRITE_TEXT_METRICS metrics{};
  if (!layout || FAILED(layout->GetMetrics(&metrics))) return 0;
  return metrics.height;
}

}  // namespace

api::ApiResult fetch_ticket(api::Client client, std::string id) {
  return ticket_request(std::move(client), "/api/tickets/{id}", id, "GET", nullptr);
}
api::ApiResult update_ticket(api::Client client, std::string id, nlohmann::json body) {
  return ticket_request(std::move(client), "/api/tickets/{id}", id, "PUT", &body);
}
api::ApiResult post_ticket_comment(api::Client client, std::string id, nlohmann::json body) {
  return ticket_request(std::move(client), "/api/tickets/{id}/comments", id, "POST", &body);
}

ButtonRowResult draw_button_row(kit::Ui& ui, std::string_view prefix,
                                const std::vector<std::pair<std::string_view, bool>>& items, float x, float y,
                                float width, kit::ButtonStyle style, float extra, const gfx::TextStyle& text) {
  ButtonRowResult out;
  float bx = x, by = y;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const float w = gfx::measure_text_width(ui.renderer, items[i].first, text) + extra;
    // Wraps when the button would pass the right edge, except at the row's start: a button wider
    // than the row stays there instead of leaving an empty row above. With x 0, width 200 and
    // buttons 90 wide, the second ends at 186 and the third, which would end at 282, moves down
    // 32.
    if (bx + w > x + width && bx > x) {
      bx = x;
      by += 32;
    }
    // styled_button stands before the clicked test so that the buttons after a clicked one are
    // still drawn; with the operands swapped they would vanish for that frame. The first click
    // wins.
    if (kit::styled_button(ui, std::string(prefix) + "." + std::to_string(i), gfx::Rect{bx, by, w, 26}, items[i].first,
                      style, text, items[i].second) && !out.clicked) {
      out.clicked = true;
      out.index = i;
    }
    bx += w + 6;
  }
  out.next_y = by + 32;
  return out;
}

std::optional<nlohmann::json> draw_tickets_page(kit::Ui& ui, TicketPaneState& t, const api::Client& client,
                                                const nlohmann::json& user, HWND window, const gfx::Rect& pane,
                                                const nlohmann::json& selected_row) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float x = pane.x, y = pane.y, width = pane.w, height = pane.h;
  const std::string selected = json_field_text(selected_row, "id");
  // Dropping the earlier fetch first keeps a late reply for the previous ticket from filling the
  // detail of the current one. The id is copied for the worker, as t.ticket_id may change while it
  // runs.
  const auto load = [&] {
    t.ticket_fetch.drop();
    const Status started = start_request(t.ticket_fetch, window, [client, id = t.ticket_id]() mutable {
      return fetch_ticket(std::move(client), id);
    });
    if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
  };
  // Has to precede the take() calls below, or a finished reply for the old ticket would be stored
  // under the new one. Clearing kept_reply also stops a refused answer to the old ticket from
  // reappearing in the new ticket's reply box.
  if (selected != t.ticket_id) {
    t.ticket_id = selected;
    t.ticket_detail.reset();
    t.reply_text.clear();
    t.kept_reply.clear();
    load();
  }
  if (std::optional<api::ApiResult> reply = t.ticket_fetch.take()) {
    if (*reply) t.ticket_detail = std::move(*reply).value();
    else t.ticket_detail.reset();
  }
  if (std::optional<api::ApiResult> reply = t.ticket_change.take()) {
    // The sent text returns only to a blank reply box, so anything typed since the click is not
    // overwritten. kept_reply is empty after status and priority changes made on their own, and
    // then there is nothing to restore.
    if (!*reply) {
      // The technician's text comes back, and the failure is said.
      if (!t.kept_reply.empty() && present::trim_white(t.reply_text).empty()) t.reply_text = t.kept_reply;
      kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    }
    t.kept_reply.clear();
    // Done after a failed change as well, so that the list and the detail show what the server
    // holds now.
    t.ticket_list_reload_due = true;
    load();
  }
  // Until the detail arrives, or when its fetch failed, the list row stands in. The reference
  // points into t.ticket_detail or selected_row, so the detail must not be reset or replaced in
  // the drawing below.
  const nlohmann::json& ticket = t.ticket_detail && t.ticket_detail->is_object() &&
                                         t.ticket_detail->contains("ticket") && (*t.ticket_detail)["ticket"].is_object()
                                     ? (*t.ticket_detail)["ticket"]
                                     : selected_row;
  // Static because the reference below may bind to it for the rest of the function.
  static const nlohmann::json no_comments = nlohmann::json::array();
  const nlohmann::json& comments = t.ticket_detail && t.ticket_detail->is_object() &&
                                           t.ticket_detail->contains("comments") &&
                                           (*t.ticket_detail)["comments"].is_array()
                                       ? (*t.ticket_detail)["comments"]
                                       : no_comments;
  const bool editable = records::has_permission(user, "tickets.edit");
  const float tx = x + 16, tw = width - 32;
  float line = y + 14;
  line += gfx::draw_paragraph(r, json_field_text(ticket, "code") + " · " + json_field_text(ticket, "title"), tx, line, tw,
                              gfx::TextStyle{16, 600, 0}, pal.text, 0) + 4;
  line += gfx::draw_paragraph(r, ticket_meta_line(ticket), tx, line, tw, gfx::TextStyle{12, 400, 0}, pal.text_muted, 0);
  const std::string people = ticket_people_line(ticket);
  if (!people.empty())
    line += gfx::draw_paragraph(r, people, tx, line, tw, gfx::TextStyle{12, 400, 0}, pal.text_muted, 0);
  line += 10;
  std::optional<nlohmann::json> open_device;
  const std::string id = json_field_text(ticket, "id");
  if (editable) {
    // A change under way would be replaced, its outcome and a refused answer's text lost.
    const bool idle = !t.ticket_change.busy();
    // Only items with a body start a request, so the computer button, which has none, stays usable
    // while a change runs.
    const auto items = ticket_action_items(ticket);
    std::vector<std::pair<std::string_view, bool>> row;
    for (std::size_t i = 0; i < items.size(); ++i)
      row.emplace_back(items[i].label, items[i].enabled && (idle || !ticket_action_body(i)));
    const ButtonRowResult actions =
        draw_button_row(ui, "tk.act", row, tx, line, tw, kit::ButtonStyle::Normal, 20, gfx::TextStyle{12.5f, 600, 0});
    line = actions.next_y;
    gfx::draw_text(r, "Prednost:", gfx::Rect{tx, line + 4, 70, 20}, gfx::TextStyle{12, 400, 0}, pal.text_muted,
                   gfx::align_left);
    std::vector<std::pair<std::string_view, bool>> priorities;
    for (std::string_view p : ticket_priority_labels) priorities.emplace_back(p, idle);
    // Starts after the 16 margin and the 70 wide label; 102 is those 86 plus the right margin of
    // 16, so this row wraps at the same edge as the one above.
    const ButtonRowResult prio = draw_button_row(ui, "tk.pri", priorities, x + 86, line, width - 102,
                                                 kit::ButtonStyle::Subtle, 16, gfx::TextStyle{12.5f, 400, 0});
    line = prio.next_y;
    // "Računalnik" needs only the ticket's computer, not the ticket's id.
    if (actions.clicked) {
      // Items 0 to 4 yield a body and need the ticket's id; index 5 falls through to the device
      // branch, which only hands a row to the caller.
      if (std::optional<nlohmann::json> body = ticket_action_body(actions.index)) {
        if (!id.empty()) start_change(ui, t, client, window, id, std::move(*body), false);
      } else if (actions.index == 5) {
        open_device = ticket_device_row(ticket);
      }
    }
    if (prio.clicked && !id.empty())
      if (std::optional<nlohmann::json> body = ticket_priority_body(prio.index))
        start_change(ui, t, client, window, id, std::move(*body), false);
  }
  const std::string description = json_field_text(ticket, "description");
  if (!description.empty())
    line += gfx::draw_paragraph(r, description, tx, line, tw, gfx::TextStyle{13, 400, 0}, pal.text, 0) + 8;

  // The conversation, newest at the bottom.
  const float bottom = y + height;
  // The editor keeps the lowest 130 for the reply box and its buttons, plus a gap of 8. With
  // bottom at 700 the conversation ends at 562; if the text above already reaches 600, max gives
  // 600, the area's height is 0 and no comments are drawn.
  const float area_bottom = std::max(line, (editable ? bottom - 130 : bottom) - 8);
  const gfx::Rect area{x, line, width, area_bottom - line};
  // Measured at the width they are drawn at, so the newest really ends at the bottom.
  float total = 0;
  // Holds one entry per comment in the same order, since the drawing loop reads it by index. The
  // 28 added to each is the 18 high header line plus a gap of 10.
  std::vector<float> heights;
  for (const nlohmann::json& c : comments) {
    const std::string text = json_field_text(c, "text");
    const float h = text.empty() ? 0 : wrapped_height(r, text, gfx::TextStyle{13, 400, 0}, tw);
    heights.push_back(h);
    total += h + 28;
  }
  if (area.h > 0) {
    gfx::push_clip(r, area);
    // When the comments do not fit, drawing starts above the area and the clip hides the oldest. A
    // total of 260 in an area of 200 starts 60 above its top; a shorter conversation starts at the
    // top.
    float cy = total > area.h ? area_bottom - total : line;
    for (std::size_t i = 0; i < comments.size(); ++i) {
      const nlohmann::json& c = comments[i];
      // The type is tested before get<bool>, which throws for a value that is not a boolean.
      const bool customer = c.is_object() && c.contains("fromCustomer") && c["fromCustomer"].is_boolean() &&
                            c["fromCustomer"].get<bool>();
      gfx::draw_text(r, ticket_comment_header(c), gfx::Rect{tx, cy, tw, 18}, gfx::TextStyle{11.5f, 400, 0},
                     customer ? pal.accent_text : pal.text_muted, gfx::align_left);
      gfx::draw_paragraph(r, json_field_text(c, "text"), tx, cy + 18, tw, gfx::TextStyle{13, 400, 0}, pal.text, 0);
      cy += heights[i] + 28;
    }
    gfx::pop_clip(r);
  }
  if (editable) {
    kit::text_area(ui, "tk.reply", gfx::Rect{tx, bottom - 130, tw, 64}, t.reply_text);
    const std::string trimmed = present::trim_white(t.reply_text);
    // Both send buttons wait for text other than white space, for the running change to end and
    // for a ticket with an id.
    const bool can_send = !trimmed.empty() && !t.ticket_change.busy() && !id.empty();
    const gfx::TextStyle label{13, 600, 0};
    const float answer_w = gfx::measure_text_width(r, "Odgovori stranki", label) + 32;
    const float note_w = gfx::measure_text_width(r, "Interna opomba", label) + 32;
    // Laid out from the right edge: with x + width at 600 and widths of 150 and 130, the answer
    // button starts at 434 and the note button at 296.
    const gfx::Rect answer{x + width - 16 - answer_w, bottom - 58, answer_w, 34};
    const gfx::Rect note{answer.x - 8 - note_w, bottom - 58, note_w, 34};
    const bool to_customer =
        kit::styled_button(ui, "tk.answer", answer, "Odgovori stranki", kit::ButtonStyle::Primary, label, can_send);
    const bool internal = kit::styled_button(ui, "tk.note", note, "Interna opomba", kit::ButtonStyle::Normal, label, can_send);
    if (to_customer || internal) {
      // The copy and the request body are both taken before the box is cleared, since clearing
      // first would send an empty comment. Should both buttons report a click, the comment goes
      // out as an answer, not as an internal note.
      t.kept_reply = t.reply_text;
      start_change(ui, t, client, window, id, ticket_comment_body(t.reply_text, internal && !to_customer), true);
      t.reply_text.clear();
    }
  }
  // Empty unless the computer button was clicked in this draw and the ticket has a text deviceId;
  // opening the computer is left to the caller.
  return open_device;
}

}  // namespace vv::admin
