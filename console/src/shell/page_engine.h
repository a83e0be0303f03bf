#pragma once
// The page engine: one call per frame draws a page of the page table (list,
// tabbed or card layout), loads its lists and hands a pressed action to the
// shell. Nothing is kept between frames but the page state and the toolkit's
// own state. While drawing, a page starts the requests of its own state (its
// lists, side panes and a body's own changes) into that state's Pending slots,
// each on a worker of its own, and never waits on one; the page table's
// actions go out through the requested slot and the shell runs them after the
// page is drawn.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "device/page_state.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "shell/fleet_requests.h"
#include "pages/page_table.h"

namespace vv::shell {

// A pressed action with a copy of the selected row (absent when none).
struct RequestedAction {
  const pages::ActionDescriptor* action = nullptr;
  std::optional<nlohmann::json> row;
};

// `device`: the shown device's record on the device page, else null.
void draw_page(kit::Ui& ui, device::DevicePageState& state, const api::Client& client, const gfx::Rect& area,
               std::optional<RequestedAction>& requested, std::optional<ConnectRequest>& connect,
               const nlohmann::json* device);

// A list's rows and what its columns show instead of a record's values
// (row_display_values; empty when the page has no such rules).
struct ListRows {
  const std::vector<nlohmann::json>& records;
  const std::vector<nlohmann::json>& shown;
};

// The painters of a list's cells: the column key walks nested objects at each
// "."; the value (a display value first) shows as its display text.
void draw_list_cell(kit::Ui& ui, ListRows rows, std::span<const pages::ColumnDescriptor> columns, std::size_t row,
                    std::size_t column, const gfx::Rect& rect);
// The same; with `narrow` column 0 shows two lines (title, then code and customer).
void draw_list_cell_formatted(kit::Ui& ui, ListRows rows, std::span<const pages::ColumnDescriptor> columns, std::size_t row,
                              std::size_t column, const gfx::Rect& rect, bool narrow);

}  // namespace vv::shell
