// Sections: results and starters; header; site list; counters and key
// devices; toolbar; page scroll.
#include "network/network_page.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/json_fields.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "lan/site_records.h"
#include "lan/tool_texts.h"
#include "network/page_parts.h"
#include "network/page_workers.h"
#include "pages/page_clip.h"

namespace vv::network {
namespace {

using json = nlohmann::json;

constexpr float inset = 24;
// Each room below is its width plus a gap of 16: 230 + 16 and 320 + 16. They are written as
// numbers, so a changed width needs its room changed too.
constexpr float site_list_width = 230;
constexpr float site_list_room = 246;  // the list and its gap
constexpr float panel_room = 336;      // the side panel and its gap
constexpr float panel_width = 320;
constexpr float wheel_step = 60;
constexpr float min_badge = 160;
constexpr float zoom_step = 0.15f;

const gfx::TextStyle body_text{13, 400, 0};
const gfx::TextStyle small_muted{12, 400, 0};
const gfx::TextStyle heading_small{11, 700, 0};

// Looks for the one permission that enables the changing buttons. A missing or non-array list
// counts as no right. is_string() is asked first because get_ref throws on an element of another
// type.
bool has_manage(const api::Client& client) {
  const api::UserRecord user = api::current_user(client);
  const json* perms = json_field(user, "permissions");
  if (!perms || !perms->is_array()) return false;
  for (const json& p : *perms)
    if (p.is_string() && p.get_ref<const std::string&>() == "network.manage") return true;
  return false;
}

bool pointer_in(const kit::Ui& ui, const gfx::Rect& r) { return gfx::contains(r, ui.input.pointer_x, ui.input.pointer_y); }

// A wheel turn over the rectangle, used up: the number of notches.
float take_wheel(kit::Ui& ui, const gfx::Rect& r) {
  // When the pointer is elsewhere the turn stays in place for another area. Once taken it is 0, so
  // a second taker in the same frame gets nothing.
  if (ui.input.wheel_y == 0 || !pointer_in(ui, r)) return 0;
  return std::exchange(ui.input.wheel_y, 0.0f);
}

// ---- header ----

struct HeaderButton {
  // The id identifies the widget, but the action is chosen by the position in the vector, in the
  // switch of draw_header.
  const char* id;
  std::string label;
  bool enabled;
  bool primary;
};

// Returns the height used, which decides where the body starts: 90 with the buttons beside the
// title, 44 more for each row of buttons below it, and 16 more for a status line. The button
// rectangles are worked out before the badge is drawn, because the first one limits the badge's
// width.
float draw_header(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& content, const api::Client& client, HWND window,
                  bool manage, std::optional<NetPageRequest>& request) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const float x = content.x, y = content.y;
  gfx::fill_rounded_rect(r, {x, y, 56, 56}, 15, p.accent);
  gfx::draw_text(r, glyph_network, {x, y, 56, 56}, gfx::TextStyle{26, 400, 2}, 0xFFFFFFFF, gfx::align_center);
  const gfx::TextStyle title_style{30, 700, 1};
  const float title_w = gfx::measure_text_width(r, "Omrežje", title_style);
  gfx::draw_text(r, "Omrežje", {x + 72, y, title_w + 4, 40}, title_style, p.text, gfx::align_left);

