/*
 * Draws the camera page and carries its requests forward each time it is drawn. The customers are
 * asked for once; replies that have arrived are taken before the left column is drawn from them,
 * filtered by the search text. A click on a row is only noted while drawing and acted on
 * afterwards. The own entry opens the start address directly, while a customer first needs a login
 * link from the server, which is checked before it is opened. TessolPageState keeps the requests,
 * selection, scroll and message between frames, and the right-hand area shows the browser window
 * or a hint.
 */
#include "admin/tessol_page.h"

#include <algorithm>
#include <cmath>

#include "base/unicode_case.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "pages/request_workers.h"
#include "admin/tessol_rules.h"

namespace vv::admin {
namespace {

// The left and top edges count, the right and bottom ones do not, so two rectangles that touch
// never both contain the pointer.
bool inside(const gfx::Rect& r, float x, float y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// Takes a whole code point, not a byte, so "šola" gives "Š" although that letter is two bytes long
// in UTF-8.
std::string first_upper(std::string_view title) {
  if (title.empty()) return "?";
  std::size_t len = 1;
  const char32_t cp = utf8_code_point(title, 0, len);
  std::string out;
  append_upper(out, cp);
  return out;
}

// Falls back to 96, the Windows DPI at 100 % scale, without a window or when GetDpiForWindow
// returns 0 for an invalid one.
float window_dpi(HWND window) {
  const UINT dpi = window ? GetDpiForWindow(window) : 96;
  return static_cast<float>(dpi ? dpi : 96);
}

}  // namespace

api::ApiResult request_tessol_login(api::Client client, std::string customer_id) {
  const nlohmann::json body{{"customerId", std::move(customer_id)}};
  api::ApiResult r = api::request(client, "POST", "/api/tessol/login-token", body);
  client.reset();
  return r;
}

// Gives either a link or a message, never both. A reply that succeeds but has no "url" text, or
// one that checked_tessol_link refuses, ends in the general message.
TessolLinkOutcome tessol_link_outcome(const api::ApiResult& reply, std::string_view portal_start) {
  if (!reply) {
    if (reply.error().status == 503) return {std::nullopt, "Kamere (Tessol) še niso vklopljene na strežniku."};
    return {std::nullopt, reply.error().message};
  }
  const nlohmann::json& v = reply.value();
  // contains must come before the lookup: operator[] on a constant JSON object is undefined for a
  // missing key.
  if (v.is_object() && v.contains("url") && v["url"].is_string())
    if (std::optional<std::string> url = checked_tessol_link(v["url"].get<std::string>(), portal_start))
      return {std::move(url), {}};
  return {std::nullopt, "Strežnik ni vrnil veljavne povezave."};
}

void draw_tessol_page(kit::Ui& ui, TessolPageState& t, const api::Client& client, HWND window,
                      const gfx::Rect& page, bool place_window) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float X = page.x, Y = page.y, PW = page.w, PH = page.h;
  // 40 % of the page, at most 280: a page 600 wide gives 240, one 1000 wide gives 280.
  const float LW = std::min(0.4f * PW, 280.0f);
  if (!t.customers_requested) {
    // Set before the start, so a request that fails is not started again on every frame.
    t.customers_requested = true;
    if (const Status s = start_request(t.customers_reply, window,
                                       [client]() mutable { return pages::fetch_customers_thread(std::move(client)); });
        !s)
      t.message = s.error().message;
  }
  if (std::optional<api::ApiResult> reply = t.customers_reply.take()) {
    if (*reply) t.customers = tessol_customer_list(reply->value());
    else t.message = reply->error().message;
  }
  if (std::optional<api::ApiResult> reply = t.login_reply.take()) {
    TessolLinkOutcome outcome = tessol_link_outcome(*reply, tessol_start_address());
    if (outcome.url) open_tessol_window(t.host, t.webview_failed, t.message, window, *outcome.url);
    else t.message = std::move(outcome.message);
  }

