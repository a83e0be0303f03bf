#pragma once
// The device comparison's logic, free of drawing: candidates from the device
// list, the search over them, the eighteen rows and the program difference of
// two software lists. Pure.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::device_tools {

struct CompareCandidate {
  std::string id;
  std::string name;      // "displayName", else "hostname", else empty
  std::string customer;  // "customerName", else empty
};

struct CompareField {
  const char* label;
  const char* key;
};
extern const std::array<CompareField, 18> compare_fields;

// An object whose "id" is text other than the open device's.
std::optional<CompareCandidate> compare_candidate_row(const nlohmann::json& element, std::string_view open_id);
// The candidates of a device list reply (its "items").
std::vector<CompareCandidate> candidates_from_reply(const nlohmann::json& reply, std::string_view open_id);

inline constexpr std::size_t max_matches = 8;
// The first 8 whose name or customer, lowered, contains the search text
// (already trimmed and lowered by the caller).
std::vector<CompareCandidate> filter_candidates(const std::vector<CompareCandidate>& candidates,
                                                std::string_view search);
// The typed query as the search uses it: trimmed and lowered.
std::string search_text(std::string_view query);

// (trimmed name, version) of a software list element with a non-blank name.
std::optional<std::pair<std::string, std::string>> software_row(const nlohmann::json& element);
using SoftwareMap = std::map<std::string, std::string>;  // byte order; the later duplicate wins
SoftwareMap software_map(const nlohmann::json& list);
// "{}: {} / {}" for each name of here also there with another version.
std::vector<std::string> version_differences(const SoftwareMap& here, const SoftwareMap& there);

struct ProgramLists {
  std::vector<std::string> only_here;
  std::vector<std::string> only_there;
  std::vector<std::string> different;
};
ProgramLists compare_programs(const nlohmann::json& here, const nlohmann::json& there);

inline constexpr std::size_t shown_programs = 40;
// The first 40 joined by line feeds, then "… in še {}"; an en dash when empty.
std::string program_list_text(const std::vector<std::string>& names);

}  // namespace vv::device_tools