  const json& site = selected_site(s);
  const bool has_site = site.is_object();
  const bool probe_online = has_site && json_field_flag(site, "probeOnline");
  const bool idle = !s.action_rx.busy();
  // The order is fixed by the switch below, which acts on the index, and the last entry gets the
  // wider padding. A button put in between means renumbering the cases.
  std::vector<HeaderButton> buttons{
      // A second request would drop the reply of the one under way.
      {"net.toggle", "Vklopi / izklopi", manage && has_site && idle, false},
      {"net.del", "Izbriši omrežje", manage && has_site, false},
      {"net.check", "Preveri ključne", manage && probe_online && idle, false},
      {"net.scan", idle ? "Preglej zdaj" : "Delam …", manage && probe_online && idle, false},
      {"net.quick", "+ Preglej omrežje računalnika …", manage, true},
  };
  const gfx::TextStyle button_text{13, 600, 0};
  std::vector<float> widths;
  float total = 0;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // Padding is 28, or 32 for the last button, with gaps of 8 between them. Five labels 100 wide
    // give 4 * 128 + 132 + 4 * 8 = 676.
    widths.push_back(gfx::measure_text_width(r, buttons[i].label, button_text) + (i + 1 == buttons.size() ? 32 : 28));
    total += widths.back() + (i ? 8 : 0);
  }
  // Room for the icon and its gap, the title, a badge of at least 220 and the buttons. With a
  // title of 120 and a total of 676 this is 1124, so a content width of 1100 puts the buttons
  // below.
  const bool one_row = 72 + title_w + 18 + 220 + 18 + total <= content.w;
  float header_h = 90;
  std::vector<gfx::Rect> rects;
  if (one_row) {
    float bx = content.x + content.w - total;
    for (const float w : widths) {
      rects.push_back({bx, y + 4, w, 36});
      bx += w + 8;
    }
  } else {
    float bx = x, by = y + 90;
    header_h += 44;
    for (const float w : widths) {
      // The first button of a row is not moved on, so one wider than the content leaves no empty
      // row above it. In a width of 400, buttons of 150 start at 0 and 158; the third would end at
      // 466 and opens the next row.
      if (bx > x && bx + w > x + content.w) {
        bx = x;
        by += 44;
        header_h += 44;
      }
      rects.push_back({bx, by, w, 36});
      bx += w + 8;
    }
  }
  if (has_site) {
    const std::string text =
        json_field_text(site, "name") + (probe_online ? " · bralnik " : " · bralnik ") +
        (json_field_string(site, "probeName") ? json_field_text(site, "probeName") : std::string("računalnik")) +
        (probe_online ? " je na zvezi, omrežje lahko pregledate" : " ni na zvezi, pregled ni mogoč");
    const gfx::TextStyle badge_text{12.5f, 600, 0};
    const float bx = x + 72 + title_w + 18;
    float w = gfx::measure_text_width(r, text, badge_text) + 40;
    // In one row the badge must end 18 before the first button. one_row has already reserved 220
    // for it, so the floor of 160 on the next line cannot push it into the buttons. With wrapped
    // buttons the width follows the text.
    if (one_row) w = std::min(w, rects.front().x - 18 - bx);
    w = std::max(w, min_badge);
    const std::uint32_t c = probe_online ? p.success : p.warning;
    const gfx::Rect badge{bx, y + 8, w, 28};
    gfx::fill_rounded_rect(r, badge, 14, kit::mul_alpha(c, 0.14f));
    kit::stroke_rounded(r, badge, 14, 1, kit::mul_alpha(c, 0.25f));
    kit::fill_ellipse(r, bx + 16, y + 22, 4.5f, 4.5f, c);
    gfx::draw_text(r, text, {bx + 28, y + 8, w - 36, 28}, badge_text, c, gfx::align_left);
  }
  // Below the buttons' row, so as wide as the content allows; cut at its box above the body.
  (void)gfx::draw_bounded_paragraph(
      r,
      "Skica omrežja stranke: usmerjevalnik, stikala, tiskalniki, NAS, kamere. Kliknite napravo, da "
      "vidite podrobnosti ali odprete njen spletni vmesnik. Samo s privolitvijo stranke; samo branje.",
      x + 72, y + 44, std::clamp(content.w - 72, 0.0f, 900.0f), 40, body_text, p.text_muted);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const HeaderButton& b = buttons[i];
    if (!kit::styled_button(ui, b.id, rects[i], b.label, b.primary ? kit::ButtonStyle::Primary : kit::ButtonStyle::Normal,
                            button_text, b.enabled))
      continue;
    const std::string site_id = json_field_text(site, "id");
    switch (i) {
      case 0:
        // One button serves both ways, and the site's enabled flag picks the way. Turning off has
        // a starter of its own, while turning on is a site request with a JSON body.
        if (json_field_flag(site, "enabled")) {
          start_site_disable(s, window, client, site_id);
          s.action_done_text = "Pregledovanje je izklopljeno.";
        } else {
          start_site_request(s, window, client, site_id, "enable", json{{"enabled", true}});
          s.action_done_text = "Pregledovanje je vklopljeno.";
        }
        break;
      case 1:
        // Deleting is passed to the caller with the site's id and name, and the quick scan is
        // passed on in the same way. The other cases start their work here.
        request = NetPageRequest{NetPageRequest::DeleteSite, site_id, json_field_text(site, "name"), {}, {}};
        break;
      case 2: start_site_request(s, window, client, site_id, "check", std::nullopt); break;
      case 3: start_site_request(s, window, client, site_id, "scan", std::nullopt); break;
      case 4: request = NetPageRequest{NetPageRequest::QuickScan, {}, {}, {}, {}}; break;
    }
  }
  // A leading '!' marks a failure: it is cut from the text and switches the colour from success to
  // danger. The test for empty must come first, since front() needs a character.
  if (!s.status.empty()) {
    gfx::draw_text(r, s.status.front() == '!' ? std::string_view(s.status).substr(1) : std::string_view(s.status),
                   {x, y + header_h - 8, content.w, 20}, body_text, s.status.front() == '!' ? p.danger : p.success,
                   gfx::align_left);
    header_h += 16;
  }
  return header_h;
}

