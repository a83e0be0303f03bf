// The files tab "Datoteke": the device's places and drives, one folder at a
// time in a grid (folders first), the way up, and the download of one file
// into VelostranVuvi\Prenosi in the temporary folder.
#include <algorithm>

#include "base/json_fields.h"
#include "base/utf.h"
#include "device/file_listing.h"
#include "device/page_workers.h"
#include "device_page/device_tabs.h"
#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "records/user.h"

namespace vv::device_page {
namespace {

using json = nlohmann::json;

const gfx::TextStyle row_label{12.5f, 600, 0};
const gfx::TextStyle cell_text{13, 400, 0};
constexpr kit::ColumnSpec file_columns[] = {
    {"Ime", 1, 0, 200}, {"Velikost", 0, 110, 110}, {"Spremenjeno", 0, 170, 170}};

// The table and status line start afresh; a listing still under way is dropped.
void start_list_directory(TabFrame& t, std::string path) {
  device::DevicePageState& s = t.s;
  s.file_table.selected.reset();
  s.file_table.scroll_y = 0;
  s.file_table.scroll_x = 0;
  s.file_table.user_widths.clear();
  s.files_status.clear();
  s.listing_reply.drop();
  start_into(t.f, s.listing_reply, [client = t.f.client, id = t.device_id, path = std::move(path)]() mutable {
    return device::list_directory_thread(std::move(client), std::move(id), std::move(path));
  });
}

std::string glyph(char32_t cp) {
  std::string out;
  append_utf8(out, cp);
  return out;
}

}  // namespace

void draw_files_tab(TabFrame& t) {
  kit::Ui& ui = t.f.ui;
  device::DevicePageState& s = t.s;
  // 1-4: the places (asked again while none came), then the replies.
  if (s.places.empty() && !s.places_reply.busy())
    start_into(t.f, s.places_reply, [client = t.f.client, id = t.device_id]() mutable {
      return device::file_places_thread(std::move(client), std::move(id));
    });
  if (std::optional<Result<std::vector<device::FilePlace>>> r = s.places_reply.take()) {
    if (*r) {
      if (!r->value().empty()) start_list_directory(t, r->value().front().path);
      s.places = std::move(*r).value();
    } else {
      s.files_status = r->error().message;
    }
  }
  if (std::optional<api::ApiResult> r = s.listing_reply.take()) {
    if (*r) {
      device::FolderListing l = device::read_folder_listing(r->value());
      s.current_path = std::move(l.path);
      s.parent_path = std::move(l.parent);
      s.file_entries = std::move(l.entries);
    } else {
      s.files_status = r->error().message;
    }
  }
  if (std::optional<Result<std::string>> r = s.download_reply.take())
    s.files_status = *r ? "Preneseno: " + r->value() : r->error().message;

  const float left = t.body.x + content_inset, cw = t.body.w - 2 * content_inset, y = t.body.y;
  std::optional<std::string> target;
  // The places, the buttons, the status and the grid's panel: one cached bitmap while they look the same.
  gfx::begin_block(ui.renderer, t.body);
  // 5: as many place buttons as fit in one row.
  float x = left;
  for (std::size_t i = 0; i < s.places.size(); ++i) {
    const float measured = gfx::measure_text_width(ui.renderer, s.places[i].label, row_label);
    const float w = (measured > 0 ? measured : 0) + 24;
    if (x + w > left + cw) break;
    const gfx::Rect r{x, y, w, 32};
    const std::uint64_t id = kit::widget_id("fs.r" + std::to_string(i));
    const bool clicked = kit::interact(ui, id, r);
    kit::register_focus(ui, id);
    const bool here = s.places[i].path == s.current_path;
    const std::uint32_t colour =
        kit::button_surface(ui, id, r, here ? kit::ButtonStyle::Primary : kit::ButtonStyle::Normal, true);
    gfx::draw_text(ui.renderer, s.places[i].label, r, row_label, colour, gfx::align_center);
    if (clicked) target = s.places[i].path;
    x += w + 6;
  }
  // 6: "Gor", "Prenesi" and the status line.
  if (kit::icon_text_button(ui, "fs.up", {left, y + 40, 90, 32}, glyph(0xE74A), "Gor", kit::ButtonStyle::Normal,
                            row_label, s.parent_path.has_value()))
    target = *s.parent_path;
  const std::optional<std::size_t> selected = s.file_table.selected;
  const json* entry = selected && *selected < s.file_entries.size() ? &s.file_entries[*selected] : nullptr;
  const bool may_download = entry && !device::is_folder_entry(*entry) && !s.download_reply.busy() &&
                            records::has_permission(t.f.user, "files.download");
  if (kit::icon_text_button(ui, "fs.dl", {left + 98, y + 40, 110, 32}, glyph(0xE896), "Prenesi",
                            kit::ButtonStyle::Normal, row_label, may_download)) {
    const std::string full = json_field_text(*entry, "fullPath"), name = json_field_text(*entry, "name");
    s.files_status = "Prenašam " + name + " …";
    start_into(t.f, s.download_reply, [client = t.f.client, id = t.device_id, full, name]() mutable {
      return device::download_file_thread(std::move(client), std::move(id), std::move(full), std::move(name));
    });
  }
  const std::string& status = s.listing_reply.busy() ? std::string("Nalagam …")
                              : !s.files_status.empty() ? s.files_status
                                                        : s.current_path;
  gfx::draw_text(ui.renderer, status, {left + 218, y + 40, std::max(cw - 218, 0.0f), 32}, cell_text,
                 ui.palette.text_muted, gfx::align_left);
  // 7: the grid; a double-clicked folder is listed.
  const gfx::Rect grid{left, y + 82, cw, std::max(t.body.h - 106, 80.0f)};
  kit::panel(ui, grid, 14);
  gfx::end_row(ui.renderer);
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& r) {
    if (row >= s.file_entries.size()) return;
    const json& e = s.file_entries[row];
    if (column == 0) {
      const bool folder = device::is_folder_entry(e);
      gfx::draw_text(u.renderer, glyph(folder ? 0xE8B7 : 0xE8A5), {r.x, r.y, 20, r.h}, {13, 400, 2},
                     folder ? u.palette.accent_text : u.palette.text_muted, gfx::align_center);
      gfx::draw_text(u.renderer, json_field_text(e, "name"), {r.x + 24, r.y, std::max(r.w - 24, 0.0f), r.h}, cell_text,
                     u.palette.text, gfx::align_left);
    } else {
      gfx::draw_text(u.renderer, column == 1 ? device::entry_size_text(e) : device::entry_modified_text(e), r, cell_text,
                     u.palette.text, gfx::align_left);
    }
  };
  // A settled grid is one cached bitmap, its key every operation drawn, so a changed entry is drawn anew.
  const bool steady = kit::begin_steady_table(ui, s.file_grid_look, s.file_table, grid, s.file_entries.size(),
                                              reinterpret_cast<std::uintptr_t>(s.file_entries.data()));
  const std::optional<std::size_t> opened =
      kit::table(ui, "fs.grid", s.file_table, grid, file_columns, s.file_entries.size(), painter);
  if (steady) gfx::end_row(ui.renderer);
  if (opened && *opened < s.file_entries.size() && device::is_folder_entry(s.file_entries[*opened])) {
    // The grid wins over "Gor" and the places; a folder without a path drops the frame's target.
    const std::string* full = json_field_string(s.file_entries[*opened], "fullPath");
    target = full ? std::optional<std::string>(*full) : std::nullopt;
  }
  if (target) start_list_directory(t, std::move(*target));
}

}  // namespace vv::device_page
