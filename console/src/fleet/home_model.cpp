/*
 * Works on row indexes instead of copied devices: the filter yields the indexes that match the
 * query, and these are then narrowed by tab and put in drawing order, or reduced to a single hit.
 * The recent list holds device ids with the newest first, and its order drives the recent tab. The
 * remaining functions turn widths, counts and scroll offsets into tile and tab positions. The
 * caller owns the state and passes it in.
 */
#include "fleet/home_model.h"

#include <algorithm>
#include <cmath>

namespace vv::fleet {
namespace {

std::optional<std::size_t> recent_position(const std::vector<std::string>& recent, const records::DeviceRecord& row) {
  const std::string id = records::device_text(row, "id");
  auto it = std::find(recent.begin(), recent.end(), id);
  if (it == recent.end()) return std::nullopt;
  return static_cast<std::size_t>(it - recent.begin());
}

}  // namespace

std::optional<std::size_t> next_home_tile(HomeTileFilter& f) {
  static const SearchTexts none;
  while (f.pos < f.rows.size()) {
    // The position moves on before the test, so the next call resumes after the row returned here.
    // A row that has no search texts yet is tested against empty ones instead of reading past the
    // span.
    const std::size_t i = f.pos++;
    if (texts_match(i < f.texts.size() ? f.texts[i] : none, f.query)) return i;
  }
  return std::nullopt;
}

bool compare_home_rows(const std::vector<std::string>& recent, const DeviceRows& rows, std::size_t a, std::size_t b) {
  const auto ka = recent_position(recent, rows[a]), kb = recent_position(recent, rows[b]);
  // Two rows that are both absent compare as equal, which keeps this a valid ordering for the
  // sort.
  if (!ka) return kb.has_value();
  return kb && *ka < *kb;
}

std::vector<std::size_t> home_shown_rows(const DeviceRows& rows, std::span<const std::size_t> matches,
                                         bool query_empty, int tab, const std::vector<std::string>& recent) {
  std::vector<std::size_t> out;
  if (!query_empty) {
    out.assign(matches.begin(), matches.end());
    return out;
  }
  // A query ignores the tab; without one the tab filters. With recent ids {b, a} and rows a, b, c,
  // the recent tab keeps indexes 0 and 1 and sorts them to 1, 0.
  for (std::size_t i : matches) {
    const records::DeviceRecord& r = rows[i];
    if (tab == home_favourites ? records::device_flag(r, "isFavorite")
        : tab == home_connected ? records::device_online(r)
                                : recent_position(recent, r).has_value())
      out.push_back(i);
  }
  if (tab == home_recent)
    std::stable_sort(out.begin(), out.end(),
                     [&](std::size_t a, std::size_t b) { return compare_home_rows(recent, rows, a, b); });
  return out;
}

std::optional<std::size_t> home_single_hit(std::span<const std::size_t> matches) {
  if (matches.size() != 1) return std::nullopt;
  return matches[0];
}

void remember_recent(std::vector<std::string>& recent, const std::string& id) {
  // The id must not refer to an element of this list, because the erase shifts the elements before
  // the insert reads it.
  recent.erase(std::remove(recent.begin(), recent.end(), id), recent.end());
  recent.insert(recent.begin(), id);
}

bool home_search_due(bool asked, bool loaded, bool has_rows, bool& waiting) {
  if (asked && !loaded && !has_rows) {
    waiting = true;
    return false;
  }
  // A postponed search runs once, even though nothing was asked in this frame.
  if (waiting && loaded) {
    waiting = false;
    return true;
  }
  return asked;
}

int home_default_tab(const DeviceRows& rows) {
  for (const records::DeviceRecord& r : rows)
    if (records::device_flag(r, "isFavorite")) return home_favourites;
  return home_connected;
}

HomeTabBar home_tab_bar(float x, float y, std::span<const float, 3> widths) {
  constexpr float inset = 5;
  HomeTabBar out;
  // Widths 100, 90 and 110 at x = 24 put the tabs at 29, 129 and 219 and make the bar 310 wide.
  float tx = x + inset;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    out.tabs[i] = gfx::Rect{tx, y + 6, widths[i], 29};
    tx += widths[i];
  }
  out.bar = gfx::Rect{x, y, tx + inset - x, 41};
  return out;
}

std::size_t home_grid_columns(float content_width) {
  // A tile takes at least 238 plus a gap of 12, and the last one needs no gap, hence the added 12.
  // A width of 1000 gives 4 columns.
  const float c = std::floor((content_width + 12) / 250);
  // NaN and widths no screen has stay within what a size can hold.
  if (!(c >= 1)) return 1;
  return c >= static_cast<float>(max_home_columns) ? max_home_columns : static_cast<std::size_t>(c);
}

float clamp_home_scroll(float scroll, std::size_t shown, std::size_t columns, float list_height) {
  // Rounds up to whole lines, so columns must not be zero. Ten tiles in 4 columns make 3 lines, or
  // 720 DIPs; a list height of 500 leaves 220 to scroll.
  const std::size_t lines = (shown + columns - 1) / columns;
  const float max_scroll = std::max(0.0f, static_cast<float>(lines) * 240 - list_height);
  return std::clamp(scroll, 0.0f, max_scroll);
}

HomeCounts home_counts(const DeviceRows& rows) {
  HomeCounts c;
  c.total = rows.size();
  for (const records::DeviceRecord& r : rows) {
    if (records::device_online(r)) ++c.online;
    if (records::device_flag(r, "isFavorite")) ++c.favourites;
  }
  return c;
}

}  // namespace vv::fleet