// ---- site list ----

void draw_site_list(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& card, const api::Client& client, HWND window) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  kit::panel(ui, card, 14);
  gfx::draw_text(r, "LOKACIJE", {card.x + 18, card.y + 14, card.w - 36, 16}, heading_small, p.text_muted, gfx::align_left);
  if (s.sites.empty()) {
    gfx::draw_paragraph(r, "Še ni lokacij. Pritisnite »Preglej omrežje računalnika«.", card.x + 18, card.y + 42, 194,
                        small_muted, p.text_muted, 0);
  }
  // Taken before the rows are placed, so they move in the same frame. The offset stops at 0, the
  // top of the list.
  if (const float notches = take_wheel(ui, card)) s.sites_scroll = std::max(0.0f, s.sites_scroll - notches * wheel_step);
  const gfx::Rect inner{card.x, card.y + 36, card.w, std::max(card.h - 36, 0.0f)};
  // The pointer counts only inside the card, like the drawing; a row chosen by
  // its id (keyboard, screen reader, test script) counts wherever the pointer is.
  pages::PageClip clip(ui, inner);
  for (std::size_t i = 0; i < s.sites.size(); ++i) {
    const float ry = card.y + 36 + 56 * static_cast<float>(i) - s.sites_scroll;
    // Rows are 56 apart and 52 high, and those wholly outside are skipped before they take any
    // input. At an offset of 112, row 1 ends 4 above the clip and is skipped, while row 2 starts
    // exactly at its top.
    if (ry + 52 < inner.y || ry > inner.y + inner.h) continue;
    const gfx::Rect row{card.x + 10, ry, 210, 52};
    const std::string id = "net.site" + std::to_string(i);
    const std::uint64_t wid = kit::widget_id(id);
    const bool clicked = kit::interact(ui, wid, row);
    if (i == s.selected_site) gfx::fill_rounded_rect(r, row, 10, p.accent_soft);
    else if (ui.hover == wid) gfx::fill_rounded_rect(r, row, 10, p.control);
    const json& site = s.sites[i];
    kit::fill_ellipse(r, row.x + 17, row.y + 17, 4.5f, 4.5f, json_field_flag(site, "probeOnline") ? p.success : p.text_muted);
    gfx::draw_text(r, json_field_text(site, "name"), {row.x + 30, row.y + 7, 170, 20}, gfx::TextStyle{13, 600, 0}, p.text,
                   gfx::align_left);
    const json* count = json_field(site, "deviceCount");
    gfx::draw_text(r, json_field_text(site, "customerName") + " · " + (count ? count->dump() : "null") + " naprav",
                   {row.x + 10, row.y + 27, 190, 18}, small_muted, p.text_muted, gfx::align_left);
    // Called after the last use of site, which refers into s.sites, so nothing that picking
    // changes can affect the row being drawn.
    if (clicked) pick_site(s, i, window, client);
  }
}

// ---- counters and key devices ----

float draw_counters(kit::Ui& ui, const NetworkPageState& s, float x, float y, float w) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  // A device whose online field is missing or not a boolean counts neither as online nor as
  // offline, so the two can add up to less than the total: 10 devices with 6 true and 1 false
  // leave 3 unknown. A key device counts as down on a plain false.
  std::size_t online = 0, offline = 0, key_down = 0;
  for (const json& d : s.devices) {
    const json* on = json_field(d, "online");
    if (!on || !on->is_boolean()) continue;
    if (on->get<bool>()) ++online;
    else {
      ++offline;
      if (json_field_flag(d, "isKey")) ++key_down;
    }
  }
  struct Counter {
    const char* label;
    std::string value;
    std::uint32_t colour;
  };
  const Counter counters[] = {
      {"Naprav", std::to_string(s.devices.size()), p.accent_text},
      {"Na zvezi", std::to_string(online), p.success},
      {"Ne odgovarja", std::to_string(offline), offline > 0 ? p.warning : p.text},
      {"Ključnih ne dela", std::to_string(key_down), key_down > 0 ? p.danger : p.success},
      {"Pregledano", lan::last_scan_text(selected_site(s)), p.text},
  };
  // Five cards share the width less four gaps of 10: a width of 640 gives cards of 120 that start
  // 130 apart. A width under 40 gives 0 instead of a negative size.
  const float cw = std::max((w - 40) / 5, 0.0f);
  for (std::size_t i = 0; i < 5; ++i) {
    const gfx::Rect card{x + (cw + 10) * static_cast<float>(i), y, cw, 70};
    kit::panel(ui, card, 14);
    gfx::draw_text(r, counters[i].label, {card.x + 14, card.y + 10, cw - 28, 18}, small_muted, p.text_muted, gfx::align_left);
    gfx::draw_text(r, counters[i].value, {card.x + 14, card.y + 30, cw - 28, 28}, gfx::TextStyle{19, 600, 0},
                   counters[i].colour, gfx::align_left);
  }
  // The cards' 70 and a gap of 12 before the next block.
  return 82;
}

