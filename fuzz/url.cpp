// Server addresses as typed or stored: URL parsing, the server address rule,
// the alternative base and the percent-encodings.
#include <string>

#include "api/url.h"
#include "fuzz_input.h"

using namespace vv;

// Runs the whole text through each address function and passes a parsed address or an accepted
// base on to the calls that need one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (auto url = api::parse_url(text)) {
    (void)url->serialize();
    (void)url->host_text();
  }
  if (auto base = api::validate_server_url(text)) {
    fuzz::require(!base->empty() && base->back() != '/', "a base has no trailing slash");
    (void)api::alternative_base_url(*base);
  }
  (void)api::alternative_base_url(text);
  (void)api::default_port(text);
  const std::string encoded = api::percent_encode(text);
  // One byte becomes three at most, as a space becomes %20.
  fuzz::require(encoded.size() <= text.size() * 3, "percent-encoding grows at most threefold");
  // An odd length leaves the second half longer: 5 bytes split into 2 and 3.
  const std::size_t half = text.size() / 2;
  (void)api::form_encode({{std::string(text.substr(0, half)), std::string(text.substr(half))}});
  return 0;
}