  // Left column.
  gfx::draw_text(r, "Kamere", gfx::Rect{X + 16, Y + 16, LW, 34}, gfx::TextStyle{24, 700, 1}, pal.text,
                 gfx::align_left);
  kit::text_input(ui, "cam.q", gfx::Rect{X + 16, Y + 58, LW - 8, 32}, t.search, "Išči stranko …", false, 10,
                  gfx::TextStyle{13, 400, 0});
  // Lower-cased once here; the own entry and the customer filter are both matched against this
  // text.
  const std::string query = unicode_lower(t.search);
  std::vector<TessolCustomerRow> entries;
  if (own_cameras_match(query)) entries.push_back({own_cameras_id, own_cameras_title, own_cameras_subtitle});
  TessolCustomerFilter filter{query};
  while (std::optional<TessolCustomerRow> row = next_tessol_customer_row(filter, t.customers)) entries.push_back(*row);
  const gfx::Rect list{X + 16, Y + 100, LW - 8, std::max(0.0f, PH - 100 - 8)};
  if (inside(list, ui.input.pointer_x, ui.input.pointer_y) && ui.input.wheel_y != 0)
    t.scroll -= 80 * ui.input.wheel_y;
  // Clamped on every frame because a search can shorten the list under an old scroll position. Ten
  // entries take 520, so a list 300 high scrolls to 220 at most, and one with few entries returns
  // to 0.
  t.scroll = std::clamp(t.scroll, 0.0f, std::max(0.0f, 52.0f * static_cast<float>(entries.size()) - list.h));
  gfx::push_clip(r, list);
  const TessolCustomerRow* chosen = nullptr;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Each entry is 48 high with a gap of 4, hence the step of 52 here, in the scroll limit and in
    // the status line's position.
    const gfx::Rect e{list.x, list.y - t.scroll + 52.0f * static_cast<float>(i), list.w, 48};
    if (e.y + e.h <= list.y || e.y >= list.y + list.h) continue;  // wholly outside
    const bool selected = t.selected == entries[i].id;
    // The clip cuts only the drawing. Without the second test, the hidden part of a half-visible
    // row would still react to the pointer outside the list.
    const bool hover = inside(e, ui.input.pointer_x, ui.input.pointer_y) && inside(list, ui.input.pointer_x, ui.input.pointer_y);
    gfx::fill_rounded_rect(r, e, 10, selected ? pal.surface_raised : hover ? pal.control : pal.surface);
    if (selected) gfx::stroke_rounded_rect(r, gfx::Rect{e.x + 0.5f, e.y + 0.5f, e.w - 1, 47}, 9.5f, pal.accent);
    gfx::fill_rounded_rect(r, gfx::Rect{e.x + 10, e.y + 10, 28, 28}, 14, pal.accent);
    gfx::draw_text(r, first_upper(entries[i].title), gfx::Rect{e.x + 10, e.y, 28, 48}, gfx::TextStyle{13, 600, 0},
                   pal.on_accent, gfx::align_center);
    gfx::draw_text(r, entries[i].title, gfx::Rect{e.x + 46, e.y + 7, LW - 62, 18}, gfx::TextStyle{13, 600, 0},
                   pal.text, gfx::align_left);
    if (!entries[i].subtitle.empty())
      gfx::draw_text(r, entries[i].subtitle, gfx::Rect{e.x + 46, e.y + 25, LW - 62, 16}, gfx::TextStyle{11, 400, 0},
                     pal.text_muted, gfx::align_left);
    // Ignored while a login link is awaited, so the selection cannot move to another row before
    // the reply opens its link.
    if (ui.input.released && hover && !t.login_reply.busy()) chosen = &entries[i];
  }
  gfx::pop_clip(r);
  // Under the last entry, so the own entry never hides it.
  std::string status;
  // Needs an empty search, so a query that merely finds no customer does not claim there are none.
  if (t.customers_reply.busy()) status = "Nalagam stranke …";
  else if (query.empty() && entries.size() == 1 && entries[0].id == own_cameras_id) status = "Ni strank.";
  if (!status.empty())
    gfx::draw_text(r, status, gfx::Rect{X + 16, list.y + 52.0f * static_cast<float>(entries.size()) - t.scroll, LW, 24},
                   gfx::TextStyle{13, 400, 0}, pal.text_muted, gfx::align_left);
  if (chosen) {
    t.selected = chosen->id;
    // Cleared before acting, because opening the window or failing to start the request may write
    // a new message.
    t.message.clear();
    if (chosen->id == own_cameras_id) {
      open_tessol_window(t.host, t.webview_failed, t.message, window, tessol_start_address());
    } else if (const Status s = start_request(t.login_reply, window, [client, id = chosen->id]() mutable {
                 return request_tessol_login(std::move(client), id);
               });
               !s) {
      t.message = s.error().message;
    }
  }

  // Right-hand area.
  const float RX = X + LW + 24, RW = PW - LW - 36;
  // The message bar is 34 high with a gap of 10 below. On a page 600 high the area shrinks from
  // 576 to 532 and its bottom edge stays where it was.
  float bar = 0;
  if (!t.message.empty()) {
    gfx::fill_rounded_rect(r, gfx::Rect{RX, Y + 12, RW, 34}, 8, pal.surface_raised);
    gfx::draw_text(r, t.message, gfx::Rect{RX + 12, Y + 12, RW - 24, 34}, gfx::TextStyle{13, 400, 0}, pal.text,
                   gfx::align_left);
    bar = 44;
  }
  const gfx::Rect area{RX, Y + 12 + bar, RW, PH - 24 - bar};
  // State 2 means there is no browser window to place, so the area is filled with the hint or the
  // waiting text instead.
  if (t.host.state == 2 || !t.selected) {
    gfx::fill_rounded_rect(r, area, 12, pal.surface);
    gfx::stroke_rounded_rect(r, gfx::Rect{area.x + 0.5f, area.y + 0.5f, area.w - 1, area.h - 1}, 11.5f, pal.border);
    gfx::draw_text(r,
                   t.login_reply.busy() ? "Odpiram kamere …"
                                        : "Izberite »Moje kamere« ali stranko na levi. Kamere se prikažejo tukaj, brez "
                                          "brskalnika.",
                   gfx::Rect{area.x, area.y + area.h / 2 - 12, area.w, 24}, gfx::TextStyle{14, 400, 0}, pal.text_muted,
                   gfx::align_center);
  } else if (place_window) {
    // The browser is a window of its own and does not move with the drawing, so it is placed again
    // on each such frame, also when the message bar shifts the area.
    place_tessol_window(t.host, area, window_dpi(window));
  }
}

}  // namespace vv::admin
