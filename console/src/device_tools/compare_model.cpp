/*
 * Turns server replies into what the comparison tool draws: a device list becomes candidates,
 * typed text narrows them to a few matches, and two software lists become three lists of
 * differences. Rows without the required text are skipped one by one, so a bad element does not
 * cost the rest of the reply. Filtering relies on its search text having gone through search_text
 * first. The program lists are built from two sorted maps, so their names come out in byte order.
 * No state is kept between calls.
 */
#include "device_tools/compare_model.h"

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "present/white_space.h"

namespace vv::device_tools {

// The table's order is the order of the rows on screen, and the drawer passes each key to
// compare_row for both records. An entry short of the array's size would leave a null label and
// key at the end.
const std::array<CompareField, 18> compare_fields{{
    {"Ime", "displayName"},
    {"Stranka", "customerName"},
    {"Stanje", "state"},
    {"Sistem", "os"},
    {"Arhitektura", "architecture"},
    {"Proizvajalec, model", "hw"},
    {"Serijska", "serialNumber"},
    {"Procesor", "cpu"},
    {"RAM", "ram"},
    {"Diski", "disks"},
    {"Agent", "agentVersion"},
    {"Kanal posodobitev", "updateChannel"},
    {"Javni IP", "publicIp"},
    {"Lokalni IP", "localIp"},
    {"MAC", "primaryMac"},
    {"Čaka na ponovni zagon", "pendingReboot"},
    {"Čas delovanja", "uptime"},
    {"Nazadnje viden", "lastSeenAt"},
}};

// The open device is left out here, so it can never be offered for comparison with itself.
std::optional<CompareCandidate> compare_candidate_row(const nlohmann::json& element, std::string_view open_id) {
  const std::string* id = json_field_string(element, "id");
  if (!id || *id == open_id) return std::nullopt;
  CompareCandidate c;
  c.id = *id;
  if (const std::string* d = json_field_string(element, "displayName")) {
    c.name = *d;
  } else if (const std::string* h = json_field_string(element, "hostname")) {
    c.name = *h;
  }
  c.customer = vv::json_field_text(element, "customerName");
  return c;
}

std::vector<CompareCandidate> candidates_from_reply(const nlohmann::json& reply, std::string_view open_id) {
  std::vector<CompareCandidate> out;
  const nlohmann::json* items = json_field_array(reply, "items");
  if (!items) return out;
  for (const nlohmann::json& element : *items) {
    if (auto c = compare_candidate_row(element, open_id)) out.push_back(std::move(*c));
  }
  return out;
}

std::string search_text(std::string_view query) { return unicode_lower(present::trim_white(query)); }

// An empty search is found in every text and would return the first candidates unfiltered; the
// drawer therefore calls this only with a non-empty search.
std::vector<CompareCandidate> filter_candidates(const std::vector<CompareCandidate>& candidates,
                                                std::string_view search) {
  std::vector<CompareCandidate> out;
  for (const CompareCandidate& c : candidates) {
    if (out.size() >= max_matches) break;
    if (unicode_lower(c.name).find(search) != std::string::npos ||
        unicode_lower(c.customer).find(search) != std::string::npos)
      out.push_back(c);
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> software_row(const nlohmann::json& element) {
  const std::string* name = json_field_string(element, "name");
  if (!name) return std::nullopt;
  // Trimming comes before the blank test and before the name is used as a key, so "Editor " and
  // "Editor" pair up across the two devices.
  std::string trimmed = present::trim_white(*name);
  if (trimmed.empty()) return std::nullopt;
  return std::pair{std::move(trimmed), vv::json_field_text(element, "version")};
}

SoftwareMap software_map(const nlohmann::json& list) {
  SoftwareMap map;
  if (!list.is_array()) return map;
  for (const nlohmann::json& element : list) {
    // Assignment through the index overwrites: "Editor" listed with 1.0 and then 1.1 leaves 1.1.
    if (auto row = software_row(element)) map[std::move(row->first)] = std::move(row->second);
  }
  return map;
}

std::vector<std::string> version_differences(const SoftwareMap& here, const SoftwareMap& there) {
  std::vector<std::string> out;
  for (const auto& [name, version] : here) {
    auto it = there.find(name);
    // Versions are compared as text, so "1.0" and "1.0.0" count as different and give "Editor: 1.0
    // / 1.0.0".
    if (it != there.end() && it->second != version) out.push_back(name + ": " + version + " / " + it->second);
  }
  return out;
}

ProgramLists compare_programs(const nlohmann::json& here_list, const nlohmann::json& there_list) {
  const SoftwareMap here = software_map(here_list);
  const SoftwareMap there = software_map(there_list);
  ProgramLists lists;
  for (const auto& entry : here)
    if (!there.contains(entry.first)) lists.only_here.push_back(entry.first);
  for (const auto& entry : there)
    if (!here.contains(entry.first)) lists.only_there.push_back(entry.first);
  lists.different = version_differences(here, there);
  return lists;
}

std::string program_list_text(const std::vector<std::string>& names) {
  if (names.empty()) return "–";
  std::string text;
  const std::size_t shown = names.size() < shown_programs ? names.size() : shown_programs;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += '\n';
    text += names[i];
  }
  // With 43 names, 40 lines are joined and the last one reads "… in še 3".
  if (names.size() > shown_programs) text += "\n… in še " + std::to_string(names.size() - shown_programs);
  return text;
}

}  // namespace vv::device_tools
