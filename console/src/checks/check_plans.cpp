// Check plans: validating one plan, reading one plan object, the built-in
// plans and the frame of check-plans.json. Pure: the file is read elsewhere.
#include "checks/check_plans.h"

#include <algorithm>

#include "base/utf.h"
#include "checks/check_catalogue.h"
#include "present/white_space.h"

namespace vv::checks {
namespace {

// The limits are written out in this text, so it must be changed together with max_name_chars and
// max_plan_checks; the text about the frame depends on max_file_plans in the same way.
constexpr const char* bad_size_text = "Načrt potrebuje ime do 40 znakov in od 1 do 10 pregledov.";
constexpr const char* bad_shape_text = "Načrt podpira polji name in checks.";
constexpr const char* bad_checks_text = "Pregledi naj bodo seznam že obstoječih oznak.";
constexpr const char* bad_frame_text = "Pričakovana je različica 1 z največ petimi načrti.";
constexpr std::size_t max_name_chars = 40;
constexpr std::size_t max_plan_checks = 10;

// Counts code points, not bytes: forty times "č" is 80 bytes and still fits. Control characters
// (below 0x20, and 0x7F to 0x9F) are refused anywhere in the name. The name must already be
// trimmed, or spaces at its ends would count too.
bool name_fits(std::string_view name) {
  if (name.empty()) return false;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size();) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(name, i, len);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    // Stops at the 41st character, so an overlong name is not decoded to its end.
    if (++chars > max_name_chars) return false;
    i += len;
  }
  return true;
}

}  // namespace

Result<CheckPlan> validate_plan(std::string_view name, const std::vector<std::string>& ids) {
  CheckPlan plan;
  plan.name = present::trim_white(name);
  // The length is judged after trimming, so a name of spaces only is empty here and is refused.
  // The number of ids is checked before any of them is looked up.
  if (!name_fits(plan.name) || ids.empty() || ids.size() > max_plan_checks) return make_error(bad_size_text);
  for (const std::string& id : ids) {
    const std::optional<std::size_t> index = check_index(id);
    if (!index) return make_error("Načrt uporablja neznan pregled.");
    // Comparing indices finds a repeated check; the search covers at most ten entries. Indices
    // keep the order of the ids: "diski", "pot" becomes 11, 0.
    if (std::find(plan.checks.begin(), plan.checks.end(), *index) != plan.checks.end())
      return make_error("Isti pregled je v načrtu lahko naveden enkrat.");
    plan.checks.push_back(*index);
  }
  return plan;
}

Result<CheckPlan> parse_plan(const nlohmann::json& value) {
  // Exactly two members, one of them "name", leaves room only for "checks", so any extra member is
  // refused. The order of the tests matters: indexing a const object with a key it lacks is
  // undefined in nlohmann::json.
  if (!value.is_object() || value.size() != 2 || !value.contains("name") || !value["name"].is_string())
    return make_error(bad_shape_text);
  const auto checks = value.find("checks");
  if (checks == value.end() || !checks->is_array()) return make_error(bad_checks_text);
  std::vector<std::string> ids;
  ids.reserve(checks->size());
  for (const nlohmann::json& id : *checks) {
    // Tested first because get<std::string>() throws on any other type, and faults here are
    // returned as texts.
    if (!id.is_string()) return make_error(bad_checks_text);
    ids.push_back(id.get<std::string>());
  }
  return validate_plan(value["name"].get_ref<const std::string&>(), ids);
}

std::optional<CheckPlan> parse_plan(PlanCursor& cursor, std::string& error) {
  if (!cursor.plans || !cursor.plans->is_array() || cursor.next >= cursor.plans->size()) return std::nullopt;
  Result<CheckPlan> plan = parse_plan((*cursor.plans)[cursor.next++]);
  if (!plan) {
    error = plan.error().message;
    // Moves the cursor to the end, so a further call gives nothing and leaves the error text
    // standing.
    cursor.next = cursor.plans->size();
    return std::nullopt;
  }
  return std::move(plan).value();
}

const std::vector<CheckPlan>& builtin_presets() {
  // A function-local static: built once, safely against concurrent first use.
  static const std::vector<CheckPlan> presets = [] {
    std::vector<CheckPlan> out;
    const std::pair<const char*, std::vector<std::string>> table[] = {
        {"Osnovna varnost", {"skrbniki", "bitlocker", "protokoli"}},
        {"Pred vzdrževanjem", {"pred-zagonom", "diski", "kopije"}},
    };
    // A preset that fails validation is left out without a message, so renaming a catalogue id
    // used here makes its preset disappear. "Pred vzdrževanjem" becomes the indices 1, 11, 17.
    for (const auto& [name, ids] : table)
      if (Result<CheckPlan> plan = validate_plan(name, ids)) out.push_back(std::move(plan).value());
    return out;
  }();
  return presets;
}

Result<std::vector<CheckPlan>> read_plans_text(std::string_view bytes) {
  // Measured before the byte order mark is removed, so its three bytes count towards the limit.
  if (bytes.size() > max_plans_file_bytes) return make_error("Datoteka načrtov presega 16 KiB.");
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Parsing with exceptions turned off: malformed text gives a discarded value, which the next
  // line tests.
  const nlohmann::json root = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (root.is_discarded()) return make_error("Datoteka načrtov nima veljavnega JSON.");
  if (!root.is_object() || root.size() != 2 || !root.contains("version") || !root.contains("plans"))
    return make_error(bad_frame_text);
  // The integer 1 only: 1.0 and "1" are refused.
  const nlohmann::json& version = root["version"];
  if (!(version.is_number_integer() && version.get<std::int64_t>() == 1)) return make_error(bad_frame_text);
  const nlohmann::json& plans = root["plans"];
  if (!plans.is_array() || plans.size() > max_file_plans) return make_error(bad_frame_text);
  std::vector<CheckPlan> out;
  std::string error;
  // The cursor points into root, which lives until the function returns.
  PlanCursor cursor{&plans};
  while (std::optional<CheckPlan> plan = parse_plan(cursor, error)) out.push_back(std::move(*plan));
  // The loop ends the same way at the end of the list and at a rejected element; only the error
  // text tells them apart. Plans read before the fault are discarded with it, while an empty list
  // is valid and gives no plans.
  if (!error.empty()) return make_error(error);
  return out;
}

}  // namespace vv::checks
