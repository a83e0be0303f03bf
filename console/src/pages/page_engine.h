#pragma once
// The page engine: one call per frame draws a page of the page table (list,
// tabbed or card layout), loads its lists and hands a pressed action to the
// shell. Nothing is kept between frames but the page state and the toolkit's
// own state. While drawing, a page starts the requests of its own state (its
// lists, side panes and a body's own changes) into that state's Pending slots,
// each on a worker of its own, and never waits on one; the page table's
// actions go out through the requested slot and the shell runs them after the
// page is drawn.
//
// What a page draws beyond the table layouts, and the side requests it makes,
// come through the hooks its family registers (PageHooks, bound by
// shell/page_hooks): the engine never picks a page's drawing by its id.
#include <windows.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "gfx/geometry.h"
#include "gfx/text_style.h"
#include "kit/ui.h"
#include "pages/connect_request.h"
#include "pages/page_state.h"
#include "pages/page_table.h"
#include "pages/requested_action.h"

namespace vv::pages {


// One draw of a page: what a hook draws with and into.
struct PageFrame {
  kit::Ui& ui;
  PageState& s;
  const api::Client& client;
  const gfx::Rect area;
  std::optional<RequestedAction>& requested;
  const nlohmann::json user;
  float left, right;  // the body's inner edges
};

// The hooks of one page; an empty hook leaves the engine's own drawing.
struct PageHooks {
  // The first draw after the page was built or reloaded started the lists' fetches.
  std::function<void(HWND window, const api::Client& client)> side_fetches;
  // The list layout's controls left of the header buttons (their left edge).
  std::function<void(PageFrame& f, float buttons_left)> filters;
  // The list layout's body from `top`; returns the bottom of what was drawn.
  std::function<float(PageFrame& f, float top)> list_body;
  // A page of several tabs in the list layout: its own body in place of one
  // card per tab, scrolled with the page; returns its bottom.
  std::function<float(PageFrame& f, float top, const gfx::Rect& visible)> stacked_body;
  // A tab of the card or tabbed layout the page draws itself: the bottom of
  // what was drawn plus 16; none when the engine draws the tab's card.
  std::function<std::optional<float>(PageFrame& f, std::size_t tab, float top)> custom_tab;
  // The device page's own tabs ("Pregled", "Datoteke", …, device::is_custom_device_tab)
  // drawn in `body`; an action a tab pressed goes into f.requested without a row.
  std::function<void(PageFrame& f, std::string_view caption, const gfx::Rect& body, const nlohmann::json* device)>
      own_device_tab;
  // The header's line is the page's status text, in the larger size.
  bool status_line = false;
};

// `device`: the shown device's record on the device page, else null.
void draw_page(kit::Ui& ui, PageState& state, const PageHooks& hooks, const api::Client& client,
               const gfx::Rect& area, std::optional<RequestedAction>& requested,
               std::optional<ConnectRequest>& connect, const nlohmann::json* device);

// ---- what hooks draw with ----

inline constexpr gfx::TextStyle page_button_caption{13, 600, 0};
inline constexpr gfx::TextStyle page_body_text{13, 400, 0};

// The first tab's error, loading or forbidden state in `r`; false when its rows are there.
bool draw_first_list_state(PageFrame& f, const gfx::Rect& r);
// The list layout's list in `r`: its error, loading or forbidden state, its
// table, or the page's empty text.
void draw_first_list(PageFrame& f, const gfx::Rect& r);
// A computer a page opened goes the way of the wall's row action "Odpri računalnik".
void request_open_computer(PageFrame& f, nlohmann::json row);

// A list's rows and what its columns show instead of a record's values
// (row_display_values; empty when the page has no such rules).
struct ListRows {
  const std::vector<nlohmann::json>& records;
  const std::vector<nlohmann::json>& shown;
};

// The painters of a list's cells: the column key walks nested objects at each
// "."; the value (a display value first) shows as its display text.
void draw_list_cell(kit::Ui& ui, ListRows rows, std::span<const ColumnDescriptor> columns, std::size_t row,
                    std::size_t column, const gfx::Rect& rect);
// The same; with `narrow` column 0 shows two lines (title, then code and customer).
void draw_list_cell_formatted(kit::Ui& ui, ListRows rows, std::span<const ColumnDescriptor> columns, std::size_t row,
                              std::size_t column, const gfx::Rect& rect, bool narrow);

}  // namespace vv::pages
