/*
 * Answers two questions about a tab from its caption by linear search.
 */
#include "device/page_state.h"

#include <algorithm>

namespace vv::device {

// These texts must match their entries in device_tab_captions byte for byte; a caption changed in
// one place only would make its tab count as a table.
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
