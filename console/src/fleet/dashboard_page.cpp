// The dashboard "Pregled": title, health card with its headline, five counter
// tiles, the inbox "Nabiralnik nujnega" and two columns of cards.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "base/json_fields.h"
#include "base/utf.h"
#include "gfx/text.h"
#include "present/device_state.h"
#include "pages/page_clip.h"
#include "fleet/fleet_pages.h"
#include "present/time_text.h"
#include "present/value_text.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

const gfx::TextStyle card_heading{15, 600, 0};
const gfx::TextStyle row_title{13, 600, 0};
const gfx::TextStyle detail_text{12, 400, 0};
const gfx::TextStyle small_text{12.5f, 400, 0};

// The result points into `object` or at the static empty array, so callers can loop without a null
// check. `object` must outlive the reference whenever the key holds a list.
const json& list_of(const json& object, std::string_view key) {
  static const json none = json::array();
  const json* v = json_field_array(object, key);
  return v ? *v : none;
}

// Follows the levels of TriageRow: 3 and above is danger, 1 and 2 are warning, and 0 gets the
// neutral border colour.
std::uint32_t level_colour(const kit::Palette& p, int level) {
  if (level >= 3) return p.danger;
  if (level >= 1) return p.warning;
  return p.border_strong;
}

// One run of a tile's value line. A tile can mix runs, as in a large green "12" followed by a
// small muted " / 40".
struct ValuePart {
  std::string text;
  std::uint32_t colour;
  float size;
};

// The parts are laid out from left to right, each starting where the measured width of the one
// before ends, plus 2. A size above 20 is drawn at weight 600, so only the main numbers stand out.
// The height is fixed at 113, which the caller repeats when it moves on to the next block.
void draw_dashboard_card(kit::Ui& ui, float x, float y, float w, std::string_view label,
                         const std::vector<ValuePart>& parts, std::string_view footnote) {
  gfx::Renderer& r = ui.renderer;
  kit::panel(ui, {x, y, w, 113}, 14);
  gfx::draw_text(r, label, {x + 17, y + 14, w - 34, 18}, small_text, ui.palette.text_muted, gfx::align_left);
  float px = x + 17;
  for (const ValuePart& part : parts) {
    const gfx::TextStyle style{part.size, part.size > 20 ? 600u : 400u, 0};
    const float pw = gfx::measure_text_width(r, part.text, style);
    gfx::draw_text(r, part.text, {px, y + 34, pw + 2, 40}, style, part.colour, gfx::align_left);
    px += pw + 2;
  }
  if (!footnote.empty())
    gfx::draw_text(r, footnote, {x + 17, y + 80, w - 34, 18}, small_text, ui.palette.text_muted, gfx::align_left);
}

