#pragma once
// Which loaded devices a fleet page shows: the search shared by the device
// list and the home page, the device list's quick filters, customer filter
// and favourites switch, the chip counters, the customer menu's names, the
// table's columns and the KX_TEST_CONNECT pick. Pure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/table_layout.h"
#include "records/device_records.h"

namespace vv::fleet {

using DeviceRows = std::vector<records::DeviceRecord>;

// The searched texts of a record: "displayName", "hostname", "customerName"
// and "id" (texts only), each in full Unicode lower case.
struct SearchTexts {
  std::string fields[4];
};
SearchTexts search_texts(const records::DeviceRecord& record);
// The typed text in lower case, not trimmed; empty matches every record.
std::string search_query(std::string_view typed);
bool texts_match(const SearchTexts& texts, std::string_view query);

// The lower-cased texts of every row, looked at again only when the rows
// change (a new list, a favourite applied), so typing costs one pass of
// substring tests and an unchanged frame costs nothing. A row keeps its
// lower-cased texts while its searched texts stay as they were (at the same
// place or under the same "id"); only changed rows are lower-cased anew.
struct SearchIndex {
  std::uint64_t version = ~std::uint64_t{0};
  const void* data = nullptr;
  std::size_t size = 0;
  std::vector<SearchTexts> texts;
  std::vector<SearchTexts> sources;  // the searched texts as the rows held them
  std::size_t lowered = 0;           // rows lower-cased anew by the last change
};
const std::vector<SearchTexts>& search_index(SearchIndex& index, const DeviceRows& rows, std::uint64_t version);

enum QuickFilter : int { quick_all = 0, quick_online = 1, quick_unreachable = 2, quick_in_session = 3, quick_attention = 4 };
inline constexpr std::string_view quick_filter_labels[5] = {"Vse", "Na zvezi", "Nedosegljive", "V seji",
                                                            "Potrebujejo pozornost"};
bool quick_filter_passes(const records::DeviceRecord& record, int code);

struct DeviceFilter {
  std::string query;  // search_query of the search field
  int quick = quick_all;
  std::optional<std::string> customer;
  bool favourites_only = false;
};
bool device_passes(const records::DeviceRecord& record, const SearchTexts& texts, const DeviceFilter& filter);

// The next visible row from `pos` on (advanced past it), in row order; nothing at the end.
std::optional<std::size_t> next_matching_device(const DeviceRows& rows, std::span<const SearchTexts> texts,
                                                const DeviceFilter& filter, std::size_t& pos);
std::vector<std::size_t> matching_devices(const DeviceRows& rows, std::span<const SearchTexts> texts,
                                          const DeviceFilter& filter);

// The visible rows of the last filter, computed again only when the rows or the filter change.
struct VisibleRows {
  std::uint64_t version = ~std::uint64_t{0};
  const void* data = nullptr;
  std::size_t size = 0;
  DeviceFilter filter;
  std::vector<std::size_t> rows;
};
const std::vector<std::size_t>& visible_devices(VisibleRows& cache, const DeviceRows& rows,
                                                std::span<const SearchTexts> texts, const DeviceFilter& filter,
                                                std::uint64_t version);

// The chip counters over the whole list.
struct FleetCounts {
  std::size_t all = 0, online = 0, busy = 0, attention = 0;
};
FleetCounts count_fleet(const DeviceRows& rows);
struct CountsCache {
  std::uint64_t version = ~std::uint64_t{0};
  const void* data = nullptr;
  std::size_t size = 0;
  FleetCounts counts;
};
const FleetCounts& fleet_counts(CountsCache& cache, const DeviceRows& rows, std::uint64_t version);
std::size_t chip_count(const FleetCounts& counts, int code);

// The customer menu's names: every text "customerName" (an empty one too),
// sorted by bytes, each once. next_customer_name walks them from `pos`.
std::vector<std::string> customer_names(const DeviceRows& rows);
std::optional<std::string_view> next_customer_name(const std::vector<std::string>& names, std::size_t& pos);

// The device table's columns: 10, or 17 with the technical ones.
std::span<const kit::ColumnSpec> device_columns(bool technical);
inline constexpr std::size_t technical_column_count = 7;

// KX_TEST_CONNECT: the row to connect now (the first whose "hostname" equals
// the value ignoring ASCII case, or the first row for "*"), only while that
// row's "state" is exactly "Online".
std::optional<std::size_t> test_connect_row(const DeviceRows& rows, std::string_view wanted);

}  // namespace vv::fleet
