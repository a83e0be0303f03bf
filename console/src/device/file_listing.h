#pragma once
// The files tab's reading of the agent's answers: the places and drives, one
// folder's listing in display order (folders first, names without regard to
// case), the cell texts of a listed entry, and the local name a download is
// saved under. Pure: fuzzed and tested in tables.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::device {

struct FilePlace {
  std::string label;
  std::string path;
};

// The "fs.places" elements ("name", "path"), then each "fs.drives" element's
// "name" as label and path; a reply that is not an array adds nothing.
std::vector<FilePlace> read_file_places(const nlohmann::json& places, const nlohmann::json& drives);

struct FolderListing {
  std::string path;                     // "path", empty when not a text
  std::optional<std::string> parent;    // "parent" when a text: the way up
  std::vector<nlohmann::json> entries;  // "entries" in display order
};
FolderListing read_folder_listing(const nlohmann::json& reply);

// Folders ("isDirectory" the boolean true) first, then by lower-cased "name"
// byte for byte; strict, for a stable sort.
bool compare_file_entries(const nlohmann::json& a, const nlohmann::json& b);

bool is_folder_entry(const nlohmann::json& entry);
// "Velikost": empty for a folder, else the size text of "sizeBytes" (0 when no number).
std::string entry_size_text(const nlohmann::json& entry);
// "Spremenjeno": the first 16 characters of "modified", every capital T a space.
std::string entry_modified_text(const nlohmann::json& entry);

// The agent's name reduced to one safe base name (files::safe_base_name,
// "prenos" when nothing is left); while `taken` says a name exists, " (2)",
// " (3)" … go before the extension, so nothing is overwritten.
std::string safe_download_name(std::string_view agent_name, const std::function<bool(const std::string&)>& taken);

}  // namespace vv::device
