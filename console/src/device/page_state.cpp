#include "device/page_state.h"

#include <algorithm>

namespace vv::device {

DevicePageState new_device_page_state(const PageDescriptor& page) {
  DevicePageState s;
  s.page = &page;
  const std::size_t tabs = page.tabs.size();
  s.tab_lists.resize(tabs);
  s.tab_shown.resize(tabs);
  s.tab_fetches.resize(tabs);
  s.tab_errors.resize(tabs);
  s.tab_selection_keys.resize(tabs);
  s.tab_forbidden.resize(tabs);
  kit::TableState table;
  table.row_height = 38;
  s.tab_tables.assign(tabs, table);
  s.only_switch = page.id == "service";
  return s;
}

bool is_custom_device_tab(std::string_view caption) {
  static constexpr std::string_view own[] = {"Pregled", "Meritve v živo", "Ukaz", "Varna sprememba",
                                             "Pregledi", "Datoteke", "Diagnostika"};
  return std::find(std::begin(own), std::end(own), caption) != std::end(own);
}

std::optional<std::size_t> device_tab_index(std::string_view caption) {
  const auto it = std::find(device_tab_captions.begin(), device_tab_captions.end(), caption);
  if (it == device_tab_captions.end()) return std::nullopt;
  return static_cast<std::size_t>(it - device_tab_captions.begin());
}

}  // namespace vv::device
