// The disk area of the selected request: its heading, the disks with their
// partitions, and "Izberi za načrt", which asks before it chooses a disk to erase.
#include <algorithm>

#include "gfx/text.h"
#include "kit/dialog.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "installations/page_parts.h"
#include "windows_installations/installation_texts.h"

namespace vv::installations {
namespace {

namespace wi = windows_installations;
using nlohmann::json;

constexpr gfx::TextStyle disk_text{12.5f, 400, 0};
constexpr gfx::TextStyle target_button{12, 600, 0};

// The references point at locals of draw_disk_area, so this record must not outlive that call.
// `chosen` is the way back out: the cell painter fills it during the table call, and
// draw_disk_area reads it afterwards.
struct DiskPainter {
  const std::vector<wi::DiskRow>& rows;
  const std::optional<std::string>& current;
  bool choosable = false;
  bool incomplete = false;
  const json& items;
  std::optional<json> chosen;  // the disk whose button was clicked
};

// Columns 0 to 3 are plain text in both disk and partition rows. Column 4 holds the choice and is
// filled only in a disk's own row, so a disk with three partitions still gets one button.
void draw_disk_choice(DiskPainter& p, kit::Ui& ui, std::size_t row, std::size_t column, const gfx::Rect& cell) {
  if (row >= p.rows.size()) return;
  const wi::DiskRow& r = p.rows[row];
  if (column < 4) {
    gfx::draw_text(ui.renderer, wi::disk_cell(r, column), cell, disk_text, ui.palette.text, gfx::align_left);
    return;
  }
  if (r.partition) return;
  switch (wi::target_cell(*r.disk, p.items, p.current, p.choosable, p.incomplete)) {
    case wi::TargetCell::Chosen:
      gfx::draw_text(ui.renderer, "Izbran za načrt", cell, disk_text, ui.palette.success, gfx::align_left);
      break;
    case wi::TargetCell::Offered: {
      // A disk without a number yields a null value, so the widget id ends in "null". The replace
      // handler below keeps dump from throwing on text that is not valid UTF-8.
      const json number = r.disk->contains("number") ? (*r.disk)["number"] : json();
      const gfx::Rect b{cell.x + 2, cell.y + 2, std::max(cell.w - 4, 0.0f), std::max(cell.h - 4, 0.0f)};
      if (kit::styled_button(ui, "win-install.target." + number.dump(-1, ' ', false, json::error_handler_t::replace), b,
                             "Izberi za načrt", kit::ButtonStyle::Normal, target_button, true))
        p.chosen = *r.disk;
      break;
    }
    case wi::TargetCell::Empty:
    case wi::TargetCell::NotOffered:
      break;
  }
}

}  // namespace

void draw_disk_area(PageState& s, kit::Ui& ui, const json& request, float x, float width, float top, float bottom,
                    bool choosable) {
  const json* disks = wi::disk_inventory(request);
  if (!disks || bottom - top <= 30) return;
  const std::string heading = wi::disk_heading(*disks);
  if (heading.empty()) return;
  gfx::draw_text(ui.renderer, heading, {x, top, width, 28}, gfx::TextStyle{14, 600, 0}, ui.palette.text, gfx::align_left);
  const json& items = (*disks)["items"];
  // Under 85 of height only the heading stays. At exactly 85 the table gets 85 - 32 = 53.
  if (bottom - top < 85 || items.empty()) return;
  const std::vector<wi::DiskRow> rows = wi::partition_rows(items);
  const std::optional<std::string> current = wi::target_fingerprint(request);
  // A missing "status" compares unequal to "complete" too, so an inventory that does not state its
  // status counts as incomplete.
  DiskPainter painter_data{rows, current, choosable, wi::text_at(*disks, "status") != std::optional<std::string>("complete"),
                           items, std::nullopt};
  static constexpr kit::ColumnSpec columns[] = {{"Disk", 1.25f, 0, 150},
                                                {"Zmogljivost in povezava", 1.0f, 0, 166},
                                                {"Particije", 0.7f, 0, 100},
                                                {"Serijska številka", 0.7f, 0, 120},
                                                {"Cilj", 0.65f, 0, 120}};
  auto painter = [&](kit::Ui& u, std::size_t row, std::size_t column, const gfx::Rect& cell) {
    draw_disk_choice(painter_data, u, row, column, cell);
  };
  kit::table(ui, "win-install.disks", s.disks_table, {x, top + 32, width, bottom - top - 32}, columns, rows.size(), painter);
  const std::optional<std::string> id = wi::text_at(request, "id");
  // The choice is posted to a path built from the request's id, so a click on a request without
  // one is dropped here. Otherwise nothing is sent yet: run_confirm shows the question later in
  // the same frame and starts the action only when it is confirmed. The body is built now, from
  // the disk that the question names.
  if (!painter_data.chosen || !id) return;
  // Choosing the disk that the installation erases is asked first, with the disk named.
  s.confirm = wi::DangerConfirm{
      kit::dialog_confirm("Izberi disk za načrt",
                          "Ob namestitvi bo izbrisano vse na disku " + wi::disk_identity(*painter_data.chosen) +
                              ". Izberem ta disk za načrt?",
                          "Izberi za načrt", true),
      wi::request_path(*id, "target"), wi::target_body(*painter_data.chosen, current)};
  ui.repaint = true;
}

}  // namespace vv::installations
