/*
 * Parses the script's output, checks its outer shape and builds a new document from it instead of
 * trimming the old one. A broken outer shape fails the whole read, while a bad field inside a
 * printer record only falls back to its default, so each kept record ends with the same ten keys.
 */
#include "device_tools/printer_inventory.h"

#include <array>
#include <string>

#include "base/json_text.h"
#include "base/utf.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

constexpr std::array<const char*, 7> text_keys = {"name", "driver", "port", "ip", "host", "status", "kind"};
constexpr std::array<const char*, 2> flag_keys = {"shared", "isDefault"};

json bounded_text(const json& v) {
  if (!v.is_string()) return "";
  return std::string(utf8_head(v.get_ref<const std::string&>(), max_inventory_text_bytes));
}

json rebuilt_printer(const json& p) {
  json out = json::object();
  // The contains test comes first because indexing a const json with a missing key is undefined; a
  // missing key becomes an empty text.
  for (const char* key : text_keys) out[key] = bounded_text(p.contains(key) ? p[key] : json());
  for (const char* key : flag_keys) out[key] = p.contains(key) && p[key].is_boolean() && p[key].get<bool>();
  const auto version = p.find("driverVersion");
  // Null marks an unknown version, unlike the other texts, which become empty.
  out["driverVersion"] = version != p.end() && version->is_string() ? bounded_text(*version) : json();
  return out;
}

}  // namespace

Result<json> read_printer_inventory(std::string_view output) {
  std::optional<json> value = parse_json_or_none(output);
  if (!value || !value->is_object()) return make_error(invalid_inventory_text);
  const auto printers = value->find("printers");
  if (printers == value->end() || !printers->is_array()) return make_error(invalid_inventory_text);
  json list = json::array();
  for (const json& p : *printers) {
    // Counts kept records, so elements left out below use up no place.
    if (list.size() == max_inventory_printers) break;
    // An element that is no printer record is left out, not guessed at.
    if (p.is_object()) list.push_back(rebuilt_printer(p));
  }
  return json{{"printers", std::move(list)}};
}

}  // namespace vv::device_tools
