#pragma once
// A pressed action with a copy of the selected row (absent when none); the
// frame takes it into the dialog slot.
#include <optional>

#include <nlohmann/json.hpp>

#include "pages/page_table.h"

namespace vv::pages {

struct RequestedAction {
  const ActionDescriptor* action = nullptr;
  std::optional<nlohmann::json> row;
  // A page action: its row fills the path, but its form starts from the defaults.
  bool page_action = false;
};

}  // namespace vv::pages