// Decides whether a key device's card gets the button that opens its web page. Just these six
// ports count; a device with 8081 alone gets no button.
bool has_web_port(const json& device) {
  for (const std::int64_t port : lan::open_ports(device))
    if (port == 80 || port == 443 || port == 5000 || port == 5001 || port == 8080 || port == 8443) return true;
  return false;
}

// Returns the height used, which is 0 without key devices, so the toolbar moves up into the place.
// lan::next_key_device is asked for the next index from a given start, and the loop continues one
// past the last hit so that it moves on.
float draw_key_devices(kit::Ui& ui, NetworkPageState& s, float x, float y, float w, const api::Client& client,
                       HWND window) {
  if (!lan::next_key_device(s.devices, 0)) return 0;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  gfx::draw_text(r, "POMEMBNE NAPRAVE", {x, y, w, 16}, heading_small, p.text_muted, gfx::align_left);
  const gfx::Rect strip{x, y + 22, w, 150};
  // Input too: a card cut at the strip's right edge hides buttons that must take no click.
  const pages::PageClip clip(ui, strip);
  float cx = x;
  for (std::optional<std::size_t> i = lan::next_key_device(s.devices, 0); i; i = lan::next_key_device(s.devices, *i + 1)) {
    const json& d = s.devices[*i];
    const gfx::Rect card{cx, strip.y, 250, 146};
    cx += 262;
    // Cards start 262 apart, 250 and a gap of 12. In a strip 600 wide they start at 0, 262 and
    // 524; the fourth, at 786, ends the loop.
    if (card.x > strip.x + strip.w) break;  // the cards only go further right
    const json* on = json_field(d, "online");
    const std::uint32_t state = online_colour(p, d, p.border);
    kit::panel(ui, card, 14);
    kit::stroke_rounded(r, card, 15, 2, state);
    gfx::fill_rounded_rect(r, {card.x + 14, card.y + 14, 46, 46}, 13, p.accent);
    gfx::draw_text(r, lan::device_kind_icon(json_field_text(d, "kind")), {card.x + 14, card.y + 14, 46, 46},
                   gfx::TextStyle{22, 400, 2}, 0xFFFFFFFF, gfx::align_center);
    gfx::draw_text(r, lan::device_display_name(d), {card.x + 72, card.y + 16, 165, 22}, gfx::TextStyle{15, 600, 0}, p.text,
                   gfx::align_left);
    gfx::draw_text(r, json_field_text(d, "ip"), {card.x + 72, card.y + 38, 165, 18}, small_muted, p.text_muted,
                   gfx::align_left);
    // An unknown state has the border colour in the outline but the muted text colour in the dot
    // and the words, so state alone cannot serve for both.
    const std::uint32_t dot = on && on->is_boolean() ? state : p.text_muted;
    kit::fill_ellipse(r, card.x + 19, card.y + 80, 5, 5, dot);
    gfx::draw_text(r, lan::online_text(d), {card.x + 32, card.y + 70, 200, 20}, gfx::TextStyle{13, 600, 0}, dot,
                   gfx::align_left);
    // The index in s.devices goes into the button ids, so the cards do not share widgets.
    const std::string n = std::to_string(*i);
    float bx = card.x + 14;
    if (has_web_port(d)) {
      if (kit::icon_text_button(ui, "net.iw" + n, {bx, card.y + 102, 84, 32}, glyph_globe, "Odpri",
                                kit::ButtonStyle::Primary, gfx::TextStyle{13, 600, 0}, true))
        start_web_open(s, window, client, d, 0);
      // Moved on just when the web button was drawn, by its 84 and a gap of 6; otherwise the
      // details button takes its place.
      bx += 90;
    }
    if (kit::styled_button(ui, "net.id" + n, {bx, card.y + 102, 110, 32}, "Podrobnosti", kit::ButtonStyle::Normal,
                           gfx::TextStyle{13, 600, 0}, true))
      select_site_device(s, *i);
  }
  // The heading takes 22, the strip 150, and 6 are left below it.
  return 22 + 156;
}

