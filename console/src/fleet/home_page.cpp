// The home page "Poveži": the greeting card with the quick search, the three
// tabs and the grid of device tiles.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/toasts.h"
#include "kit/widget_id.h"
#include "present/device_state.h"
#include "pages/page_clip.h"
#include "fleet/fleet_pages.h"
#include "fleet/home_model.h"

namespace vv::fleet {
namespace {

constexpr std::string_view glyph_monitor = "\xEE\x9F\xB4";  // U+E7F4
constexpr std::string_view glyph_connect = "\xEE\x9C\x9B";  // U+E71B
constexpr std::string_view glyph_add = "\xEE\x9C\x90";      // U+E710
constexpr std::string_view glyph_open = "\xEE\xA2\xA7";     // U+E8A7
constexpr std::string_view glyph_files = "\xEE\xA2\xB7";    // U+E8B7
constexpr std::string_view glyph_star = "\xEE\x9C\xB5";     // U+E735
constexpr std::string_view glyph_star_outline = "\xEE\x9C\xB4";  // U+E734
constexpr std::string_view tab_glyphs[3] = {"\xEE\x9C\xB5", "\xEE\xA0\x9C", "\xEE\x9C\x81"};  // E735 E81C E701
constexpr std::string_view tab_labels[3] = {"Priljubljene", "Nedavno", "Povezane"};

// Packs an opaque colour with alpha in the top byte. Each part must be at most 255, or it would
// spill into its neighbour.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Blends the three colour channels separately and returns an opaque colour, whatever alpha the
// inputs had. t must lie in 0 to 1 to keep each channel within its byte; halfway from 22 to 33 is
// 27.5, which rounds to 28.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, float t) {
  auto ch = [&](int shift) {
    const float x = static_cast<float>((a >> shift) & 0xFF), y = static_cast<float>((b >> shift) & 0xFF);
    return static_cast<std::uint32_t>(std::lround(x + (y - x) * t)) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The fraction becomes a byte by rounding: 0.4 gives 102 and 0.133 gives 34.
std::uint32_t white_alpha(float a) { return kit::with_alpha(0xFFFFFFFF, static_cast<std::uint32_t>(std::lround(a * 255))); }

// A star click, kept until the tiles are drawn. The flag is the row's value at the moment of the
// click, not the wanted one.
struct Favourite {
  std::string id;
  bool now = false;
};

// Draws the greeting card and edits the search text in place. go is set by the field or the button
// and is not cleared here, so the caller passes it in as false and decides afterwards whether the
// search can run.
void draw_header(kit::Ui& ui, DeviceListState& list, const std::string& display_name, std::string& search,
                 float X, float Y, float CW, const HomeCounts& counts, bool& go) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const float CX = X + 24;
  // From 780 DIPs the card has room for the figures on the right; below that the texts and the
  // field may use the space instead.
  const bool wide = CW >= 780;
  // The counter is shown on its own and no other data is read on the strength of it, so relaxed
  // order is enough.
  const std::int64_t sessions = list.active_sessions->load(std::memory_order_relaxed);
  kit::panel(ui, {CX, Y + 12, CW, 226}, 14);
  gfx::draw_text(r, "ODDALJENO NAMIZJE", {X + 55, Y + 40, 300, 14}, gfx::TextStyle{11, 700, 0}, p.accent_text,
                 gfx::align_left);
  gfx::draw_text(r, "Dober dan, " + display_name, {X + 55, Y + 62, wide ? CW - 300 : CW - 62, 40},
                 gfx::TextStyle{30, 700, 1}, p.text, gfx::align_left);
  gfx::draw_text(r,
                 std::to_string(counts.online) + " od " + std::to_string(counts.total) +
                     " naprav povezanih · aktivnih sej: " + std::to_string(sessions),
                 {X + 55, Y + 103, 500, 18}, gfx::TextStyle{13.5f, 400, 0}, p.text_muted, gfx::align_left);
  // A content width of 900 gives 465, capped to 390; a narrow one of 400 gives 220. The lower
  // bound of 130 keeps the field usable in a very small window.
  const float field_w = std::clamp(wide ? CW - 435 : CW - 180, 130.0f, 390.0f);
  if (kit::text_input(ui, "home.q", {X + 55, Y + 137, field_w, 48}, search,
                      "Ime naprave, ID, ime računalnika ali stranka", false, 37, gfx::TextStyle{14, 400, 0}))
    go = true;
  // Drawn after the field, so that the field's background does not cover it.
  gfx::draw_text(r, glyph_monitor, {X + 55 + 16, Y + 137, 22, 48}, gfx::TextStyle{17, 400, 2}, p.text_muted,
                 gfx::align_left);
  if (kit::icon_text_button(ui, "home.go", {X + 55 + field_w + 12, Y + 137, 115, 48}, glyph_connect, "Poveži",
                            kit::ButtonStyle::Primary, gfx::TextStyle{14.5f, 600, 0}, true))
    go = true;
  gfx::draw_text(r, "Enter poveže edini zadetek. Klik na sličico odpre pregled naprave.",
                 {X + 57, Y + 202, wide ? CW - 300 : CW - 62, 18}, gfx::TextStyle{12, 400, 0}, p.text_muted,
                 gfx::align_left);
  // A narrow card ends here, so it has neither the two figures nor the button for a new installer.
  if (!wide) return;
  // The boxes are 220 wide, which leaves 31 DIPs to the card's right edge, the same as the texts
  // keep on the left.
  const float RX = CX + CW - 251;
  const struct {
    const char* label;
    std::string value;
    std::uint32_t colour;
    float y;
  } boxes[2] = {{"Zdaj povezane", std::to_string(counts.online), p.success, Y + 57},
                {"Aktivne seje", std::to_string(sessions), p.accent_text, Y + 114}};
  for (const auto& b : boxes) {
    gfx::fill_rounded_rect(r, {RX, b.y, 220, 50}, 12, p.surface_raised);
    gfx::stroke_rounded_rect(r, {RX + 0.5f, b.y + 0.5f, 219, 49}, 11.5f, p.border);
    gfx::draw_text(r, b.label, {RX + 14, b.y, 140, 50}, gfx::TextStyle{12, 400, 0}, p.text_muted, gfx::align_left);
    gfx::draw_text(r, b.value, {RX, b.y, 206, 50}, gfx::TextStyle{20, 600, 0}, b.colour, gfx::align_right);
  }
  if (kit::icon_text_button(ui, "home.new", {RX, Y + 172, 220, 33}, glyph_add, "Nov namestitveni program",
                            kit::ButtonStyle::Normal, gfx::TextStyle{13, 600, 0}, true))
    list.add_computer_requested = true;
}

// Measures the labels first, because the bar's outline and each tab's position depend on all three
// widths. The counts cover the whole device list, not the search matches.
void draw_tabs(kit::Ui& ui, DeviceListState& list, float CX, float Y, const HomeCounts& counts) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const gfx::TextStyle label_style{13, 600, 0}, count_style{13, 400, 0};
  std::array<float, 3> widths{};
  // The recent tab has no count; its empty text adds no width here and is skipped when drawing.
  std::string count_texts[3] = {std::to_string(counts.favourites), "", std::to_string(counts.online)};
  for (int i = 0; i < 3; ++i) {
    const float extra = count_texts[i].empty() ? 0 : gfx::measure_text_width(r, "  " + count_texts[i], count_style);
    // The 48 is 32 before the label, for the icon, and 16 after the text. The label's offset in
    // the loop below must agree with it.
    widths[i] = gfx::measure_text_width(r, tab_labels[i], label_style) + extra + 48;
  }
  const HomeTabBar layout = home_tab_bar(CX, Y + 260, widths);
  const gfx::Rect& bar = layout.bar;
  gfx::fill_rounded_rect(r, bar, 12, p.surface);
  gfx::stroke_rounded_rect(r, {bar.x + 0.5f, bar.y + 0.5f, bar.w - 1, bar.h - 1}, 11.5f, p.border);
  for (int i = 0; i < 3; ++i) {
    const gfx::Rect& tab = layout.tabs[i];
    const float x = tab.x;
    // The click is handled before the chosen state is read, so the pressed tab is already
    // highlighted in this frame.
    if (kit::interact(ui, kit::widget_id("home.tab" + std::to_string(i)), tab)) list.home_tab = i;
    const bool chosen = list.home_tab == i;
    if (chosen) gfx::fill_rounded_rect(r, tab, 8, p.control);
    const std::uint32_t colour = chosen ? p.text : p.text_muted;
    gfx::draw_text(r, tab_glyphs[i], {x + 16, tab.y, 18, 29}, gfx::TextStyle{12, 400, 2}, colour, gfx::align_left);
    const float lw = gfx::measure_text_width(r, tab_labels[i], label_style);
    gfx::draw_text(r, tab_labels[i], {x + 32, tab.y, lw + 2, 29}, label_style, colour, gfx::align_left);
    if (!count_texts[i].empty())
      gfx::draw_text(r, count_texts[i], {x + 32 + lw + 8, tab.y, 40, 29}, count_style, p.text_muted, gfx::align_left);
  }
}

// Draws one tile and reports clicks through the optional slots, which stay untouched when nothing
// was pressed. The widget names contain the device id, so hover and focus follow the device when
// the tiles change order.
void draw_tile(kit::Ui& ui, const records::DeviceRecord& row, bool files_allowed, float TX, float TY, float TW,
               std::optional<pages::ConnectRequest>& connect, std::optional<OpenDeviceRequest>& open,
               std::optional<Favourite>& favourite, bool favourite_busy, std::vector<std::string>& recent) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const std::string id = records::device_text(row, "id");
  const std::string name = records::device_text(row, "displayName");
  const std::string state = records::device_text(row, "state");
  kit::panel(ui, {TX, TY, TW, 228}, 14);

