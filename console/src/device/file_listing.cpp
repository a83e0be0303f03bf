/*
 * Turns the agent's JSON answers into values the files tab can show. A listing is copied out of
 * its reply and sorted once, with folder state and lower-cased name as the sort key; the cell
 * texts are worked out from the same entries. Download names are settled separately, by asking the
 * caller's test about one candidate after another.
 */
#include "device/file_listing.h"

#include <algorithm>

#include "base/file_names.h"
#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "present/value_text.h"

namespace vv::device {
using json = nlohmann::json;

std::vector<FilePlace> read_file_places(const json& places, const json& drives) {
  std::vector<FilePlace> out;
  if (places.is_array())
    for (const json& p : places) out.push_back({json_field_text(p, "name"), json_field_text(p, "path")});
  if (drives.is_array())
    for (const json& d : drives) {
      std::string name = json_field_text(d, "name");
      out.push_back({name, name});
    }
  return out;
}

FolderListing read_folder_listing(const json& reply) {
  FolderListing l;
  l.path = json_field_text(reply, "path");
  if (const std::string* parent = json_field_string(reply, "parent")) l.parent = *parent;
  if (const json* entries = json_field_array(reply, "entries")) l.entries.assign(entries->begin(), entries->end());
  // Names that differ only in case, such as "A.txt" and "a.txt", compare equal; the stable sort
  // keeps them in the agent's order.
  std::stable_sort(l.entries.begin(), l.entries.end(), compare_file_entries);
  return l;
}

bool is_folder_entry(const json& entry) { return json_field_flag(entry, "isDirectory"); }

bool compare_file_entries(const json& a, const json& b) {
  const bool fa = is_folder_entry(a), fb = is_folder_entry(b);
  // When just one of the two is a folder, it goes first. Otherwise names decide, and equal names
  // give false both ways, as the sort requires.
  if (fa != fb) return fa;
  // std::string compares as unsigned bytes, a prefix first.
  return unicode_lower(json_field_text(a, "name")) < unicode_lower(json_field_text(b, "name"));
}

std::string entry_size_text(const json& entry) {
  if (is_folder_entry(entry)) return {};
  return present::size_text(json_field_number(entry, "sizeBytes").value_or(0));
}

std::string entry_modified_text(const json& entry) {
  const std::string* modified = json_field_string(entry, "modified");
  if (!modified) return {};
  // Sixteen characters, not bytes: the text may be anything the agent sends.
  std::string out;
  // Counts characters while i counts bytes, so a multi-byte character is not cut in half:
  // "2024-05-01T12:30:45" ends as "2024-05-01 12:30".
  std::size_t chars = 0;
  for (std::size_t i = 0; i < modified->size() && chars < 16; ++chars) {
    std::size_t len = 1;
    (void)utf8_code_point(*modified, i, len);
    // At least one byte per step, or the loop could stand still on malformed text.
    len = std::max<std::size_t>(len, 1);
    out.append(*modified, i, len);
    i += len;
  }
  std::replace(out.begin(), out.end(), 'T', ' ');
  return out;
}

std::string safe_download_name(std::string_view agent_name, const std::function<bool(const std::string&)>& taken) {
  const std::string name = files::safe_base_name(agent_name, "prenos");
  // The plain name is tried first and numbering starts at 2; an empty test function accepts it at
  // once.
  std::string candidate = name;
  // As Explorer names copies; bounded so a folder full of copies cannot hold the worker.
  for (unsigned n = 2; taken && taken(candidate) && n < 100000; ++n) candidate = files::numbered_name(name, n);
  return candidate;
}

}  // namespace vv::device
