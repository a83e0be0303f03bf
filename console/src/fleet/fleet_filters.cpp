/*
 * Turns the loaded device records into what the list page shows: the positions of the rows that
 * pass the filter, the counters and the customer names. search_index prepares lower-cased texts,
 * device_passes tests a row against them and the filter, and visible_devices keeps the resulting
 * positions. The three caches share one key, made of the caller's version, the address of the rows
 * and their number, so a row edited in place is noticed only if the version changes too. Results
 * are positions in the rows, valid for that same list.
 */
#include "fleet/fleet_filters.h"

#include <algorithm>
#include <unordered_map>

#include "base/unicode_case.h"
#include "base/utf.h"

namespace vv::fleet {
namespace {

// The order is fixed: search_index takes the id from place 3 when it looks for a row that has
// moved.
constexpr std::string_view searched_keys[4] = {"displayName", "hostname", "customerName", "id"};

// The table painter picks cells by position, so the first nine entries must stay the same in both
// tables and the button column must stay last.
constexpr kit::ColumnSpec plain_columns[10] = {
    {"", 0, 44, 44},        {"", 0, 57, 57},         {"Naprava", 1.6f, 0, 150},
    {"Stanje", 2.2f, 0, 110}, {"Stranka", 1.3f, 0, 100}, {"Podjetje", 1.2f, 0, 90},
    {"IP (lokalni · javni)", 1.4f, 0, 120}, {"Zdravje", 0, 84, 84}, {"Nazadnje viden", 0, 137, 137},
    {"", 0, 93, 93},
};

constexpr kit::ColumnSpec technical_columns[17] = {
    {"", 0, 44, 44},        {"", 0, 57, 57},         {"Naprava", 1.6f, 0, 150},
    {"Stanje", 2.2f, 0, 110}, {"Stranka", 1.3f, 0, 100}, {"Podjetje", 1.2f, 0, 90},
    {"IP (lokalni · javni)", 1.4f, 0, 120}, {"Zdravje", 0, 84, 84}, {"Nazadnje viden", 0, 137, 137},
    {"Operacijski sistem", 0, 200, 200}, {"Arhitektura", 0, 100, 100}, {"Agent", 0, 90, 90},
    {"CPU", 0, 64, 64},     {"RAM", 0, 64, 64},      {"MAC", 0, 140, 140},
    {"ID", 0, 290, 290},    {"", 0, 93, 93},
};

// A text value of the record without copying it; empty when absent or not a text.
std::string_view text_view(const records::DeviceRecord& record, std::string_view key) {
  if (!record.is_object()) return {};
  auto it = record.find(key);
  // The view points into the record's own string and holds only while that record is unchanged.
  return it != record.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
}

// A field added to DeviceFilter must be compared here too, or changing it would leave the old rows
// on the screen.
bool same_filter(const DeviceFilter& a, const DeviceFilter& b) {
  return a.query == b.query && a.quick == b.quick && a.customer == b.customer &&
         a.favourites_only == b.favourites_only;
}

}  // namespace

SearchTexts search_texts(const records::DeviceRecord& record) {
  SearchTexts out;
  for (std::size_t i = 0; i < 4; ++i) out.fields[i] = unicode_lower(text_view(record, searched_keys[i]));
  return out;
}

std::string search_query(std::string_view typed) { return unicode_lower(typed); }

// One field has to contain the whole query. "ana 12" does not match a record with "ana" in one
// field and "12" in another.
bool texts_match(const SearchTexts& texts, std::string_view query) {
  if (query.empty()) return true;
  for (const std::string& f : texts.fields)
    if (f.find(query) != std::string::npos) return true;
  return false;
}

const std::vector<SearchTexts>& search_index(SearchIndex& index, const DeviceRows& rows, std::uint64_t version) {
  if (index.version == version && index.data == rows.data() && index.size == rows.size()) return index.texts;
  std::vector<SearchTexts> old_texts = std::move(index.texts), old_sources = std::move(index.sources);
  // The keys are views into old_sources, which is left untouched until the function returns.
  std::unordered_map<std::string_view, std::size_t> old_by_id;  // made at the first row not in its old place
  const auto same = [&](const records::DeviceRecord& r, const SearchTexts& was) {
    for (std::size_t f = 0; f < 4; ++f)
      if (text_view(r, searched_keys[f]) != was.fields[f]) return false;
    return true;
  };
  index.texts.assign(rows.size(), SearchTexts{});
  index.sources.assign(rows.size(), SearchTexts{});
  index.lowered = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const records::DeviceRecord& r = rows[i];
    std::optional<std::size_t> from;
    // The old place is tried first, which settles an unchanged row without the map. If one device
    // is put before 100 others with distinct ids, the 100 are found by id and just the new one is
    // lower-cased.
    if (i < old_sources.size() && same(r, old_sources[i])) {
      from = i;
    } else if (!old_sources.empty()) {
      if (old_by_id.empty())
        for (std::size_t k = 0; k < old_sources.size(); ++k) old_by_id.emplace(old_sources[k].fields[3], k);
      // emplace keeps the first row of a repeated id, and rows without one share the empty key.
      // The id is thus only a hint, and same() decides whether the old texts fit.
      const auto it = old_by_id.find(text_view(r, "id"));
      if (it != old_by_id.end() && same(r, old_sources[it->second])) from = it->second;
    }
    if (from) {
      // Copied, not moved, because two new rows with the same id may both take their texts from
      // one old row.
      index.texts[i] = old_texts[*from];
      index.sources[i] = old_sources[*from];
      continue;
    }
    // Kept in their original case, so the next change can be detected by comparing the records
    // directly, without lower-casing them first.
    for (std::size_t f = 0; f < 4; ++f) index.sources[i].fields[f] = std::string(text_view(r, searched_keys[f]));
    index.texts[i] = search_texts(r);
    ++index.lowered;
  }
  index.version = version;
  index.data = rows.data();
  index.size = rows.size();
  return index.texts;
}