  // the picture area opens the overview; the star above it takes its own clicks
  const gfx::Rect pic{TX + 6, TY + 6, TW - 12, 104};
  const gfx::Rect star{TX + TW - 40, TY + 10, 30, 30};
  const std::uint64_t pic_id = kit::widget_id("home.details." + id);
  // The star lies inside the picture, so the picture takes no input while the pointer is over it;
  // otherwise one click would both toggle the favourite and open the device. A press that began on
  // the picture is the exception and is still followed to its end.
  const bool over_star = gfx::contains(star, ui.input.pointer_x, ui.input.pointer_y);
  if (!over_star || ui.active == pic_id) {
    kit::register_focus(ui, pic_id);
    if (kit::interact(ui, pic_id, pic)) open = OpenDeviceRequest{id, name, false};
  }
  // Mouse hover and visible keyboard focus light the picture up in the same way. The clamp keeps
  // the factor in the range that mix needs.
  const float t = std::clamp(
      kit::animate(ui, pic_id, ui.hover_prev == pic_id || (ui.focus_visible && ui.focus == pic_id), kit::hover_ms), 0.0f,
      1.0f);
  gfx::fill_rounded_rect(r, pic, 10, mix(rgb(22, 38, 63), rgb(33, 56, 92), t));
  gfx::stroke_rounded_rect(r, {pic.x + 1, pic.y + 1, pic.w - 2, pic.h - 2}, 9, mix(rgb(51, 77, 110), rgb(105, 169, 255), t));
  const float mx = pic.x + (pic.w - 83) / 2;
  gfx::fill_rounded_rect(r, {mx, pic.y + 21, 83, 53}, 8, white_alpha(0.133f));
  gfx::stroke_rounded_rect(r, {mx + 1, pic.y + 22, 81, 51}, 7, white_alpha(0.4f));
  gfx::draw_text(r, present::initials(name), {mx, pic.y + 21, 83, 53}, gfx::TextStyle{20, 600, 0}, 0xFFFFFFFF,
                 gfx::align_center);
  gfx::fill_rounded_rect(r, {pic.x + (pic.w - 25) / 2, pic.y + 83, 25, 3}, 1.5f, white_alpha(0.4f));
  gfx::draw_text(r, glyph_open, {pic.x + pic.w - 32, pic.y + pic.h - 28, 24, 20}, gfx::TextStyle{12, 400, 2},
                 rgb(178, 211, 255), gfx::align_center);

