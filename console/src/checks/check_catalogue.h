#pragma once
// The twenty read-only checks, in their fixed order: everywhere a check is
// its index (results, the run queue, plans, reports); ids only in plans and in
// the code that re-runs a named check.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vv::checks {

struct CheckDefinition {
  std::string_view id;
  std::string_view title;
  std::string_view description;
  std::string_view body;  // goes between "try {" and the catch of the script
  std::uint64_t time_limit_seconds = 0;
};

inline constexpr std::size_t check_count = 20;

extern const std::array<CheckDefinition, check_count> check_catalogue;

// Exact, case-sensitive, untrimmed.
std::optional<std::size_t> check_index(std::string_view id);
// The body of the check with that id; empty for an unknown id.
std::string_view check_body(std::string_view id);

}  // namespace vv::checks
