#pragma once
// The home page's choices, apart from its drawing: which rows match the quick
// search, which the chosen tab shows and in what order, the single hit that
// Enter connects, the list of recently connected devices and the tile grid's
// geometry. Pure.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/geometry.h"
#include "fleet/fleet_filters.h"

namespace vv::fleet {

enum HomeTab : int { home_favourites = 0, home_recent = 1, home_connected = 2 };

// Walks the rows that match the lower-case query, in list order.
struct HomeTileFilter {
  const DeviceRows& rows;
  std::span<const SearchTexts> texts;
  std::string_view query;
  std::size_t pos = 0;
};
std::optional<std::size_t> next_home_tile(HomeTileFilter& filter);

// True when row a sorts before row b in the "Nedavno" tab: a row whose id is
// not in the list before one whose id is, else the smaller position first.
bool compare_home_rows(const std::vector<std::string>& recent, const DeviceRows& rows, std::size_t a, std::size_t b);

// The tiles in the order they are drawn: all matches for a query; the
// chosen tab's rows for an empty query.
std::vector<std::size_t> home_shown_rows(const DeviceRows& rows, std::span<const std::size_t> matches,
                                         bool query_empty, int tab, const std::vector<std::string>& recent);

// The one row Enter connects: exactly one match, or nothing.
std::optional<std::size_t> home_single_hit(std::span<const std::size_t> matches);

// Whether this frame runs the single-hit connect. A search asked for before
// the first list arrived waits in `waiting` and runs in the first frame after it.
bool home_search_due(bool asked, bool loaded, bool has_rows, bool& waiting);

// The id moves to the front of the recent list, wherever it stood.
void remember_recent(std::vector<std::string>& recent, const std::string& id);

// The tab chosen at the first draw: favourites when any row is one, else "Povezane".
int home_default_tab(const DeviceRows& rows);

inline constexpr std::size_t max_home_columns = 256;
std::size_t home_grid_columns(float content_width);
float clamp_home_scroll(float scroll, std::size_t shown, std::size_t columns, float list_height);

// The tab bar at (x, y): tabs of the given widths laid from 5 DIPs inside
// its left edge, and as much room after the last, so the chosen tab's fill
// stays inside the bar's outline.
struct HomeTabBar {
  gfx::Rect bar;
  std::array<gfx::Rect, 3> tabs;
};
HomeTabBar home_tab_bar(float x, float y, std::span<const float, 3> widths);

struct HomeCounts {
  std::size_t online = 0, total = 0, favourites = 0;
};
HomeCounts home_counts(const DeviceRows& rows);

}  // namespace vv::fleet
