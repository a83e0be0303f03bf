#pragma once
// The start page of the main window from the settings. Pure logic.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "settings/settings.h"

namespace vv::shell {

// "workspace" absent: "Poveži"; a preset: its start label; "custom:" and the
// folded name of a saved view: that view's start ("Poveži" when it has none).
std::string start_label(const settings::Settings& settings);

// The first page: KX_TEST_PAGE when it names an entry (no permission check),
// else the permitted entry of the start label, else position 0.
std::size_t start_position(const std::optional<std::string>& test_page, std::string_view start_label,
                           const nlohmann::json& user);

}  // namespace vv::shell
