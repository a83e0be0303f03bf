#pragma once
// The recordings list's options from the server's finished sessions. Pure.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::remote {

// (session id, "{device} · {start}") for every item with a text "endedAt" and "id".
std::vector<std::pair<std::string, std::string>> recording_options(const nlohmann::json& reply);
// The label of the chosen value, or "Posnetek seje".
std::string recording_label(const std::vector<std::pair<std::string, std::string>>& options, std::string_view value);
// The download's failure as the dialog says it: 404 has its own text.
std::string recording_failure_text(int http_status, std::string_view error_text);

}  // namespace vv::remote
