/*
 * Draws the palette card and turns keys and clicks into a choice. While the query is present, each
 * step paints the scrim and the card, then runs the notes mode or the main list, depending on
 * whether the notes state is Off. The main list collects its hits afresh every frame; the notes
 * mode starts a request on a worker and polls its slot, so drawing never waits. A choice is stored
 * in p.chosen before the palette closes, and closing leaves that field alone for the caller to
 * take.
 */
#include "shell/palette.h"

#include <string>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "kit/window_math.h"
#include "records/user.h"
#include "pages/page_clip.h"
#include "pages/page_table.h"
#include "present/value_text.h"
#include "present/white_space.h"

namespace vv::shell {
namespace {

// The card reaches from 70 to 550 DIPs down the window; its left edge is computed per frame, since
// it depends on the window width.
constexpr float card_w = 620, card_y = 70, card_h = 480;
constexpr std::uint32_t scrim = 0x8C05080C;  // red 5, green 8, blue 12, alpha 140

// Compares only the low 16 bits of an entry, so whatever the high bits carry does not affect the
// match.
bool has_key(const kit::Ui& ui, std::uint32_t vk) {
  for (std::uint32_t k : ui.input.keys)
    if ((k & 0xFFFF) == vk) return true;
  return false;
}

// True only in a frame with a press. The left and top edges count as inside, the right and bottom
// ones as outside: with x = 330, a press at 330 is in the card and one at 950 is not.
bool pressed_outside(const kit::Ui& ui, float x) {
  if (!ui.input.pressed) return false;
  const float px = ui.input.pointer_x, py = ui.input.pointer_y;
  return px < x || px >= x + card_w || py < card_y || py >= card_y + card_h;
}

// Encodes a code point from 0x80 to 0xFFFF as UTF-8, in two bytes below 0x800 and in three from
// there on. 0xE710 becomes EE 9C 90.
std::string glyph(char32_t cp) {
  std::string out;
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  }
  out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  return out;
}

// Overwrites clicked on every call, so a flag must not be shared between two buttons.
void button(kit::Ui& ui, const char* id_text, const gfx::Rect& rect, std::string_view label, kit::ButtonStyle style,
            bool enabled, bool& clicked) {
  clicked = kit::styled_button(ui, id_text, rect, label, style, gfx::TextStyle{12.5f, 600, 0}, enabled);
}

// One frame of the notes mode. The text change is handled first, then the start of a search, then
// its reply, and only then are the status and hits drawn, so they show this frame's state.
void notes_mode(kit::Ui& ui, PaletteState& p, float x, const api::Client& client, HWND window) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  bool back = false;
  button(ui, "pal.actions", gfx::Rect{x + 508, 84, 98, 38}, "Naprave", kit::ButtonStyle::Normal, true, back);
  if (back) {
    // The default notes state is Off, so the next step draws the main list. The query is kept, and
    // the text typed here goes on to filter that list.
    p.notes = PaletteNotes{};
    ui.focus = kit::widget_id("pal.q");
    return;
  }
  const bool enter = kit::text_input(ui, "pal.q", gfx::Rect{x + 14, 84, 420, 38}, *p.query, "Besedilo opombe …", false,
                                     12, gfx::TextStyle{14, 400, 0});
  // The trimmed text is what gets compared and sent, so adding a space at the end neither drops
  // the hits nor counts as a new search.
  const std::string t = present::trim_white(*p.query);
  if (t != p.notes.last_searched) {
    // The text changed: a running search is forgotten and its reply never shown.
    p.notes.reply.reset();
    p.notes.failed = false;
    p.notes.search.drop();
    p.notes.state = NotesState::Idle;
  }
  // Tested after the reset above, so editing the text during a search makes the button usable
  // again in the same frame.
  const bool searchable = notes_text_searchable(t);
  bool search = false;
  button(ui, "pal.search-notes", gfx::Rect{x + 440, 84, 62, 38}, "Poišči", kit::ButtonStyle::Primary,
         searchable && p.notes.state == NotesState::Idle, search);
  if ((search || (enter && searchable)) && p.notes.state == NotesState::Idle) {
    // Recording the text keeps the block above from discarding this search on the next frame.
    p.notes.last_searched = t;
    p.notes.reply.reset();
    p.notes.failed = false;
    // The worker gets its own copies of the client and the text, as it can outlast this frame. If
    // the request does not start, the state stays Idle and the technician can press again.
    if (start_request(p.notes.search, window,
                      [client, t]() mutable { return search_notes_thread(std::move(client), t); }))
      p.notes.state = NotesState::Searching;
  }
  if (p.notes.state == NotesState::Searching) {
    // Empty until the worker has delivered; the state then stays Searching and the next frame asks
    // again.
    if (std::optional<api::ApiResult> reply = p.notes.search.take()) {
      p.notes.state = NotesState::Idle;
      if (*reply) p.notes.reply = std::move(*reply).value();
      else p.notes.failed = true;
    }
  }
  gfx::draw_text(r, notes_status_text(p.notes.state, p.notes.reply, p.notes.failed), gfx::Rect{x + 16, 130, 588, 20},
                 gfx::TextStyle{12.5f, 400, 0}, pal.text_muted, gfx::align_left);
  if (p.notes.reply && p.notes.reply->is_array()) {
    // A copy, so the hit in use stays valid when close_palette drops the stored reply.
    const nlohmann::json hits = *p.notes.reply;
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const nlohmann::json& hit = hits[i];
      if (!hit.is_object() || !hit.contains("deviceId") || !hit["deviceId"].is_string()) continue;
      // The place follows the index in the reply: hit 2 starts at 156 + 92 = 248. A record skipped
      // above leaves its slot blank.
      const float y = 156 + 46.0f * static_cast<float>(i);
      gfx::fill_rounded_rect(r, gfx::Rect{x + 10, y, 600, 43}, 10, pal.control);
      const std::string name =
          hit.contains("deviceName") && hit["deviceName"].is_string() ? hit["deviceName"].get<std::string>() : "Računalnik";
      const std::string excerpt =
          hit.contains("excerpt") && hit["excerpt"].is_string() ? present::collapse_white(hit["excerpt"].get<std::string>()) : "";
      gfx::draw_text(r, name, gfx::Rect{x + 20, y + 2, 508, 20}, gfx::TextStyle{13, 600, 0}, pal.text, gfx::align_left);
      gfx::draw_text(r, excerpt, gfx::Rect{x + 20, y + 21, 508, 19}, gfx::TextStyle{12, 400, 0}, pal.text_muted,
                     gfx::align_left);
      const std::string id = "pal.note." + std::to_string(i);
      const std::uint64_t wid = kit::widget_id(id);
      const gfx::Rect open_rect{x + 541, y + 6, 62, 31};
      const bool open = kit::interact(ui, wid, open_rect);
      kit::register_focus(ui, wid);
      const std::uint32_t ink = kit::button_surface(ui, wid, open_rect, kit::ButtonStyle::Normal, true);
      gfx::draw_text(r, "Odpri", open_rect, gfx::TextStyle{12.5f, 600, 0}, ink, gfx::align_center);
      if (open) {
        // Reads the hit's id and sets notes_tab, so the device opens on its notes.
        p.chosen = PaletteChoice{PaletteChoice::OpenDevice, hit["deviceId"].get<std::string>(), name, true, 0};
        close_palette(p);
        return;
      }
    }
  }
  if (has_key(ui, VK_ESCAPE) || pressed_outside(ui, x)) close_palette(p);
}

}  // namespace