bool quick_filter_passes(const records::DeviceRecord& record, int code) {
  switch (code) {
    case quick_online: return records::device_online(record);
    case quick_unreachable: return !records::device_online(record);
    case quick_in_session: return text_view(record, "state") == "Busy";
    case quick_attention: {
      const std::string_view health = text_view(record, "health");
      return health == "Critical" || health == "Warning";
    }
    // Covers quick_all and unknown codes, which let the record through.
    default: return true;
  }
}

bool device_passes(const records::DeviceRecord& record, const SearchTexts& texts, const DeviceFilter& filter) {
  if (!texts_match(texts, filter.query)) return false;
  if (!quick_filter_passes(record, filter.quick)) return false;
  if (filter.customer) {
    // A record whose customerName is missing or not a text fails every customer filter, even one
    // for the empty name. The comparison is exact, including case.
    auto it = record.is_object() ? record.find("customerName") : record.end();
    if (!record.is_object() || it == record.end() || !it->is_string() ||
        it->get_ref<const std::string&>() != *filter.customer)
      return false;
  }
  if (filter.favourites_only && !records::device_flag(record, "isFavorite")) return false;
  return true;
}

std::optional<std::size_t> next_matching_device(const DeviceRows& rows, std::span<const SearchTexts> texts,
                                                const DeviceFilter& filter, std::size_t& pos) {
  static const SearchTexts none;
  while (pos < rows.size()) {
    // pos moves on before the test, so the next call continues after the row returned. With
    // matches at 1 and 3 of five rows, the calls give 1, then 3, then nothing, leaving pos at 2, 4
    // and 5.
    const std::size_t i = pos++;
    // A row beyond the end of texts is tested with empty ones, so it can pass only while the query
    // is empty.
    if (device_passes(rows[i], i < texts.size() ? texts[i] : none, filter)) return i;
  }
  return std::nullopt;
}

