// The sidebar, drawn and handled before anything else in the frame.
//
// Sections: helpers; header and width; the entry list; saved views, presets
// and quick-add; the user card.
#include "shell/sidebar.h"

#include <algorithm>
#include <cmath>

#include "base/files.h"
#include "base/panic.h"
#include "base/process_launch.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "gfx/logo.h"
#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "log/export_html.h"
#include "log/log.h"
#include "records/user.h"
#include "present/device_state.h"
#include "pages/nav_rules.h"

namespace vv::shell {
namespace {

// ---- helpers ----

constexpr float list_top = 70;
constexpr float section_height = 38;
// Leaves a gap of 2 between rows.
constexpr float row_pitch = 36;
constexpr float row_height = 34;
constexpr float bottom_reserve = 286;  // below the list: views, presets, quick-add, user card
constexpr float wheel_step = 60;
// Combined with a row's widget id, this gives the selection animation a key apart from the hover
// animation.
constexpr std::uint64_t selection_key_mix = 0x5e1ec7;

std::string glyph(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

// A window lower than the reserve gives an empty list, not a negative height.
float list_height(const kit::Ui& ui) { return std::max(kit::window_height_dips(ui) - bottom_reserve, 0.0f); }

bool section_folded(const ShellState& s, std::string_view section) {
  return std::find(s.folded_sections.begin(), s.folded_sections.end(), section) != s.folded_sections.end();
}

// The receiver's entry needs both the permission and a server that currently offers it.
bool entry_shown(const ShellState& s, const pages::NavEntry& e) {
  if (!pages::entry_permitted(e, s.user)) return false;
  return e.label != pages::receiver_label || s.ravik_panel.offered;
}

// The right and bottom edges are excluded, so a point on a shared edge belongs to one rectangle
// only.
bool inside(const gfx::Rect& r, float x, float y) { return r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h; }

// Partly visible rows count, and the clip cuts them. With the list starting at 70, a row 34 high
// at 40 ends at 74 and is drawn; at 36 it ends at 70 and is skipped.
bool overlaps_list(float top, float height, float list_bottom) { return top + height > list_top && top < list_bottom; }

// ---- header and width ----

void draw_mark(ShellState& s, kit::Ui& ui, float side) {
  gfx::Renderer& r = ui.renderer;
  gfx::draw_logo(r, 22, 18, 36);
  gfx::draw_text(r, "Velostran Vuvi", {69, 20, side - 78, 20}, {15.5f, 600, 1}, ui.palette.text, gfx::align_left);
  gfx::draw_text(r, s.server_host, {69, 40, side - 78, 14}, {11, 400, 0}, ui.palette.text_muted, gfx::align_left);
}

// One drag runs over several frames: a press on the handle records the start, each later frame
// derives the width from that start, and the frame without the button down ends it. Measuring from
// the start, not from the last frame, keeps rounding and clamping from adding up.
void width_drag(ShellState& s, kit::Ui& ui) {
  const float w = kit::window_width_dips(ui);
  const kit::FrameInput& in = ui.input;
  SidebarDrag& d = s.sidebar_drag;
  if (!d.active && over_width_handle(s, ui, in.pointer_x, in.pointer_y)) ui.cursor_resize = true;
  // The press counts where it happened: under load the pointer may have moved on before this frame.
  if (!d.active && in.pressed && !ui.press_taken && over_width_handle(s, ui, in.press_x, in.press_y)) {
    // Starts from the width on screen, which may be narrower or wider than the stored one after
    // clamping.
    d = SidebarDrag{true, in.press_x, current_sidebar_width(s, ui)};
    ui.press_taken = true;
  }
  if (!d.active) return;
  ui.cursor_resize = true;
  // The release frame follows the release point too: press, moves and release may all
  // fall into one slow frame.
  const float wanted = d.start_width + (in.pointer_x - d.start_x);
  // Cleared only after the wanted width is known, so the release frame still counts. A press at
  // 258 on a width of 260, released at 300, asks for 302 before clamping.
  if (!in.down) d.active = false;
  const float width = pages::sidebar_width(wanted, w);
  // A clamped drag that changes nothing does not mark the settings for saving.
  if (width != s.user_settings->sidebar_width) {
    s.user_settings->sidebar_width = width;
    s.settings_dirty = true;
  }
}

// ---- the entry list ----

struct ListGeometry {
  float side = 0;
  float bottom = 0;  // list_top + L
  float gap = 20;    // G: wider while the scroll bar shows
};

void section_header(ShellState& s, kit::Ui& ui, const ListGeometry& g, std::string_view section, float y) {
  // A header outside the list is neither drawn nor registered for focus; the caller still adds its
  // height.
  if (!overlaps_list(y, section_height, g.bottom)) return;
  const std::uint64_t id = kit::widget_id(section);
  const gfx::Rect hit{0, y + 2, g.side - 6, 36};
  kit::register_focus(ui, id);
  // Toggled before the arrow is drawn, so the arrow shows the new state in this frame.
  if (kit::interact(ui, id, hit)) pages::toggle_section(s.folded_sections, section);
  kit::focus_ring(ui, id, {10, y + 4, g.side - 26, 32}, 8);
  const std::uint32_t muted = ui.palette.text_muted;
  gfx::draw_text(ui.renderer, section, {22, y + 16, g.side - 64, 14}, {10.5f, 700, 0}, muted, gfx::align_left);
  gfx::draw_text(ui.renderer, glyph(section_folded(s, section) ? 0xE76C : 0xE70D), {g.side - 42, y + 18, 14, 14},
                 {10, 400, 2}, muted, gfx::align_center);
}

// Returns the row's rectangle when it was drawn.
void entry_row(ShellState& s, kit::Ui& ui, const ListGeometry& g, std::size_t index, float y) {
  const pages::NavEntry& e = pages::nav_table[index];
  const gfx::Rect row{10, y, g.side - g.gap, row_height};
  const bool current = index == s.nav_index;
  // This must come before the early return below, because a selected row out of sight would never
  // be revealed otherwise. The scroll takes effect in the next frame, as y is already fixed. With
  // the list ending at 520, a row from 500 to 534 scrolls by 2 + 14 = 16; next time it ends at
  // 518, fits, and the flag is cleared.
  if (current && s.reveal_nav_entry) {
    if (row.y + row.h > g.bottom) s.sidebar_scroll += 2 + (row.y + row.h - g.bottom);
    else if (row.y < list_top) s.sidebar_scroll -= 2 + (list_top - row.y);
    else s.reveal_nav_entry = false;
    ui.repaint = true;
  }
  if (!overlaps_list(y, row_height, g.bottom)) return;
  const std::uint64_t id = kit::widget_id("nav" + std::to_string(index));
  kit::register_focus(ui, id);
  if (kit::interact(ui, id, row)) select_page(s, index);
  const kit::Palette& p = ui.palette;
  const float hover = std::min(kit::animate(ui, id, ui.hover_prev == id, 110), 1.0f);
  // Compared anew with s.nav_index, because the click above may just have changed it. The earlier
  // value in current still decides the label's weight in this frame.
  const float mark = std::min(kit::animate(ui, id ^ selection_key_mix, index == s.nav_index, 170), 1.0f);
  if (index != s.nav_index && hover > 0)
    gfx::fill_rounded_rect(ui.renderer, row, 10, kit::mul_alpha(p.control, 0.7f * hover));
  if (mark > 0) {
    gfx::fill_rounded_rect(ui.renderer, row, 10, kit::mul_alpha(p.accent_soft, mark));
    // The bar grows from the middle of the row: at mark 0.5 it is 9 high and starts 12.5 below the
    // row's top.
    const float bar = 18 * mark;
    gfx::fill_rounded_rect(ui.renderer, {12, y + row_height / 2 - bar / 2, 3, bar}, 1.5f, p.accent_text);
  }
  kit::focus_ring(ui, id, row, 10);
  const std::uint32_t icon = kit::blend(kit::blend(p.text_muted, p.text, hover), p.accent_text, mark);
  const std::uint32_t label = kit::blend(p.text_muted, p.text, std::max(hover, mark));
  gfx::draw_text(ui.renderer, glyph(e.icon), {18, y + 3, 28, 28}, {15, 400, 2}, icon, gfx::align_center);
  gfx::draw_text(ui.renderer, e.label, {54, y, g.side - g.gap - 52, row_height},
                 {13.5f, current ? 600u : 400u, 0}, label, gfx::align_left);
}

void entry_list(ShellState& s, kit::Ui& ui, float side) {
  const float l = list_height(ui);
  // The content height is the one measured by the previous frame, since the rows are not laid out
  // yet.
  const ListGeometry g{side, list_top + l, s.sidebar_content_height > l ? 37.0f : 20.0f};
  const gfx::Rect area{0, list_top, side - 6, l};
  kit::FrameInput& in = ui.input;
  if (in.wheel_y != 0 && inside(area, in.pointer_x, in.pointer_y)) {
    s.sidebar_scroll -= wheel_step * in.wheel_y;
    // Used up here, so that nothing later in the frame scrolls by the same notches.
    in.wheel_y = 0;
  }
  // Also brings the scroll back into range after a reveal, a fold or a change of the window's
  // height.
  s.sidebar_scroll = std::clamp(s.sidebar_scroll, 0.0f, std::max(s.sidebar_content_height - l, 0.0f));

  // Two clips are set, one on the Ui and one on the renderer; both must be undone before the
  // function goes on to the scroll bar.
  const std::optional<gfx::Rect> outer_clip = ui.clip;
  ui.clip = area;
  kit::push_clip(ui.renderer, area);
  float y = list_top - 1 - s.sidebar_scroll;
  for (const std::string_view section : pages::nav_sections) {
    section_header(s, ui, g, section, y);
    y += section_height;
    // A folded section takes up only its header's height.
    if (section_folded(s, section)) continue;
    for (std::size_t i = 0; i < pages::nav_table.size(); ++i) {
      // The whole table is scanned for each section, so i remains the position in nav_table that
      // select_page expects.
      if (pages::nav_table[i].section != section || !entry_shown(s, pages::nav_table[i])) continue;
      entry_row(s, ui, g, i, y);
      y += row_pitch;
    }
  }
  kit::pop_clip(ui.renderer);
  ui.clip = outer_clip;

  s.sidebar_content_height = y + s.sidebar_scroll - list_top;
  if (s.sidebar_content_height > l && l > 0) {
    const float content = s.sidebar_content_height;
    // The bar shrinks with the share that is visible, but not below 30. A list of 400 with content
    // of 800 gives a bar of 200, and a scroll of 200 puts it at 70 + 200 * 200 / 400 = 170. The
    // condition above keeps the divisor positive.
    const float bar = std::max(l * l / content, 30.0f);
    const float top = list_top + (l - bar) * s.sidebar_scroll / (content - l);
    gfx::fill_rounded_rect(ui.renderer, {side - 15, top, 8, bar}, 4, ui.palette.border_strong);
  }
}

// ---- saved views, presets and quick-add ----

void apply_preset(ShellState& s, const pages::ViewPreset& preset) {
  // Unlike a saved view, a preset changes the live settings directly, and it still applies when
  // they cannot be written.
  s.folded_sections = pages::preset_folded_sections(preset);
  s.user_settings->folded = s.folded_sections;
  s.user_settings->workspace = std::string(preset.id);
  settings::save_ignoring_error(*s.user_settings);
  s.sidebar_scroll = 0;
  // The page-change check in sidebar_step has already run in this frame, so the reveal and the
  // unfolding follow in the next one.
  s.last_nav_index = -1;
  s.nav_index = pages::find_permitted_nav_entry(pages::nav_table, preset.start, s.user).value_or(0);
  s.device_page.reset();
  s.device_record.reset();
}

bool text_button(kit::Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                 kit::ButtonStyle style, bool enabled) {
  return kit::styled_button(ui, id_text, rect, label, style, {11.5f, 600, 0}, enabled);
}

void views_and_presets(ShellState& s, kit::Ui& ui, float side, float h) {
  const std::string workspace = s.user_settings->workspace.value_or("");
  // While a dialog or the palette is open, the panel cannot be opened on top of it.
  const bool overlay = !pages::is_idle(s.dialog.current) || s.palette.query.has_value();
  const auto style_for = [](bool chosen) { return chosen ? kit::ButtonStyle::Normal : kit::ButtonStyle::Subtle; };
  if (text_button(ui, "workspace.custom", {13, h - 208, side - 26, 28}, "Moji pogledi",
                  style_for(workspace.starts_with("custom:")), !overlay)) {
    // A present but empty name is what opens the panel. The focus id must match that of the name
    // field in saved_views_step.
    s.view_name_edit = std::string();
    ui.focus = kit::widget_id("workspace.name");
  }
  // Three buttons share the width left by two margins of 13 and two gaps of 4. A side of 262 gives
  // 76 each, at 13, 93 and 173, the last ending at 249.
  const float b = (side - 34) / 3;
  for (std::size_t i = 0; i < pages::view_presets.size(); ++i) {
    const pages::ViewPreset& p = pages::view_presets[i];
    const gfx::Rect rect{13 + static_cast<float>(i) * (b + 4), h - 176, b, 28};
    if (text_button(ui, "workspace." + std::string(p.id), rect, p.caption, style_for(workspace == p.id),
                    pages::preset_enabled(p, s.user)))
      apply_preset(s, p);
  }
  if (kit::icon_text_button(ui, "quickadd", {13, h - 144, side - 26, 32}, glyph(0xE710), "Dodaj računalnik …",
                            kit::ButtonStyle::Normal, {13, 600, 0}, records::has_permission(s.user, "devices.enroll")))
    s.add_computer_requested = true;
}

// ---- the user card ----

void open_log_view() {
  const Result<std::wstring> page = log::export_html();
  // A failure is only written to the log; the window shows nothing.
  if (!page) {
    log::write(log::Level::Error, "dnevnik", "pogleda dnevnika ni mogoče narediti: " + page.error().message);
    return;
  }
  log::write(log::Level::Info, "dnevnik", "pogled dnevnika odprt: " + narrow(page.value()));
  const std::wstring program = windows_program(L"explorer.exe");
  // An empty program path skips the launch, and the launch's own result is ignored.
  if (!program.empty()) (void)launch_process(program, {page.value()});
}

// False after the sign-out button.
bool user_card(ShellState& s, kit::Ui& ui, float side, float h) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  kit::panel(ui, {12, h - 104, side - 24, 92}, 14);
  kit::fill_ellipse(r, 39, h - 76, 17, 17, p.accent);
  gfx::draw_text(r, present::initials(s.display_name), {22, h - 93, 34, 34}, {12, 600, 0}, p.on_accent, gfx::align_center);
  gfx::draw_text(r, s.display_name, {66, h - 94, side - 88, 18}, {13, 600, 0}, p.text, gfx::align_left);
  gfx::draw_text(r, s.role_caption, {66, h - 76, side - 88, 16}, {11, 400, 0}, p.text_muted, gfx::align_left);
  // Spreads four buttons of 32 between margins of 22: a side of 262 gives a pitch of 62, and the
  // last one ends at 240. The minimum of 32 keeps them from overlapping in a narrow sidebar.
  const float pitch = std::max((side - 76) / 3, 32.0f);
  const auto at = [&](int i) { return gfx::Rect{22 + static_cast<float>(i) * pitch, h - 52, 32, 32}; };
  if (kit::icon_button_with_tooltip(ui, "log", at(0), glyph(0xE9D9), "Dnevnik konzole (v brskalniku)")) open_log_view();
  // Without both permissions the button is not drawn and its place stays empty. The idle check
  // comes last, so the button remains visible during a dialog but a click does nothing.
  if (records::has_permission(s.user, "sessions.view") && records::has_permission(s.user, "audit.view") &&
      kit::icon_button_with_tooltip(ui, "recordings", at(1), glyph(0xE714), "Posnetki sej") &&
      pages::is_idle(s.dialog.current))
    s.recordings_requested = true;
  if (kit::icon_button_with_tooltip(ui, "theme", at(2), glyph(0xE793), "Preklopi svetlo ali temno temo"))
    toggle_theme(s, ui);
  if (kit::icon_button_with_tooltip(ui, "signout", at(3), glyph(0xE7E8), "Odjavi se")) {
    log::write(log::Level::Info, "ui", "odjava");
    // Only the flag and the result report the sign-out; no session is closed here.
    s.signed_out = true;
    return false;
  }
  return true;
}

}  // namespace

// The stored width passes through the same limits as a drag, so a small window narrows the sidebar
// without changing the setting.
float current_sidebar_width(const ShellState& s, const kit::Ui& ui) {
  return pages::sidebar_width(s.user_settings->sidebar_width, kit::window_width_dips(ui));
}

// The handle reaches 5 to either side of the edge, both ends included. The list's area stops at 6
// before the edge, so the two do not overlap.
bool over_width_handle(const ShellState& s, const kit::Ui& ui, float x, float y) {
  const float side = current_sidebar_width(s, ui);
  return x >= side - 5 && x <= side + 5 && y >= 50 && y <= kit::window_height_dips(ui) - 20;
}

// Dropping the device page and its record means that choosing the current entry again leads from a
// device back to the entry's own page.
void select_page(ShellState& s, std::size_t nav_index) {
  s.nav_index = nav_index;
  s.device_page.reset();
  s.device_record.reset();
}

void toggle_theme(ShellState& s, kit::Ui& ui) {
  s.user_settings->dark = !s.user_settings->dark;
  settings::save_ignoring_error(*s.user_settings);
  ui.palette = s.user_settings->dark ? kit::palette_dark : kit::palette_light;
  // Text bitmaps made under the old palette must not be reused with the new one.
  gfx::drop_text_bitmaps(ui.renderer);
  ui.repaint = true;
}

// The order matters: a withdrawn page is replaced and the input set aside before anything is
// drawn, the width is settled before the caption inset is read, and a page change unfolds its
// section before the list is laid out. False means that the technician signed out.
bool sidebar_step(ShellState& s, kit::Ui& ui) {
  VV_ASSERT(s.nav_index < pages::nav_table.size(), "sidebar index");
  // The offer can be withdrawn while the receiver's page is selected; its entry would then be
  // hidden.
  if (pages::nav_table[s.nav_index].label == pages::receiver_label && !s.ravik_panel.offered) s.nav_index = 0;
  // The sidebar is still drawn under the open panel, but with blank input, so it does not react.
  // The check for an existing stash keeps the blank input from overwriting the real one.
  if (s.view_name_edit && !ui.input_stash) {
    ui.input_stash = std::move(ui.input);
    ui.input = kit::FrameInput{};
  }
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  // With the system backdrop in the dark theme the window is cleared see-through, so the backdrop shows.
  const bool see_through = s.mica && s.user_settings->dark;
  if (!see_through) gfx::fill_rect(ui.renderer, {0, 0, w, h}, ui.palette.bg);
  else if (ui.renderer.context && !ui.renderer.dry) ui.renderer.context->Clear(D2D1::ColorF(0, 0, 0, 0));

  const float side = current_sidebar_width(s, ui);
  // Drawn as one cached bitmap while it looks the same: the frame's calls
  // cost Wine far more than the blit.
  gfx::begin_block(ui.renderer, {0, 0, w, h});
  draw_mark(s, ui, side);
  width_drag(s, ui);
  // Computed again, because width_drag may have changed it; side keeps the earlier width for the
  // rest of this frame.
  if (kit::WindowState* ws = kit::window_state(s.window)) ws->caption_inset = current_sidebar_width(s, ui);

  if (static_cast<std::ptrdiff_t>(s.nav_index) != s.last_nav_index) {
    s.last_nav_index = static_cast<std::ptrdiff_t>(s.nav_index);
    s.reveal_nav_entry = true;
    // A row in a folded section is not laid out and could not be revealed. As this runs only on a
    // page change, the section of the current page can be folded again afterwards.
    pages::unfold_section(s.folded_sections, pages::nav_table[s.nav_index].section);
  }
  entry_list(s, ui, side);
  views_and_presets(s, ui, side, h);
  // Kept until the end, so that the block begun above is closed on a sign-out too.
  const bool stays = user_card(s, ui, side, h);
  gfx::end_row(ui.renderer);
  return stays;
}

}  // namespace vv::shell