  // state chip
  const std::string caption = present::device_state_caption(state, records::device_text(row, "offlineReason"));
  // The chip is the caption plus 29: 21 before the text, where the dot sits, and 8 after it.
  const float cap_w = gfx::measure_text_width(r, caption, gfx::TextStyle{11, 400, 0});
  gfx::fill_rounded_rect(r, {TX + 14, TY + 14, cap_w + 29, 20}, 10, kit::with_alpha(0xFF000000, 89));
  gfx::fill_rounded_rect(r, {TX + 14 + 8, TY + 14 + 6.5f, 7, 7}, 3.5f, present::state_colour(p, state));
  gfx::draw_text(r, caption, {TX + 14 + 21, TY + 14, cap_w + 4, 20}, gfx::TextStyle{11, 400, 0}, 0xFFFFFFFF,
                 gfx::align_left);

  // favourite star
  const bool is_favourite = records::device_flag(row, "isFavorite");
  // The star still takes the click while an earlier change is running, but the click has no
  // effect, so one request at a time is started.
  if (kit::interact(ui, kit::widget_id("home.star." + id), star) && !favourite_busy)
    favourite = Favourite{id, is_favourite};
  gfx::draw_text(r, is_favourite ? glyph_star : glyph_star_outline, star, gfx::TextStyle{15, 400, 2},
                 is_favourite ? p.warning : white_alpha(0.8f), gfx::align_center);

