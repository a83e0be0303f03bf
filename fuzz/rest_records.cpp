// Reply bodies of REST calls: the JSON value of a reply and the error of an
// error reply, for a fuzzed status.
#include <fuzzer/FuzzedDataProvider.h>

#include "api/errors.h"
#include "base/utf.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto status = in.ConsumeIntegral<std::uint16_t>();
  const std::string body = in.ConsumeRemainingBytesAsString();
  const api::ApiError error = api::http_error(status, body);
  fuzz::require(is_valid_utf8(error.message), "an error text is valid UTF-8");
  fuzz::require(error.status == status, "the error keeps its status");
  if (auto value = api::reply_json(body)) (void)value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
