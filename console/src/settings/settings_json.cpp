/*
 * Turns settings.json text into Settings and back without touching the disk. Reading is forgiving:
 * each key is checked on its own, so a missing or wrongly typed value costs only that setting and
 * leaves its default. Writing puts out every key, with null for an unset optional, which the
 * reader takes as unset again. Saved workspaces pass through their own pair of functions, one for
 * each direction.
 */
#include <cmath>
#include <cstdint>

#include "base/json_fields.h"
#include "base/json_text.h"
#include "base/utf.h"
#include "settings/settings.h"

namespace vv::settings {
namespace {

using nlohmann::json;

// Elements that are not strings are dropped without failing the list: ["a", 1, "b"] gives "a" and
// "b".
std::vector<std::string> string_elements(const json& array) {
  std::vector<std::string> out;
  for (const auto& el : array)
    if (el.is_string()) out.push_back(el.get<std::string>());
  return out;
}

json widened(float v) {
  // JSON has no NaN or infinity. The null written instead is not a number to the reader, so a
  // sidebar width returns to its default and a column to unset.
  if (!std::isfinite(v)) return nullptr;
  return static_cast<double>(v);
}

json dump_workspace(const SavedWorkspace& w) {
  json o = json::object();
  o["deviceId"] = w.device ? json(w.device->id) : json(nullptr);
  o["deviceName"] = w.device ? json(w.device->name) : json(nullptr);
  o["folded"] = w.folded;
  o["name"] = w.name;
  o["start"] = w.start;
  o["tab"] = w.tab;
  return o;
}

}  // namespace

std::optional<SavedWorkspace> parse_saved_workspace(const json& v) {
  if (!v.is_object()) return std::nullopt;
  const json* name = json_field(v, "name");
  const json* start = json_field(v, "start");
  // Name and start are required, and an entry lacking either is left out by from_json_text. The
  // remaining keys are optional.
  if (!name || !name->is_string() || !start || !start->is_string()) return std::nullopt;
  SavedWorkspace w;
  w.name = name->get<std::string>();
  w.start = start->get<std::string>();
  if (const json* id = json_field(v, "deviceId"); id && id->is_string()) {
    const json* dn = json_field(v, "deviceName");
    // The id alone decides whether there is a device; without a usable name it is kept with an
    // empty one.
    w.device = SavedDevice{id->get<std::string>(), dn && dn->is_string() ? dn->get<std::string>() : std::string()};
  }
  if (const json* tab = json_field(v, "tab"); tab && tab->is_string()) w.tab = tab->get<std::string>();
  if (const json* f = json_field(v, "folded"); f && f->is_array()) w.folded = string_elements(*f);
  return w;
}

Settings from_json_text(std::string_view text, const std::string& default_server) {
  // Text that is not valid UTF-8 or not JSON leaves this null, and the lookups below rely on
  // json_field finding nothing in it. A settings file that cannot be read takes this way too, as
  // empty text.
  json root = nullptr;
  if (is_valid_utf8(text)) {
    if (auto parsed = parse_json(text)) root = std::move(parsed).value();
  }
  Settings s;
  s.server = default_server;
  if (const json* v = json_field(root, "server"); v && v->is_string()) s.server = v->get<std::string>();
  if (const json* v = json_field(root, "username"); v && v->is_string() && !v->get_ref<const std::string&>().empty())
    s.username = v->get<std::string>();
  if (const json* v = json_field(root, "remember"); v && v->is_boolean()) s.remember = v->get<bool>();
  if (const json* v = json_field(root, "dark"); v && v->is_boolean()) s.dark = v->get<bool>();
  // The stored value is not consulted, so a saved 60 comes back as 100.
  s.quality = 100;  // every start begins at full quality
  if (const std::optional<std::int64_t> fps = json_field_whole(root, "fps")) s.fps = *fps;
  if (const json* v = json_field(root, "codec"); v && v->is_string()) s.codec = v->get<std::string>();
  // An empty array gives an empty list, which stays distinct from the unset optional of a missing
  // key.
  if (const json* v = json_field(root, "folded"); v && v->is_array()) s.folded = string_elements(*v);
  if (const json* v = json_field(root, "workspace"); v && v->is_string()) s.workspace = v->get<std::string>();
  if (const json* v = json_field(root, "savedWorkspaces"); v && v->is_array()) {
    for (const auto& el : *v)
      if (auto w = parse_saved_workspace(el)) s.saved_workspaces.push_back(std::move(*w));
  }
  if (const json* v = json_field(root, "sidebarWidth"); v && v->is_number())
    s.sidebar_width = static_cast<float>(v->get<double>());
  if (const json* v = json_field(root, "deviceColumns"); v && v->is_array()) {
    for (std::size_t i = 0; i < v->size() && i < 10; ++i) {
      const json& el = (*v)[i];
      if (el.is_number()) {
        double d = el.get<double>();
        // Widths are held to 0 through 700: -5 becomes 0 and 900 becomes 700.
        d = d < 0 ? 0 : (d > 700 ? 700 : d);
        s.device_columns.push_back(static_cast<float>(d));
      } else {
        // An unset entry keeps its place, because columns are known by position and skipping it
        // would shift the later ones.
        s.device_columns.push_back(std::nullopt);
      }
    }
  }
  if (const json* v = json_field(root, "winboxPath"); v && v->is_string()) s.winbox_path = v->get<std::string>();
  return s;
}

std::string to_json_text(const Settings& s) {
  json o = json::object();
  o["codec"] = s.codec;
  o["dark"] = s.dark;
  json cols = json::array();
  // The same limit of ten as in the reader, so nothing is written that would be dropped on the
  // next start.
  for (std::size_t i = 0; i < s.device_columns.size() && i < 10; ++i)
    cols.push_back(s.device_columns[i] ? widened(*s.device_columns[i]) : json(nullptr));
  o["deviceColumns"] = std::move(cols);
  o["folded"] = s.folded ? json(*s.folded) : json(nullptr);
  o["fps"] = s.fps;
  o["quality"] = s.quality;
  o["remember"] = s.remember;
  json saved = json::array();
  for (const auto& w : s.saved_workspaces) saved.push_back(dump_workspace(w));
  o["savedWorkspaces"] = std::move(saved);
  o["server"] = s.server;
  o["sidebarWidth"] = widened(s.sidebar_width);
  o["username"] = s.username;
  o["winboxPath"] = s.winbox_path ? json(*s.winbox_path) : json(nullptr);
  o["workspace"] = s.workspace ? json(*s.workspace) : json(nullptr);
  return o.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vv::settings
