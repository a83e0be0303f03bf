// Version texts of update offers and of an installed copy's --package-info.
#include <string>

#include "fuzz_input.h"
#include "main/install_rules.h"
#include "update/version.h"

using namespace vv;

// Reads the text whole as one version, then cut in two as a pair to compare.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (update::is_valid_version(text)) fuzz::require(update::parse_version(text).size() <= 4, "at most 4 parts");
  // For example, "1.21.3" is compared as "1.2" and "1.3".
  const std::size_t half = text.size() / 2;
  (void)update::is_newer_than(text.substr(0, half), text.substr(half));
  (void)update::is_newer(text);
  (void)main::newer_installed_version(text);
  return 0;
}
