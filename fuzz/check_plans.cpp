// check-plans.json as the technician may leave it: any bytes give plans that
// keep the rules, or one error text; never a crash.
#include <algorithm>
#include <set>

#include "checks/check_catalogue.h"
#include "checks/check_plans.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto plans = checks::read_plans_text(fuzz::as_text(data, size));
  if (!plans) {
    fuzz::require(!plans.error().message.empty(), "an error has a text");
    return 0;
  }
  fuzz::require(size <= checks::max_plans_file_bytes, "a long file is refused");
  fuzz::require(plans->size() <= checks::max_file_plans, "at most five plans");
  for (const checks::CheckPlan& p : *plans) {
    fuzz::require(!p.name.empty() && p.name.size() <= 40 * 4, "a named plan");
    fuzz::require(!p.checks.empty() && p.checks.size() <= 10, "1 to 10 checks");
    fuzz::require(std::set<std::size_t>(p.checks.begin(), p.checks.end()).size() == p.checks.size(), "no repeats");
    fuzz::require(std::all_of(p.checks.begin(), p.checks.end(), [](std::size_t i) { return i < checks::check_count; }),
                  "catalogue indices");
  }
  return 0;
}