// Clearing the query is what marks the palette as closed. p.chosen must stay as it is, because
// callers set it just before this call.
void close_palette(PaletteState& p) {
  p.query.reset();
  p.notes = PaletteNotes{};
  p.focus_placed = false;
}

// Marks the focus as placed, so the first step does not set it again. When the query was set some
// other way, palette_step places the focus itself.
void open_palette(kit::Ui& ui, PaletteState& p) {
  p.query = std::string();
  p.notes = PaletteNotes{};
  ui.focus = kit::widget_id("pal.q");
  p.focus_placed = true;
}

void toggle_palette(kit::Ui& ui, PaletteState& p) {
  if (p.query) {
    close_palette(p);
    return;
  }
  open_palette(ui, p);
}

// Runs on the worker and takes both arguments by value, so it depends on nothing in the palette
// state.
api::ApiResult search_notes_thread(api::Client client, std::string text) {
  const nlohmann::json body{{"text", std::move(text)}};
  return api::request(client, "POST", "/api/devices/search-notes", body);
}

// The order matters: the notes mode takes over the whole card, the text field is read before the
// hits are collected, and the selection is settled before Enter uses it.
void palette_step(kit::Ui& ui, PaletteState& p, const std::vector<nlohmann::json>& device_rows,
                  const nlohmann::json& user, bool ravik_offered, const api::Client& client, HWND window) {
  if (!p.query) return;
  if (!p.focus_placed) {
    ui.focus = kit::widget_id("pal.q");
    p.focus_placed = true;
  }
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float W = kit::window_width_dips(ui), H = kit::window_height_dips(ui);
  // Centres the card: a window 1280 DIPs wide gives x = 330.
  const float x = (W - card_w) / 2;
  gfx::fill_rect(r, gfx::Rect{0, 0, W, H}, scrim);
  kit::panel(ui, gfx::Rect{x, card_y, card_w, card_h}, 14);
  if (p.notes.state != NotesState::Off) {
    notes_mode(ui, p, x, client, window);
    return;
  }
  const bool may_view = records::has_permission(user, "devices.view");
  if (may_view) {
    bool notes = false;
    button(ui, "pal.notes", gfx::Rect{x + 508, 84, 98, 42}, "Opombe", kit::ButtonStyle::Normal, true, notes);
    if (notes) {
      p.notes = PaletteNotes{};
      // Idle rather than Off switches to the notes mode. Returning here leaves its drawing to the
      // next step, with the query text carried over.
      p.notes.state = NotesState::Idle;
      ui.focus = kit::widget_id("pal.q");
      return;
    }
  }
  // With the notes button, the field ends at x + 500, 8 DIPs before it; without it, the field runs
  // to x + 606, where the button would have ended.
  const bool enter = kit::text_input(ui, "pal.q", gfx::Rect{x + 14, 84, may_view ? 486.0f : 592.0f, 42}, *p.query,
                                     "Poišči napravo, stranko, stran ali dejanje …", false, 12,
                                     gfx::TextStyle{14, 400, 0});
  const std::string q = present::fold_for_search(*p.query);
  const PaletteHits hits = collect_palette_hits(device_rows, q, user, ravik_offered);
  const std::size_t n = hits.size();
  // New text means a new list, so the selection returns to the best hit before this frame's arrow
  // keys move it.
  if (*p.query != p.last_query) {
    p.last_query = *p.query;
    p.selection = 0;
  }
  p.selection = move_palette_selection(p.selection, n, has_key(ui, VK_DOWN), has_key(ui, VK_UP));

  std::optional<PaletteChoice> choice;
  // Maps a position in the joined list to its hit by subtracting the length of each part in turn.
  // With 3 devices and 2 actions, position 4 is action 1 and position 5 is page 0.
  const auto choose = [&](std::size_t at) {
    if (at < hits.devices.size()) {
      const PaletteDeviceHit& d = hits.devices[at];
      // A device hit is online only if the user may connect, so without that permission the choice
      // opens the device page instead.
      choice = PaletteChoice{d.online ? PaletteChoice::Connect : PaletteChoice::OpenDevice, d.id, d.display_name,
                             false, 0};
      return;
    }
    at -= hits.devices.size();
    if (at < hits.actions.size()) {
      // Every action key other than "install" leads to the quick scan, so a third action needs its
      // own case here.
      choice = PaletteChoice{hits.actions[at]->key == "install" ? PaletteChoice::AddComputer : PaletteChoice::QuickScan};
      return;
    }
    at -= hits.actions.size();
    if (at < hits.pages.size()) choice = PaletteChoice{PaletteChoice::Page, {}, {}, false, hits.pages[at].nav_position};
  };
  const gfx::TextStyle row_style{13, 600, 0}, plain{13, 400, 0}, small{12, 400, 0};
  const std::uint32_t current_bg = pal.accent_soft;  // as the sidebar marks its current entry
  float y = 136;
  for (std::size_t i = 0; i < n; ++i, y += 34) {
    // Ids come from the device, action or page rather than the row number, so a widget keeps its
    // identity when hits move. The prefixes keep the three kinds from colliding.
    std::string id;
    if (i < hits.devices.size()) id = "pal.d" + hits.devices[i].id;
    else if (i < hits.devices.size() + hits.actions.size())
      id = "pal.a" + std::string(hits.actions[i - hits.devices.size()]->key);
    else id = "pal.p" + std::to_string(hits.pages[i - hits.devices.size() - hits.actions.size()].nav_position);
    const gfx::Rect row{x + 8, y, 604, 34};
    const std::uint64_t wid = kit::widget_id(id);
    const bool clicked = kit::interact(ui, wid, row);
    // The hovered row and the selected one are both marked; hovering does not move the selection.
    if (ui.hover == wid || i == p.selection) gfx::fill_rounded_rect(r, row, 8, current_bg);
    if (i < hits.devices.size()) {
      const PaletteDeviceHit& d = hits.devices[i];
      const std::string title = d.customer_name.empty() ? d.display_name : d.display_name + " · " + d.customer_name;
      gfx::draw_text(r, title, gfx::Rect{x + 20, y, 490, 34}, row_style, pal.text, gfx::align_left);
      gfx::draw_text(r, d.online ? "Poveži" : "Odpri", gfx::Rect{x + 542, y, 60, 34}, small, pal.text_muted,
                     gfx::align_right);
    } else if (i < hits.devices.size() + hits.actions.size()) {
      const PaletteAction* a = hits.actions[i - hits.devices.size()];
      gfx::draw_text(r, glyph(0xE710), gfx::Rect{x + 20, y, 20, 34}, gfx::TextStyle{14, 400, 2}, pal.text_muted,
                     gfx::align_left);
      gfx::draw_text(r, a->title, gfx::Rect{x + 48, y, 480, 34}, plain, pal.text, gfx::align_left);
      gfx::draw_text(r, "Dejanje", gfx::Rect{x + 542, y, 60, 34}, small, pal.text_muted, gfx::align_right);
    } else {
      const pages::NavEntry& e = pages::nav_table[hits.pages[i - hits.devices.size() - hits.actions.size()].nav_position];
      gfx::draw_text(r, glyph(e.icon), gfx::Rect{x + 20, y, 20, 34}, gfx::TextStyle{14, 400, 2}, pal.text_muted,
                     gfx::align_left);
      gfx::draw_text(r, e.label, gfx::Rect{x + 48, y, 400, 34}, plain, pal.text, gfx::align_left);
    }
    if (clicked && !choice) choose(i);
  }
  // A click goes before Enter in the same frame. The selection is below n here, since
  // move_palette_selection clamps it.
  if (!choice && enter && n > 0) choose(p.selection);
  if (choice) {
    p.chosen = std::move(choice);
    close_palette(p);
    return;
  }
  // Checked last, so a choice made in this frame wins over Escape.
  if (has_key(ui, VK_ESCAPE) || pressed_outside(ui, x)) close_palette(p);
}

}  // namespace vv::shell