// ---- toolbar ----

void draw_toolbar(kit::Ui& ui, NetworkPageState& s, float x, float y, float w) {
  const gfx::TextStyle label{13, 600, 0};
  // The field takes what the buttons leave, within limits: a width of 600 gives 270, 900 stops at
  // 360, and 400 would give 70 and is raised to 120.
  const float search_w = std::clamp(w - 330, 120.0f, 360.0f);
  kit::text_input(ui, "net.find", {x, y, search_w, 36}, s.search, "Najdi napravo na skici (ime, IP ali vrsta, npr. nas) …",
                  false, 12, body_text);
  const float only_w = gfx::measure_text_width(ui.renderer, "Samo skica", label) + 46;
  // The buttons are placed from the right edge leftwards, each step taking off a gap and the next
  // width. The order in the code is therefore the reverse of the order on screen.
  float bx = x + w - only_w;
  if (kit::icon_text_button(ui, "net.only", {bx, y, only_w, 36}, "\xEE\x9D\x80", "Samo skica",
                            s.sketch_only ? kit::ButtonStyle::Primary : kit::ButtonStyle::Normal, label, true))
    s.sketch_only = !s.sketch_only;
  bx -= 10 + 34;
  if (kit::styled_button(ui, "net.in", {bx, y, 34, 36}, "+", kit::ButtonStyle::Normal, gfx::TextStyle{14, 600, 0}, true))
    s.zoom = clamp_zoom(s.zoom + zoom_step);
  bx -= 4 + 62;
  // Rounded and not cut, because hundredths are mostly inexact in a float and the product may lie
  // just under the whole number.
  const std::string percent = std::to_string(static_cast<int>(std::lround(s.zoom * 100))) + " %";
  if (kit::styled_button(ui, "net.z", {bx, y, 62, 36}, percent, kit::ButtonStyle::Normal, label, true)) s.zoom = 1.0f;
  bx -= 4 + 34;
  if (kit::styled_button(ui, "net.out", {bx, y, 34, 36}, "\xE2\x88\x92", kit::ButtonStyle::Normal,
                         gfx::TextStyle{14, 600, 0}, true))
    s.zoom = clamp_zoom(s.zoom - zoom_step);
}

}  // namespace

// Both zoom buttons go through here. A step down from 0.4 gives 0.25 and is raised to the lower
// limit of 0.3.
float clamp_zoom(float zoom) {
  // Rounded to hundredths first: 2.45 + 0.15 lands on 2.5, not just beyond it.
  return std::clamp(std::round(zoom * 100.0f) / 100.0f, 0.3f, 2.5f);
}

// An online field that is missing or not a boolean gives the caller's own colour, since an outline
// and a dot show the unknown state differently.
std::uint32_t online_colour(const kit::Palette& p, const json& device, std::uint32_t unknown) {
  const json* on = json_field(device, "online");
  if (!on || !on->is_boolean()) return unknown;
  return on->get<bool>() ? p.success : p.danger;
}