  gfx::draw_text(r, name, {TX + 14, TY + 120, TW - 28, 22}, gfx::TextStyle{14, 600, 0}, p.text, gfx::align_left);
  // The field may be absent or null, and reading a non-string as a string would throw, so the type
  // is tested first.
  const bool has_customer = row.is_object() && row.contains("customerName") && row["customerName"].is_string();
  gfx::draw_text(r, has_customer ? row["customerName"].get<std::string>() : std::string("Brez stranke"),
                 {TX + 14, TY + 142, TW - 28, 18}, gfx::TextStyle{12, 400, 0}, p.text_muted, gfx::align_left);
  gfx::draw_text(r, present::presence_line(row), {TX + 14, TY + 158, TW - 28, 18}, gfx::TextStyle{11, 400, 0}, p.text_muted,
                 gfx::align_left);
  if (kit::icon_text_button(ui, "home.c." + id, {TX + 12, TY + 185, TW - 98, 33}, glyph_connect, "Poveži",
                            kit::ButtonStyle::Primary, gfx::TextStyle{13, 600, 0}, true)) {
    // This changes the recent list while the tiles are being drawn. The order for this frame is
    // already fixed as indexes, so the tile moves in the next one.
    remember_recent(recent, id);
    connect = pages::ConnectRequest{id, name};
  }
  // The permission is tested first, so without it the button is neither drawn nor clickable.
  if (files_allowed &&
      kit::icon_button_with_tooltip(ui, "home.f." + id, {TX + TW - 79, TY + 184, 34, 34}, glyph_files, "Odpri datoteke"))
    open = OpenDeviceRequest{id, name, true};
  if (kit::icon_button_with_tooltip(ui, "home.o." + id, {TX + TW - 45, TY + 184, 34, 34}, glyph_open,
                                    "Odpri pregled naprave"))
    open = OpenDeviceRequest{id, name, false};
}

}  // namespace

