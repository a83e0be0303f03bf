// The update check's reply: the offer shown to the technician and the package
// the console would download. Any JSON gives a record or an error, and a
// package to fetch always has an id fit for a path and a size within bounds.
#include "base/json_text.h"
#include "fuzz_input.h"
#include "sha256/sha256.h"
#include "update/offer.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reply = parse_json(fuzz::as_text(data, size));
  if (!reply) return 0;
  (void)update::read_offer(*reply);
  const auto fetch = update::read_check_reply(*reply);
  if (fetch && fetch.value()) {
    const update::PackageToFetch& p = *fetch.value();
    fuzz::require(p.id.size() == 36 && p.id.find_first_of("/\\.?#%") == std::string::npos, "the id fits a path");
    fuzz::require(p.size >= 1 && p.size <= sha256::max_package_size, "the size is within bounds");
  }
  return 0;
}
