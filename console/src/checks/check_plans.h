#pragma once
// Check plans: named, ordered sets of catalogue checks. Two are built in; up
// to five more come from check-plans.json, which the technician edits by hand
// and the console only reads. Every fault is a Slovenian text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv::checks {

struct CheckPlan {
  std::string name;                 // trimmed, 1 to 40 characters
  std::vector<std::size_t> checks;  // catalogue indices, 1 to 10, none twice
  bool operator==(const CheckPlan&) const = default;
};

// The name is trimmed; ids are compared exactly with the catalogue's.
Result<CheckPlan> validate_plan(std::string_view name, const std::vector<std::string>& ids);

// One element of the file's "plans": its shape, then validate_plan.
Result<CheckPlan> parse_plan(const nlohmann::json& value);

// The loader's side of the same reader: walks the "plans" elements; each call
// gives the next plan, or nothing at the end or at the first rejected element,
// whose text then stands in the error slot. Elements after it are never read.
struct PlanCursor {
  const nlohmann::json* plans = nullptr;  // an array
  std::size_t next = 0;
};
std::optional<CheckPlan> parse_plan(PlanCursor& cursor, std::string& error);

// "Osnovna varnost" and "Pred vzdrževanjem"; built once, kept to the end.
const std::vector<CheckPlan>& builtin_presets();

inline constexpr std::size_t max_plans_file_bytes = 16384;
inline constexpr std::size_t max_file_plans = 5;
inline constexpr std::string_view plans_file_name = "check-plans.json";

// The file's bytes as read (at most one byte over the limit) into its plans;
// the first fault fails the whole file.
Result<std::vector<CheckPlan>> read_plans_text(std::string_view bytes);

}  // namespace vv::checks