// Wall clock time in whole seconds, the unit in which triage_rows takes its current time.
std::int64_t now_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Draws the page and handles its input in one pass, with `y` as the cursor that every block moves
// down by its own height plus a gap of 16. Presses are only recorded, in `open` and
// `view.decision`, for the caller to act on. The scroll offset used here was settled at the end of
// the previous call.
void draw_dashboard(kit::Ui& ui, DashboardView& view, const DashboardSummary& summary, const DeviceRows& devices,
                    const std::vector<json>& alerts, const std::vector<json>& jobs, const gfx::Rect& page,
                    std::optional<pages::ConnectRequest>&, std::optional<OpenDeviceRequest>& open) {
  std::optional<NewDeviceDecision>& decision = view.decision;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  // Needs a name: an unnamed temporary would be destroyed at the end of this line, before anything
  // is drawn.
  pages::PageClip clip(ui, page);
  // The margins are 25 on the left and 24 on the right: a page 1049 wide leaves a content width of
  // 1000.
  const float left = page.x + 25, cw = page.w - 49;
  float y = page.y + 24 - view.scroll;

  gfx::draw_text(r, "Pregled", {left, y, 300, 40}, gfx::TextStyle{30, 700, 1}, p.text, gfx::align_left);
  y += 56;

  // health card
  const DashboardHeadline head = dashboard_headline(summary);
  const std::uint32_t head_colour = head.level == HeadlineLevel::Danger    ? p.danger
                                    : head.level == HeadlineLevel::Warning ? p.warning
                                                                           : p.success;
  kit::panel(ui, {left, y, cw, 86}, 14);
  gfx::fill_rounded_rect(r, {left + 20, y + 23, 14, 14}, 7, head_colour);
  gfx::draw_text(r, head.title, {left + 44, y + 16, cw - 64, 28}, gfx::TextStyle{18, 600, 1}, head_colour,
                 gfx::align_left);
  gfx::draw_text(r, head.line, {left + 20, y + 48, cw - 40, 22}, small_text, p.text_muted, gfx::align_left);
  y += 86 + 16;

  // counter tiles
  const float tile_w = (cw + 12) / 5 - 12;
  // A missing or mistyped key shows as "0", so a tile never stays without its number.
  auto count = [&](const char* key) { return std::to_string(summary_count(summary, key)); };
  // Five tiles and four gaps of 12 fill the content width exactly: at 1000 a tile is 1012 / 5 - 12
  // = 190.4 wide and the next one starts 202.4 further on.
  const float t0 = left;
  draw_dashboard_card(ui, t0, y, tile_w, "Na zvezi",
                      {{count("onlineDevices"), p.success, 28}, {" / " + count("totalDevices"), p.text_muted, 16}}, "");
  // The bar takes the place of the footnote, which is why this tile passes an empty one. 34 is the
  // inner margin of 17 on both sides.
  const float bar_w = tile_w - 34;
  gfx::fill_rounded_rect(r, {t0 + 17, y + 83, bar_w, 4}, 2, p.border);
  // At a share of 0 only the grey track remains, and no rounded rectangle of zero width is drawn.
  if (const float share = online_share(summary); share > 0)
    gfx::fill_rounded_rect(r, {t0 + 17, y + 83, bar_w * share, 4}, 2, p.success);
  draw_dashboard_card(ui, t0 + (tile_w + 12), y, tile_w, "Brez povezave", {{count("offlineDevices"), p.text, 28}},
                      "dlje časa: " + count("staleDevices"));
  draw_dashboard_card(ui, t0 + 2 * (tile_w + 12), y, tile_w, "Aktivne seje",
                      {{count("activeSessions"), p.accent_text, 28}}, "v seji: " + count("busyDevices"));
  draw_dashboard_card(ui, t0 + 3 * (tile_w + 12), y, tile_w, "Pozornost",
                      {{count("criticalDevices"), p.danger, 28}, {" / ", p.text_muted, 16},
                       {count("warningDevices"), p.warning, 28}},
                      "kritično / opozorilo");
  draw_dashboard_card(ui, t0 + 4 * (tile_w + 12), y, tile_w, "Opozorila", {{count("unreadAlerts"), p.warning, 28}},
                      "zastareli agenti: " + count("outdatedAgents"));
  y += 113 + 16;

  // the inbox
  const std::vector<TriageRow> rows = triage_rows(devices, alerts, jobs, now_unix());
  // Without rows the card is left out and `y` stays put, so the two columns move up into its
  // place.
  if (!rows.empty()) {
    const std::size_t shown = triage_shown(rows.size(), view.show_all);
    // Tests the total and not the rows shown, so the button is still there after unfolding and the
    // list can be folded again.
    const bool more = rows.size() > triage_rows_folded;
    // 56 for the heading, 36 a row, then 44 for the button or 12 as bottom margin. Eight rows with
    // the button give 56 + 288 + 44 = 388; three without it give 176.
    const float card_h = 56 + 36 * static_cast<float>(shown) + (more ? 44 : 12);
    kit::panel(ui, {left, y, cw, card_h}, 14);
    gfx::draw_text(r, "Nabiralnik nujnega", {left + 20, y + 14, cw - 40, 24}, card_heading, p.text, gfx::align_left);
    for (std::size_t i = 0; i < shown; ++i) {
      const TriageRow& row = rows[i];
      const float ry = y + 52 + 36 * static_cast<float>(i);
      gfx::fill_ellipse(r, left + 26, ry + 15, 4, 4, level_colour(p, row.level));
      // A long title is held to 45 % of the width, which leaves room for the detail beside it.
      const float title_w = std::min(gfx::measure_text_width(r, row.title, row_title) + 2, cw * 0.45f);
      gfx::draw_text(r, row.title, {left + 40, ry, title_w, 30}, row_title, p.text, gfx::align_left);
      // The index keeps the keys apart when several rows concern the same device, whose buttons
      // would otherwise share one key.
      const std::string key = std::to_string(i) + "." + row.device_id;
      if (row.action == TriageAction::OpenDevice) {
        // The detail starts at 52 + title_w and ends at cw - 148, which is 8 before the button at
        // cw - 140. The lower bound of 0 keeps the width from going negative on a narrow page.
        gfx::draw_text(r, row.detail, {left + 52 + title_w, ry, std::max(cw - title_w - 200, 0.0f), 30}, detail_text,
                       p.text_muted, gfx::align_left);
        if (kit::styled_button(ui, "triage.act." + key, {left + cw - 20 - 120, ry, 120, 30}, "Odpri napravo",
                          kit::ButtonStyle::Normal, small_text, true))
          open = OpenDeviceRequest{row.device_id, triage_open_label(row), false};
      } else {
        // Two buttons need more room: the text ends at cw - 218, just before "Zavrni" at cw - 214.
        gfx::draw_text(r, row.detail, {left + 52 + title_w, ry, std::max(cw - title_w - 270, 0.0f), 30}, detail_text,
                       p.text_muted, gfx::align_left);
        // A press sends nothing; it only notes the choice in `view.decision`. The last field is
        // the reject flag, false here and true for "Zavrni".
        if (kit::styled_button(ui, "triage.ok." + key, {left + cw - 20 - 96, ry, 96, 30}, "Odobri",
                          kit::ButtonStyle::Primary, small_text, true))
          decision = NewDeviceDecision{row.device_id, row.label, false};
        if (kit::styled_button(ui, "triage.no." + key, {left + cw - 20 - 96 - 8 - 90, ry, 90, 30}, "Zavrni",
                          kit::ButtonStyle::Subtle, small_text, true))
          decision = NewDeviceDecision{row.device_id, row.label, true};
      }
    }
    if (more) {
      const std::string label =
          view.show_all ? std::string("Pokaži manj") : "Prikaži vse (" + std::to_string(rows.size()) + ")";
      // The rows above are already drawn, so the change shows from the next frame on.
      if (kit::styled_button(ui, "triage.all", {left + 20, y + 52 + 36 * static_cast<float>(shown) + 4, 170, 30}, label,
                        kit::ButtonStyle::Subtle, small_text, true))
        view.show_all = !view.show_all;
    }
    y += card_h + 16;
  }

  // two columns
  const float col_w = (cw - 16) / 2;
  const float lx = left, rx = left + col_w + 16;
  // Each column has its own cursor from here on, since their cards differ in height. This `ry` is
  // the right column's, not the row position of the inbox loop.
  float ly = y, ry = y;

  // "Kaj pogledati"
  {
    const json& recent = list_of(summary, "recentDevices");
    std::vector<std::size_t> unhealthy;
    // next_unhealthy_device moves `pos` past each hit, which ends the loop. The indexes are
    // gathered first because the card's height depends on how many there are.
    std::size_t pos = 0;
    while (const auto i = next_unhealthy_device(recent, pos)) unhealthy.push_back(*i);
    // One line of 28 is kept even without a hit, for the sentence that nothing is waiting: 96 in
    // that case, 152 with three devices.
    const float h = 56 + std::max<float>(28.0f * static_cast<float>(unhealthy.size()), 28) + 12;
    kit::panel(ui, {lx, ly, col_w, h}, 14);
    gfx::draw_text(r, "Kaj pogledati", {lx + 20, ly + 14, col_w - 40, 24}, card_heading, p.text, gfx::align_left);
    if (unhealthy.empty())
      gfx::draw_text(r, "Nobena naprava ne čaka na vas.", {lx + 20, ly + 52, col_w - 40, 24}, small_text, p.text_muted,
                     gfx::align_left);
    float row_y = ly + 52;
    for (std::size_t i : unhealthy) {
      const json& d = recent[i];
      const std::string health = json_field_text(d, "health");
      gfx::fill_dot(r, lx + 26, row_y + 12, present::state_colour(p, health));
      gfx::draw_text(r, name_and_customer(d), {lx + 40, row_y, col_w * 0.55f, 24}, row_title, p.text, gfx::align_left);
      // The list holds just "Warning" and "Critical" records, so whatever is not critical here is
      // a warning.
      const std::string right_text =
          std::string(health == "Critical" ? "Kritično stanje" : "Opozorilo") + " · zdravje " + health_score_text(d);
      gfx::draw_text(r, right_text, {lx + col_w * 0.55f + 40, row_y, col_w * 0.45f - 60, 24}, detail_text,
                     p.text_muted, gfx::align_right);
      row_y += 28;
    }
    ly += h + 16;
  }
  // "Strežnik"
  {
    // The const operator[] of a json object must not be given a missing key, so contains is asked
    // first. A null `health` stands for both a missing and a mistyped entry.
    const json* health = summary.is_object() && summary.contains("health") && summary["health"].is_object()
                             ? &summary["health"]
                             : nullptr;
    // The temporary json() ends with this statement, but a null value holds no list, so the
    // reference binds to the static empty array of list_of and stays valid.
    const json& components = health ? list_of(*health, "components") : list_of(json(), "");
    const float start = ly;
    float row_y = ly + 52;
    // Drawn after the rows' heights are known: the card goes under them. Each
    // detail is measured at the width it is drawn in, so a long one wraps into
    // its own row instead of running over the next.
    const float detail_w = std::max(col_w - 254, 40.0f);
    // One entry per component, in the same order, read again by index when the rows are drawn. A
    // text 40 high takes 47; a shorter one counts as at least 18 and takes 25.
    std::vector<float> heights;
    for (const json& c : components)
      heights.push_back(
          std::max(gfx::paragraph_height(r, json_field_text(c, "detail"), small_text, detail_w), 18.0f) + 7);
    float h = 52;
    for (float hh : heights) h += hh;
    // Room for the version line under the rows. Two rows of 25 make the card 52 + 50 + 36 = 138
    // high.
    h += 36;
    kit::panel(ui, {lx, start, col_w, h}, 14);
    gfx::draw_text(r, "Strežnik", {lx + 20, start + 14, col_w - 40, 24}, card_heading, p.text, gfx::align_left);
    for (std::size_t i = 0; i < components.size(); ++i) {
      const json& c = components[i];
      gfx::fill_dot(r, lx + 26, row_y + 9, present::state_colour(p, json_field_text(c, "status")));
      gfx::draw_text(r, component_caption(c), {lx + 40, row_y, 190, 18}, row_title, p.text, gfx::align_left);
      gfx::draw_paragraph(r, json_field_text(c, "detail"), lx + 234, row_y, detail_w, small_text, p.text_muted, 0);
      row_y += heights[i];
    }
    // Stays empty without health data or when the time cannot be turned into text; the version
    // line is drawn all the same.
    std::string started;
    if (health) started = present::local_time_text(json_field_text(*health, "startedAt"), false).value_or("");
    gfx::draw_text(r,
                   "Različica strežnika " + (health ? json_field_text(*health, "serverVersion") : std::string()) +
                       " · teče od " + started,
                   {lx + 20, row_y + 4, col_w - 40, 20}, detail_text, p.text_muted, gfx::align_left);
    ly = start + h + 16;
  }
  // "Varnostne kopije"
  {
    kit::panel(ui, {lx, ly, col_w, 86}, 14);
    gfx::draw_text(r, "Varnostne kopije", {lx + 20, ly + 14, col_w - 40, 24}, card_heading, p.text, gfx::align_left);
    const json* backup = summary.is_object() && summary.contains("lastBackup") && summary["lastBackup"].is_object()
                             ? &summary["lastBackup"]
                             : nullptr;
    if (backup) {
      const std::string status = json_field_text(*backup, "status");
      // These two statuses alone turn the dot red; every other text gets the success colour.
      const bool failed = status == "Failed" || status == "Corrupted";
      gfx::fill_dot(r, lx + 26, ly + 58, failed ? p.danger : p.success);
      // A missing key becomes a null json, so the text helpers get a value and operator[] is never
      // asked for an absent key.
      const json status_value = backup->contains("status") ? (*backup)["status"] : json();
      const json started = backup->contains("startedAt") ? (*backup)["startedAt"] : json();
      gfx::draw_text(r, present::display_text(status_value) + " · " + present::relative_time_text(started),
                     {lx + 40, ly + 46, col_w - 60, 24}, gfx::TextStyle{13, 400, 0}, p.text, gfx::align_left);
    } else {
      gfx::draw_text(r, "Varnostna kopija še ni bila narejena.", {lx + 20, ly + 46, col_w - 40, 24}, small_text,
                     p.danger, gfx::align_left);
    }
    ly += 86 + 16;
  }
  // "Nedavne seje"
  {
    const json& sessions = list_of(summary, "recentSessions");
    // An empty list leaves the heading alone in a card of 71; three sessions make it 155.
    const float h = 71 + 28 * static_cast<float>(sessions.size());
    kit::panel(ui, {rx, ry, col_w, h}, 14);
    gfx::draw_text(r, "Nedavne seje", {rx + 20, ry + 14, col_w - 40, 24}, card_heading, p.text, gfx::align_left);
    float row_y = ry + 52;
    for (const json& s : sessions) {
      const std::string user = json_field_text(s, "userName");
      const std::string name = json_field_text(s, "deviceName");
      // A blank user name is left out together with its separator, so no line ends in a loose dot.
      gfx::draw_text(r, !trim_blanks(user).empty() ? name + " · " + user : name, {rx + 20, row_y, col_w * 0.6f, 24},
                     row_title, p.text, gfx::align_left);
      gfx::draw_text(r, session_duration_text(s), {rx + col_w * 0.6f, row_y, col_w * 0.4f - 20, 24}, detail_text,
                     p.text_muted, gfx::align_right);
      row_y += 28;
    }
    ry += h + 16;
  }
  // "Nedavno spremenjene naprave"
  {
    // The same list as in "Kaj pogledati", but unfiltered and with the dot coloured by "state"
    // instead of "health".
    const json& recent = list_of(summary, "recentDevices");
    const float h = 71 + 28 * static_cast<float>(recent.size());
    kit::panel(ui, {rx, ry, col_w, h}, 14);
    gfx::draw_text(r, "Nedavno spremenjene naprave", {rx + 20, ry + 14, col_w - 40, 24}, card_heading, p.text,
                   gfx::align_left);
    float row_y = ry + 52;
    for (const json& d : recent) {
      gfx::fill_dot(r, rx + 26, row_y + 12, present::state_colour(p, json_field_text(d, "state")));
      gfx::draw_text(r, name_and_customer(d), {rx + 40, row_y, col_w * 0.6f - 20, 24}, row_title, p.text,
                     gfx::align_left);
      const json seen = d.is_object() && d.contains("lastSeenAt") ? d["lastSeenAt"] : json();
      gfx::draw_text(r, present::relative_time_text(seen), {rx + col_w * 0.6f, row_y, col_w * 0.4f - 20, 24}, detail_text,
                     p.text_muted, gfx::align_right);
      row_y += 28;
    }
    ry += h + 16;
  }

  // scrolling: 80 DIPs a step, the lower column ends 24 DIPs above the bottom
  const float content_bottom = std::max(ly, ry) - 16 + view.scroll;
  // The cursors already contain the scroll shift, so adding view.scroll back gives the end of the
  // content as if unscrolled, and the 16 taken off is the gap after the last card. With page.y 0,
  // a height of 600 and content ending at 900, the limit is 900 - 576 = 324.
  const float max_scroll = std::max(content_bottom - (page.y + page.h - 24), 0.0f);
  // The wheel counts only with the pointer over the page, and is set to 0 once used so that
  // nothing handled later in the frame scrolls as well.
  if (ui.input.wheel_y != 0 && gfx::contains(page, ui.input.pointer_x, ui.input.pointer_y)) {
    view.scroll -= ui.input.wheel_y * 80;
    ui.input.wheel_y = 0;
  }
  // Runs every frame, wheel or not: when the inbox is folded or the window grows, an offset that
  // is now too large comes back into range.
  view.scroll = std::clamp(view.scroll, 0.0f, max_scroll);
}

}  // namespace vv::fleet
