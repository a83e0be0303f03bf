#pragma once
// The page engine's decisions that need no drawing: which layout a page takes,
// which actions the user may run, the buttons of the list layout's header in
// their order and style, button icons, tab segments, card and table heights,
// where the body starts, the wrapping of a card's row-action bar, and the
// empty-list texts. Pure; the drawing is page_engine.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pages/page_table.h"

namespace vv::pages {

enum class PageLayout : std::uint8_t { List, Tabbed, Card };

// List: one tab, or the alerts and monitoring pages; tabbed: access and settings; card: the rest.
PageLayout page_layout(const PageDescriptor& page);

// An empty permission, or a text of the user's "permissions" array equal to it.
bool action_permitted(const ActionDescriptor& action, const nlohmann::json& user);

// The icon-font glyph of an action's icon button.
char32_t action_icon(const ActionDescriptor& action);

// Button styles as the toolkit numbers them: 0 normal, 1 primary, 2 subtle, 3 danger.
inline constexpr std::uint8_t style_normal = 0, style_primary = 1, style_subtle = 2, style_danger = 3;

struct HeaderButton {
  const ActionDescriptor* action = nullptr;
  std::uint8_t style = style_normal;
  bool page_action = false;
};

// The flat buttons of the list layout's header, left to right.
std::vector<HeaderButton> list_header_buttons(const PageDescriptor& page, const nlohmann::json& user);

// The rank a label takes: the index of its first matching prefix, or the prefix count.
std::size_t prefix_rank(std::string_view label, std::span<const std::string_view> prefixes);
// Whether label a goes before label b: a lower rank; equal ranks keep their order.
bool less_by_prefix_rank(std::string_view a, std::string_view b, std::span<const std::string_view> prefixes);
// Stable order by the first of `prefixes` a label begins with; labels with none come last.
void order_by_prefix_rank(std::vector<HeaderButton>& buttons, std::span<const std::string_view> prefixes);

// Consecutive tabs with one title form one segment of the tab strip.
struct TabSegment {
  std::size_t first_tab = 0;
  std::size_t tab_count = 0;
};
std::vector<TabSegment> tab_segments(const PageDescriptor& page);

// The table inside a card: min(38 × rows + 46, 460) with rows, else 113; a
// horizontal scroll bar under the rows adds its own height, so it never
// covers the last row.
float card_table_height(std::size_t rows, bool shows_rows, bool scroll_bar_below);
// 54 + 38 per line of row-action buttons + the table + 18.
float card_height(std::size_t button_lines, float table_height);

// A card's row-action bar: each button's left offset and line, wrapping when
// a button would pass the inner width. Returns the number of lines.
struct BarSlot {
  float x = 0;
  std::size_t line = 0;
};
std::size_t wrap_button_bar(std::span<const float> widths, float inner_width, float gap, std::vector<BarSlot>& out);

// Where the body starts below the area's top.
struct BodyTopInput {
  PageLayout layout = PageLayout::List;
  float description_height = 0;
  bool notice = false;
  bool icon_tile = false;
  bool tab_strip = false;
  bool header_line = false;  // the updates and files pages
};
float body_top_offset(const BodyTopInput& in);

// The width of a card page's description: with an icon tile the room from
// left + 72 to the leftmost icon button, within 100 … 900; without one the
// body width − 72, at most 900.
float description_width(float left, float buttons_left, float body_width, bool icon_tile);

// The byte length of the longest prefix of whole UTF-8 characters that `fits`
// (found by halving over the character boundaries); 0 when none does.
std::size_t longest_fitting_prefix(std::string_view text, const std::function<bool(std::string_view)>& fits);

// The page title as drawn: "Posodobitve" on the updates page, "Prenosi datotek" on the files page.
std::string_view page_title(const PageDescriptor& page);

// The empty state of a list-layout page: its title and text.
struct EmptyText {
  std::string_view title;
  std::string_view text;
};
EmptyText empty_list_text(PageKind page);

// The header line under the title of the updates and files pages; empty for other pages.
std::string header_line(PageKind page);

}  // namespace vv::pages
