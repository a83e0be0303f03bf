#pragma once
// Geometry of tables and popup menus, free of the system: column widths, the
// body and scroll bars, visible rows, and where a menu opens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vv::kit {

struct ColumnSpec {
  std::string_view title;  // empty: a fixed column without a resize handle
  float flex = 0;
  float fixed = 0;
  float min = 0;
};

struct ColumnResize {
  std::size_t column = 0;
  float start_x = 0;
  float start_width = 0;
};

// Kept by the caller between frames; all zero when new.
struct TableState {
  std::optional<std::size_t> selected;
  std::optional<ColumnResize> resize;
  std::vector<std::optional<float>> user_widths;
  bool thumb_drag = false;
  float thumb_grab = 0;
  float scroll_y = 0;
  float scroll_x = 0;
  float row_height = 0;  // 0 or less: 44
};

constexpr float table_header_h = 38;
constexpr float table_vbar_w = 10;
constexpr float table_hbar_h = 13;

// The largest width a drag gives a column: max(minimum, 700).
float column_max_width(float min);
float column_drag_width(float pointer_x, const ColumnResize& drag, float min);

// Fills `out` (reused across frames) with one width per column.
void layout_columns(std::span<const ColumnSpec> columns, std::span<const std::optional<float>> user,
                    float available, std::vector<float>& out);
std::vector<float> layout_columns(std::span<const ColumnSpec> columns,
                                  std::span<const std::optional<float>> user, float available);

struct TableGeometry {
  float x0 = 0, y0 = 0, iw = 0, ih = 0;
  float body_h = 0;          // b
  float content_h = 0;       // c = rows x row height
  float final_w = 0;         // fw
  float total_w = 0;         // T
  float max_scroll_x = 0;
  bool hbar = false, vbar = false;
};

float table_row_height(const TableState& state);
// Lays the table out for its rectangle; `widths` receives the final column widths.
TableGeometry table_geometry(float x, float y, float w, float h, std::size_t rows, float row_h,
                             std::span<const ColumnSpec> columns,
                             std::span<const std::optional<float>> user, std::vector<float>& widths);

float clamp_scroll_y(float scroll, const TableGeometry& g);
// [first, last) rows that reach into the body at this scroll.
struct RowRange { std::size_t first = 0, last = 0; };
RowRange visible_rows(float scroll, float body_h, float row_h, std::size_t rows);

struct HBarThumb { float length = 0, track = 0, x = 0; };
HBarThumb hbar_thumb(const TableGeometry& g, float scroll_x);

struct MenuItem {
  std::string label;
  std::uint32_t action = 0;  // 0 marks a separator
  bool checked = false;
};

struct Menu {
  std::vector<MenuItem> items;
  float x = 0, y = 0;  // anchor in DIPs
  float width = 0;
  float scroll = 0;
};

struct MenuPlacement { float x = 0, y = 0, height = 0, content = 0; };
MenuPlacement place_menu(const Menu& menu, float window_w, float window_h);

}  // namespace vv::kit