std::vector<std::size_t> matching_devices(const DeviceRows& rows, std::span<const SearchTexts> texts,
                                          const DeviceFilter& filter) {
  std::vector<std::size_t> out;
  std::size_t pos = 0;
  while (const auto i = next_matching_device(rows, texts, filter, pos)) out.push_back(*i);
  return out;
}

const FleetCounts& fleet_counts(CountsCache& cache, const DeviceRows& rows, std::uint64_t version) {
  if (cache.version != version || cache.data != rows.data() || cache.size != rows.size()) {
    cache.counts = count_fleet(rows);
    cache.version = version;
    cache.data = rows.data();
    cache.size = rows.size();
  }
  return cache.counts;
}

const std::vector<std::size_t>& visible_devices(VisibleRows& cache, const DeviceRows& rows,
                                                std::span<const SearchTexts> texts, const DeviceFilter& filter,
                                                std::uint64_t version) {
  // The texts are not part of the key, so the caller must bring them up to date for this version
  // before calling.
  if (cache.version != version || cache.data != rows.data() || cache.size != rows.size() ||
      !same_filter(cache.filter, filter)) {
    cache.rows = matching_devices(rows, texts, filter);
    cache.version = version;
    cache.data = rows.data();
    cache.size = rows.size();
    cache.filter = filter;
  }
  return cache.rows;
}

FleetCounts count_fleet(const DeviceRows& rows) {
  FleetCounts c;
  c.all = rows.size();
  for (const records::DeviceRecord& r : rows) {
    const std::string_view state = text_view(r, "state");
    // "Busy" counts as online and as busy. Three "Online", two "Busy" and one "Offline" give all
    // 6, online 5 and busy 2, and chip_count then shows 1 unreachable.
    if (state == "Online" || state == "Busy") ++c.online;
    if (state == "Busy") ++c.busy;
    const std::string_view health = text_view(r, "health");
    if (health == "Critical" || health == "Warning") ++c.attention;
  }
  return c;
}

std::size_t chip_count(const FleetCounts& counts, int code) {
  switch (code) {
    case quick_online: return counts.online;
    // Cannot wrap below zero with counts from count_fleet, which adds at most one to online per
    // row.
    case quick_unreachable: return counts.all - counts.online;
    case quick_in_session: return counts.busy;
    case quick_attention: return counts.attention;
    default: return counts.all;
  }
}

std::vector<std::string> customer_names(const DeviceRows& rows) {
  std::vector<std::string> names;
  for (const records::DeviceRecord& r : rows) {
    if (!r.is_object()) continue;
    auto it = r.find("customerName");
    if (it != r.end() && it->is_string()) names.push_back(it->get<std::string>());
  }
  // unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::string_view> next_customer_name(const std::vector<std::string>& names, std::size_t& pos) {
  if (pos >= names.size()) return std::nullopt;
  // The view refers to the string in names and lasts as long as that vector is unchanged.
  return std::string_view(names[pos++]);
}

std::span<const kit::ColumnSpec> device_columns(bool technical) {
  if (technical) return technical_columns;
  return plain_columns;
}

std::optional<std::size_t> test_connect_row(const DeviceRows& rows, std::string_view wanted) {
  if (rows.empty()) return std::nullopt;
  std::optional<std::size_t> found;
  if (wanted == "*") {
    found = 0;
  } else {
    const std::string target = ascii_lower(wanted);
    for (std::size_t i = 0; i < rows.size() && !found; ++i)
      if (ascii_lower(records::device_text(rows[i], "hostname")) == target) found = i;
  }
  // The state is checked after the row is chosen. If the first match is not "Online" the answer is
  // nothing, even when a later row with the same hostname is.
  if (!found || records::device_text(rows[*found], "state") != "Online") return std::nullopt;
  return found;
}

}  // namespace vv::fleet
