// The colour description written into an access unit's parameter sets: any
// unit comes back whole or rewritten once for good, never grown unbounded.
#include "fuzz_input.h"
#include "h264dec/sps_colour.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto once = h264dec::with_plain_colour(fuzz::as_text(data, size));
  if (once) {
    fuzz::require(!h264dec::with_plain_colour(*once), "a rewritten unit needs nothing more");
    fuzz::require(once->size() <= 2 * size + 64, "bounded growth");
  }
  return 0;
}