// Input comes before its results: the header and tabs are handled first, then the matches, the
// single hit and the tile order are worked out from what they changed, and the grid is drawn last.
void draw_home(kit::Ui& ui, DeviceListState& list, const api::Client& client, const std::string& display_name,
               std::string& home_search, const gfx::Rect& page, std::optional<pages::ConnectRequest>& connect,
               std::optional<OpenDeviceRequest>& open) {
  const float X = page.x, Y = page.y, PW = page.w, PH = page.h;
  const float CX = X + 24, CW = PW - 48;
  // The clip lasts until the function returns, early return included.
  pages::PageClip page_clip(ui, page);
  const HomeCounts counts = home_counts(list.rows);

  // What is typed on the home page goes to the quick search while no other control holds the keyboard.
  if (ui.focus == 0) {
    // Must be the id of the header's search field, and must be set before the header is drawn, so
    // that the first typed character already reaches it.
    ui.focus = kit::widget_id("home.q");
    ui.caret = kit::caret_end;
  }
  bool go = false;
  draw_header(ui, list, display_name, home_search, X, Y, CW, counts, go);
  // From here go means that the search runs in this frame. A search asked for before the list
  // arrived is held back and comes true later without another key press.
  go = home_search_due(go, list.loaded, !list.rows.empty(), list.home_search_waiting);
  // Chosen once and then left to the user. It must be set before the tabs are drawn and before the
  // value is read below.
  if (!list.home_tab) list.home_tab = home_default_tab(list.rows);
  draw_tabs(ui, list, CX, Y, counts);

  // matching rows and the single hit
  const auto& texts = search_index(list.search_index, list.rows, list.rows_version);
  // The filter keeps a view of this text, so the string must stay alive and unchanged while the
  // filter is used.
  const std::string query = search_query(home_search);
  std::vector<std::size_t> matches;
  HomeTileFilter filter{list.rows, texts, query};
  while (const auto i = next_home_tile(filter)) matches.push_back(*i);
  // The hit is sought among all matches, not among the chosen tab's rows. With none or several,
  // nothing happens and the grid shows what matched.
  if (go) {
    if (const auto hit = home_single_hit(matches)) {
      const std::string id = records::device_text(list.rows[*hit], "id");
      remember_recent(list.recent_device_ids, id);
      connect = pages::ConnectRequest{id, records::device_text(list.rows[*hit], "displayName")};
    }
  }
  // Worked out after the tab click and the connect above, so both already affect this frame's
  // tiles.
  const std::vector<std::size_t> shown =
      home_shown_rows(list.rows, matches, query.empty(), *list.home_tab, list.recent_device_ids);

  // the grid
  const float LY = Y + 314, LH = std::max(0.0f, PH - 314);
  const std::size_t C = home_grid_columns(CW);
  // The columns share what the gaps leave: a width of 1000 with 4 columns gives (1000 - 36) / 4 =
  // 241 per tile.
  const float TW = (CW - 12 * static_cast<float>(C - 1)) / static_cast<float>(C);
  const gfx::Rect area{CX, LY, CW, LH};
  if (ui.input.wheel_y != 0 && gfx::contains(area, ui.input.pointer_x, ui.input.pointer_y)) {
    list.home_scroll -= ui.input.wheel_y * 90;
    // Used up here, so that nothing drawn later scrolls by the same wheel step.
    ui.input.wheel_y = 0;
  }
  // Runs in every frame, not just after a wheel step, because a new query, another tab or a larger
  // window can shorten the scroll range.
  list.home_scroll = clamp_home_scroll(list.home_scroll, shown.size(), C, LH);
  pages::PageClip grid_clip(ui, area);
  if (shown.empty()) {
    const gfx::Rect panel{CX, LY, CW, std::min(LH, 150.0f)};
    kit::panel(ui, panel, 14);
    const float mid = panel.y + panel.h / 2;
    // No tiles before the first list means loading, not an empty result, so the messages about
    // missing devices wait for it.
    if (!list.loaded) {
      kit::spinner(ui, CX + CW / 2, mid - 14, 9, ui.palette.accent_text);
      gfx::draw_text(ui.renderer, "Nalaganje naprav …", {CX, mid + 6, CW, 20}, gfx::TextStyle{13, 400, 0},
                     ui.palette.text_muted, gfx::align_center);
    } else {
      const char* empty = !query.empty()                       ? "Ni naprav, ki ustrezajo iskanju."
                          : *list.home_tab == home_favourites ? "Ni priljubljenih naprav."
                          : *list.home_tab == home_connected  ? "Trenutno ni povezanih naprav."
                                                              : "Ni nedavno odprtih naprav.";
      kit::empty_state(ui, panel, glyph_monitor, ui.palette.text_muted, empty, "");
    }
    return;
  }
  // Asked once for all tiles; an empty client counts as having no permission.
  const bool files_allowed = client && api::has_permission(client, "files.browse");
  std::optional<Favourite> favourite;
  for (std::size_t n = 0; n < shown.size(); ++n) {
    const std::size_t line = n / C, column = n % C;
    const float TY = LY - list.home_scroll + static_cast<float>(line) * 240;
    if (TY >= LY + LH) break;
    if (TY + 228 <= LY) continue;
    const float TX = CX + static_cast<float>(column) * (TW + 12);
    draw_tile(ui, list.rows[shown[n]], files_allowed, TX, TY, TW, connect, open, favourite,
              list.favourite_request.busy(), list.recent_device_ids);
  }
  // Started after the loop, from a copy of the client and of the click, so the request does not
  // depend on this frame's variables. If it cannot be started, the user sees the reason in a
  // toast.
  if (favourite) {
    const Status started = start_request(list.favourite_request, ui.renderer.window, [client, f = *favourite]() mutable {
      return set_device_favorite(std::move(client), f.id, f.now);
    });
    if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
  }
}

}  // namespace vv::fleet