// Draws one frame and handles its input on the way. Each part is placed by the ones before it: the
// header's height sets the top of the rest, the list and the panel set the body's width, and the
// body's height sets the scroll range.
void draw_network_page(kit::Ui& ui, const gfx::Rect& page, NetworkPageState& s, const api::Client& client, HWND window,
                       std::optional<NetPageRequest>& request, settings::Settings& settings) {
  // The flag is set when the fetch starts, not when it is answered, so the frames drawn in the
  // meantime do not start it again.
  if (!s.fetched) {
    s.fetched = true;
    start_sites_fetch(s, window, client);
  }
  // Shares s and request with the drawing code. Run first, so that whatever it changes is seen by
  // the whole frame and not just by the parts drawn later.
  run_device_tool(s, window, client, settings, request);
  const bool manage = has_manage(client);
  const gfx::Rect content{page.x + inset, page.y + inset, std::max(page.w - 2 * inset, 0.0f),
                          std::max(page.h - 2 * inset, 0.0f)};
  float top = content.y;
  // With sketch_only set, the header, list, counters and key devices are left out; top and body_x
  // stay at the content's corner and the body grows into their room.
  if (!s.sketch_only) top += draw_header(ui, s, content, client, window, manage, request);
  const float bottom = page.y + page.h - inset;
  float body_x = content.x;
  if (!s.sketch_only) {
    draw_site_list(ui, s, {content.x, top, site_list_width, std::max(bottom - top, 0.0f)}, client, window);
    body_x += site_list_room;
  }
  // The index may come from a longer list, so it is checked against the present size;
  // draw_device_panel relies on this. With no panel open, a device chosen in the body during this
  // frame gets its panel in the next.
  const bool panel_open = s.selected_device && *s.selected_device < s.devices.size();
  // In a content width of 1200 with the site list the body gets 954, or 618 beside an open panel.
  const float body_w = std::max(content.x + content.w - body_x - (panel_open ? panel_room : 0), 0.0f);
  const gfx::Rect body{body_x, top, body_w, std::max(bottom - top, 0.0f)};

  // ---- the body, scrolled and clipped ----
  // Input too: what is scrolled under the header is neither seen nor clicked.
  std::optional<pages::PageClip> body_clip(std::in_place, ui, gfx::Rect{body.x, body.y, body.w + 8, body.h + inset});
  float y = body.y - s.page_scroll;
  const bool has_site = selected_site(s).is_object();
  if (has_site && !s.sketch_only) y += draw_counters(ui, s, body.x, y, body.w);
  if (!s.sketch_only) y += draw_key_devices(ui, s, body.x, y, body.w, client, window);
  draw_toolbar(ui, s, body.x, y, body.w);
  const float sketch_top = y + 46;
  // Reaches down to the page's inset but is at least 380 high. With that edge at 800, a top of 300
  // gives 500; a top of 600 leaves 200, so it becomes 380 and the page can scroll.
  const gfx::Rect sketch_card{body.x, sketch_top, body.w, std::max(page.y + page.h - inset - sketch_top, 380.0f)};
  // A plain wheel turn over the sketch belongs to the sketch; with Shift it scrolls the page.
  const bool over_sketch = pointer_in(ui, sketch_card);
  // GetKeyState sets the high bit while the key is down, which makes the returned SHORT negative.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // Must stand before draw_sketch: a turn meant for the sketch is left in wheel_y, and one meant
  // for the page is gone before the sketch looks. y is already fixed by now, so the new offset
  // moves the blocks in the next frame.
  if (ui.input.wheel_y != 0 && pointer_in(ui, body) && (!over_sketch || shift)) {
    s.page_scroll -= std::exchange(ui.input.wheel_y, 0.0f) * wheel_step;
  }
  draw_sketch(ui, s, sketch_card, lan::sketch_query(s.search));
  // Ended here because the side panel lies to the right of this clip and would lose both its
  // drawing and its input.
  body_clip.reset();
  // Adding page_scroll takes the shift out again, so the range is measured on the unscrolled
  // layout. A bottom of 1000 on a page that ends at 900 allows a scroll of 100.
  const float content_bottom = sketch_card.y + s.page_scroll + sketch_card.h + inset;
  s.page_scroll_max = std::max(content_bottom - (page.y + page.h), 0.0f);
  // Done in each frame and not just after a wheel turn, so an offset left from a taller layout
  // comes back into range when the window grows.
  s.page_scroll = std::clamp(s.page_scroll, 0.0f, s.page_scroll_max);
  if (s.page_scroll_max > 0) {
    const float view = body.h;
    // The thumb relates to the view as the view to the whole. A view of 600 with a maximum of 200
    // gives 600 * 600 / 800 = 450 and a travel of 150, so an offset of 100 puts it 75 down. The
    // test above keeps the division by page_scroll_max away from 0.
    const float length = std::max(view * view / (s.page_scroll_max + view), 30.0f);
    const float travel = std::max(view - length, 0.0f);
    gfx::fill_rounded_rect(ui.renderer,
                           {body.x + body.w + 2, body.y + travel * (s.page_scroll / s.page_scroll_max), 4, length}, 2,
                           ui.palette.border_strong);
  }
  // Uses the value from before the body was drawn, so the panel appears exactly when room was left
  // for it.
  if (panel_open)
    draw_device_panel(ui, s, {content.x + content.w - panel_width, top, panel_width, std::max(bottom - top, 0.0f)}, client,
                      window, manage, request, settings);
}

}  // namespace vv::network
