// The home page's choices over a device list from the server: the quick
// search's matches, the tiles of each tab, the single hit Enter connects, the
// counters and the grid's scroll with raw float sizes.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/json_text.h"
#include "fuzz_input.h"
#include "fleet/home_model.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader raw(data, size);
  const float width = raw.take<float>(), scroll = raw.take<float>(), height = raw.take<float>();
  // Both readers start at the first byte. The text typed therefore overlaps the bytes of the three
  // floats, while the provider takes its integers from the end of the input.
  FuzzedDataProvider in(data, size);
  const std::string typed = in.ConsumeRandomLengthString(24);
  const int tab = in.ConsumeIntegralInRange(-1, 3);
  std::vector<std::string> recent;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) recent.push_back(in.ConsumeRandomLengthString(12));
  const std::optional<nlohmann::json> reply = parse_json_or_none(in.ConsumeRemainingBytesAsString());
  fleet::DeviceRows rows;
  // Anything but an array leaves the rows empty, and all the checks below then run on an empty
  // list.
  if (reply && reply->is_array()) rows.assign(reply->begin(), reply->end());

  std::vector<fleet::SearchTexts> texts;
  // One entry per row in the same order, so an index is good for both lists.
  for (const auto& r : rows) texts.push_back(fleet::search_texts(r));
  const std::string query = fleet::search_query(typed);
  fleet::HomeTileFilter filter{rows, texts, query};
  std::vector<std::size_t> matches;
  // Each match must be greater than the last and below rows.size(), so the loop stops after at
  // most one hit per row or aborts.
  while (const auto at = fleet::next_home_tile(filter)) {
    fuzz::require(*at < rows.size(), "a match is a row");
    fuzz::require(matches.empty() || matches.back() < *at, "matches in list order, each once");
    matches.push_back(*at);
  }
  const std::vector<std::size_t> shown = fleet::home_shown_rows(rows, matches, query.empty(), tab, recent);
  for (const std::size_t i : shown) fuzz::require(i < rows.size(), "a tile is a row");
  // Only one direction is checked: a hit requires exactly one match, but a single match without a
  // hit passes.
  if (const auto hit = fleet::home_single_hit(matches)) fuzz::require(matches.size() == 1 && *hit == matches[0], "one hit");
  const fleet::HomeCounts counts = fleet::home_counts(rows);
  fuzz::require(counts.online <= counts.total && counts.favourites <= counts.total, "counts within the list");
  const int chosen = fleet::home_default_tab(rows);
  fuzz::require(chosen == fleet::home_favourites || chosen == fleet::home_connected, "a default tab");
  const std::size_t columns = fleet::home_grid_columns(width);
  fuzz::require(columns >= 1, "at least one column");
  const float clamped = fleet::clamp_home_scroll(scroll, shown.size(), columns, height);
  // Written as a negation so that NaN passes: every comparison with NaN is false, and the sizes
  // are raw floats.
  fuzz::require(!(clamped < 0), "the scroll is never negative");
  // back() needs a non-empty list. The change is made on a copy, so the expected name in recent
  // stays unchanged for the comparison.
  if (!recent.empty()) {
    std::vector<std::string> list = recent;
    fleet::remember_recent(list, recent.back());
    fuzz::require(list.front() == recent.back(), "the last connected device comes first");
  }
  return 0;
}
