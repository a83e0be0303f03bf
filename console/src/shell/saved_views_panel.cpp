/*
 * Draws the saved-views panel over the whole window and carries out at most one outcome a frame.
 * The widgets run first and only record what was asked. Then closing is checked, and after that
 * the outcome is applied to a copy of the settings, which must reach the file before it replaces
 * the live ones. Save and open share the last part, which moves the window to the view; a removal
 * stops before it and leaves the panel open.
 */
#include "shell/saved_views_panel.h"

#include <algorithm>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "kit/window_math.h"
#include "shell/device_open.h"
#include "pages/page_clip.h"
#include "pages/nav_rules.h"
#include "shell/palette_logic.h"
#include "shell/saved_views.h"

namespace vv::shell {
namespace {

constexpr std::uint32_t scrim = 0x8C05080C;

// Only the low 16 bits of an entry are compared, so whatever its upper half carries does not
// prevent a match.
bool key_down(const kit::Ui& ui, std::uint32_t vk) {
  return std::any_of(ui.input.keys.begin(), ui.input.keys.end(), [&](std::uint32_t k) { return (k & 0xFFFF) == vk; });
}

}  // namespace

void saved_views_step(ShellState& s, kit::Ui& ui) {
  if (!s.view_name_edit || !s.user_settings) return;
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  settings::Settings& settings = *s.user_settings;
  const float W = kit::window_width_dips(ui), H = kit::window_height_dips(ui);
  const std::size_t n = settings.saved_workspaces.size();
  // An empty list still gets the height of one row, for the line that says so. Three views give
  // 164 + 129 = 293: the last row starts at 158 + 86 = 244, is 39 high and leaves 10 below it.
  const float P = 164 + 43.0f * static_cast<float>(std::max<std::size_t>(n, 1));
  const float x = (W - 508) / 2, y = (H - P) / 2;
  const gfx::Rect panel{x, y, 508, P};
  gfx::fill_rect(r, gfx::Rect{0, 0, W, H}, scrim);
  kit::panel(ui, panel, 14);
  gfx::draw_text(r, "Moji pogledi", gfx::Rect{x + 20, y + 12, 390, 34}, gfx::TextStyle{20, 600, 1}, pal.text,
                 gfx::align_left);
  const bool close_clicked = kit::styled_button(ui, "workspace.close", gfx::Rect{x + 412, y + 14, 78, 30}, "Zapri",
                                           kit::ButtonStyle::Subtle, gfx::TextStyle{12.5f, 400, 0}, true);
  gfx::draw_text(r, "Shrani odprto stran in razpored menija", gfx::Rect{x + 20, y + 52, 468, 23},
                 gfx::TextStyle{13, 400, 0}, pal.text_muted, gfx::align_left);
  const bool enter = kit::text_input(ui, "workspace.name", gfx::Rect{x + 20, y + 80, 332, 36}, *s.view_name_edit,
                                     "Ime pogleda", false, 12, gfx::TextStyle{13.5f, 400, 0});
  // Checked after the field has run, and before the button that needs the caption and the enabled
  // state.
  const ViewNameCheck check = check_view_name(settings, *s.view_name_edit);
  enum class Outcome { None, Save, Open, Remove } outcome = Outcome::None;
  std::size_t row = 0;
  // The button comes first in the condition, so it is drawn whether or not Enter was pressed.
  // Enter obeys the same can_save as the button.
  if (kit::styled_button(ui, "workspace.save", gfx::Rect{x + 370, y + 80, 118, 36},
                    check.updates ? "Posodobi" : "Shrani pogled", kit::ButtonStyle::Primary,
                    gfx::TextStyle{12.5f, 600, 0}, check.can_save) ||
      (enter && check.can_save))
    outcome = Outcome::Save;
  gfx::draw_text(r, check.note, gfx::Rect{x + 20, y + 120, 468, 24}, gfx::TextStyle{12, 400, 0}, pal.text_muted,
                 gfx::align_left);
  for (std::size_t i = 0; i < n; ++i) {
    const settings::SavedWorkspace& v = settings.saved_workspaces[i];
    const float ry = y + 158 + 43.0f * static_cast<float>(i);
    const bool current = settings.workspace == view_id(v.name);
    gfx::fill_rounded_rect(r, gfx::Rect{x + 20, ry, 468, 39}, 10, current ? pal.accent_soft : pal.control);
    gfx::draw_text(r, v.name, gfx::Rect{x + 31, ry + 1, 275, 20}, gfx::TextStyle{13, 600, 0}, pal.text,
                   gfx::align_left);
    gfx::draw_text(r, v.start, gfx::Rect{x + 31, ry + 19, 275, 18}, gfx::TextStyle{11.5f, 400, 0}, pal.text_muted,
                   gfx::align_left);
    if (kit::styled_button(ui, "workspace.open." + std::to_string(i), gfx::Rect{x + 348, ry + 4, 66, 31}, "Odpri",
                      kit::ButtonStyle::Normal, gfx::TextStyle{12, 400, 0}, true)) {
      outcome = Outcome::Open;
      row = i;
    }
    if (kit::styled_button(ui, "workspace.remove." + std::to_string(i), gfx::Rect{x + 416, ry + 4, 66, 31}, "Odstrani",
                      kit::ButtonStyle::Subtle, gfx::TextStyle{12, 400, 0}, true)) {
      outcome = Outcome::Remove;
      row = i;
    }
  }
  if (n == 0)
    gfx::draw_text(r, "Še ni shranjenih pogledov.", gfx::Rect{x + 20, y + 164, 468, 28}, gfx::TextStyle{13, 400, 0},
                   pal.text_muted, gfx::align_left);

  const float px = ui.input.pointer_x, py = ui.input.pointer_y;
  // The right and bottom edges count as outside: in a window 908 wide the panel covers x from 200
  // up to, but not including, 708.
  const bool outside = ui.input.pressed && (px < x || px >= x + 508 || py < y || py >= y + P);
  // Closing wins over an outcome of the same frame, so Enter together with Escape saves nothing.
  if (close_clicked || key_down(ui, VK_ESCAPE) || outside) {
    s.view_name_edit.reset();
    return;
  }
  if (outcome == Outcome::None) return;
  settings::Settings changed;
  if (outcome == Outcome::Save) {
    const std::string start = std::string(nav_label(s.nav_index).value_or("Poveži"));
    // The slot also holds table pages without a device; those are passed on as null.
    const pages::PageState* shown = s.device_page && s.device_page->device_id ? &*s.device_page : nullptr;
    changed = with_view_saved(settings, check.trimmed, capture_view_layout(start, s.folded_sections, shown));
    // The position is looked up in the changed list, since a save may update an existing view. The
    // result is dereferenced unchecked, so with_view_saved must leave a view of this identifier in
    // the list.
    row = *find_view(changed, view_id(check.trimmed));
  } else if (outcome == Outcome::Open) {
    changed = with_view_opened(settings, row);
  } else {
    changed = with_view_removed(settings, row, s.folded_sections);
  }
  // On a failed write the live settings, the open panel and the typed name stay as they were.
  if (const Status saved = settings::save(changed); !saved) {
    s.pending_error = view_save_failed_text(saved.error().message);
    return;
  }
  settings = std::move(changed);
  // After a removal, row may point past the end of the list, so nothing below may run.
  if (outcome == Outcome::Remove) return;
  const settings::SavedWorkspace view = settings.saved_workspaces[row];
  s.folded_sections = view.folded;
  // A start page that is unknown or not permitted to this user falls back to position 0.
  s.nav_index = pages::find_permitted_nav_entry(pages::nav_table, view.start, s.user).value_or(0);
  s.sidebar_scroll = 0;
  // No position equals -1, so the next sidebar_step treats this as a page change even when
  // nav_index is the same.
  s.last_nav_index = -1;
  s.device_page.reset();
  s.device_record.reset();
  s.view_name_edit.reset();
  if (!view.device) return;
  // A device that is gone is still asked for; its page says what became of it.
  open_device_page(s, fleet::OpenDeviceRequest{view.device->id, view.device->name, false});
  // The tab is set only when a device page really opened and the stored title is known.
  if (s.device_page && s.device_page->device_id)
    if (const std::optional<std::size_t> tab = view_tab_position(view.tab)) s.device_page->device_tab = *tab;
}

}  // namespace vv::shell
