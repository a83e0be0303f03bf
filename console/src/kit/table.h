#pragma once
// Lists and popup menus: a card with a header of resizable columns, rows of a
// fixed height drawn by the caller's cell painter, scrolling both ways, row
// hover, selection and double-click; and the popup menu of an open kit::Menu.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "kit/table_layout.h"
#include "kit/widgets.h"

namespace vv::kit {

// A non-owning callable (ui, row, column, content rectangle), cheap to pass every frame.
class CellPainter {
 public:
  template <class F>
  CellPainter(F& f)  // NOLINT: implicit from any callable the caller keeps alive
      : object_(&f), call_([](void* o, Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) {
          (*static_cast<F*>(o))(ui, row, col, r);
        }) {}
  void operator()(Ui& ui, std::size_t row, std::size_t col, const gfx::Rect& r) const {
    call_(object_, ui, row, col, r);
  }

 private:
  void* object_;
  void (*call_)(void*, Ui&, std::size_t, std::size_t, const gfx::Rect&);
};

// Returns the row double-clicked in this frame, if any.
std::optional<std::size_t> table(Ui& ui, std::string_view id_text, TableState& state, const gfx::Rect& rect,
                                 std::span<const ColumnSpec> columns, std::size_t rows, CellPainter painter);

// A table whose looks depend on nothing but what they did in the last frame
// (the pointer and this frame's input, scrolling, selection, column widths,
// place and scale, and the caller's rows: their count and `rows_tag`, a
// storage or a version) is likely to look the same again: it is begun as one
// cached block, whose key still holds every cell drawn. Otherwise its rows are
// cached one by one, as a scrolled or hovered table reuses most of them.
// `last` keeps the look from frame to frame; true when a block was begun, to
// be ended with gfx::end_row after the table.
bool begin_steady_table(Ui& ui, std::uint64_t& last, const TableState& state, const gfx::Rect& rect, std::size_t rows,
                        std::uint64_t rows_tag);

// Returns the action chosen in this frame, or 0; sets the menu to none when it closes.
std::uint32_t popup_menu(Ui& ui, std::optional<Menu>& menu);

}  // namespace vv::kit
